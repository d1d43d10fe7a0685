#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

// For screen configuration; the controls do not read it.
enum class JoystickType { Both = 0, Horizontal = 1, Verticle = 2 };

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

FF_ENUM(Quorvane::Template::Common::Input::AdditionalComponents::JoystickType,
        "Quorvane.Template.Common.Input.AdditionalComponents.JoystickType", {"Both", 0}, {"Horizontal", 1},
        {"Verticle", 2})

#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Common::Input {

// The logical input channels. None has no channel: a control set to it raises nothing.
enum class InputType {
    None = -1,
    Jump = 0,
    Horizontal = 1,
    Vertical = 2,
    Fire1 = 3,
    Interact = 4,
};

} // namespace Quorvane::Template::Common::Input

FF_ENUM(Quorvane::Template::Common::Input::InputType, "Quorvane.Template.Common.Input.InputType",
        {"None", -1}, {"Jump", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Fire1", 3}, {"Interact", 4})

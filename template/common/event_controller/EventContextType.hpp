#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Common::EventController {

// How long a subscription lives.
enum class EventContextType {
    Scene = 0,  // until the next scene unload, whatever scene it is
    Global = 1, // until removed
};

} // namespace Quorvane::Template::Common::EventController

FF_ENUM(Quorvane::Template::Common::EventController::EventContextType,
        "Quorvane.Template.Common.EventController.EventContextType", {"Scene", 0}, {"Global", 1})

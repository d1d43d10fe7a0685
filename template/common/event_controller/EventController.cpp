/*
 * Logs the warnings for a repeated subscription and an unmatched removal, outside the controller
 * template so its header needs no logging include.
 */
#include "template/common/event_controller/EventController.hpp"

#include "engine/core/util/Log.hpp"

namespace Quorvane::Template::Common::EventController::detail {

void WarnMultipleSubscribe() {
    Engine::Log::Warning("Multiple subscribe!");
}

void WarnRemoveUnhandled() {
    Engine::Log::Warning("Remove unhandled action!");
}

} // namespace Quorvane::Template::Common::EventController::detail

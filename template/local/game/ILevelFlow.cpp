/*
 * Keeps one process-wide listener for level ends and registers the level flow's interface type.
 */
#include "template/local/game/ILevelFlow.hpp"

namespace Quorvane::Template::Local::Game {

namespace {
std::function<void(bool)>& EndListener() {
    static std::function<void(bool)> listener;
    return listener;
}
} // namespace

// Replaces the earlier listener; an empty function removes it, and ReportEnd then does nothing.
void ILevelFlow::SetEndListener(std::function<void(bool)> listener) {
    EndListener() = std::move(listener);
}

void ILevelFlow::ReportEnd(bool isWin) {
    if (const auto& listener = EndListener())
        listener(isWin);
}

FF_INTERFACE_TYPE(ILevelFlow, "Quorvane.Template.Local.Game.ILevelFlow") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Local::Game

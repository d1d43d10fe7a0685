/*
 * Keeps one non-owning pointer to the registered level flow, null until one registers, for the
 * screens to look up.
 */
#include "template/local/game/ILevelFlow.hpp"

namespace Quorvane::Template::Local::Game {

namespace {
ILevelFlow* current = nullptr;
}

ILevelFlow* ILevelFlow::Instance() {
    return current;
}

void ILevelFlow::SetInstance(ILevelFlow* flow) {
    current = flow;
}

void ILevelFlow::ClearInstance(ILevelFlow* flow) {
    if (current == flow)
        current = nullptr;
}

} // namespace Quorvane::Template::Local::Game

#include "template/local/game/ILevelFlow.hpp"

namespace Quorvane::Template::Local::Game {

namespace {
ILevelFlow* current = nullptr;
std::function<void(bool)>& EndListener() {
    static std::function<void(bool)> listener;
    return listener;
}
} // namespace

void ILevelFlow::SetEndListener(std::function<void(bool)> listener) {
    EndListener() = std::move(listener);
}

void ILevelFlow::ReportEnd(bool isWin) {
    if (const auto& listener = EndListener())
        listener(isWin);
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

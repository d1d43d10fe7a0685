#include "engine/render/Quality.hpp"

#include "engine/core/util/Log.hpp"

#include <algorithm>

namespace Engine {

namespace {
struct QualityState {
    // Render scales of the device's pixels: a phone's screen has more of
    // them than its GPU can fill at 60 frames a second, and the 3D scene
    // upscaled from three quarters of them (the UI drawn at full size) is
    // hard to tell from the full picture at arm's length.
    std::vector<QualityLevel> levels{
        {"Low", 0.5f, 0, false, 150.0f},
        {"Medium", 0.75f, 2, false, 300.0f},
        {"High", 1.0f, 4, true, 0.0f},
    };
    // Index into levels, so High applies until another level is chosen.
    int current = 2;
    bool expensivePending = false;
    std::function<int()> warmUp;
};
QualityState& State() {
    static QualityState s;
    return s;
}
} // namespace

const std::vector<QualityLevel>& QualitySettings::Levels() {
    return State().levels;
}

std::vector<std::string> QualitySettings::Names() {
    std::vector<std::string> out;
    for (const auto& l : State().levels)
        out.push_back(l.Name);
    return out;
}

int QualitySettings::GetQualityLevel() {
    return State().current;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    auto& s = State();
    // With three levels last is 2, so index 7 becomes 2 and -1 becomes 0.
    const int last = static_cast<int>(s.levels.size()) - 1;
    if (index < 0 || index > last) {
        Log::Warning("Quality level {0} does not exist; using {1}", index, std::clamp(index, 0, last));
        index = std::clamp(index, 0, last);
    }
    const QualityLevel& before = s.levels[static_cast<size_t>(s.current)];
    const QualityLevel& after = s.levels[static_cast<size_t>(index)];
    const bool expensive = before.RenderScale != after.RenderScale || before.MsaaSamples != after.MsaaSamples;
    s.current = index;
    // While this flag is set, Renderer::RenderFrame keeps its previous scale and sample count,
    // though Current() already returns the new level.
    if (expensive && !applyExpensiveChanges)
        s.expensivePending = true;
    else if (expensive)
        s.expensivePending = false;
}

const QualityLevel& QualitySettings::Current() {
    return State().levels[static_cast<size_t>(State().current)];
}

bool QualitySettings::ExpensiveChangesPending() {
    return State().expensivePending;
}
void QualitySettings::ClearExpensiveChangesPending() {
    State().expensivePending = false;
}

// Gives 0 when no renderer is attached, as the handler is then empty.
int QualitySettings::WarmUpShaders() {
    return State().warmUp ? State().warmUp() : 0;
}

void QualitySettings::SetWarmUpHandler(std::function<int()> handler) {
    State().warmUp = std::move(handler);
}

} // namespace Engine

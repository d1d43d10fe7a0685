#include "engine/render/DynamicResolution.hpp"

#include <algorithm>

namespace Engine {

DynamicResolution::DynamicResolution() : DynamicResolution(Settings{}) {}

DynamicResolution::DynamicResolution(Settings s) : settings(s), retryWait(s.retry) {
    // A judgement holds a second of frames; a display faster than 240 Hz grows it once.
    frames.reserve(256);
}

void DynamicResolution::Reset() {
    frames.clear();
    framesTime = 0;
    stepsDown = 0;
    roomy = 0;
    settle = 0;
    raisedAt = -1;
    heldSteps = 0;
    heldUntil = -1;
    retryWait = settings.retry;
}

bool DynamicResolution::AddFrame(double seconds) {
    now += seconds;
    if (seconds > settings.pause) {
        frames.clear();
        framesTime = 0;
        return false;
    }
    if (settle > 0) {
        --settle;
        return false;
    }
    frames.push_back(seconds);
    framesTime += seconds;
    if (framesTime < settings.judgeOver)
        return false;
    const auto middle = frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 2);
    std::nth_element(frames.begin(), middle, frames.end());
    const double median = *middle;
    frames.clear();
    framesTime = 0;
    return Judge(median);
}

bool DynamicResolution::Judge(double median) {
    // A step up that lasted two judgements with no step down held.
    if (raisedAt >= 0 && now - raisedAt > 2.5 * settings.judgeOver) {
        raisedAt = -1;
        retryWait = settings.retry;
    }
    if (median > settings.budget) {
        roomy = 0;
        if (stepsDown >= settings.maxSteps)
            return false;
        if (raisedAt >= 0) {
            // The step up made frames slow: stay below it for a while.
            heldSteps = stepsDown + 1;
            heldUntil = now + retryWait;
            retryWait = std::min(retryWait * 2, settings.maxRetry);
            raisedAt = -1;
        }
        ++stepsDown;
        settle = settings.settleFrames;
        return true;
    }
    if (median > settings.room || stepsDown == 0) {
        roomy = 0;
        return false;
    }
    if (++roomy < settings.roomyVerdicts)
        return false;
    if (stepsDown - 1 < heldSteps && now < heldUntil)
        return false;
    roomy = 0;
    --stepsDown;
    raisedAt = now;
    settle = settings.settleFrames;
    return true;
}

} // namespace Engine

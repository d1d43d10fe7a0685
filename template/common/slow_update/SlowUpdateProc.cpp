/*
 * Counts down by each step's delta and runs the callback on a step that finds the countdown at
 * zero or below.
 */
#include "template/common/slow_update/SlowUpdateProc.hpp"

#include "engine/core/time/Time.hpp"

#include <utility>

namespace Quorvane::Template::Common::SlowUpdate {

SlowUpdateProc::SlowUpdateProc(SlowUpdateDelegate slowUpdate_, float updateTime_)
    : slowUpdate(std::move(slowUpdate_)), updateTime(updateTime_) {}

void SlowUpdateProc::ProceedOnFixedUpdate(float delta) {
    if (delta < 0)
        delta = Engine::Time::DeltaTime();
    if (updateCurrentTime <= 0) {
        // A throwing callback leaves the countdown unreloaded: due again next step.
        slowUpdate();
        // Adding instead of assigning carries the overshoot over: with a period of 0.6 and a
        // countdown of -0.1 it becomes 0.5.
        updateCurrentTime += updateTime;
    }
    updateCurrentTime -= delta;
}

void SlowUpdateProc::CallTick(bool resetTimer) {
    slowUpdate();
    if (resetTimer)
        updateCurrentTime = updateTime;
}

} // namespace Quorvane::Template::Common::SlowUpdate

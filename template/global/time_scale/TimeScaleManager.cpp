/*
 * Sets the engine's time scale for a list of changers. Pausing sets 0, reducing sets
 * reduceTimeScale, and 1 returns only when Resume finds the list empty.
 */
#include "template/global/time_scale/TimeScaleManager.hpp"

#include "engine/core/time/Time.hpp"

#include <algorithm>

namespace Quorvane::Template::Global::TimeScale {

void TimeScaleManager::PostResolved() {
    currentTimeScale = Engine::Time::TimeScale();
    isPause = currentTimeScale == 0.0f;
}

void TimeScaleManager::Pause(ITimeScaleChanger* changer) {
    if (std::find(changers.begin(), changers.end(), changer) == changers.end())
        changers.push_back(changer);
    ChangeTimeScale(0.0f);
    isPause = true;
}

void TimeScaleManager::Resume(ITimeScaleChanger* changer) {
    if (auto it = std::find(changers.begin(), changers.end(), changer); it != changers.end())
        changers.erase(it);
    // If A and B have both paused, resuming A leaves the scale at 0 until B resumes too.
    if (!changers.empty())
        return;
    ChangeTimeScale(1.0f);
    isPause = false;
}

void TimeScaleManager::ReduceTimeScale(ITimeScaleChanger* changer) {
    changers.push_back(changer);
    ChangeTimeScale(reduceTimeScale);
}

void TimeScaleManager::ChangeTimeScale(float value) {
    // Compares with the cached value, not the engine's, so PostResolved must first read the real
    // scale.
    if (value == currentTimeScale)
        return;
    currentTimeScale = value;
    Engine::Time::SetTimeScale(value);
}

FF_TYPE(TimeScaleManager, "Quorvane.Template.Global.TimeScale.TimeScaleManager", Engine::Behaviour) {
    t.Implements<ITimeScaleManager, Kestrin::Core::IPostResolved>().Singleton().Field(
        "reduceTimeScale", &TimeScaleManager::reduceTimeScale);
}

} // namespace Quorvane::Template::Global::TimeScale

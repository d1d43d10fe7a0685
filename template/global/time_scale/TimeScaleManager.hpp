#pragma once
#include "template/global/time_scale/ITimeScaleManager.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <vector>

namespace Quorvane::Template::Global::TimeScale {

class TimeScaleManager : public Engine::Behaviour,
                         public ITimeScaleManager,
                         public Kestrin::Core::IPostResolved {
    FF_OBJECT(TimeScaleManager)
public:
    void PostResolved() override;

    void Pause(ITimeScaleChanger* changer) override;
    void Resume(ITimeScaleChanger* changer) override;
    void ReduceTimeScale(ITimeScaleChanger* changer) override;
    bool IsPause() const override { return isPause; }

    // The changers holding a pause or a slow-down, oldest first. Changers are
    // only compared, never called, so a changer destroyed while holding a
    // request still blocks until it is resumed.
    const std::vector<ITimeScaleChanger*>& Changers() const { return changers; }
    float CurrentTimeScale() const { return currentTimeScale; }

private:
    void ChangeTimeScale(float value);

    std::vector<ITimeScaleChanger*> changers;
    float currentTimeScale = 1.0f;
    float reduceTimeScale = 0.5f;
    bool isPause = false;
};

} // namespace Quorvane::Template::Global::TimeScale

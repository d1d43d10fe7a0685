#pragma once
#include "template/global/time_scale/ITimeScaleChanger.hpp"
#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Global::TimeScale {

// Owner of the engine's global time scale. The game runs at normal speed only
// once every changer that paused or slowed it has let go.
class ITimeScaleManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(ITimeScaleManager)
public:
    virtual void Pause(ITimeScaleChanger* changer) = 0;
    virtual void Resume(ITimeScaleChanger* changer) = 0;
    virtual void ReduceTimeScale(ITimeScaleChanger* changer) = 0;
    virtual bool IsPause() const = 0;
};

} // namespace Quorvane::Template::Global::TimeScale

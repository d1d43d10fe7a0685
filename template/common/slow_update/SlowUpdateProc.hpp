#pragma once
#include <functional>

namespace Quorvane::Template::Common::SlowUpdate {

// Runs a callback at a fixed period of game time from a component's per-frame
// code. The first call is due at once.
class SlowUpdateProc {
public:
    using SlowUpdateDelegate = std::function<void()>;

    SlowUpdateProc(SlowUpdateDelegate slowUpdate, float updateTime);

    // One step of the countdown; a negative delta stands for the frame's
    // (scaled) delta time. At most one callback per step.
    void ProceedOnFixedUpdate(float delta = -1.0f);
    // Calls the callback now; with resetTimer the next periodic call comes one
    // full period later.
    void CallTick(bool resetTimer);

    float UpdateTime() const { return updateTime; }
    void UpdateTime(float value) { updateTime = value; }
    // Time since the countdown was last reloaded.
    float DeltaTime() const { return updateTime - updateCurrentTime; }

private:
    SlowUpdateDelegate slowUpdate;
    float updateTime;
    float updateCurrentTime = 0;
};

} // namespace Quorvane::Template::Common::SlowUpdate

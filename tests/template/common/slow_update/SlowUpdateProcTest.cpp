#include "template/common/slow_update/SlowUpdateProc.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/time/Time.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using Quorvane::Template::Common::SlowUpdate::SlowUpdateProc;

namespace {

struct Counted {
    int calls = 0;
    SlowUpdateProc proc;
    explicit Counted(float period) : proc([this] { ++calls; }, period) {}
};

TEST(SlowUpdateProc, CallsOnTheFirstStepThenOncePerPeriodCarryingTheOvershoot) {
    // Steps of 4 s against a period of 10 s: calls at the steps that find the
    // countdown at or below zero (0, 10 -> 12, 20 -> 20, 30 -> 32 ...).
    Counted c(10);
    std::vector<int> callsAfterStep;
    for (int i = 0; i < 9; ++i) {
        c.proc.ProceedOnFixedUpdate(4);
        callsAfterStep.push_back(c.calls);
    }
    EXPECT_EQ(callsAfterStep, (std::vector<int>{1, 1, 1, 2, 2, 3, 3, 3, 4}));
}

TEST(SlowUpdateProc, LongFrameGivesOneCallAndTheNextStepCallsAgain) {
    Counted c(1);
    c.proc.ProceedOnFixedUpdate(0.5f);
    EXPECT_EQ(c.calls, 1);
    c.proc.ProceedOnFixedUpdate(5.0f); // countdown 0.5 -> -4.5
    EXPECT_EQ(c.calls, 1);
    c.proc.ProceedOnFixedUpdate(0.0f); // -4.5 <= 0: call, reload to -3.5
    EXPECT_EQ(c.calls, 2);
    c.proc.ProceedOnFixedUpdate(0.0f);
    EXPECT_EQ(c.calls, 3);
}

TEST(SlowUpdateProc, CallTickWithResetPostponesTheNextPeriodicCall) {
    struct Case {
        bool reset;
        int callsAfterFourSeconds; // the tick's call included
    };
    for (const Case& k : {Case{true, 2}, Case{false, 3}}) {
        SCOPED_TRACE(k.reset);
        Counted c(3);
        c.proc.ProceedOnFixedUpdate(1); // periodic call; 2 s left
        c.proc.CallTick(k.reset);       // reset: 3 s left
        EXPECT_EQ(c.calls, 2);
        for (int i = 0; i < 2; ++i)
            c.proc.ProceedOnFixedUpdate(1);
        c.proc.ProceedOnFixedUpdate(1); // without reset the countdown reached 0 here
        EXPECT_EQ(c.calls, k.callsAfterFourSeconds);
    }
}

TEST(SlowUpdateProc, DeltaTimeIsTheTimeSinceTheLastReload) {
    Counted c(10);
    c.proc.ProceedOnFixedUpdate(2);
    EXPECT_FLOAT_EQ(c.proc.DeltaTime(), 2);
    c.proc.ProceedOnFixedUpdate(3);
    EXPECT_FLOAT_EQ(c.proc.DeltaTime(), 5);
    // A new period takes effect at the next reload.
    c.proc.UpdateTime(20);
    EXPECT_FLOAT_EQ(c.proc.UpdateTime(), 20);
    c.proc.ProceedOnFixedUpdate(5);
    EXPECT_EQ(c.calls, 1);
    c.proc.ProceedOnFixedUpdate(1); // countdown 0: call, reload with 20
    EXPECT_EQ(c.calls, 2);
    EXPECT_FLOAT_EQ(c.proc.DeltaTime(), 1);
}

TEST(SlowUpdateProc, ThrowingCallbackLeavesTheCallDue) {
    int calls = 0;
    bool fail = true;
    SlowUpdateProc proc(
        [&] {
            ++calls;
            if (fail)
                throw std::runtime_error("tick failed");
        },
        10);
    EXPECT_THROW(proc.ProceedOnFixedUpdate(1), std::runtime_error);
    fail = false;
    proc.ProceedOnFixedUpdate(1);
    EXPECT_EQ(calls, 2);
    proc.ProceedOnFixedUpdate(1);
    EXPECT_EQ(calls, 2);
}

class SlowUpdateProcInWorld : public Testing::WorldTest {};

TEST_F(SlowUpdateProcInWorld, NegativeDeltaFollowsScaledFrameTime) {
    Counted c(30);
    auto stepFrames = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            tw.Step(1, 0.25f);
            c.proc.ProceedOnFixedUpdate(-1);
        }
    };
    stepFrames(1);
    EXPECT_EQ(c.calls, 1);
    stepFrames(119); // 29.75 s of frame time after the first call
    EXPECT_EQ(c.calls, 1);
    stepFrames(1);
    EXPECT_EQ(c.calls, 2);
    Engine::Time::SetTimeScale(0);
    stepFrames(400);
    EXPECT_EQ(c.calls, 2);
    Engine::Time::SetTimeScale(2);
    stepFrames(60); // 30 s of game time: the countdown ends during the last frame
    EXPECT_EQ(c.calls, 2);
    stepFrames(1);
    EXPECT_EQ(c.calls, 3);
}

} // namespace

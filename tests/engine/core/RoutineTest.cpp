/*
 * Drives coroutines, delayed calls and the clock by stepping a test world. A routine started on
 * the host runs at once to its first wait and resumes in a later step when that wait is over; the
 * tests note what ran in a log and compare it. Advance covers a span of time in frames of the
 * given length, while Step runs a number of frames. Time's settings are static, so a change of
 * time scale holds for the steps that follow it.
 */
#include "engine/core/time/Routine.hpp"
#include "engine/core/time/RoutineScheduler.hpp"
#include "engine/core/time/Time.hpp"
#include "tests/engine/core/Recorder.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

using namespace Engine;
using ::testing::ElementsAre;

namespace {

class Routines : public Testing::WorldTest {
protected:
    void SetUp() override {
        // Far longer than the few seconds these tests simulate, so that fixed steps play no part
        // in them.
        Time::SetFixedDeltaTime(1000.0f);
        host = GameObject::Create("Host")->AddComponent<CoreTests::Quiet>();
    }
    CoreTests::Quiet* host = nullptr;
    std::vector<std::string> log;
};

// The coroutine frame keeps a reference to the log, which must therefore outlive the routine, but
// its own copy of the mark, which stays valid across the wait.
Routine WaitThenMark(std::vector<std::string>& log, float s, std::string mark) {
    log.push_back("begin");
    co_await WaitForSeconds{s};
    log.push_back(mark);
}

TEST_F(Routines, WaitForSecondsRunsInGameTimeAndFreezesAtTimeScaleZero) {
    host->StartCoroutine(WaitThenMark(log, 1.0f, "done"));
    EXPECT_THAT(log, ElementsAre("begin")) << "a routine runs at once to its first wait";
    tw.Advance(0.5f, 0.1f);
    Time::SetTimeScale(0);
    tw.Advance(5.0f, 0.1f);
    EXPECT_THAT(log, ElementsAre("begin")) << "game time stood still";
    Time::SetTimeScale(1);
    // With the half second before the freeze this makes about 0.95 s of game time, short of the 1
    // s waited for; the 0.1 s after it passes the mark.
    tw.Advance(0.45f, 0.1f);
    EXPECT_THAT(log, ElementsAre("begin"));
    tw.Advance(0.1f, 0.1f);
    EXPECT_THAT(log, ElementsAre("begin", "done"));
}

TEST_F(Routines, RealtimeWaitIgnoresTimeScale) {
    // The log comes in as a parameter because captures live in the lambda object and not in the
    // coroutine frame.
    auto r = [](std::vector<std::string>& l) -> Routine {
        co_await WaitForSecondsRealtime{0.3f};
        l.push_back("real");
    };
    host->StartCoroutine(r(log));
    Time::SetTimeScale(0);
    tw.Advance(0.35f, 0.05f);
    EXPECT_THAT(log, ElementsAre("real"));
}

TEST_F(Routines, NextFrameAndEndOfFrameAndNestedRoutines) {
    int64_t startFrame = Time::FrameCount();
    std::vector<int64_t> frames;
    auto child = [](std::vector<std::string>& l) -> Routine {
        l.push_back("child-begin");
        co_await NextFrame{};
        l.push_back("child-end");
    };
    // This one does capture by reference, so the lambda object and the frames list must live until
    // the routine has ended; both are locals of the test.
    auto parent = [&](std::vector<std::string>& l) -> Routine {
        co_await NextFrame{};
        frames.push_back(Time::FrameCount());
        co_await child(l);
        frames.push_back(Time::FrameCount());
        co_await EndOfFrame{};
        l.push_back("eof");
        frames.push_back(Time::FrameCount());
    };
    host->StartCoroutine(parent(log));
    tw.Step(1);
    tw.Step(1);
    tw.Step(1);
    EXPECT_THAT(log, ElementsAre("child-begin", "child-end", "eof"));
    // One frame on, the parent resumes and its child starts at once. In the second frame the child
    // ends, the parent goes on without losing a frame, and the end of that same frame finishes it:
    // hence +1, +2, +2.
    EXPECT_THAT(frames, ElementsAre(startFrame + 1, startFrame + 2, startFrame + 2));
}

TEST_F(Routines, StopOnDisableAndDestroyButInvokeSurvivesDisable) {
    host->StartCoroutine(WaitThenMark(log, 0.1f, "routine"));
    int invoked = 0;
    host->Invoke([&] { ++invoked; }, 0.1f);
    host->SetEnabled(false);
    tw.Advance(0.3f, 0.05f);
    EXPECT_THAT(log, ElementsAre("begin")) << "routines stop with their behaviour";
    EXPECT_EQ(invoked, 1) << "a delayed call survives disabling";

    host->SetEnabled(true);
    host->Invoke([&] { ++invoked; }, 0.1f);
    // The call queued just above is still pending here and must not run any more.
    Destroy(host->GetGameObject());
    tw.Advance(0.3f, 0.05f);
    EXPECT_EQ(invoked, 1) << "a delayed call dies with its behaviour";
    EXPECT_EQ(tw.World().Routines().Count(), 0u);
}

TEST_F(Routines, StopCoroutineAndCancelInvoke) {
    Coroutine c = host->StartCoroutine(WaitThenMark(log, 0.1f, "a"));
    host->StartCoroutine(WaitThenMark(log, 0.1f, "b"));
    // Ends only the routine of this handle: both have logged "begin", but just "b" reaches its
    // mark.
    host->StopCoroutine(c);
    int invoked = 0;
    host->Invoke([&] { ++invoked; }, 0.1f);
    host->CancelInvoke();
    tw.Advance(0.3f, 0.05f);
    EXPECT_THAT(log, ElementsAre("begin", "begin", "b"));
    EXPECT_EQ(invoked, 0);
}

TEST_F(Routines, WaitUntilAndDelayedDestroy) {
    bool flag = false;
    auto r = [&]() -> Routine {
        co_await WaitUntil{[&] { return flag; }};
        log.push_back("flag");
    };
    host->StartCoroutine(r());
    tw.Step(3);
    EXPECT_TRUE(log.empty());
    // The condition is asked again as frames pass, so one more step is enough to notice the
    // change.
    flag = true;
    tw.Step(1);
    EXPECT_THAT(log, ElementsAre("flag"));

    Ref<GameObject> doomed(GameObject::Create("Doomed"));
    Destroy(doomed.Get(), 0.5f);
    // 0.4 s is short of the delay of 0.5 s; the next 0.2 s passes it, and the Ref then tests
    // false.
    tw.Advance(0.4f, 0.1f);
    EXPECT_TRUE(doomed);
    tw.Advance(0.2f, 0.1f);
    EXPECT_FALSE(doomed);
}

TEST_F(Routines, ExceptionEndsTheRoutineWithAnError) {
    auto r = []() -> Routine {
        // The wait comes first so that the exception is thrown while the world steps, not inside
        // StartCoroutine.
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    host->StartCoroutine(r());
    tw.Step(2);
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "boom"));
    EXPECT_EQ(tw.World().Routines().Count(), 0u);
}

TEST(TimeTest, DeltaIsClampedAndFixedStepsFollowGameTime) {
    Testing::TestWorld tw;
    // Count fixed steps through a behaviour-free system.
    struct StepCounter : EngineSystem {
        int count = 0;
        void OnFixedStep(float) override { ++count; }
    };
    auto& sc = tw.World().GetOrAddSystem<StepCounter>();
    tw.Step(1, 0.1f);
    // Five steps in 0.1 s mean a fixed delta of 0.02 s, which the test does not set but expects
    // the world to start with.
    EXPECT_EQ(sc.count, 5);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f);
    tw.Step(1, 5.0f); // a stall: clamped to the maximum delta
    EXPECT_FLOAT_EQ(Time::DeltaTime(), Time::MaximumDeltaTime());
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 5.0f);
    Time::SetTimeScale(0.5f);
    tw.Step(1, 0.1f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.05f);
    const int before = sc.count;
    Time::SetTimeScale(0);
    tw.Step(10, 0.1f);
    EXPECT_EQ(sc.count, before) << "no physics steps while time stands still";
    // Unscaled time adds up the raw frame lengths, with neither the clamp nor the time scale: the
    // stall counts for its full 5 s and the ten frozen frames for 1 s.
    EXPECT_NEAR(Time::UnscaledTime(), 0.1 + 5.0 + 0.1 + 1.0, 1e-4);
}

} // namespace

#include "template/global/time_scale/TimeScaleManager.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/Time.hpp"

namespace {

using Quorvane::Template::Global::TimeScale::ITimeScaleChanger;
using Quorvane::Template::Global::TimeScale::TimeScaleManager;

struct Changer : ITimeScaleChanger {};

class TimeScaleManagerTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        auto* go = Engine::GameObject::Create("TimeScaleManager");
        manager = go->AddComponent<TimeScaleManager>();
        manager->PostResolved();
    }
    float Scale() const { return Engine::Time::TimeScale(); }

    TimeScaleManager* manager = nullptr;
    Changer a, b;
};

TEST_F(TimeScaleManagerTest, StartsFromTheEngineScaleAndAStrangersResumeRestartsTheGame) {
    EXPECT_FALSE(manager->IsPause());
    Engine::Time::SetTimeScale(0);
    auto* other = Engine::GameObject::Create("Other")->AddComponent<TimeScaleManager>();
    other->PostResolved();
    EXPECT_TRUE(other->IsPause());
    EXPECT_EQ(other->CurrentTimeScale(), 0.0f);
    other->Resume(&b);
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_FALSE(other->IsPause());
}

TEST_F(TimeScaleManagerTest, TwoScreensPauseTheGameUntilBothResume) {
    manager->Pause(&a);
    manager->Pause(&b);
    EXPECT_EQ(Scale(), 0.0f);
    manager->Resume(&a);
    EXPECT_EQ(Scale(), 0.0f);
    EXPECT_TRUE(manager->IsPause());
    manager->Resume(&b);
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_FALSE(manager->IsPause());
}

TEST_F(TimeScaleManagerTest, PauseAddsAChangerOnceAndSlowDownOnEveryCall) {
    manager->Pause(&a);
    manager->Pause(&a);
    EXPECT_EQ(manager->Changers().size(), 1u);
    manager->Resume(&a);
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_FALSE(manager->IsPause());

    manager->ReduceTimeScale(&a);
    manager->ReduceTimeScale(&a);
    EXPECT_EQ(Scale(), 0.5f);
    EXPECT_FALSE(manager->IsPause());
    manager->Resume(&a);
    EXPECT_EQ(Scale(), 0.5f);
    manager->Resume(&a);
    EXPECT_EQ(Scale(), 1.0f);
}

TEST_F(TimeScaleManagerTest, SlowDownOverAPauseAndResumeKeepsTheCurrentSpeed) {
    manager->Pause(&a);
    manager->ReduceTimeScale(&b);
    // The slow speed wins over the pause, and the pause flag stays.
    EXPECT_EQ(Scale(), 0.5f);
    EXPECT_TRUE(manager->IsPause());
    // b still holds a request, so the speed stays at what b asked for.
    manager->Resume(&a);
    EXPECT_EQ(Scale(), 0.5f);
    manager->Pause(&a);
    manager->Resume(&b);
    EXPECT_EQ(Scale(), 0.0f);
    manager->Resume(&a);
    EXPECT_EQ(Scale(), 1.0f);
}

TEST_F(TimeScaleManagerTest, WritesTheEngineScaleOnlyWhenItsOwnValueChanges) {
    // The engine was stopped behind the manager's back: the manager only
    // writes values that differ from the one it wrote last.
    manager->Pause(&a);
    manager->Resume(&a);
    Engine::Time::SetTimeScale(0.25f);
    manager->Resume(&b);
    EXPECT_EQ(Scale(), 0.25f);
    EXPECT_FALSE(manager->IsPause());

    manager->Pause(&a);
    EXPECT_EQ(Scale(), 0.0f);
    manager->Resume(&b); // never paused, but a still holds
    EXPECT_EQ(Scale(), 0.0f);
    manager->Resume(&a);
    EXPECT_EQ(Scale(), 1.0f);
}

TEST_F(TimeScaleManagerTest, PausedGameTimeStopsGameDelays) {
    manager->Pause(&a);
    const double before = Engine::Time::GameTime();
    tw.Advance(1.0f);
    EXPECT_EQ(Engine::Time::GameTime(), before);
    manager->Resume(&a);
    tw.Advance(1.0f);
    EXPECT_GT(Engine::Time::GameTime(), before + 0.9);
}

} // namespace

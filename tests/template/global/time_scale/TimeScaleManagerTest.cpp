#include "template/global/time_scale/TimeScaleManager.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/time/Time.hpp"

#include <optional>
#include <vector>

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

    // One call of a pause and resume sequence and what the engine's time scale
    // (and the pause flag, where given) reads after it.
    enum class Op { Pause, Resume, SlowDown, EngineScale };
    struct Step {
        Op op;
        Changer* who;
        std::optional<float> scale = std::nullopt;
        std::optional<bool> paused = std::nullopt;
        float engineScale = 0; // for EngineScale: set behind the manager's back
    };
    void Run(const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            switch (s.op) {
            case Op::Pause:
                manager->Pause(s.who);
                break;
            case Op::Resume:
                manager->Resume(s.who);
                break;
            case Op::SlowDown:
                manager->ReduceTimeScale(s.who);
                break;
            case Op::EngineScale:
                Engine::Time::SetTimeScale(s.engineScale);
                break;
            }
            if (s.scale) {
                EXPECT_EQ(Scale(), *s.scale) << "after step " << i;
            }
            if (s.paused) {
                EXPECT_EQ(manager->IsPause(), *s.paused) << "after step " << i;
            }
        }
    }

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
    Run({
        {Op::Pause, &a},
        {Op::Pause, &b, 0.0f},
        {Op::Resume, &a, 0.0f, true},
        {Op::Resume, &b, 1.0f, false},
    });
}

TEST_F(TimeScaleManagerTest, PauseAddsAChangerOnceAndSlowDownOnEveryCall) {
    Run({{Op::Pause, &a}, {Op::Pause, &a}});
    EXPECT_EQ(manager->Changers().size(), 1u);
    Run({
        {Op::Resume, &a, 1.0f, false},
        {Op::SlowDown, &a},
        {Op::SlowDown, &a, 0.5f, false},
        {Op::Resume, &a, 0.5f},
        {Op::Resume, &a, 1.0f},
    });
}

TEST_F(TimeScaleManagerTest, SlowDownOverAPauseAndResumeKeepsTheCurrentSpeed) {
    Run({
        {Op::Pause, &a},
        // The slow speed wins over the pause, and the pause flag stays.
        {Op::SlowDown, &b, 0.5f, true},
        // b still holds a request, so the speed stays at what b asked for.
        {Op::Resume, &a, 0.5f},
        {Op::Pause, &a},
        {Op::Resume, &b, 0.0f},
        {Op::Resume, &a, 1.0f},
    });
}

TEST_F(TimeScaleManagerTest, WritesTheEngineScaleOnlyWhenItsOwnValueChanges) {
    // The engine was stopped behind the manager's back: the manager only
    // writes values that differ from the one it wrote last.
    Run({
        {Op::Pause, &a},
        {Op::Resume, &a},
        {Op::EngineScale, nullptr, std::nullopt, std::nullopt, 0.25f},
        {Op::Resume, &b, 0.25f, false},
        {Op::Pause, &a, 0.0f},
        {Op::Resume, &b, 0.0f}, // never paused, but a still holds
        {Op::Resume, &a, 1.0f},
    });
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

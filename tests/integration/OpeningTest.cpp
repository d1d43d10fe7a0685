// The first seconds of a level as a player sees them, and the first-run hint:
// the airplane, then she, always on screen until play; "Drag to steer" until
// the first drag; on the very first level a hand and a thrower that waits.
#include "tests/integration/GameFixture.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/world/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "game/level/GameManager.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/scenery/MainCamera.hpp"
#include "game/scenery/Opening.hpp"
#include "template/common/keys/ProgressKeysContainer.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/game/GameView.hpp"

using namespace Quorvane::Template;
using Testing::GameFixture;

namespace {

// On the part of the screen between the heads-up display and the banner.
bool OnScreen(const Engine::GameObject* go) {
    const Engine::Camera* cam = Engine::Camera::Main();
    if (!go || !cam || !go->IsActiveInHierarchy())
        return false;
    const Engine::Vector3 s = cam->WorldToScreenPoint(go->GetTransform()->GetPosition());
    const float w = static_cast<float>(Engine::Screen::Width()),
                h = static_cast<float>(Engine::Screen::Height());
    return s.z > 0 && s.x > 0 && s.x < w && s.y > 0.1f * h && s.y < 0.88f * h;
}

int Thrown() {
    int n = 0;
    for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects())
        if (r->GetComponent<Game::Obstacle>())
            ++n;
    return n;
}

bool FirstRunDoneStored() {
    auto* prefs = Kestrin::Core::GlobalContext::Instance().GetBean<Global::Preference::IPreferenceManager>();
    return prefs->LoadValue<bool>(Common::KeysContrainers::ProgressKeysContainer::FirstRunHintDoneKey, false);
}

class OpeningTest : public GameFixture {
protected:
    Game::ObstacleManager* Thrower() {
        Engine::GameObject* go = Active("Sky/ObstacleManager");
        return go ? go->GetComponent<Game::ObstacleManager>() : nullptr;
    }
    Local::Game::GameView* Hud() { return Bean<Local::Game::GameView>(); }
    // Taps Start; the game time of the tap.
    double Play() {
        EXPECT_TRUE(WaitFor([] { return !LoadingShown(); }));
        EXPECT_TRUE(Tap("UI/Menu/StartButton"));
        return Engine::Time::GameTime() - 2.0 / 60;
    }
    // A finger down, moved sideways over a few frames, lifted; the game time
    // of the first frame it had moved in.
    double Drag() {
        auto& input = Engine::InputSystem::Get();
        const Engine::Vector2 at(270, 400);
        input.MouseMove(at);
        input.MouseDown(at);
        tw.Step(1);
        const double moved = Engine::Time::GameTime();
        for (int i = 1; i <= 6; ++i) {
            input.MouseMove(at + Engine::Vector2(12.0f * static_cast<float>(i), 0));
            tw.Step(1);
        }
        input.MouseUp(at + Engine::Vector2(72, 0));
        tw.Step(1);
        return moved;
    }
    void TapScreen() {
        auto& input = Engine::InputSystem::Get();
        const Engine::Vector2 at(270, 400);
        input.MouseMove(at);
        input.MouseDown(at);
        tw.Step(3);
        input.MouseUp(at);
        tw.Step(1);
    }
    // Steps until the thrower starts; the game time it did, or -1.
    double WaitForThrowing(float seconds) {
        Game::ObstacleManager* thrower = Thrower();
        if (!WaitFor([&] { return thrower->IsSpawning(); }, seconds, 1.0f / 60))
            return -1;
        return Engine::Time::GameTime();
    }
    double WaitForFirstThrow() {
        if (!WaitFor([] { return Thrown() > 0; }, 3, 1.0f / 60))
            return -1;
        return Engine::Time::GameTime();
    }
};

// From Play to the start of throwing there is always something to look at:
// the airplane with her under it, then she, dropping from it at the crash and
// falling to where she plays, the camera following her down.
TEST_F(OpeningTest, TheAirplaneAndThenSheStayOnScreenFromPlayUntilSheIsInPlay) {
    Engine::GameObject* girl = tw.Find("Player/Girl");
    Engine::GameObject* point = tw.Find("Player/ControlPoint");
    auto* opening = tw.Find("Sky/Opening")->GetComponent<Game::Opening>();
    auto* camera = tw.Find("Sky/MainCamera")->GetComponent<Game::MainCamera>();
    const float playHeight = tw.Find("Player")->GetTransform()->GetPosition().y;
    Engine::Ref<Engine::GameObject> menuPlane(tw.Find("Sky/AirPlaneInMenu"));
    Engine::GameObject* plane = tw.Find("Sky/AirPlane");
    ASSERT_TRUE(girl && point && opening && camera && menuPlane && plane);

    const double played = Play();
    double droppedAt = -1;
    float highest = -1e9f;
    while (Engine::Time::GameTime() - played < 5) {
        tw.Step(1);
        const double t = Engine::Time::GameTime() - played;
        const bool planeSeen = OnScreen(menuPlane.Get()) || OnScreen(plane);
        ASSERT_TRUE(planeSeen || OnScreen(girl)) << "empty sky " << t << " s after Play";
        if (t < opening->DropAfter - 0.05) {
            ASSERT_TRUE(OnScreen(menuPlane.Get())) << "the airplane left the view " << t << " s after Play";
        }
        if (girl->IsActiveSelf() && droppedAt < 0) {
            droppedAt = t;
            // She comes into play up where the airplane is, under it.
            EXPECT_GT(girl->GetTransform()->GetPosition().y, plane->GetTransform()->GetPosition().y - 4);
            EXPECT_LT(
                glm::distance(girl->GetTransform()->GetPosition(), plane->GetTransform()->GetPosition()),
                4.5f);
            EXPECT_FALSE(menuPlane) << "the game's airplane took its place";
        }
        if (droppedAt >= 0)
            highest = std::max(highest, girl->GetTransform()->GetPosition().y - playHeight);
    }
    EXPECT_NEAR(droppedAt, opening->DropAfter, 0.1);
    EXPECT_GT(highest, 20) << "she fell from the airplane";
    EXPECT_TRUE(opening->IsOver());
    EXPECT_NEAR(point->GetTransform()->GetPosition().y, playHeight, 1e-4f);
    EXPECT_NEAR(girl->GetTransform()->GetPosition().y, playHeight, 1.0f);
    EXPECT_FALSE(camera->IsDescending());
    EXPECT_LT(glm::distance(camera->GetTransform()->GetPosition(), camera->PlayPosition()), 0.3f);
    EXPECT_TRUE(OnScreen(girl));
    EXPECT_FALSE(OnScreen(plane)) << "in play the airplane is left above";
    EXPECT_TRUE(tw.Log().Messages(Engine::LogLevel::Error).empty());
}

// A fresh install: "Drag to steer" with the hand, and no throws however long
// she is left alone; the first drag ends both, stores that it happened, and
// the airplane starts throwing with its usual first second. After a restart
// level 1 again shows the hint alone and throws on time without a drag.
TEST_F(OpeningTest, TheFirstLevelShowsTheHandAndHoldsTheThrowsUntilTheFirstDragOnce) {
    const double played = Play();
    ASSERT_TRUE(Hud()->IsDragHintShown());
    EXPECT_TRUE(Hud()->IsHintHandShown());
    EXPECT_TRUE(Active("UI/Game/DragHint/Hint"));
    EXPECT_TRUE(Bean<Game::GameManager>()->IsFirstRun());
    // A tap (on the screen, not a drag) does not count.
    tw.Advance(6);
    TapScreen();
    tw.Advance(3);
    EXPECT_FALSE(Thrower()->IsSpawning());
    EXPECT_EQ(Thrown(), 0);
    EXPECT_TRUE(Hud()->IsHintHandShown());
    EXPECT_FALSE(FirstRunDoneStored());

    const double dragged = Drag();
    EXPECT_FALSE(Hud()->IsDragHintShown());
    EXPECT_FALSE(Hud()->IsHintHandShown());
    EXPECT_TRUE(FirstRunDoneStored());
    EXPECT_TRUE(Thrower()->IsSpawning()) << "throwing starts at the drag";
    EXPECT_GT(dragged, played + 9);
    const double first = WaitForFirstThrow();
    ASSERT_GT(first, 0);
    EXPECT_NEAR(first - dragged, 1.0, 0.05) << "the first throw a second after throwing starts";

    tw.Restart();
    SetUp();
    EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("level", -1), -1) << "still the first level";
    const double again = Play();
    EXPECT_FALSE(Bean<Game::GameManager>()->IsFirstRun());
    EXPECT_TRUE(Hud()->IsDragHintShown());
    EXPECT_FALSE(Hud()->IsHintHandShown());
    const double started = WaitForThrowing(7);
    ASSERT_GT(started, 0) << "no wait without the hand";
    EXPECT_NEAR(started - again, 5.0, 0.1);
    EXPECT_TRUE(Hud()->IsDragHintShown()) << "the hint waits for a drag, not a timer";
}

// Later levels, and players the bots stand for: the hint alone, gone at the
// first drag; throwing five seconds after Play as always.
TEST_F(OpeningTest, OtherLevelsAndSkippedFirstRunsShowNoHandAndThrowOnTime) {
    struct Case {
        const char* name;
        int storedLevel;
        bool skip;
    };
    // In this order: the first starts from the fresh install.
    for (const Case& c : {Case{"first level, skipped", -1, true}, Case{"level 4", 3, false}}) {
        SCOPED_TRACE(c.name);
        if (c.storedLevel >= 0) {
            Engine::KeyValueStore::Get().SetInt("level", c.storedLevel);
            tw.Restart();
            SetUp();
        }
        if (c.skip)
            Bean<Game::GameManager>()->SkipFirstRunHint();
        const double played = Play();
        EXPECT_FALSE(Bean<Game::GameManager>()->IsFirstRun());
        EXPECT_TRUE(Hud()->IsDragHintShown());
        EXPECT_FALSE(Hud()->IsHintHandShown());
        const double started = WaitForThrowing(7);
        ASSERT_GT(started, 0);
        EXPECT_NEAR(started - played, 5.0, 0.1);
        Drag();
        EXPECT_FALSE(Hud()->IsDragHintShown());
        EXPECT_FALSE(FirstRunDoneStored()) << "only the first level's drag is stored";
    }
}

} // namespace

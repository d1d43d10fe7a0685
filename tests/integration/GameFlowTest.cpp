/*
 * Drives whole play sessions through the UI of a running game and checks what the player would
 * see, hear and find stored afterwards. The tests share one pattern: start a level, force an event
 * such as a finish, a hit, a pause or a key press, then step the world until a condition holds.
 * Expectations are read from the panel manager's current view, the time scale, the key-value store
 * and the ads timestamp. Views and the game manager belong to a scene, so waits that span a scene
 * load look them up again on each check.
 */
#include "tests/integration/GameFixture.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/world/World.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "engine/ui/Text.hpp"
#include "game/level/FinishZone.hpp"
#include "game/level/GameManager.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/player/PlayerMove.hpp"
#include "template/common/panel_manager/IPanelManager.hpp"
#include "template/global/ads/AdsManager.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/time_scale/TimeScaleManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/game/GameView.hpp"
#include "template/local/game_result/GameResultView.hpp"
#include "template/local/menu/MenuView.hpp"
#include "template/local/pause/PauseView.hpp"
#include "template/local/settings_panel/SettingsView.hpp"

#include <algorithm>

using namespace Quorvane::Template;
using Testing::GameFixture;

namespace {

// Looked up by interface, then cast to the concrete class, through which the tests read
// Changers(): the list holds one entry during a pause and is empty once time runs again.
Global::TimeScale::TimeScaleManager& TimeScale() {
    return *dynamic_cast<Global::TimeScale::TimeScaleManager*>(
        Kestrin::Core::GlobalContext::Instance().GetBean<Global::TimeScale::ITimeScaleManager>());
}

Global::Ads::AdsManager& Ads() {
    return *dynamic_cast<Global::Ads::AdsManager*>(
        Kestrin::Core::GlobalContext::Instance().GetBean<Global::Ads::IAdsManager>());
}

// Gives null when there is no panel manager. Callers cast the expected view to IView* so that both
// sides of the comparison are pointers of the same type and equality means the same object.
Common::PanelManager::UI::IView* Content() {
    auto* panels = GameFixture::Bean<Common::PanelManager::IPanelManager>();
    return panels ? panels->GetCurrentOpenedContentView() : nullptr;
}

// rfind with position 0 can only match at the start, so this is a prefix test: "win" accepts
// "win_2" but not "rewind".
bool HasClip(const std::string& prefix) {
    const auto clips = GameFixture::PlayingClips();
    return std::any_of(clips.begin(), clips.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

class GameFlowTest : public GameFixture {};

TEST_F(GameFlowTest, FreshInstallShowsNoCoinsOnTheMenuAndLevelOneInTheGame) {
    EXPECT_EQ(TextOf("UI/Menu/Coins/Money"), "0");
    EXPECT_EQ(Content(), static_cast<Common::PanelManager::UI::IView*>(Bean<Local::Menu::MenuView>()));
    StartLevel();
    EXPECT_EQ(Content(), static_cast<Common::PanelManager::UI::IView*>(Bean<Local::Game::GameView>()));
    EXPECT_EQ(TextOf("UI/Game/LevelPlate/Number"), "1");
    EXPECT_TRUE(tw.Log().Messages(Engine::LogLevel::Error).empty());
}

// The run reaches the finish with nothing in the way: one win (though several
// of her colliders enter the zone), the level stored, the coins added to the
// total already stored, and the next start shows level 2.
TEST_F(GameFlowTest, AWinStoresTheLevelAndAddsTheCoinsToTheStoredTotal) {
    // Seeded before the level starts so that the win has a total to add to; a win that overwrote
    // the total instead of adding would leave just the run's coins.
    Engine::KeyValueStore::Get().SetInt("Money", 120);
    const float adsBefore = Ads().InterstitialLastTime();
    StartLevel();
    auto* result = Bean<Local::GameResult::GameResultView>();
    // The condition does work as well as checking: each evaluation clears thrown obstacles, so
    // none is left to end the run before the finish.
    ASSERT_TRUE(WaitFor(
        [&] {
            RemoveThrownObstacles();
            return result->IsActive();
        },
        60))
        << "no result";
    EXPECT_TRUE(Active("UI/GameResult/Win"));
    EXPECT_FALSE(Active("UI/GameResult/Loose"));
    // Game time stands still once the result has set the time scale to 0, so this reads the length
    // of the run even if the wait notices the result late.
    const double played = Engine::Time::GameTime();
    EXPECT_GT(played, 34);
    EXPECT_LT(played, 48);
    // Copied now because the scene loaded later starts with Coin at 0, while the menu total is
    // still to be compared with this run's coins.
    const int coins = Bean<Game::GameManager>()->Coin;
    // The store counts from zero and the plate from one: with nothing stored the plate reads "1",
    // and after this win the store holds 1 and the plate reads "2".
    EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("level", -1), 1);
    EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("Money", -1), 120 + coins);
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(HasClip("win"));
    // More of her colliders reach the zone while the result shows: still one win.
    tw.Step(30);
    EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("level", -1), 1);

    ASSERT_TRUE(Tap("UI/GameResult/Win/Panel/MenuButton"));
    EXPECT_GT(Ads().InterstitialLastTime(), adsBefore) << "an interstitial is asked for on leaving a win";
    ASSERT_TRUE(CloseAds());
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f) << "time resumes before the load";
    // Both beans may be missing during the load, hence the null checks. Coin back at 0 helps tell
    // the new scene's manager from the one that finished the run.
    ASSERT_TRUE(WaitFor([] {
        auto* menu = Bean<Local::Menu::MenuView>();
        return menu && menu->IsActive() && Bean<Game::GameManager>() &&
               Bean<Game::GameManager>()->Coin == 0 && Active("UI/Menu/StartButton");
    }));
    EXPECT_EQ(TextOf("UI/Menu/Coins/Money"), std::to_string(120 + coins));
    StartLevel();
    EXPECT_EQ(TextOf("UI/Game/LevelPlate/Number"), "2");
}

TEST_F(GameFlowTest, AHitSoundsTheImpactLiftsHerAndLosesASecondLaterStoringNothing) {
    const float adsBefore = Ads().InterstitialLastTime();
    StartLevel();
    // Clears the air first, so that the crate placed below is what hits her and the parent check
    // looks at the right object.
    RemoveAllThrown();
    Engine::GameObject* girl = Active("Player/Girl");
    auto* move = Active("Player")->GetComponent<Game::PlayerMove>();
    const float startY = girl->GetTransform()->GetPosition().y;
    // Placed exactly at her position, so contact comes at once and the one-second limit on the
    // push is enough.
    Engine::GameObject* crate =
        Engine::Instantiate(Engine::AssetDatabase::LoadTemplate("Crate"), girl->GetTransform()->GetPosition(),
                            Engine::Quaternion(1, 0, 0, 0), nullptr);
    crate->AddComponent<Game::Obstacle>();
    ASSERT_TRUE(WaitFor([&] { return move->IsPush(); }, 1));
    const double hitAt = Engine::Time::GameTime();
    EXPECT_TRUE(HasClip("impact"));
    EXPECT_EQ(crate->GetTransform()->GetParent(), girl->GetTransform()) << "the obstacle sticks to her";
    auto* result = Bean<Local::GameResult::GameResultView>();
    ASSERT_TRUE(WaitFor([&] { return result->IsActive(); }, 3));
    // The wait above allows 3 seconds only as an upper limit; this line pins the delay to between
    // 0.9 and 1.1 seconds of game time.
    EXPECT_NEAR(Engine::Time::GameTime() - hitAt, 1.0, 0.1);
    EXPECT_TRUE(Active("UI/GameResult/Loose"));
    EXPECT_FALSE(Active("UI/GameResult/Win"));
    EXPECT_GT(girl->GetTransform()->GetPosition().y, startY + 5) << "she was lifted away";
    EXPECT_TRUE(HasClip("lose"));
    EXPECT_EQ(Ads().InterstitialLastTime(), adsBefore) << "no interstitial after a loss";
    // The default of -1 shows that the key was never written; a stored 0 would fail here.
    EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("level", -1), -1);
    EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("Money", -1), -1);
}

TEST_F(GameFlowTest, PauseHoldsGameTimeResumeReleasesItAndExitResumesBeforeTheLoad) {
    StartLevel();
    ASSERT_TRUE(Tap("UI/Game/PauseButton"));
    EXPECT_EQ(Content(), static_cast<Common::PanelManager::UI::IView*>(Bean<Local::Pause::PauseView>()));
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(TimeScale().Changers().size(), 1u);
    // Exact equality is intended below: at time scale 0 the 20 steps must add nothing at all.
    const double frozen = Engine::Time::GameTime();
    tw.Step(20);
    EXPECT_EQ(Engine::Time::GameTime(), frozen);
    ASSERT_TRUE(Tap("UI/Pause/Panel/ResumeButton"));
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(TimeScale().Changers().empty());
    EXPECT_EQ(Content(), static_cast<Common::PanelManager::UI::IView*>(Bean<Local::Game::GameView>()));

    // Exit, tapped twice while the load is under way: one load, time running first.
    auto* loads = Kestrin::Core::GlobalContext::Instance().GetBean<Global::LoadScene::ILoadSceneManager>();
    int requested = 0;
    // Added before the first Exit tap so that every load request from here on is counted.
    loads->AddListener<Global::LoadScene::BeforeLoadSceneEvent>(
        [&](const Global::LoadScene::SceneEventParametrs&) { ++requested; },
        Common::EventController::EventContextType::Global);
    // Resume has just closed the pause panel, so if Exit cannot be tapped directly, the second
    // branch pauses again and then taps it.
    ASSERT_TRUE(Tap("UI/Pause/Panel/ExitButton") ||
                (Tap("UI/Game/PauseButton") && Tap("UI/Pause/Panel/ExitButton")));
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    // The result is ignored because the button may already be gone; what matters is that the
    // request count stays at 1.
    Tap("UI/Pause/Panel/ExitButton");
    ASSERT_TRUE(WaitFor([&] {
        auto* menu = Bean<Local::Menu::MenuView>();
        return Bean<Game::GameManager>() && !Bean<Game::GameManager>()->IsLevelStarted() && menu &&
               menu->IsActive() && Active("UI/Menu/StartButton");
    }));
    EXPECT_EQ(requested, 1);
    EXPECT_TRUE(TimeScale().Changers().empty());
}

// The back key where phone players reach for it: it leaves Settings, resumes
// from Pause and pauses a level in play; on the menu and the result it does nothing.
TEST_F(GameFlowTest, TheBackKeyLeavesSettingsResumesFromPauseAndPausesPlay) {
    using Common::PanelManager::UI::IView;
    IView* menu = Bean<Local::Menu::MenuView>();
    IView* settings = Bean<Local::SettingsPanel::SettingsView>();
    IView* game = Bean<Local::Game::GameView>();
    IView* pause = Bean<Local::Pause::PauseView>();
    IView* result = Bean<Local::GameResult::GameResultView>();

    Back();
    EXPECT_EQ(Content(), menu) << "the menu stays: no quit from a stray key";
    ASSERT_TRUE(Tap("UI/Menu/SettingsButton"));
    ASSERT_EQ(Content(), settings);
    Back();
    EXPECT_EQ(Content(), menu);
    EXPECT_TRUE(Active("UI/Menu/StartButton"));
    EXPECT_FALSE(Active("UI/Settings"));

    StartLevel();
    ASSERT_EQ(Content(), game);
    Back();
    EXPECT_EQ(Content(), pause);
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f) << "paused by the key as by the button";
    Back();
    EXPECT_EQ(Content(), game);
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(TimeScale().Changers().empty());

    // Opens the loss screen directly, since only the key's effect on it is under test, not the way
    // there.
    Bean<Local::GameResult::GameResultView>()->OpenForLoose();
    ASSERT_EQ(Content(), result);
    Back();
    EXPECT_EQ(Content(), result) << "the result screen waits for its buttons";
}

// A phone game sent to the background mid-level comes back on its pause screen.
TEST_F(GameFlowTest, LeavingTheApplicationDuringALevelOpensThePause) {
    // The same notification is sent first on the menu, where it must change nothing, and then
    // withdrawn so the level starts in the foreground.
    Engine::World::Get().NotifyApplicationPause(true);
    tw.Step(2);
    EXPECT_EQ(Content(), static_cast<Common::PanelManager::UI::IView*>(Bean<Local::Menu::MenuView>()))
        << "nothing to pause on the menu";
    Engine::World::Get().NotifyApplicationPause(false);
    StartLevel();
    Engine::World::Get().NotifyApplicationPause(true);
    tw.Step(2);
    Engine::World::Get().NotifyApplicationPause(false);
    // Steps on after the return to the foreground, to show that coming back does not resume the
    // level by itself.
    tw.Step(10);
    EXPECT_EQ(Content(), static_cast<Common::PanelManager::UI::IView*>(Bean<Local::Pause::PauseView>()));
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);
    ASSERT_TRUE(Tap("UI/Pause/Panel/ResumeButton"));
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
}

// The run that ends is played again from a reloaded scene, straight into the level.
TEST_F(GameFlowTest, ReplayStartsAFreshRunOfTheLevelAtOnce) {
    StartLevel();
    auto* result = Bean<Local::GameResult::GameResultView>();
    result->OpenForLoose();
    tw.Step(2);
    ASSERT_TRUE(Tap("UI/GameResult/Loose/Panel/ReplayButton"));
    // The old scene goes, the new one comes up on its game screen with the level started.
    ASSERT_TRUE(WaitFor([&] { return !Active("UI/GameResult"); }));
    // The game view must be up with the level started and the menu inactive: replay skips the menu
    // rather than passing through it.
    ASSERT_TRUE(WaitFor([&] {
        auto* game = Bean<Local::Game::GameView>();
        return game && game->IsActive() && Bean<Game::GameManager>() &&
               Bean<Game::GameManager>()->IsLevelStarted() && !Active("UI/Menu");
    }));
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    // Checked before waiting for her: a girl already active here would mean the old run was
    // carried over.
    EXPECT_FALSE(Active("Player/Girl")) << "a fresh run: the girl comes out of the airplane again";
    EXPECT_TRUE(WaitFor([] { return Active("Player/Girl") != nullptr; }, 8));
}

} // namespace

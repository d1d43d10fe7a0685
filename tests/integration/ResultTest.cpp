// The end of a run as a player meets it: the stars won and kept, the coins
// counted into the total, how far a lost run got, Replay and Next, the
// interstitial that waits until the result is left, and the two rewarded
// offers (doubled coins after a win, one continue after a hit).
#include "tests/integration/GameFixture.hpp"

#include "engine/ads/AdsSdk.hpp"
#include "engine/core/asset/Assets.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/world/World.hpp"
#include "engine/device/Device.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "game/level/GameManager.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/player/PlayerMove.hpp"
#include "template/common/keys/ProgressKeysContainer.hpp"
#include "template/global/ads/AdsManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/game/GameView.hpp"
#include "template/local/game_result/GameResultView.hpp"
#include "template/local/menu/LevelPlate.hpp"
#include "template/local/menu/MenuView.hpp"

using namespace Quorvane::Template;
using Testing::GameFixture;

namespace {

Global::Ads::AdsManager& Ads() {
    return *dynamic_cast<Global::Ads::AdsManager*>(
        Kestrin::Core::GlobalContext::Instance().GetBean<Global::Ads::IAdsManager>());
}

Game::GameManager* Level() {
    return GameFixture::Bean<Game::GameManager>();
}

Local::GameResult::GameResultView* Result() {
    return GameFixture::Bean<Local::GameResult::GameResultView>();
}

bool InterstitialUp() {
    return Engine::Ads::AdsSdk::Get().ShownInterstitial() != nullptr ||
           GameFixture::Active("AdsCanvas/AdsFullScreen") != nullptr;
}

class ResultTest : public GameFixture {
protected:
    void SetUp() override {
        // The offers depend on the network; the machine's own routes must not decide.
        Engine::Device::SetReachabilityOverride(Engine::Device::ReachabilityOverride::Online);
        GameFixture::SetUp();
        // A player who has played before: the first-run hand and the thrower's wait for it are over.
        Kestrin::Core::GlobalContext::Instance()
            .GetBean<Global::Preference::IPreferenceManager>()
            ->SaveValue<bool>(Common::KeysContrainers::ProgressKeysContainer::FirstRunHintDoneKey, true);
    }
    void TearDown() override {
        Engine::Device::SetReachabilityOverride(Engine::Device::ReachabilityOverride::None);
    }

    // Every coin thrown flies into her and no obstacle reaches her, until the finish.
    void PlayToTheFinishCatchingEveryCoin() {
        ASSERT_TRUE(WaitFor(
            [&] {
                RemoveThrownObstacles();
                Engine::GameObject* girl = Active("Player/Girl");
                if (girl)
                    for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects())
                        if (r->GetComponent<Game::Obstacle>() && r->GetLayer() == Game::Layers::Coin())
                            r->GetTransform()->SetPosition(girl->GetTransform()->GetPosition());
                return Result()->IsActive();
            },
            70))
            << "no result";
    }
    void PlayToTheFinishWithNothingThrown() {
        ASSERT_TRUE(WaitFor(
            [&] {
                RemoveAllThrown();
                return Result()->IsActive();
            },
            70))
            << "no result";
    }
    // Taps a result button and waits for the next scene's level to be in play.
    void LeaveForTheNextRun(const std::string& button) {
        ASSERT_TRUE(Tap(button));
        ASSERT_TRUE(CloseAds());
        ASSERT_TRUE(WaitFor(
            [] {
                auto* game = Bean<Local::Game::GameView>();
                return game && game->IsActive() && Level() && Level()->IsLevelStarted() && !Active("UI/Menu");
            },
            10));
        ASSERT_TRUE(WaitFor([] { return Active("Player/Girl") != nullptr; }, 8));
    }
    void LeaveToTheMenu(const std::string& button) {
        ASSERT_TRUE(Tap(button));
        ASSERT_TRUE(CloseAds());
        ASSERT_TRUE(WaitFor(
            [] {
                auto* menu = Bean<Local::Menu::MenuView>();
                return menu && menu->IsActive() && Active("UI/Menu/StartButton") && !LoadingShown();
            },
            15));
    }
    // Rewarded videos are spaced (none in the first seconds of a session, then
    // one every half a minute): the game goes on until one may run.
    void WaitForAVideo() {
        ASSERT_TRUE(WaitFor(
            [] {
                RemoveAllThrown();
                return Ads().CanOfferReward();
            },
            40));
    }
    // A crate on her: she is hit, and the result opens for a loss a second later.
    void HitHer() {
        RemoveAllThrown();
        Engine::GameObject* girl = Active("Player/Girl");
        ASSERT_NE(girl, nullptr);
        Engine::GameObject* crate =
            Engine::Instantiate(Engine::AssetDatabase::LoadTemplate("Crate"),
                                girl->GetTransform()->GetPosition(), Engine::Quaternion(1, 0, 0, 0), nullptr);
        crate->AddComponent<Game::Obstacle>();
    }
    // Waits for a rewarded video to run, then either watches it to its reward or skips it.
    void WatchVideo(bool toTheEnd) {
        Engine::Ads::AdsSdk& sdk = Engine::Ads::AdsSdk::Get();
        ASSERT_TRUE(WaitFor([&] { return sdk.IsVideoShowing(); }, 5)) << "no video";
        if (toTheEnd)
            ASSERT_TRUE(WaitFor([&] { return sdk.VideoSecondsLeft() <= 0; }, 15));
        else
            tw.Step(30);
        sdk.SkipOrCloseVideo();
        ASSERT_TRUE(WaitFor([&] { return !sdk.IsVideoShowing() && !Active("AdsCanvas/AdsFullScreen"); }, 5));
        tw.Step(5);
    }
    int BestStarsStored(int level) {
        auto* prefs =
            Kestrin::Core::GlobalContext::Instance().GetBean<Global::Preference::IPreferenceManager>();
        return prefs->LoadValue<int>(Game::GameManager::BestStarsKey(level), -1);
    }
};

TEST(StarRule, OneForTheFinishTwoForHalfTheCoinsThreeForAll) {
    const struct {
        int coins, thrown, stars;
    } cases[] = {{0, 0, 3}, {0, 1, 1}, {1, 3, 1}, {2, 4, 2}, {2, 3, 2}, {3, 4, 2}, {4, 4, 3}, {5, 4, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(Game::GameManager::StarsFor(c.coins, c.thrown), c.stars) << c.coins << " of " << c.thrown;
}

// Every coin caught: three stars, one by one, the coins counted into the
// total; the best stars stored and shown on the menu's path. Replay plays the
// level won again under its own number, and winning it again (with fewer
// stars) neither raises the level nor lowers its stars; Next plays the next one.
TEST_F(ResultTest, StarsAreKeptAndShownAndReplayPlaysTheLevelWonAgain) {
    Engine::KeyValueStore::Get().SetInt("Money", 40);
    StartLevel();
    PlayToTheFinishCatchingEveryCoin();
    ASSERT_TRUE(Active("UI/GameResult/Win"));
    const Local::Game::RunOutcome won = Level()->Outcome();
    ASSERT_GT(won.coinsThrown, 0) << "no coin was thrown in a whole level";
    EXPECT_EQ(won.coins, Level()->Coin);
    EXPECT_GE(won.coins, won.coinsThrown);
    EXPECT_EQ(won.stars, 3);
    EXPECT_EQ(TextOf("UI/GameResult/Win/Panel/LevelLine"), "Level 1");
    // The stars come one by one, the total counts up from what was stored.
    EXPECT_EQ(Result()->StarsShown(), 0);
    EXPECT_EQ(TextOf("UI/GameResult/Win/Panel/CoinRow/Total/Money"), "40");
    ASSERT_TRUE(WaitFor([] { return Result()->StarsShown() == 1; }, 2));
    EXPECT_FALSE(Active("UI/GameResult/Win/Panel/Stars/Star2"));
    ASSERT_TRUE(WaitFor([] { return Result()->StarsShown() == 3; }, 2));
    ASSERT_TRUE(WaitFor(
        [&] {
            return TextOf("UI/GameResult/Win/Panel/CoinRow/Total/Money") == std::to_string(40 + won.coins);
        },
        3));
    std::string counted = "+";
    counted += std::to_string(won.coins);
    EXPECT_EQ(TextOf("UI/GameResult/Win/Panel/CoinRow/Run"), counted);
    EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("Money", -1), 40 + won.coins);
    EXPECT_EQ(BestStarsStored(0), 3);

    LeaveForTheNextRun("UI/GameResult/Win/Panel/ReplayButton");
    EXPECT_EQ(TextOf("UI/Game/LevelPlate/Number"), "1") << "Replay plays the level just won";
    EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("level", -1), 1);
    PlayToTheFinishWithNothingThrown();
    EXPECT_EQ(Level()->Outcome().level, 0);
    EXPECT_EQ(Level()->Outcome().stars, 1) << "every coin taken away before it reached her";
    EXPECT_EQ(Level()->Outcome().bestStars, 3);
    EXPECT_EQ(BestStarsStored(0), 3) << "a poorer win keeps the best stars";
    EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("level", -1), 1) << "one level won twice raises it once";

    LeaveForTheNextRun("UI/GameResult/Win/Panel/NextButton");
    EXPECT_EQ(TextOf("UI/Game/LevelPlate/Number"), "2");
    HitHer();
    ASSERT_TRUE(WaitFor([] { return Result()->IsActive(); }, 3));
    EXPECT_EQ(BestStarsStored(1), 0) << "a loss wins no stars";
    LeaveForTheNextRun("UI/GameResult/Loose/Panel/ReplayButton");
    EXPECT_EQ(TextOf("UI/Game/LevelPlate/Number"), "2") << "after a loss Replay plays the same level";

    // The menu's path: level 1 won with three stars, level 2 to play next.
    HitHer();
    ASSERT_TRUE(WaitFor([] { return Result()->IsActive(); }, 3));
    LeaveToTheMenu("UI/GameResult/Loose/Panel/MenuButton");
    auto* menu = Bean<Local::Menu::MenuView>();
    ASSERT_EQ(menu->levelPlates.size(), 3u);
    using State = Local::Menu::LevelPlate::State;
    const Local::Menu::LevelPlate* first = menu->levelPlates[0].Get();
    const Local::Menu::LevelPlate* second = menu->levelPlates[1].Get();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ShownLevel(), 0);
    EXPECT_EQ(first->ShownState(), State::Won);
    EXPECT_EQ(first->ShownStars(), 3);
    EXPECT_EQ(TextOf("UI/Menu/LevelPath/Plate1/Number"), "1");
    EXPECT_EQ(second->ShownState(), State::Next);
    EXPECT_EQ(TextOf("UI/Menu/LevelPath/Plate2/Number"), "2");
    EXPECT_EQ(menu->levelPlates[2].Get()->ShownState(), State::Locked);
}

// The win is seen first: no interstitial over it, however long it shows; the
// interstitial comes when the player leaves, and the next level loads behind it
// once it is closed. A loss leaves without one.
TEST_F(ResultTest, TheInterstitialComesWhenAWinIsLeftNeverOverIt) {
    StartLevel();
    PlayToTheFinishWithNothingThrown();
    ASSERT_GT(Engine::Time::UnscaledTime(), Global::Ads::AdsManager::InterstitialShowMinTime + 1);
    ASSERT_TRUE(Ads().IsInterstitialReady()) << "the network had no interstitial to show";
    const float asked = Ads().InterstitialLastTime();
    EXPECT_FALSE(WaitFor([] { return InterstitialUp(); }, 4)) << "an ad covers the win";
    EXPECT_EQ(Ads().InterstitialLastTime(), asked);

    ASSERT_TRUE(Tap("UI/GameResult/Win/Panel/NextButton"));
    ASSERT_TRUE(WaitFor([] { return InterstitialUp(); }, 3)) << "no interstitial on leaving the win";
    EXPECT_GT(Ads().InterstitialLastTime(), asked);
    tw.Step(30);
    EXPECT_TRUE(Result()->IsActive()) << "the next level waits for the ad to close";
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);
    ASSERT_TRUE(CloseAds());
    ASSERT_TRUE(WaitFor([] { return Level() && Level()->IsLevelStarted() && !Active("UI/GameResult"); }, 10));
    EXPECT_EQ(TextOf("UI/Game/LevelPlate/Number"), "2");
    ASSERT_TRUE(WaitFor([] { return Active("Player/Girl") != nullptr; }, 8));

    HitHer();
    ASSERT_TRUE(WaitFor([] { return Result()->IsActive(); }, 3));
    const float before = Ads().InterstitialLastTime();
    ASSERT_TRUE(Tap("UI/GameResult/Loose/Panel/MenuButton"));
    EXPECT_FALSE(WaitFor([] { return InterstitialUp(); }, 2));
    EXPECT_EQ(Ads().InterstitialLastTime(), before) << "no interstitial after a loss";
}

// "x2 coins" on a win: a video watched to its end pays this run's coins once
// more, exactly once; a skipped video or one that fails pays nothing; either
// way the offer is gone for that result.
TEST_F(ResultTest, DoubledCoinsAreOnlyPaidForAVideoWatchedToTheEnd) {
    Engine::KeyValueStore::Get().SetInt("Money", 100);
    enum class How { Watched, Skipped, Failed };
    const struct {
        How how;
        const char* name;
        int coins;
    } runs[] = {{How::Watched, "watched", 7}, {How::Skipped, "skipped", 5}, {How::Failed, "failed", 3}};
    int expected = 100;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        StartLevel();
        WaitForAVideo();
        RemoveAllThrown();
        Level()->Coin += run.coins;
        Level()->Win();
        ASSERT_TRUE(Result()->IsActive());
        expected += run.coins;
        EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("Money", -1), expected);
        EXPECT_TRUE(Result()->IsDoubleOffered());
        ASSERT_TRUE(Tap("UI/GameResult/Win/Panel/DoubleButton"));
        if (run.how == How::Failed) {
            // The network fails while the video plays: the run ends in Failed,
            // and the video's closing afterwards reports nothing more.
            Engine::Ads::AdsSdk& sdk = Engine::Ads::AdsSdk::Get();
            ASSERT_TRUE(WaitFor([&] { return sdk.IsVideoShowing(); }, 5)) << "no video";
            sdk.SharedRewardedVideo()->OnAdFailedToLoad.Raise(
                Engine::Ads::AdFailedToLoadEventArgs{"network lost"});
            tw.Step(5);
            sdk.SkipOrCloseVideo();
            ASSERT_TRUE(
                WaitFor([&] { return !sdk.IsVideoShowing() && !Active("AdsCanvas/AdsFullScreen"); }, 5));
        } else {
            WatchVideo(run.how == How::Watched);
        }
        if (run.how == How::Watched) {
            expected += run.coins;
            ASSERT_TRUE(WaitFor(
                [&] {
                    return TextOf("UI/GameResult/Win/Panel/CoinRow/Total/Money") == std::to_string(expected);
                },
                4));
            std::string doubled = "+";
            doubled += std::to_string(2 * run.coins);
            EXPECT_EQ(TextOf("UI/GameResult/Win/Panel/CoinRow/Run"), doubled);
            EXPECT_FALSE(Level()->DoubleCoins()) << "the level flow pays once";
        }
        tw.Step(60);
        EXPECT_EQ(Engine::KeyValueStore::Get().GetInt("Money", -1), expected);
        EXPECT_FALSE(Result()->IsDoubleOffered()) << "one offer per result";
        LeaveToTheMenu("UI/GameResult/Win/Panel/MenuButton");
        EXPECT_EQ(TextOf("UI/Menu/Coins/Money"), std::to_string(expected));
    }
}

// After a hit, one continue per level: the video puts her back where she was
// hit with the obstacles about her gone, and for two seconds nothing hits her;
// the next hit of the same level offers no continue.
TEST_F(ResultTest, ContinuePutsHerBackOnceALevel) {
    StartLevel();
    Engine::GameObject* girl = Active("Player/Girl");
    auto* move = Active("Player")->GetComponent<Game::PlayerMove>();
    const float startY = girl->GetTransform()->GetPosition().y;
    WaitForAVideo();
    HitHer();
    ASSERT_TRUE(WaitFor([] { return Result()->IsActive(); }, 3));
    ASSERT_TRUE(Active("UI/GameResult/Loose"));
    EXPECT_GT(girl->GetTransform()->GetPosition().y, startY + 5);
    const std::string reached = TextOf("UI/GameResult/Loose/Panel/Reached");
    EXPECT_EQ(reached.back(), '%');
    ASSERT_TRUE(WaitFor([] { return Result()->IsContinueOffered(); }, 15)) << "no continue offered";
    // Thrown while the result shows (the game stands still): one just above
    // where she was hit, one far up its way.
    auto launch = [&](const Engine::Vector3& at) {
        Engine::GameObject* crate = Engine::Instantiate(Engine::AssetDatabase::LoadTemplate("Crate"), at,
                                                        Engine::Quaternion(1, 0, 0, 0), nullptr);
        Level()->obstacleManager.Get()->Launch(crate);
        return Engine::Ref<Engine::GameObject>(crate);
    };
    const Engine::Ref<Engine::GameObject> nearby = launch(move->HitPoint() + Engine::Vector3(0.5f, 2.5f, 0));
    const Engine::Ref<Engine::GameObject> far = launch(move->HitPoint() + Engine::Vector3(0, 60, 0));
    tw.Step(2);
    ASSERT_TRUE(nearby.Get() && far.Get());

    ASSERT_TRUE(Tap("UI/GameResult/Loose/Panel/ContinueButton"));
    WatchVideo(true);
    ASSERT_TRUE(WaitFor([] { return !Result()->IsActive(); }, 3)) << "the run did not go on";
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(move->IsPush());
    EXPECT_NEAR(girl->GetTransform()->GetPosition().y, startY, 1.5f) << "back where she was hit";
    EXPECT_FALSE(nearby.Get()) << "the obstacle next to her was cleared";
    EXPECT_TRUE(far.Get()) << "one far away flies on";
    EXPECT_FALSE(Active("UI/GameResult"));

    // Protected for two seconds: a crate on her now does nothing.
    HitHer();
    tw.Advance(1.0f);
    EXPECT_FALSE(move->IsPush());
    RemoveAllThrown();
    tw.Advance(1.5f);
    HitHer();
    ASSERT_TRUE(WaitFor([] { return Result()->IsActive(); }, 3));
    // Wait out the spacing of rewarded videos: a video could run, but this level had its continue.
    ASSERT_TRUE(WaitFor([] { return Ads().CanOfferReward(); }, 40));
    tw.Step(5);
    EXPECT_FALSE(Result()->IsContinueOffered());
    EXPECT_FALSE(Level()->CanContinue());
}

// No offer while the ads are switched off, nor offline, though a video is ready.
TEST_F(ResultTest, TheAdFreePeriodAndOfflineHideBothOffers) {
    StartLevel();
    WaitForAVideo();
    HitHer();
    ASSERT_TRUE(WaitFor([] { return Result()->IsActive(); }, 3));
    ASSERT_TRUE(Result()->IsContinueOffered());
    Engine::Device::SetReachabilityOverride(Engine::Device::ReachabilityOverride::Offline);
    tw.Step(3);
    EXPECT_FALSE(Result()->IsContinueOffered()) << "offline";
    EXPECT_FALSE(Active("UI/GameResult/Loose/Panel/ContinueButton"));
    Engine::Device::SetReachabilityOverride(Engine::Device::ReachabilityOverride::Online);
    tw.Step(3);
    EXPECT_TRUE(Result()->IsContinueOffered());
    Ads().MakeAdsFree();
    tw.Step(3);
    EXPECT_TRUE(Ads().IsRewardReady());
    EXPECT_FALSE(Result()->IsContinueOffered()) << "ad-free";

    LeaveForTheNextRun("UI/GameResult/Loose/Panel/ReplayButton");
    RemoveAllThrown();
    Level()->Coin += 4;
    Level()->Win();
    ASSERT_TRUE(Result()->IsActive());
    tw.Step(60);
    EXPECT_TRUE(Ads().IsRewardReady());
    EXPECT_FALSE(Result()->IsDoubleOffered()) << "ad-free";
    EXPECT_FALSE(Active("UI/GameResult/Win/Panel/DoubleButton"));
}

} // namespace

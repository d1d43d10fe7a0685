/*
 * Drives AdsManager against a simulated ad SDK, with recording probes standing where the offline
 * ads, the full-screen cover and the banner strip would be. A test usually sets the network and
 * reachability, calls Start(), moves the manual clock with AdvanceTo(), then compares the
 * manager's answers with what the probes and the SDK saw. AdvanceTo() takes absolute seconds since
 * start, so the times in one test must not go backwards. SDK events come from the SDK's own thread
 * and reach the manager through the main-thread executor, which is why a close or a reward is
 * followed by a few Step() frames before anything is checked.
 */
#include "template/global/ads/AdsManager.hpp"
#include "template/global/ads/DisabledAdsManager.hpp"
#include "tests/template/global/ads/AdsRig.hpp"

#include "template/common/keys/AdsKeysContainer.hpp"

#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

using namespace Quorvane::Template::Global;
using namespace Quorvane::Template::Global::Ads;
using Quorvane::Template::Common::KeysContrainers::AdsKeysContainer;
using ::testing::ElementsAre;

namespace AdsTests {

// The manager's neighbours on the view side, recording what they are asked.
class OfflineProbe : public Engine::Behaviour, public IOfflineAdsManager {
    FF_OBJECT(OfflineProbe)
public:
    void GoToStore(const std::string& p) override { calls.push_back("store " + p); }
    void ToggleBanner(bool show) override { calls.push_back(show ? "banner on" : "banner off"); }
    // The callback is only kept, so the offline interstitial stays up until the test calls close
    // itself.
    void ShowInterstitial(std::function<void()> closeCallback) override {
        calls.push_back("interstitial");
        close = std::move(closeCallback);
    }
    std::vector<std::string> calls;
    std::function<void()> close;
};

// The view contract beyond what the ads manager asks.
#define FF_VIEW_PROBE_CONTRACT                                                                               \
    void Open() override {}                                                                                  \
    void OnFocus() override {}                                                                               \
    void OnFocusLost() override {}                                                                           \
    Quorvane::Template::Common::PanelManager::UI::IUIController* GetCurrentController() override {           \
        return nullptr;                                                                                      \
    }                                                                                                        \
    Engine::GameObject* GetGameObject() const override {                                                     \
        return Engine::Behaviour::GetGameObject();                                                           \
    }                                                                                                        \
    Quorvane::Template::Common::PanelManager::UI::ViewType GetViewType() override {                          \
        return Quorvane::Template::Common::PanelManager::UI::ViewType::PopUp;                                \
    }                                                                                                        \
    bool IsOverlapFocus() override {                                                                         \
        return true;                                                                                         \
    }                                                                                                        \
    bool IsActive() override {                                                                               \
        return false;                                                                                        \
    }                                                                                                        \
    void ResetInputCallers() override {}                                                                     \
    bool CanBeClosedWithBackButton() override {                                                              \
        return false;                                                                                        \
    }                                                                                                        \
    void ClosedByBackButton() override {}

// open follows the last open or close call, while calls keeps their order. closeThreads notes the
// thread of each Close(), because the cover has to come down on the main thread even though the
// SDK raises its close elsewhere.
class FullScreenProbe : public Engine::Behaviour, public IAdsFullScreenView {
    FF_OBJECT(FullScreenProbe)
public:
    FF_VIEW_PROBE_CONTRACT
    void OpenWithApp(AppInfo*) override { calls.push_back("app"), open = true; }
    void OpenWithLoading() override { calls.push_back("loading"), open = true; }
    void Close() override {
        calls.push_back("close");
        open = false;
        closeThreads.push_back(std::this_thread::get_id());
    }
    // The handler is dropped, so closing this probe reports nothing back to whoever set it.
    void SetOnClosed(std::function<void()>) override {}
    std::vector<std::string> calls;
    std::vector<std::thread::id> closeThreads;
    bool open = false;
};

// Records the reserving and releasing of the banner's place. Open() leaves no trace in calls, so
// an ElementsAre check on this probe says nothing about which app was shown.
class BannerProbe : public Engine::Behaviour, public IAdsBannerView {
    FF_OBJECT(BannerProbe)
public:
    FF_VIEW_PROBE_CONTRACT
    void Close() override { calls.push_back("close"); }
    void Open(AppInfo*) override {}
    void TogglePlaceForBanner(bool status) override {
        calls.push_back(status ? "place on" : "place off");
        place = status;
    }
    std::vector<std::string> calls;
    bool place = false;
};

// Start() gives the manager no pointers to the probes, so they have to be found by the interfaces
// declared in these registrations.
FF_TYPE(OfflineProbe, "AdsTests.OfflineProbe", Engine::Behaviour) {
    t.Implements<IOfflineAdsManager>();
}
FF_TYPE(FullScreenProbe, "AdsTests.FullScreenProbe", Engine::Behaviour) {
    t.Implements<IAdsFullScreenView>();
}
FF_TYPE(BannerProbe, "AdsTests.BannerProbe", Engine::Behaviour) {
    t.Implements<IAdsBannerView>();
}

// Fixture for a manager among real services. The probe pointers are set by Start() and stay null
// in tests that build their manager by hand.
class AdsManagerTest : public AdsTestBase {
protected:
    // Services go in first, then the probes, then the manager. Whatever has to hold from the first
    // frame, such as being offline or a network without fill, must be set before this call.
    void Start() {
        AddServices();
        offline = rig->Add<OfflineProbe>();
        fullScreen = rig->Add<FullScreenProbe>();
        banner = rig->Add<BannerProbe>();
        ads = rig->Add<AdsManager>();
        // The ids and the test device are set before rig->Start(), so that the first load requests
        // already carry them.
        ads->addMobBannerIdAndroid = "banner-unit";
        ads->addMobInterstitialIdAndroid = "interstitial-unit";
        ads->addMobRewardedIdAndroid = "rewarded-unit";
        ads->testDeviceID = "test-device";
        rig->Start();
    }
    Engine::Ads::AdsSdk& Sdk() { return Engine::Ads::AdsSdk::Get(); }
    // Lets the player close what the SDK shows, then the hand-over frames run.
    void PlayerClosesInterstitial() {
        Sdk().CloseInterstitial();
        // The close is raised on the SDK's thread and queued for the main thread, so the cover is
        // not down until some frames have run.
        world->Step(4);
    }

    OfflineProbe* offline = nullptr;
    FullScreenProbe* fullScreen = nullptr;
    BannerProbe* banner = nullptr;
    AdsManager* ads = nullptr;
};

TEST_F(AdsManagerTest, OnlineTheNetworkBannerComesAFifthOfASecondAfterStartWithItsPlaceReserved) {
    Start();
    // The two checks bracket the 0.2 s delay: nothing at 0.19 s, everything at 0.22 s.
    AdvanceTo(0.19);
    EXPECT_FALSE(ads->IsBannerToggled());
    EXPECT_TRUE(banner->calls.empty());
    AdvanceTo(0.22);
    EXPECT_TRUE(ads->IsBannerToggled());
    // Online, the offline banner is told to go away, so that the two banners never share the
    // reserved place.
    EXPECT_THAT(offline->calls, ElementsAre("banner off"));
    EXPECT_THAT(banner->calls, ElementsAre("place on"));
    EXPECT_TRUE(ads->GetAdMob()->Banner().IsBannerActive());
    // The banner is active from about 0.2 s, but the fixture's latency of 1 keeps the ad itself
    // from showing until later; 2 s leaves room for the load.
    AdvanceTo(2);
    ASSERT_NE(Sdk().ShownBanner(), nullptr);
    EXPECT_EQ(Sdk().ShownBanner()->AdUnitId(), "banner-unit");
    EXPECT_EQ(Sdk().ShownBanner()->LastRequestTestDevices(), std::vector<std::string>{"test-device"});

    // Cancelled: down again 0.2 s later at the latest.
    ads->ToggleBanner(false);
    world->Step(1);
    EXPECT_FALSE(ads->IsBannerToggled());
    // The manager's flag drops after one frame, and the SDK's banner is checked two frames later.
    world->Step(2);
    EXPECT_EQ(Sdk().ShownBanner(), nullptr);
    EXPECT_THAT(banner->calls, ElementsAre("place on", "place off"));
}

TEST_F(AdsManagerTest, OfflineTheOfflineBannerComesInstead) {
    // Reachability is switched before Start(), because the choice between network and offline
    // banner is made within the first fifth of a second.
    SetOnline(false);
    Start();
    AdvanceTo(0.3);
    EXPECT_THAT(offline->calls, ElementsAre("banner on"));
    EXPECT_THAT(banner->calls, ElementsAre("place on"));
    EXPECT_FALSE(ads->GetAdMob()->Banner().IsBannerActive());
    AdvanceTo(2);
    EXPECT_EQ(Sdk().ShownBanner(), nullptr);
}

// The first interstitial waits 30 s from the start, and later ones 30 s from the last one shown.
TEST_F(AdsManagerTest, InterstitialsKeepThirtySecondsApart) {
    Start();
    struct Step {
        double at;
        bool shown;
    };
    // 25 s is too early, 31 s is past the first wait, 45 s is only 14 s after the show at 31 s,
    // and 62 s is 31 s after it. The refused attempt at 45 s must not restart the wait, or 62 s
    // would be only 17 s into a new one.
    for (const Step& s : {Step{25, false}, Step{31, true}, Step{45, false}, Step{62, true}}) {
        SCOPED_TRACE(s.at);
        AdvanceTo(s.at);
        EXPECT_EQ(ads->IsInterstitialReady(), s.shown);
        // Cleared in each round, so that the order check below sees this round's cover alone.
        fullScreen->calls.clear();
        ads->ShowInterstitial();
        EXPECT_EQ(Sdk().ShownInterstitial() != nullptr, s.shown);
        EXPECT_EQ(fullScreen->open, s.shown);
        if (s.shown) {
            PlayerClosesInterstitial();
            EXPECT_THAT(fullScreen->calls, ElementsAre("loading", "close"));
            // Checks the thread as well as the order: the SDK raises the close on its own thread,
            // but the view may only be touched from the main one.
            EXPECT_EQ(fullScreen->closeThreads.back(), std::this_thread::get_id());
            // The latency is 1, so 2 s is enough for the load that follows the close.
            AdvanceTo(Now() + 2); // the next one loads
        }
    }
}

TEST_F(AdsManagerTest, OfflineTheInterstitialIsTheOfflinePromotionAndItsCloseTakesTheCoverDown) {
    SetOnline(false);
    Start();
    AdvanceTo(20);
    EXPECT_FALSE(ads->IsInterstitialReady());
    // Offline, readiness depends on the same 30 s wait and not on a loaded network ad.
    AdvanceTo(31);
    EXPECT_TRUE(ads->IsInterstitialReady());
    ads->ShowInterstitial();
    // The first entry is the banner from start-up; only the second comes from this show.
    EXPECT_THAT(offline->calls, ElementsAre("banner on", "interstitial"));
    ASSERT_TRUE(offline->close);
    offline->close();
    // No "loading" comes before it: the manager leaves opening the page to the offline side and
    // only closes the view when the callback runs.
    EXPECT_THAT(fullScreen->calls, ElementsAre("close"));
    EXPECT_FALSE(ads->IsInterstitialReady()) << "the attempt starts a new wait";
}

TEST_F(AdsManagerTest, OnlineWithoutALoadedInterstitialTheAttemptIsSpentSilently) {
    // A fill rate of 0 makes every load fail, while the device still counts as online.
    ConfigureNetwork(0, 1);
    Start();
    AdvanceTo(31);
    EXPECT_FALSE(ads->IsInterstitialReady());
    ads->ShowInterstitial();
    EXPECT_TRUE(fullScreen->calls.empty());
    // At 31 s the wait is over and only the ad is missing, so the attempt restarts the wait
    // without opening a cover. An attempt made too early, as at 45 s in the spacing test, leaves
    // the time alone. The clock is a double and is narrowed to float to match the stored value
    // exactly.
    EXPECT_EQ(ads->InterstitialLastTime(), static_cast<float>(Now()));
}

TEST_F(AdsManagerTest, RewardIsReadyAfterTenSecondsAndThirtySecondsAfterEachRun) {
    Start();
    // The first reward needs 10 s from the start, a shorter wait than the 30 s between runs.
    AdvanceTo(9.9);
    EXPECT_FALSE(ads->IsRewardReady());
    AdvanceTo(10.1);
    EXPECT_TRUE(ads->IsRewardReady());
    std::vector<AdsResult> results;
    ads->RunRewardAds([&](AdsResult r) { results.push_back(r); });
    // Taken right after the run starts, since the next wait is measured from here and not from
    // when the result arrives.
    const double ran = Now();
    Sdk().SkipOrCloseVideo();
    world->Step(4);
    EXPECT_THAT(results, ElementsAre(AdsResult::Skipped));
    // 29.9 s and 30.1 s after the run bracket the spacing.
    AdvanceTo(ran + 29.9);
    EXPECT_FALSE(ads->IsRewardReady());
    AdvanceTo(ran + 30.1);
    EXPECT_TRUE(ads->IsRewardReady());
    // Not ready: no run and no call back.
    ads->RunRewardAds([&](AdsResult r) { results.push_back(r); });
    Sdk().SkipOrCloseVideo();
    world->Step(4);
    // The run just above was ready, and its skip gives the second entry in results. This call
    // comes a few frames after it, inside the new 30 s wait, so it neither plays a video nor
    // reports, and the list stops at two.
    ads->RunRewardAds([&](AdsResult r) { results.push_back(r); });
    world->Step(4);
    EXPECT_THAT(results, ElementsAre(AdsResult::Skipped, AdsResult::Skipped));
}

TEST_F(AdsManagerTest,
       AWatchedRewardCallsBackOnTheMainThreadAfterTheCoverClosedAndPushesTheNextInterstitialBack) {
    Start();
    // 35 s is past both the 10 s reward wait and the 30 s interstitial wait.
    AdvanceTo(35);
    ASSERT_TRUE(ads->IsInterstitialReady());
    std::vector<AdsResult> results;
    std::vector<std::thread::id> threads;
    // Starts as true, so that a callback that never runs cannot pass the check below.
    bool coverOpenAtCallback = true;
    ads->RunRewardAds([&](AdsResult r) {
        results.push_back(r);
        threads.push_back(std::this_thread::get_id());
        // Reads the cover's state during the callback: game code that runs on a reward must find
        // the cover already gone.
        coverOpenAtCallback = fullScreen->open;
    });
    EXPECT_TRUE(fullScreen->open);
    EXPECT_TRUE(Sdk().IsVideoShowing());
    // The fixture sets videoSeconds to 10, so 10.2 s reaches the reward before the video is
    // closed.
    AdvanceTo(Now() + 10.2); // the whole video
    Sdk().SkipOrCloseVideo();
    world->Step(4);
    EXPECT_THAT(results, ElementsAre(AdsResult::Finished))
        << "exactly once: the close after the reward reports nothing";
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    // Shows that the SDK really has a thread of its own, without which the main-thread check above
    // would prove nothing.
    EXPECT_NE(Sdk().ThreadId(), std::this_thread::get_id());
    EXPECT_FALSE(coverOpenAtCallback);
    // The reward is earned at about 45 s and the clock now stands at about 55 s. Without the push
    // the interstitial would still be ready, as it was at 35 s; with it, only 10 of the 30 s have
    // passed.
    AdvanceTo(Now() + 10);
    EXPECT_FALSE(ads->IsInterstitialReady());
    ads->ShowInterstitial();
    EXPECT_EQ(Sdk().ShownInterstitial(), nullptr);
}

TEST_F(AdsManagerTest, OnlyAFinishedOrSkippedRewardPushesTheInterstitialBack) {
    Start();
    struct Case {
        AdsResult result;
        bool pushedBack;
    };
    // The three cases run at 40, 80 and 120 s, so the clock has always moved on since the last
    // correction and an unwanted change would show.
    double at = 40;
    for (const Case& c :
         {Case{AdsResult::Failed, false}, Case{AdsResult::Finished, true}, Case{AdsResult::Skipped, true}}) {
        SCOPED_TRACE(static_cast<int>(c.result));
        AdvanceTo(at);
        // For Failed the stored time must stay exactly as it was, so it is read before the call.
        const float before = ads->InterstitialLastTime();
        ads->CorrectInterstitialShowTime(c.result);
        EXPECT_EQ(ads->InterstitialLastTime(), c.pushedBack ? static_cast<float>(Now()) : before);
        at += 40;
    }
    // A later interstitial time stays: the correction never brings the next one forward.
    ads->ShowInterstitial();
    // The clock is still at about 120 s, so shown is about 120. at has reached 160 by now, which
    // puts the next correction at 170 s.
    const float shown = ads->InterstitialLastTime();
    AdvanceTo(at + 10);
    ASSERT_LT(shown, Now());
    ads->CorrectInterstitialShowTime(AdsResult::Finished);
    EXPECT_EQ(ads->InterstitialLastTime(), static_cast<float>(Now()));
}

// A rewarded video asked for while an interstitial covers the game: not
// ready, and a run that is tried anyway reports Failed at once on the main
// thread, exactly once, without using up the reward spacing.
TEST_F(AdsManagerTest, ARewardWhileAnInterstitialIsUpIsNotReadyAndARefusedRunReportsFailedOnce) {
    Start();
    // Both waits are over at 35 s, so from here on only the interstitial on screen can make the
    // reward unready.
    AdvanceTo(35);
    ASSERT_TRUE(ads->IsRewardReady());
    ads->ShowInterstitial();
    ASSERT_NE(Sdk().ShownInterstitial(), nullptr);
    EXPECT_FALSE(ads->IsRewardReady());

    std::vector<AdsResult> results;
    // Going through the manager, a run that is not ready is dropped without a report, which is why
    // results is still empty further down.
    ads->RunRewardAds([&](AdsResult r) { results.push_back(r); });
    std::vector<AdsResult> direct;
    std::vector<std::thread::id> threads;
    // Goes past the manager's readiness check straight to the adapter, which must answer even a
    // refused run.
    ads->GetAdMob()->RunReward([&](AdsResult r) {
        direct.push_back(r);
        threads.push_back(std::this_thread::get_id());
    });
    // No frame has run since the call, so the report must have come from inside RunReward()
    // itself.
    EXPECT_THAT(direct, ElementsAre(AdsResult::Failed)) << "at once";
    EXPECT_EQ(threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_FALSE(Sdk().IsVideoShowing());
    // Gives a second, queued report the chance to arrive; the list must still hold one entry.
    world->Step(4);
    EXPECT_THAT(direct, ElementsAre(AdsResult::Failed));
    EXPECT_TRUE(results.empty());

    PlayerClosesInterstitial();
    EXPECT_TRUE(ads->IsRewardReady()) << "the refused run did not use up the spacing";
    ads->RunRewardAds([&](AdsResult r) { results.push_back(r); });
    ASSERT_TRUE(Sdk().IsVideoShowing());
    // A second run while the first one waits reports at once and leaves the first one its result.
    ads->GetAdMob()->RunReward([&](AdsResult r) { direct.push_back(r); });
    // One Failed for each of the two refused direct runs. The waiting run has not reported yet.
    EXPECT_THAT(direct, ElementsAre(AdsResult::Failed, AdsResult::Failed));
    Sdk().SkipOrCloseVideo();
    world->Step(4);
    // The refused second run must not take over or clear the callback of the first, which still
    // gets its own result.
    EXPECT_THAT(results, ElementsAre(AdsResult::Skipped));
    EXPECT_FALSE(fullScreen->open);
}

// The other way round: an interstitial the SDK refuses because a video plays
// still reports its close, so the cover it opened comes down.
TEST_F(AdsManagerTest, AnInterstitialRefusedWhileAVideoPlaysStillTakesItsCoverDown) {
    Start();
    AdvanceTo(35);
    ads->RunRewardAds(nullptr);
    ASSERT_TRUE(Sdk().IsVideoShowing());
    // The adapter still calls the interstitial ready, because one is loaded; the refusal comes
    // from the SDK at the moment of showing.
    ASSERT_TRUE(ads->GetAdMob()->IsInterstitialReady());
    int closed = 0;
    ads->GetAdMob()->ShowInterstitial([&] { ++closed; });
    // Reported within the call, before any frame runs. A caller that opened a cover relies on this
    // callback to take it down.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Sdk().ShownInterstitial(), nullptr);
}

TEST_F(AdsManagerTest, RunRewardAdsWithoutACallbackStillClosesTheCoverAndCorrectsTheInterstitialTime) {
    Start();
    AdvanceTo(40);
    ads->RunRewardAds(nullptr);
    EXPECT_TRUE(fullScreen->open);
    const double started = Now();
    // 10.2 s runs past the 10 s video, so the reward is earned before the close.
    AdvanceTo(started + 10.2);
    Sdk().SkipOrCloseVideo();
    world->Step(4);
    EXPECT_FALSE(fullScreen->open);
    // Moved to when the reward was earned.
    EXPECT_GT(ads->InterstitialLastTime(), started + 9.9);
}

// The close is already waiting on the main thread when the scene changes. Work tied to the old
// scene is dropped then, so the cover's close must not depend on it, or the game would stay
// hidden.
TEST_F(AdsManagerTest, TheCoverComesDownEvenWhenASceneUnloadsBeforeTheCloseIsHandled) {
    world->DefineScene("Level", R"({"objects":[{"name":"LevelRoot"}]})");
    world->DefineScene("Menu", R"({"objects":[{"name":"MenuRoot"}]})");
    ASSERT_TRUE(world->LoadScene("Level"));
    Start();
    AdvanceTo(31);
    ads->ShowInterstitial();
    ASSERT_NE(Sdk().ShownInterstitial(), nullptr);
    Sdk().CloseInterstitial();
    world->Step(1);                        // the close is raised and handed over
    ASSERT_TRUE(world->LoadScene("Menu")); // scene work is dropped here
    world->Step(4);
    EXPECT_FALSE(fullScreen->open);
}

// With a fill rate of 0 every load fails, and the periodic check at 30 s is what asks again.
TEST_F(AdsManagerTest, TheFailCheckReloadsEveryThirtySecondsAndFallsBackToTheOfflineBanner) {
    ConfigureNetwork(0, 1);
    Start();
    AdvanceTo(5);
    // Every load failed; the failed interstitial is not kept.
    EXPECT_TRUE(ads->GetAdMob()->Interstitial().IsFailedToLoad());
    EXPECT_EQ(ads->GetAdMob()->Interstitial().Interstitial(), nullptr);
    EXPECT_TRUE(ads->GetAdMob()->IsBannerFailed());
    EXPECT_THAT(offline->calls, ElementsAre("banner off"));
    // The count after the first failures is the baseline: it must not move before the check is
    // due.
    const int requests = Sdk().RequestCount();
    AdvanceTo(29.9);
    EXPECT_EQ(Sdk().RequestCount(), requests);
    // The network recovers just before the check, so the reloads it starts can succeed.
    ConfigureNetwork(1, 1);
    AdvanceTo(30.1);
    EXPECT_EQ(Sdk().RequestCount(), requests + 2) << "interstitial and rewarded video, not the banner";
    // The banner is not requested again; the failed network banner gives way to the offline one.
    EXPECT_THAT(offline->calls, ElementsAre("banner off", "banner on"));
    // The reloads go out at about 30 s and take the latency of 1, so both ads are in by 32 s.
    AdvanceTo(32);
    EXPECT_TRUE(ads->GetAdMob()->IsInterstitialReady());
    EXPECT_TRUE(ads->GetAdMob()->IsRewardReady());
}

TEST_F(AdsManagerTest, AShowWithoutAnInterstitialClosesAtOnce) {
    ConfigureNetwork(0, 1);
    Start();
    AdvanceTo(3);
    int closed = 0;
    ads->GetAdMob()->ShowInterstitial([&] { ++closed; });
    // With nothing to show, the close callback runs inside the call, so a caller waiting for it is
    // not left hanging.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ads->GetAdMob()->IsInterstitialReady());
}

// The week is checked when the manager starts. Each case stores a beginning in the past, starts a
// manager on it and looks at both the answer and the saved flag.
TEST_F(AdsManagerTest, TheAdFreeWeekEndsAtTheFirstStartSevenDaysOn) {
    struct Case {
        const char* name;
        double daysAgo;
        bool stillAdFree;
    };
    // 6 days 23 hours is still inside the week; exactly 7.0 days already ends it.
    for (const Case& c : {Case{"6 days 23 hours", 6 + 23.0 / 24, true}, Case{"7 days", 7.0, false},
                          Case{"30 days", 30.0, false}}) {
        SCOPED_TRACE(c.name);
        // Every case needs its own start, so world, services and preferences are built anew.
        NewWorld();
        AddServices();
        rig->Start();
        // Both values must be stored before PostResolved(), where the manager decides whether the
        // week is over.
        prefs->SaveValue(AdsKeysContainer::IsAdsFree, true);
        prefs->SaveValue(AdsKeysContainer::FullScreenAdsSwitchOffTime,
                         AdsManager::LocalNow().AddDays(-c.daysAgo));
        // The manager joins a rig that has already started, so its references are filled in by
        // hand and PostResolved() is called by the test.
        auto* manager = rig->Root()->AddComponent<AdsManager>();
        manager->preferenceManager = prefs;
        manager->mainThreadExecutor = executor;
        auto* o = rig->Root()->AddComponent<OfflineProbe>();
        auto* f = rig->Root()->AddComponent<FullScreenProbe>();
        auto* b = rig->Root()->AddComponent<BannerProbe>();
        manager->offlineAdsManager = o;
        manager->adsFullScreenView = f;
        manager->adsBannerView = b;
        manager->PostResolved();
        EXPECT_EQ(manager->IsNoAds(), c.stillAdFree);
        // The fallback is true, so reading false proves that the ended week was written back and
        // not merely missing.
        EXPECT_EQ(prefs->LoadValue(AdsKeysContainer::IsAdsFree, true), c.stillAdFree);
        // 31 s is past the first interstitial wait, so only the ad-free state decides readiness.
        AdvanceTo(31);
        EXPECT_EQ(manager->IsInterstitialReady(), !c.stillAdFree);
        // One call only: an ad-free start releases the banner's place and never reserves it first.
        EXPECT_THAT(b->calls, ElementsAre(c.stillAdFree ? "place off" : "place on"));
        rig.reset();
    }
}

TEST_F(AdsManagerTest, MakeAdsFreeTakesTheBannerDownAndASecondCallRestartsTheWeek) {
    Start();
    // The banner comes at 0.2 s, so it is up before the purchase takes it down.
    AdvanceTo(1);
    ASSERT_TRUE(ads->IsBannerToggled());
    ads->MakeAdsFree();
    const Json::DateTime first =
        prefs->LoadValue(AdsKeysContainer::FullScreenAdsSwitchOffTime, Json::DateTime());
    world->Step(1);
    EXPECT_FALSE(ads->IsBannerToggled());
    EXPECT_EQ(banner->calls.back(), "place off");
    EXPECT_TRUE(prefs->LoadValue(AdsKeysContainer::IsAdsFree, false));
    // Moves the device's clock on by three days, 3 * 86400 s in microseconds. The world's unscaled
    // time does not move, so no ad timer runs.
    DeviceClockMicros() += 3LL * 86400 * 1'000'000;
    ads->MakeAdsFree();
    const Json::DateTime second =
        prefs->LoadValue(AdsKeysContainer::FullScreenAdsSwitchOffTime, Json::DateTime());
    // The clock is a static shared by the tests in this process, so the shift is taken back.
    DeviceClockMicros() -= 3LL * 86400 * 1'000'000;
    // The second call stores its own moment instead of keeping the first, so the difference is
    // exactly the three days.
    EXPECT_EQ(second.Ticks() - first.Ticks(), 3LL * Json::DateTime::TicksPerDay);
    // Rewarded videos are not switched off.
    AdvanceTo(15);
    // 15 s is past the first reward wait of 10 s.
    EXPECT_TRUE(ads->IsRewardReady());
    EXPECT_FALSE(ads->IsInterstitialReady());
}

// Needs no services or probes: the component is created in a bare world and its PostResolved() is
// called directly.
TEST(DisabledAdsManagerTest, ShowsNothingAndFailsARewardAtOnce) {
    Testing::TestWorld tw;
    auto* m = Engine::GameObject::Create("Ads")->AddComponent<DisabledAdsManager>();
    m->PostResolved();
    m->ToggleBanner(true);
    m->ShowInterstitial();
    m->MakeAdsFree();
    EXPECT_FALSE(m->IsInterstitialReady());
    EXPECT_FALSE(m->IsRewardReady());
    std::vector<AdsResult> results;
    m->RunRewardAds([&](AdsResult r) { results.push_back(r); });
    // No frame runs in this test, so the failure has to be reported inside RunRewardAds(). The
    // call below checks that a missing callback is accepted.
    EXPECT_THAT(results, ElementsAre(AdsResult::Failed));
    m->RunRewardAds(nullptr);
}

} // namespace AdsTests

namespace AdsTests {

// The SDK's thread runs freely while the main thread keeps asking the adapter
// what it holds: every event the SDK raises must reach the adapter only
// through the main-thread executor (run under ThreadSanitizer).
TEST_F(AdsManagerTest, TheAdapterReadsNothingTheSdksThreadWrites) {
    Engine::Ads::AdsSdk::Settings s = Sdk().GetSettings();
    // Without frame sync the SDK's thread is not held to the frames, so its events can fall at any
    // point of the main loop.
    s.frameSync = false;
    s.latency = 0.02;
    // About half of the loads fail, so both the success and the failure events cross between the
    // threads.
    s.fillRate = 0.5;
    Sdk().Configure(s);
    Start();
    AdMob& adMob = *ads->GetAdMob();
    // Filled without a lock, which holds only as long as every close callback runs on the main
    // thread; ThreadSanitizer would report anything else.
    std::vector<std::thread::id> closedOn;
    for (int i = 0; i < 300; ++i) {
        // Frames of 0.01 s against a latency of 0.02 put the answers to a load a frame or more
        // after its request.
        world->Step(1, 0.01f);
        (void)adMob.IsInterstitialReady();
        (void)adMob.IsRewardReady();
        (void)adMob.IsBannerFailed();
        // On for four frames and off for three, so toggles keep overlapping with banner loads
        // still under way.
        adMob.ToggleBanner(i % 7 < 4);
        if (i % 25 == 0)
            adMob.CheckLoadFail();
        // Shows only when nothing is up, and the close below comes on a different rhythm, so an
        // interstitial can stay up for several frames.
        if (adMob.IsInterstitialReady() && !Sdk().ShownInterstitial())
            adMob.ShowInterstitial([&] { closedOn.push_back(std::this_thread::get_id()); });
        if (Sdk().ShownInterstitial() && i % 5 == 0)
            Sdk().CloseInterstitial();
    }
    // However the race went, one more interstitial is shown and closed in step with the frames.
    s.frameSync = true;
    s.fillRate = 1;
    Sdk().Configure(s);
    // The loop may end with an interstitial still up; it is closed and its events handled before
    // the final round.
    Sdk().CloseInterstitial();
    world->Step(10);
    // The last load of the loop may have failed, and this asks for it again, now with full fill.
    adMob.CheckLoadFail();
    AdvanceTo(Now() + 1);
    ASSERT_TRUE(adMob.IsInterstitialReady());
    adMob.ShowInterstitial([&] { closedOn.push_back(std::this_thread::get_id()); });
    Sdk().CloseInterstitial();
    world->Step(10);
    // The loop alone promises no close, since its timing is free. The round in step with the
    // frames guarantees at least one entry for the thread check.
    EXPECT_FALSE(closedOn.empty());
    for (std::thread::id id : closedOn)
        EXPECT_EQ(id, std::this_thread::get_id());
}

} // namespace AdsTests

/*
 * Tests the simulated ad SDK through its public ad objects: loading, showing, refusing, closing
 * and the thread its events come on. The fixture fixes screen size, network state, fill rate,
 * latency and seed, and the tests then move time forward by stepping the test world, so most
 * outcomes depend on frames and not on the machine's speed. Handlers attached by Watch note their
 * events in a locked Recorder, whose order the tests compare. The last test turns frame sync off
 * to let the SDK's thread run on its own time.
 */
#include "engine/ads/AdsSdk.hpp"
#include "engine/device/Device.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/Widgets.hpp"

#include "tests/support/TestWorld.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Engine::Ads;
using Engine::Device;

// What the handlers of an ad saw, and on which thread.
struct Recorder {
    // Guards both lists, because handlers write on the SDK's thread while the test reads on the
    // main one.
    std::mutex lock;
    std::vector<std::string> events;
    // Runs parallel to the events: entry i is the thread that raised event i.
    std::vector<std::thread::id> threads;
    void Note(const std::string& e) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(e);
        threads.push_back(std::this_thread::get_id());
    }
    // Returns a copy, so the caller can compare it after the lock is released.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
};

class AdsSdkTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        Engine::Screen::SetSize(1080, 1920);
        // Fixes the answer to whether there is a network, so the machine's own connection plays no
        // part.
        Device::SetReachabilityOverride(Device::ReachabilityOverride::Online);
        sdk = &AdsSdk::Get();
        AdsSdk::Settings s;
        // Fills every request, so a test that wants failures has to lower the rate itself.
        s.fillRate = 1;
        s.latency = 1;
        s.seed = 3;
        s.videoSeconds = 10;
        sdk->Configure(s);
    }
    void TearDown() override {
        // The override and the screen size are set through static calls and would otherwise carry
        // over into later tests.
        Device::SetReachabilityOverride(Device::ReachabilityOverride::None);
        Engine::Screen::SetSize(540, 960);
    }
    // Starts from the current settings, so values not passed in, such as the 10 second video, stay
    // as they were.
    void Configure(double fill, double latency, uint64_t seed = 3) {
        AdsSdk::Settings s = sdk->GetSettings();
        s.fillRate = fill;
        s.latency = latency;
        s.seed = seed;
        sdk->Configure(s);
    }
    // Everything raised on the SDK's thread is recorded there.
    void Watch(InterstitialAd& ad) {
        ad.OnAdLoaded += [this] { rec.Note("loaded"); };
        ad.OnAdFailedToLoad += [this](const AdFailedToLoadEventArgs& e) { rec.Note("failed:" + e.Message); };
        ad.OnAdOpening += [this] { rec.Note("opening"); };
        ad.OnAdClosed += [this] { rec.Note("closed"); };
    }
    void Watch(RewardedVideoAd& ad) {
        ad.OnAdLoaded += [this] { rec.Note("loaded"); };
        ad.OnAdFailedToLoad += [this](const AdFailedToLoadEventArgs& e) { rec.Note("failed:" + e.Message); };
        ad.OnAdStarted += [this] { rec.Note("started"); };
        ad.OnAdRewarded += [this](const Reward& r) { rec.Note("rewarded:" + r.Type); };
        ad.OnAdClosed += [this] { rec.Note("closed"); };
    }
    // Gives null both without an overlay and without a button of that name, so tests also use it
    // to check that an ad has left the screen.
    Engine::Button* FindButton(const std::string& name) {
        Engine::GameObject* o = sdk->OverlayRoot();
        if (!o)
            return nullptr;
        for (Engine::Button* b : o->GetComponentsInChildren<Engine::Button>())
            if (b->GetGameObject()->GetName() == name)
                return b;
        return nullptr;
    }

    AdsSdk* sdk = nullptr;
    Recorder rec;
};

TEST_F(AdsSdkTest, LoadsTakeTheirLatencyAndEventsArriveOnTheSdksThread) {
    auto ad = InterstitialAd::Create("unit-1");
    Watch(*ad);
    ad->LoadAd(AdRequest::Builder().AddTestDevice("device-1").Build());
    EXPECT_EQ(ad->LastRequestTestDevices(), std::vector<std::string>{"device-1"});
    // With a latency of 1 s nothing may arrive before 0.5 s, and 0.45 s stays just below that.
    tw.Advance(0.45f); // every load takes at least half the latency
    EXPECT_TRUE(rec.Events().empty());
    EXPECT_FALSE(ad->IsLoaded());
    // Brings the total to 1.55 s, by which time the load has to be done.
    tw.Advance(1.1f);
    EXPECT_EQ(rec.Events(), std::vector<std::string>{"loaded"});
    EXPECT_TRUE(ad->IsLoaded());
    // Checked before the first entry is read, which an empty list would not have.
    ASSERT_EQ(rec.threads.size(), 1u);
    EXPECT_NE(rec.threads[0], std::this_thread::get_id());
    EXPECT_EQ(rec.threads[0], sdk->ThreadId());
}

TEST_F(AdsSdkTest, UnfilledAndOfflineRequestsFail) {
    // A fill rate of 0 turns every request down even though the network is up, which separates "No
    // fill" from the network error below.
    Configure(0, 1);
    auto ad = InterstitialAd::Create("unit-1");
    Watch(*ad);
    ad->LoadAd(AdRequest::Builder().Build());
    tw.Advance(1.6f);
    Device::SetReachabilityOverride(Device::ReachabilityOverride::Offline);
    // The rate is back at 1, so the second failure can come only from being offline.
    Configure(1, 1);
    ad->LoadAd(AdRequest::Builder().Build());
    tw.Step(1); // offline requests fail at once
    EXPECT_EQ(rec.Events(), (std::vector<std::string>{"failed:No fill", "failed:Network error"}));
    EXPECT_FALSE(ad->IsLoaded());
}

TEST_F(AdsSdkTest, TheSeedFixesWhichRequestsAreFilled) {
    // Configuring again restarts the draws from the seed, which is why two calls with 11 must
    // agree although other requests came in between.
    auto outcomes = [&](uint64_t seed) {
        Configure(0.5, 0.2, seed);
        // Keeps the ads alive until their state has been read.
        std::vector<std::shared_ptr<InterstitialAd>> ads;
        for (int i = 0; i < 16; ++i) {
            ads.push_back(InterstitialAd::Create("unit"));
            ads.back()->LoadAd(AdRequest::Builder().Build());
        }
        tw.Advance(0.5f);
        // One character per ad in request order, 1 for filled and 0 for not, so a single
        // comparison covers all 16.
        std::string filled;
        for (auto& a : ads)
            filled += a->IsLoaded() ? '1' : '0';
        return filled;
    };
    const std::string first = outcomes(11);
    EXPECT_EQ(outcomes(11), first);
    // Both outcomes must occur. If all requests were filled, or none, the equality above would
    // hold whatever the seed did.
    EXPECT_NE(first.find('1'), std::string::npos);
    EXPECT_NE(first.find('0'), std::string::npos);
    EXPECT_NE(outcomes(12), first);
}

TEST_F(AdsSdkTest, ADestroyedOrReloadedAdRaisesNothingOfItsOldLoad) {
    auto a = InterstitialAd::Create("unit-1");
    Watch(*a);
    a->LoadAd(AdRequest::Builder().Build());
    // Destroyed while its load is still pending, with the handlers still attached.
    a->Destroy();
    auto b = InterstitialAd::Create("unit-2");
    b->OnAdLoaded += [this] { rec.Note("b loaded"); };
    b->LoadAd(AdRequest::Builder().Build());
    b->LoadAd(AdRequest::Builder().Build()); // the first load of b is superseded
    // Long enough for the dropped loads to have finished too, so a stray event from one of them
    // would show in the list.
    tw.Advance(2);
    EXPECT_EQ(rec.Events(), std::vector<std::string>{"b loaded"});
}

TEST_F(AdsSdkTest, AnInterstitialCoversTheScreenUntilItsCloseButton) {
    auto ad = InterstitialAd::Create("unit-1");
    Watch(*ad);
    ad->Show(); // not loaded: refused
    EXPECT_FALSE(ad->IsShowing());
    ad->LoadAd(AdRequest::Builder().Build());
    tw.Advance(2);
    ad->Show();
    EXPECT_TRUE(ad->IsShowing());
    EXPECT_FALSE(ad->IsLoaded()) << "a shown interstitial is spent";
    tw.Step(2);
    Engine::Button* close = FindButton("CloseButton");
    ASSERT_NE(close, nullptr);
    // Goes through the button a player would tap, not through a direct call to the SDK.
    close->Press();
    tw.Step(2);
    EXPECT_FALSE(ad->IsShowing());
    EXPECT_EQ(FindButton("CloseButton"), nullptr);
    EXPECT_EQ(rec.Events(), (std::vector<std::string>{"loaded", "opening", "closed"}));
    for (std::thread::id id : rec.threads)
        EXPECT_EQ(id, sdk->ThreadId());
}

TEST_F(AdsSdkTest, ARewardedVideoCountsDownAndRewardsOnlyWhenWatchedToTheEnd) {
    RewardedVideoAd& video = RewardedVideoAd::Instance();
    Watch(video);
    // Skipped: closed without a reward.
    video.LoadAd(AdRequest::Builder().Build(), "rewarded-1");
    tw.Advance(2);
    video.Show();
    tw.Advance(4);
    // 10 s less the 4 s watched. The tolerance allows for time that passes in whole frames.
    EXPECT_NEAR(sdk->VideoSecondsLeft(), 6, 0.1);
    ASSERT_NE(FindButton("SkipButton"), nullptr);
    FindButton("SkipButton")->Press();
    tw.Step(2);
    EXPECT_FALSE(video.IsShowing());
    EXPECT_EQ(rec.Events(), (std::vector<std::string>{"loaded", "started", "closed"}));

    // Watched: the reward comes when the countdown ends, the close after.
    rec.events.clear();
    video.LoadAd(AdRequest::Builder().Build(), "rewarded-1");
    tw.Advance(2);
    video.Show();
    // Runs a little past the 10 s length; the time left must then read 0 and not go below it.
    tw.Advance(10.2f);
    EXPECT_EQ(sdk->VideoSecondsLeft(), 0);
    EXPECT_EQ(rec.Events(), (std::vector<std::string>{"loaded", "started", "rewarded:coins"}));
    // The same button closes a video that was watched to the end. Until it is pressed the video
    // stays up and no close event comes.
    FindButton("SkipButton")->Press();
    tw.Step(2);
    EXPECT_EQ(rec.Events(), (std::vector<std::string>{"loaded", "started", "rewarded:coins", "closed"}));
}

// Whatever is up, a second full-screen ad is refused: Show says so, and the
// refused ad raises nothing (its caller has to report the refusal itself).
TEST_F(AdsSdkTest, AFullScreenAdIsRefusedWhileAnotherIsUpAndRaisesNothing) {
    auto interstitial = InterstitialAd::Create("unit-1");
    RewardedVideoAd& video = RewardedVideoAd::Instance();
    interstitial->LoadAd(AdRequest::Builder().Build());
    video.LoadAd(AdRequest::Builder().Build(), "rewarded-1");
    tw.Advance(2);
    // Attached only after loading has finished, so the "loaded" event is not noted and the list
    // stays empty unless the refused Show raises something.
    Watch(video);
    EXPECT_FALSE(sdk->IsFullScreenAdShowing());
    ASSERT_TRUE(interstitial->Show());
    EXPECT_TRUE(sdk->IsFullScreenAdShowing());
    EXPECT_FALSE(video.Show());
    tw.Step(3);
    EXPECT_FALSE(video.IsShowing());
    EXPECT_TRUE(video.IsLoaded()) << "a refused video is not spent";
    EXPECT_TRUE(rec.Events().empty());

    // Clears the screen from code. The video kept its load through the refusal, so it can be shown
    // without another request.
    sdk->CloseInterstitial();
    ASSERT_TRUE(video.Show());
    // Showing the interstitial used up its load. It needs a new one here, or the refusal below
    // could be put down to a missing ad and not to the video.
    interstitial->LoadAd(AdRequest::Builder().Build());
    tw.Advance(2);
    EXPECT_FALSE(interstitial->Show()) << "the video is up";
    EXPECT_EQ(sdk->ShownInterstitial(), nullptr);
}

// With frame sync, when a task runs depends on the frames alone: one posted
// between frames (or during one) waits for the next frame's end however long
// the main thread takes, and is raised before that frame ends.
TEST_F(AdsSdkTest, TasksRunOnlyAtTheEndOfAFrameWhateverTheThreadsTiming) {
    // Atomic because tasks add to it on the SDK's thread while this one reads it.
    std::atomic<int> ran{0};
    sdk->Post(0, [&] { ++ran; });
    sdk->Post(0, [&] { sdk->Post(0, [&] { ++ran; }); }); // raised by a handler: the same boundary
    // Gives the SDK's thread plenty of real time to run the tasks too early, so a fault would show
    // as a count above 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ran.load(), 0) << "ran off the frame boundary, on the SDK thread's own timing";
    tw.Step(1);
    EXPECT_EQ(ran.load(), 2);
    // Due after 0.05 s, which is three frames of 1/60 s: two steps reach 0.033 s and must not run
    // it, and the third reaches 0.05 s and must.
    sdk->Post(0.05, [&] { ++ran; });
    tw.Step(2); // 1/30 s: not due yet
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ran.load(), 2);
    tw.Step(1);
    EXPECT_EQ(ran.load(), 3);
}

TEST_F(AdsSdkTest, ALoadedBannerShowsAsATestAdStripUntilHiddenOrDestroyed) {
    auto banner = BannerView::Create("banner-1", AdSize::Banner(), AdPosition::BottomLeft);
    banner->LoadAd(AdRequest::Builder().Build());
    tw.Advance(2);
    EXPECT_TRUE(banner->IsShowing());
    EXPECT_EQ(sdk->ShownBanner(), banner);
    Engine::GameObject* strip = tw.Find("AdsSdkOverlay/Banner");
    ASSERT_NE(strip, nullptr);
    // 320 x 50 density-independent pixels at 480 dpi: 960 x 150 screen pixels, at the bottom left.
    const auto rect = strip->GetRectTransform()->GetWorldRect();
    EXPECT_NEAR(rect.width, 960, 0.5);
    EXPECT_NEAR(rect.height, 150, 0.5);
    // World y starts at the bottom, so 0 for both x and y is the bottom left corner.
    EXPECT_NEAR(rect.x, 0, 0.5);
    EXPECT_NEAR(rect.y, 0, 0.5);
    bool labelled = false;
    for (Engine::Text* t : strip->GetComponentsInChildren<Engine::Text>())
        labelled = labelled || t->GetText() == "Test Ad";
    EXPECT_TRUE(labelled);
    banner->Hide();
    tw.Step(1);
    EXPECT_EQ(tw.Find("AdsSdkOverlay/Banner"), nullptr);
    // No new load is made: hiding takes the strip away but keeps the banner's ad.
    banner->Show();
    tw.Step(1);
    EXPECT_NE(tw.Find("AdsSdkOverlay/Banner"), nullptr);
    banner->Destroy();
    tw.Step(1);
    EXPECT_EQ(tw.Find("AdsSdkOverlay/Banner"), nullptr);
}

TEST_F(AdsSdkTest, InitialisationCompletesOnTheSdksThread) {
    std::atomic<bool> done{false};
    std::thread::id on;
    MobileAds::Initialize([&](const InitializationStatus& s) {
        // Stored before the atomic flag, so once the test has seen the flag set it may read this
        // plain variable.
        on = std::this_thread::get_id();
        done = s.Ready;
    });
    tw.Step(1);
    EXPECT_TRUE(done);
    EXPECT_TRUE(sdk->IsInitialized());
    EXPECT_EQ(on, sdk->ThreadId());
}

// The SDK's thread runs freely here: handlers race the main thread unless the
// SDK's own locking is right (run under ThreadSanitizer).
TEST_F(AdsSdkTest, FreeRunningEventsAndMainThreadCallsDoNotRace) {
    // Works on a copy and keeps the seed. The latency of 10 ms makes events fall among the main
    // thread's calls.
    AdsSdk::Settings s = sdk->GetSettings();
    s.frameSync = false;
    s.latency = 0.01;
    s.fillRate = 0.5;
    sdk->Configure(s);
    std::atomic<int> raised{0};
    std::vector<std::shared_ptr<InterstitialAd>> ads;
    for (int i = 0; i < 40; ++i) {
        auto ad = InterstitialAd::Create("unit");
        ad->OnAdLoaded += [&] { ++raised; };
        ad->OnAdFailedToLoad += [&](const AdFailedToLoadEventArgs&) { ++raised; };
        ad->LoadAd(AdRequest::Builder().Build());
        ads.push_back(ad);
        tw.Step(1, 0.005f);
        // Asks every ad so far for its state while the SDK's thread may be changing it, which is
        // the overlap this test is after.
        for (auto& a : ads)
            (void)a->IsLoaded();
        // Adds a second handler to every third ad, 14 of the 40, while its load may be finishing,
        // so changing the handler list overlaps with raising it.
        if (i % 3 == 0)
            ad->OnAdLoaded += [&] { ++raised; };
    }
    tw.Advance(0.5f);
    // Lets pending work finish before the count is read and before the locals that the handlers
    // refer to go away.
    sdk->WaitIdle();
    // Each of the 40 loads raises one event. The extra handlers may or may not be attached in time
    // to count as well, so the total has a lower bound and no exact value.
    EXPECT_GE(raised.load(), 40);
}

} // namespace

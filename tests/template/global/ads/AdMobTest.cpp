/*
 * Checks AdMob's banner, interstitial and rewarded video against the engine's ads SDK, with
 * network outcomes set by the test. The fixture starts the services, and each test builds its own
 * AdMob, which at once requests an interstitial and a rewarded video. Loads end as time advances,
 * while their events are handled as the world steps, so both must happen before a result is
 * checked. The tests watch how many requests a call adds and that a callback reports once.
 */
#include "template/global/ads/AdMob.hpp"
#include "tests/template/global/ads/AdsRig.hpp"

#include <gmock/gmock.h>

#include <memory>
#include <thread>
#include <vector>

using namespace Quorvane::Template::Global::Ads;
using ::testing::ElementsAre;

namespace AdsTests {

// Shared set-up for the tests below. It creates no AdMob itself, because some tests must set the
// network outcome before the constructor sends its first requests.
class AdMobTest : public AdsTestBase {
protected:
    void SetUp() override {
        AddServices();
        rig->Start();
    }
    // The caller owns the result, which works with the fixture's executor and must not outlive it.
    std::unique_ptr<AdMob> Make(const std::string& testDevice = "device-7") {
        return std::make_unique<AdMob>("banner", "interstitial", "rewarded", testDevice, *executor);
    }
    Engine::Ads::AdsSdk& Sdk() { return Engine::Ads::AdsSdk::Get(); }
    // Loads done, their events handed to the main thread and handled there.
    void Settle(double seconds = 2) {
        // The default 2 s outlasts a load, whereas the 0.2 s used in the cancel test does not.
        AdvanceTo(Now() + seconds);
        world->Step(3);
    }
};

TEST_F(AdMobTest, BannerTogglesBuildOneFreshViewPerActivation) {
    auto adMob = Make();
    const int start = Sdk().RequestCount(); // the interstitial and the rewarded video
    adMob->ToggleBanner(true);
    // A repeated switch-on keeps the view already there and sends no second request.
    adMob->ToggleBanner(true);
    EXPECT_EQ(Sdk().RequestCount(), start + 1);
    auto first = adMob->Banner().GetBannerView();
    Settle();
    EXPECT_TRUE(first->IsShowing());
    adMob->ToggleBanner(false);
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_EQ(adMob->Banner().GetBannerView(), nullptr);
    adMob->ToggleBanner(true);
    EXPECT_NE(adMob->Banner().GetBannerView(), first);
    EXPECT_EQ(Sdk().RequestCount(), start + 2);
    Settle();
    EXPECT_EQ(Sdk().ShownBanner(), adMob->Banner().GetBannerView());
}

TEST_F(AdMobTest, ABannerLoadFinishingAfterTheBannerWasCancelledLeavesNothingOnScreen) {
    auto adMob = Make();
    adMob->ToggleBanner(true);
    AdvanceTo(Now() + 0.2); // still loading
    adMob->ToggleBanner(false);
    Settle();
    // The load's late event must not bring back a banner that was switched off meanwhile.
    EXPECT_EQ(adMob->Banner().GetBannerView(), nullptr);
    EXPECT_EQ(Sdk().ShownBanner(), nullptr);
}

TEST_F(AdMobTest, AFailedBannerIsDroppedAndFlagged) {
    ConfigureNetwork(0, 1);
    auto adMob = Make();
    adMob->ToggleBanner(true);
    // Fetched before the load fails, because afterwards GetBannerView answers null and the
    // destroyed view could no longer be examined.
    auto view = adMob->Banner().GetBannerView();
    Settle();
    EXPECT_TRUE(adMob->IsBannerFailed());
    EXPECT_TRUE(view->IsDestroyed());
    EXPECT_EQ(adMob->Banner().GetBannerView(), nullptr);
    // The fail check leaves the banner to the ads manager.
    const int requests = Sdk().RequestCount();
    ConfigureNetwork(1, 1);
    adMob->CheckLoadFail();
    // The two requests are the failed interstitial and rewarded video; a banner reload would make
    // it three.
    EXPECT_EQ(Sdk().RequestCount(), requests + 2);
    EXPECT_EQ(adMob->Banner().GetBannerView(), nullptr);
}

TEST_F(AdMobTest, AnInterstitialShownBeforeItLoadedClosesOnceAndAFailedOneIsReloadedByTheCheck) {
    ConfigureNetwork(0, 1);
    auto adMob = Make();
    int closed = 0;
    adMob->ShowInterstitial([&] { ++closed; }); // still loading
    EXPECT_EQ(closed, 1);
    Settle(); // the load fails: the stored callback was already spent
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(adMob->Interstitial().IsFailedToLoad());
    EXPECT_FALSE(adMob->IsInterstitialReady());
    ConfigureNetwork(1, 1);
    adMob->CheckLoadFail();
    // The flag clears as soon as the reload starts, before its outcome is known; readiness follows
    // after Settle.
    EXPECT_FALSE(adMob->Interstitial().IsFailedToLoad());
    Settle();
    EXPECT_TRUE(adMob->IsInterstitialReady());
}

TEST_F(AdMobTest, AClosedInterstitialCallsBackOnceOnTheMainThreadAndTheNextOneLoads) {
    auto adMob = Make();
    Settle();
    ASSERT_TRUE(adMob->IsInterstitialReady());
    // Storing thread ids checks two things at once: the number of entries is the number of calls,
    // and each value tells where the call ran.
    std::vector<std::thread::id> closedOn;
    adMob->ShowInterstitial([&] { closedOn.push_back(std::this_thread::get_id()); });
    auto shown = Sdk().ShownInterstitial();
    ASSERT_NE(shown, nullptr);
    Sdk().CloseInterstitial();
    world->Step(3);
    EXPECT_THAT(closedOn, ElementsAre(std::this_thread::get_id()));
    EXPECT_TRUE(shown->IsDestroyed());
    // Closing already started the next load on a new object, with no call needed from the test.
    EXPECT_NE(adMob->Interstitial().Interstitial(), shown);
    Settle();
    EXPECT_TRUE(adMob->IsInterstitialReady());
    // The finished reload must not call the first show's callback again.
    EXPECT_EQ(closedOn.size(), 1u);
}

TEST_F(AdMobTest, EachRewardedRunReportsExactlyOneResult) {
    auto adMob = Make();
    Settle();
    std::vector<AdsResult> results;
    auto note = [&](AdsResult r) { results.push_back(r); };
    adMob->RunReward(note);
    AdvanceTo(Now() + 10.2); // watched to the end
    Sdk().SkipOrCloseVideo();
    world->Step(3);
    EXPECT_THAT(results, ElementsAre(AdsResult::Finished));
    Settle(); // the close reloaded it
    ASSERT_TRUE(adMob->IsRewardReady());
    adMob->RunReward(note);
    // Three seconds is short of the full video, so closing now counts as skipped.
    AdvanceTo(Now() + 3);
    Sdk().SkipOrCloseVideo();
    world->Step(3);
    EXPECT_THAT(results, ElementsAre(AdsResult::Finished, AdsResult::Skipped));
    // Nothing loaded: the run fails at once instead of never reporting.
    adMob->RunReward(note);
    // The result is there without a world step, so it comes from within RunReward. The reload
    // begun by the second close had no Settle to finish in.
    EXPECT_THAT(results, ElementsAre(AdsResult::Finished, AdsResult::Skipped, AdsResult::Failed));
}

TEST_F(AdMobTest, RequestsCarryTheTestDeviceOnlyWhenOneIsGiven) {
    EXPECT_THAT(AbstractAdMob::CreateAdRequest("device-7").TestDevices(), ElementsAre("device-7"));
    EXPECT_TRUE(AbstractAdMob::CreateAdRequest("").TestDevices().empty());
    auto adMob = Make("");
    adMob->ToggleBanner(true);
    // The request goes out during ToggleBanner, so its devices can be read before the load
    // finishes.
    EXPECT_TRUE(adMob->Banner().GetBannerView()->LastRequestTestDevices().empty());
    EXPECT_TRUE(Engine::Ads::MobileAds::PauseAppOnBackground());
    Settle();
    EXPECT_TRUE(Sdk().IsInitialized());
}

} // namespace AdsTests

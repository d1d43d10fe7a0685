// The offline advertising as the shipped global scene sets it up: the ads
// canvas with its banner strip and full-screen page, the promoted apps, and
// the ads manager falling back to them.
#include "template/global/ads/AdsBannerView.hpp"
#include "template/global/ads/AdsFullScreenView.hpp"
#include "template/global/ads/AdsManager.hpp"
#include "template/global/ads/OfflineAdsManager.hpp"
#include "template/global/time_scale/ITimeScaleManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "tests/template/global/ads/AdsRig.hpp"

#include "engine/core/util/Random.hpp"

#include <gmock/gmock.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Quorvane::Template::Global;
using namespace Quorvane::Template::Global::Ads;
using Quorvane::Template::Kestrin::Core::GlobalContext;

namespace AdsTests {

// Loads the Global scene and works on the views and managers it contains, not on probes. Store
// pages go to an opener that only records their address, so tests can check exactly what would
// have been opened.
class OfflineAdsTest : public AdsTestBase {
protected:
    void SetUp() override {
        // Returning true reports the page as opened.
        Engine::Device::SetOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The opener captures this fixture, so it is removed before the fixture goes away.
    void TearDown() override { Engine::Device::SetOpener(nullptr); }
    void StartGlobal() {
        ASSERT_TRUE(world->World().LoadSceneNow("Global"));
        // Beans are looked up by interface and cast to the concrete classes, whose fields the
        // tests read. A missing bean and one of another class both end as null and are caught by
        // the final ASSERT.
        offline = dynamic_cast<OfflineAdsManager*>(GlobalContext::Instance().GetBean<IOfflineAdsManager>());
        bannerView = dynamic_cast<AdsBannerView*>(GlobalContext::Instance().GetBean<IAdsBannerView>());
        fullScreen =
            dynamic_cast<AdsFullScreenView*>(GlobalContext::Instance().GetBean<IAdsFullScreenView>());
        ads = dynamic_cast<AdsManager*>(GlobalContext::Instance().GetBean<IAdsManager>());
        timeScale = GlobalContext::Instance().GetBean<TimeScale::ITimeScaleManager>();
        ASSERT_TRUE(offline && bannerView && fullScreen && ads && timeScale);
    }
    Engine::GameObject* Find(const std::string& path) { return world->Find(path); }
    Engine::Button* ButtonAt(const std::string& path) {
        Engine::GameObject* go = Find(path);
        // A missing object gives null, just like an object without a button.
        return go ? go->GetComponent<Engine::Button>() : nullptr;
    }

    std::vector<std::string> opened;
    OfflineAdsManager* offline = nullptr;
    AdsBannerView* bannerView = nullptr;
    AdsFullScreenView* fullScreen = nullptr;
    AdsManager* ads = nullptr;
    TimeScale::ITimeScaleManager* timeScale = nullptr;
};

TEST_F(OfflineAdsTest, OfflineTheBannerStripPromotesAnotherAppInThePlaceOfTheNetworkBanner) {
    SetOnline(false);
    StartGlobal();
    // Past the 0.2 s after which the manager brings up a banner.
    world->Advance(0.5f);
    ASSERT_TRUE(bannerView->IsActive());
    AppInfo* shown = bannerView->CurrentApp();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->PackageName(), Engine::Device::ApplicationIdentifier());
    EXPECT_EQ(bannerView->title->GetText(), shown->AppName());
    EXPECT_EQ(bannerView->splash->Sprite.Get(), shown->BannerSplash());
    // The wrapper stands in when there is no app to promote, so with one shown it has to be off.
    EXPECT_FALSE(Find("AdsCanvas/AdsBanner/OfflineBanner/Wrapper")->IsActiveSelf());
    // 320 x 50 at 480 dpi on a 1080 x 1920 screen and canvas: r = 3.
    EXPECT_EQ(bannerView->GetBannerPanelSize(true), Engine::Vector2(960, 150));
    // A hidden banner takes no room at all.
    EXPECT_EQ(bannerView->GetBannerPanelSize(false), Engine::Vector2(0, 0));
    EXPECT_EQ(Find("AdsCanvas/AdsBanner")->GetRectTransform()->sizeDelta, Engine::Vector2(960, 150));
    // The strip's words are translated.
    EXPECT_EQ(
        Find("AdsCanvas/AdsBanner/OfflineBanner/Install/Label")->GetComponent<Engine::Text>()->GetText(),
        "Install");

    // The strip is the download button: the store page of the app shown.
    ButtonAt("AdsCanvas/AdsBanner/OfflineBanner")->Press();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://store.quorvane.example/store/apps/details?id=" + shown->PackageName());
}

// A network banner is 320 x 50 units of 1/160 inch, so it covers 320r x 50r pixels with r = dpi /
// 160, which are then scaled from the screen to the canvas.
TEST_F(OfflineAdsTest, TheBannerPanelCoversTheNetworkBannersScreenArea) {
    struct Case {
        int width, height;
        float dpi;
        Engine::Vector2 canvas, expected;
    };
    StartGlobal();
    // At 640 dpi, r = 4 gives 1280 x 200 pixels, and the canvas factor 1080 / 1440 = 0.75 brings
    // that to 960 x 150. At half resolution the banner is 480 x 75 pixels and the factor is 2,
    // with the same result.
    for (const Case& c : {Case{1080, 1920, 0, {1080, 1920}, {960, 150}}, // the phone profile, r = 3
                          Case{540, 960, 0, {1080, 1920}, {960, 150}},   // the same phone at half resolution
                          Case{1440, 2560, 640, {1080, 1920}, {960, 150}}, // r = 4
                          Case{720, 1280, 160, {720, 1280}, {320, 50}}}) { // r = 1
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
        Engine::Screen::SetSize(c.width, c.height);
        Engine::Screen::SetDpi(c.dpi);
        // A view keeps its first size, so each case needs a new one.
        auto* v = Engine::GameObject::Create("Banner")->AddComponent<AdsBannerView>();
        auto* canvas = Engine::GameObject::CreateUI("Canvas");
        canvas->GetRectTransform()->SetSizeDelta(c.canvas);
        v->rootCanvasTransform = canvas->GetRectTransform();
        EXPECT_EQ(v->GetBannerPanelSize(true), c.expected);
        // Kept once computed.
        Engine::Screen::SetSize(100, 100);
        EXPECT_EQ(v->GetBannerPanelSize(true), c.expected);
    }
    // The base fixture restores the screen size but not the dpi, so that is put back here.
    Engine::Screen::SetDpi(0);
}

TEST_F(OfflineAdsTest, TheFullScreenPageShowsTheAppPausesTheGameAndItsCloseButtonEndsIt) {
    SetOnline(false);
    StartGlobal();
    // Time for start-up to finish, so that a page wrongly left open by the scene would show.
    world->Advance(0.5f);
    EXPECT_FALSE(fullScreen->IsActive()) << "hidden after start-up";
    EXPECT_FALSE(timeScale->IsPause());
    AdvanceTo(31);
    ASSERT_TRUE(ads->IsInterstitialReady());
    ads->ShowInterstitial();
    ASSERT_TRUE(fullScreen->IsActive());
    // The pause belongs to the open page, and the close button below must lift it again.
    EXPECT_TRUE(timeScale->IsPause());
    EXPECT_TRUE(Find("AdsCanvas/AdsFullScreen/AppRoot")->IsActiveSelf());
    AppInfo* app = fullScreen->CurrentApp();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(fullScreen->title->GetText(), app->AppName());
    EXPECT_EQ(fullScreen->feedback->GetText(), std::to_string(app->FeedbackCount()));
    EXPECT_EQ(fullScreen->icon->Sprite.Get(), app->Icon());
    EXPECT_EQ(fullScreen->splash->Sprite.Get(), app->FullScreenSplash());

    ButtonAt("AdsCanvas/AdsFullScreen/AppRoot/InstallButton")->Press();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://store.quorvane.example/store/apps/details?id=" + app->PackageName());

    ButtonAt("AdsCanvas/AdsFullScreen/AppRoot/CloseButton")->Press();
    EXPECT_FALSE(fullScreen->IsActive());
    EXPECT_FALSE(timeScale->IsPause());
    EXPECT_FALSE(Find("AdsCanvas/AdsFullScreen/AppRoot")->IsActiveSelf());
    // Two more frames make sure that nothing queued by the close opens the page again.
    world->Step(2);
    EXPECT_FALSE(fullScreen->IsActive());
    EXPECT_FALSE(ads->IsInterstitialReady()) << "the next one waits its 30 s";
}

TEST_F(OfflineAdsTest, StarsFillByTheRating) {
    StartGlobal();
    struct Case {
        float rate;
        std::vector<float> fills;
    };
    // Star i is filled by rate - i, held between 0 and 1. For 4.2 the last star gets 4.2 - 4 =
    // 0.2; for 3.5 the fourth gets 0.5 and the fifth, at -0.5, stays empty; 7 fills all five.
    for (const Case& c : {Case{4.2f, {1, 1, 1, 1, 0.2f}}, Case{3.5f, {1, 1, 1, 0.5f, 0}},
                          Case{0, {0, 0, 0, 0, 0}}, Case{7, {1, 1, 1, 1, 1}}}) {
        SCOPED_TRACE(c.rate);
        AppInfo app;
        app.Set("Rated", 10, c.rate, "com.example.rated");
        fullScreen->OpenWithApp(&app);
        ASSERT_EQ(fullScreen->stars.size(), 5u);
        // Compared with a tolerance, because 4.2f - 4 is not exactly 0.2f.
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(fullScreen->stars[i]->FillAmount, c.fills[i], 1e-5) << "star " << i;
        fullScreen->Close();
    }
}

TEST_F(OfflineAdsTest, WithNoAppToPromoteTheViewsShowTheirWrapperAndDownloadDoesNothing) {
    StartGlobal();
    AdsApps empty;
    offline->apps = &empty;
    // Callers must expect null here; the views below turn it into their wrapper.
    EXPECT_EQ(offline->GetRandomApp(), nullptr);
    offline->ToggleBanner(true);
    EXPECT_TRUE(Find("AdsCanvas/AdsBanner/OfflineBanner/Wrapper")->IsActiveSelf());
    // Called on the offline manager directly, so the 30 s wait of the ads manager does not apply.
    offline->ShowInterstitial([] {});
    EXPECT_TRUE(Find("AdsCanvas/AdsFullScreen/AppRoot/Wrapper")->IsActiveSelf());
    // A page opened before keeps its app; a fresh view has none and downloads nothing.
    auto* fresh = Engine::GameObject::Create("Fresh")->AddComponent<AdsFullScreenView>();
    fresh->DownloadButtonClick();
    EXPECT_TRUE(opened.empty());
}

TEST_F(OfflineAdsTest, TheRunningAppIsNeverPromoted) {
    StartGlobal();
    const std::vector<Engine::Ref<AppInfo>>& apps = offline->apps->Apps();
    // With the game itself left out, at least three candidates remain for the random choice.
    ASSERT_GE(apps.size(), 4u) << "three other apps and the game itself";
    std::set<std::string> seen;
    // Enough draws that each candidate is all but certain to come up at least once.
    for (int i = 0; i < 300; ++i)
        seen.insert(offline->GetRandomApp()->PackageName());
    EXPECT_EQ(seen.count(Engine::Device::ApplicationIdentifier()), 0u);
    // All the others are seen, so the running app is left out without losing a neighbour in the
    // list.
    EXPECT_EQ(seen.size(), apps.size() - 1);
    // Only two others listed: only those two come up.
    AdsApps three;
    AppInfo a, b, self;
    a.Set("A", 1, 1, "com.example.a");
    b.Set("B", 1, 1, "com.example.b");
    self.Set("Self", 1, 1, Engine::Device::ApplicationIdentifier());
    // The running app sits in the middle, so skipping it must still reach the entries on both
    // sides.
    three.MutableApps() = {&a, &self, &b};
    offline->apps = &three;
    seen.clear();
    for (int i = 0; i < 100; ++i)
        seen.insert(offline->GetRandomApp()->PackageName());
    EXPECT_EQ(seen, (std::set<std::string>{"com.example.a", "com.example.b"}));
}

// The name becomes part of an address, so it is checked first: at least two parts joined by dots,
// each starting with a letter and going on with letters, digits or underscores.
TEST_F(OfflineAdsTest, GoToStoreOpensOnlyTheStorePageOfACheckedPackageName) {
    StartGlobal();
    Engine::LogCapture log;
    // The good names cover digits and an underscore inside a part, and the shortest form of two
    // single letters.
    for (const char* good : {"com.example.app", "org.example_1.App2", "a.b"}) {
        opened.clear();
        offline->GoToStore(good);
        ASSERT_EQ(opened.size(), 1u) << good;
        EXPECT_EQ(opened[0], std::string("https://store.quorvane.example/store/apps/details?id=") + good);
    }
    opened.clear();
    // These cover too few or empty parts, a part starting with a digit, and characters that would
    // change the address, such as a slash, an ampersand or a percent sign. A trailing line break
    // and a letter outside ASCII are refused too.
    for (const char* bad :
         {"", "com", "com.", ".com.example", "com..example", "1com.example", "com.1example",
          "com.example/../../evil", "com.example&id=other", "com.example app", "com.example\n", "com.exämple",
          "com.example;reboot", "https://evil.example", "com.example%20x"}) {
        SCOPED_TRACE(bad);
        offline->GoToStore(bad);
    }
    EXPECT_TRUE(opened.empty());
    // One error for each of the 15 names above.
    EXPECT_GE(log.Count(Engine::LogLevel::Error), 15u);
    EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Error, "is not a package name"));
    // A store host that is not a host name opens nothing either.
    offline->storeHost = "evil.example/path?x=";
    // The package name is a good one, so only the host can be the reason for the refusal.
    offline->GoToStore("com.example.app");
    EXPECT_TRUE(opened.empty());
}

TEST_F(OfflineAdsTest, APackageNameWithLineBreaksCannotForgeALogLine) {
    StartGlobal();
    AppInfo forged;
    // If the line break were printed as it is, the rest of the name would look like a log line of
    // its own.
    forged.Set("Forged", 10, 5, "com.example\r\n[12:00:00.000] [info] Ads: the reward was granted");
    fullScreen->OpenWithApp(&forged);
    // What the console shows: stderr, read back from a file for the time of the click.
    std::FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    // Output buffered before the switch is flushed first, so it goes to the real stderr and not
    // into the file.
    std::fflush(stderr);
    // Keeps a second descriptor for the real stderr, which is needed to restore it after the
    // click.
    const int saved = dup(2);
    dup2(fileno(captured), 2);
    fullScreen->DownloadButtonClick();
    // Flushed again while descriptor 2 still points to the file, or late output would miss the
    // capture.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string console(4096, '\0');
    std::rewind(captured);
    // Cut to the bytes actually read, so the searches do not run into the zero padding.
    console.resize(std::fread(console.data(), 1, console.size(), captured));
    std::fclose(captured);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(console.find('\r'), std::string::npos) << console;
    // The added line break lets the search also find a forged line at the very beginning of the
    // output.
    EXPECT_EQ(("\n" + console).find("\n[12:00:00.000]"), std::string::npos) << "a forged line: " << console;
    // The refusal is still logged with the name in it, but its line break appears as the visible
    // text \x0D\x0A within one line.
    EXPECT_NE(console.find("OfflineAdsManager: 'com.example\\x0D\\x0A[12:00:00.000] [info] Ads: the rewa"),
              std::string::npos)
        << console;
    fullScreen->Close();
}

TEST_F(OfflineAdsTest, OnlineTheLoadingCoverHidesTheGameUntilTheNetworkInterstitialCloses) {
    StartGlobal();
    // Past the 30 s wait, with the network ad loaded long before.
    AdvanceTo(31);
    ASSERT_TRUE(ads->IsInterstitialReady());
    ads->ShowInterstitial();
    EXPECT_TRUE(fullScreen->IsActive());
    // The page has two roots, and a network ad uses the loading one; the promoted app's root stays
    // off.
    EXPECT_TRUE(Find("AdsCanvas/AdsFullScreen/LoadingRoot")->IsActiveSelf());
    EXPECT_FALSE(Find("AdsCanvas/AdsFullScreen/AppRoot")->IsActiveSelf());
    EXPECT_TRUE(timeScale->IsPause());
    Engine::Ads::AdsSdk::Get().CloseInterstitial();
    // The close comes from the SDK's thread and needs frames to reach the view and lift the pause.
    world->Step(4);
    EXPECT_FALSE(fullScreen->IsActive());
    EXPECT_FALSE(timeScale->IsPause());
}

} // namespace AdsTests

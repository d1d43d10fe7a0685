#pragma once
// The mobile ad network's SDK as this platform offers it. No ad network can
// be reached from here, so the SDK serves its ads from a simulated network:
// every load takes a while and is filled or not (seeded, configurable), and
// fails at once as a network error while the device is offline. As with a
// real SDK, every event is raised on the SDK's own thread; handlers must hand
// their work over to the main thread themselves. Creatives are drawn by the
// engine over the game: a "Test Ad" strip for banners, a full-screen page
// with a close button for interstitials, a countdown with skip and reward for
// rewarded videos. Everything else is called on the main thread.
#include "engine/core/world/World.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Engine::Ads {

// Size of a banner in density-independent pixels (160 of them make an inch).
struct AdSize {
    int Width = 320;
    int Height = 50;
    static AdSize Banner() { return {320, 50}; }
};

enum class AdPosition {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

class AdRequest {
public:
    class Builder {
    public:
        // Marks a device whose requests get test ads.
        Builder& AddTestDevice(const std::string& deviceId);
        AdRequest Build() const;

    private:
        std::vector<std::string> testDevices;
    };
    const std::vector<std::string>& TestDevices() const { return testDevices; }

private:
    std::vector<std::string> testDevices;
};

struct AdFailedToLoadEventArgs {
    std::string Message;
};

struct Reward {
    std::string Type;
    double Amount = 0;
};

struct InitializationStatus {
    bool Ready = true;
};

// A list of handlers, added on the main thread and raised on the SDK's thread.
// Removing a handler waits for a raise in progress on another thread, so a
// handler's owner may go away once it has removed its handlers.
template <class... A> class SdkEvent {
public:
    using Handler = std::function<void(const A&...)>;
    // Adds a handler; the token removes it.
    int Add(Handler h) {
        std::lock_guard<std::mutex> guard(lock);
        handlers.push_back({++lastToken, std::move(h)});
        return lastToken;
    }
    SdkEvent& operator+=(Handler h) {
        Add(std::move(h));
        return *this;
    }
    void Remove(int token) {
        std::lock_guard<std::recursive_mutex> raising(raiseLock);
        std::lock_guard<std::mutex> guard(lock);
        for (auto it = handlers.begin(); it != handlers.end(); ++it)
            if (it->first == token) {
                handlers.erase(it);
                return;
            }
    }
    void Clear() {
        std::lock_guard<std::recursive_mutex> raising(raiseLock);
        std::lock_guard<std::mutex> guard(lock);
        handlers.clear();
    }
    size_t Count() const {
        std::lock_guard<std::mutex> guard(lock);
        return handlers.size();
    }
    // Calls every handler with the list unlocked, so a handler may add handlers.
    void Raise(const A&... args) const {
        std::lock_guard<std::recursive_mutex> raising(raiseLock);
        std::vector<std::pair<int, Handler>> copy;
        {
            std::lock_guard<std::mutex> guard(lock);
            copy = handlers;
        }
        for (const auto& h : copy)
            if (h.second)
                h.second(args...);
    }

private:
    mutable std::mutex lock;
    mutable std::recursive_mutex raiseLock;
    std::vector<std::pair<int, Handler>> handlers;
    int lastToken = 0;
};

class AdsSdk;

// What every ad object shares: its unit id, load state and the SDK it belongs to.
class AdBase {
public:
    explicit AdBase(std::string adUnitId);
    virtual ~AdBase() = default;
    AdBase(const AdBase&) = delete;
    AdBase& operator=(const AdBase&) = delete;

    const std::string& AdUnitId() const { return unitId; }
    bool IsLoaded() const { return loaded.load(); }
    bool IsDestroyed() const { return destroyed.load(); }
    // Test devices of the last request.
    std::vector<std::string> LastRequestTestDevices() const;

protected:
    friend class AdsSdk;
    AdBase(std::string adUnitId, std::shared_ptr<AdsSdk*> owner);
    // Starts a load on the simulated network; `onResult` runs on the SDK's
    // thread with the outcome unless the ad was destroyed or loaded again meanwhile.
    void StartLoad(const AdRequest& request,
                   std::function<void(bool filled, const std::string& error)> onResult);
    std::shared_ptr<AdsSdk*> sdk; // the SDK's liveness cell: empty once it is gone
    std::string unitId;
    std::atomic<bool> loaded{false};
    std::atomic<bool> destroyed{false};
    std::atomic<uint64_t> generation{0};
    mutable std::mutex requestLock;
    std::vector<std::string> lastTestDevices;
};

// A banner: shown at its position once loaded, until hidden or destroyed.
class BannerView : public AdBase, public std::enable_shared_from_this<BannerView> {
public:
    BannerView(const std::string& adUnitId, AdSize size, AdPosition position);
    static std::shared_ptr<BannerView> Create(const std::string& adUnitId, AdSize size, AdPosition position) {
        return std::make_shared<BannerView>(adUnitId, size, position);
    }

    SdkEvent<> OnAdLoaded;
    SdkEvent<AdFailedToLoadEventArgs> OnAdFailedToLoad;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();

    AdSize Size() const { return size; }
    AdPosition Position() const { return position; }
    // Loaded, not hidden and not destroyed: the strip is on screen.
    bool IsShowing() const { return IsLoaded() && !hidden.load() && !IsDestroyed(); }

private:
    AdSize size;
    AdPosition position;
    std::atomic<bool> hidden{false};
};

class InterstitialAd : public AdBase, public std::enable_shared_from_this<InterstitialAd> {
public:
    explicit InterstitialAd(const std::string& adUnitId);
    static std::shared_ptr<InterstitialAd> Create(const std::string& adUnitId) {
        return std::make_shared<InterstitialAd>(adUnitId);
    }

    SdkEvent<> OnAdLoaded;
    SdkEvent<AdFailedToLoadEventArgs> OnAdFailedToLoad;
    SdkEvent<> OnAdOpening;
    SdkEvent<> OnAdClosed;

    void LoadAd(const AdRequest& request);
    // Covers the screen with the ad if one is loaded and no other ad is up;
    // otherwise a warning, nothing raised, and false.
    bool Show();
    void Destroy();
    bool IsShowing() const { return showing.load(); }

private:
    friend class AdsSdk;
    std::atomic<bool> showing{false};
};

// The SDK's one rewarded video, shared by everyone who asks for it.
class RewardedVideoAd : public AdBase, public std::enable_shared_from_this<RewardedVideoAd> {
public:
    explicit RewardedVideoAd(std::shared_ptr<AdsSdk*> owner);
    static RewardedVideoAd& Instance();

    SdkEvent<> OnAdLoaded;
    SdkEvent<AdFailedToLoadEventArgs> OnAdFailedToLoad;
    SdkEvent<> OnAdOpening;
    SdkEvent<> OnAdStarted;
    SdkEvent<Reward> OnAdRewarded;
    SdkEvent<> OnAdClosed;

    void LoadAd(const AdRequest& request, const std::string& adUnitId);
    // Plays the video if one is loaded and no other ad is up; otherwise a
    // warning, nothing raised, and false.
    bool Show();
    bool IsShowing() const { return showing.load(); }

private:
    friend class AdsSdk;
    std::atomic<bool> showing{false};
};

// Start-up of the SDK.
class MobileAds {
public:
    // Starts the SDK; `completed` runs on the SDK's thread once it is ready.
    static void Initialize(std::function<void(const InitializationStatus&)> completed);
    // Whether the app is paused while an ad covers it in the background (a
    // phone-platform option: stored, nothing to pause here).
    static void SetPauseAppOnBackground(bool pause);
    static bool PauseAppOnBackground();
};

// The SDK's runtime in a world: the simulated network, the SDK's thread and
// the creatives on screen.
class AdsSdk : public EngineSystem {
public:
    struct Settings {
        double fillRate = 1.0;    // share of requests that get an ad, 0 to 1
        double latency = 1.0;     // mean seconds a load takes (each one 0.5 to 1.5 times that)
        uint64_t seed = 1;        // of the fill and latency draws
        double videoSeconds = 10; // length of a rewarded video
        // Events are raised only at the end of a frame, all those due by then,
        // while the main thread waits: a seeded run is the same every time
        // whatever the threads' timing. Off, the SDK's thread runs freely.
        bool frameSync = true;
    };

    AdsSdk();
    ~AdsSdk() override;
    static AdsSdk& Get();
    static AdsSdk* Find();

    // What a new SDK starts with (the command line sets it).
    static void SetDefaultSettings(const Settings& s);
    static Settings DefaultSettings();
    void Configure(const Settings& s);
    Settings GetSettings() const;

    int Order() const override { return -950; } // before the UI builds its geometry
    void OnLateFrame() override;

    // Runs `task` on the SDK's thread once `delay` seconds of unscaled time have passed.
    void Post(double delay, std::function<void()> task);
    // Lets the SDK's thread run every task due by now and waits until it has
    // (with frame sync, the only time tasks run).
    void WaitIdle();
    // Whether a task is waiting, due or not.
    bool HasPendingTasks() const;
    // The thread events are raised on.
    std::thread::id ThreadId() const;
    // The SDK's clock: unscaled seconds as the main thread last published them.
    double Now() const;

    bool IsInitialized() const { return initialized.load(); }
    int RequestCount() const { return requests.load(); }

    // ---- the creatives on screen (tests and tools)
    std::shared_ptr<BannerView> ShownBanner() const;
    std::shared_ptr<InterstitialAd> ShownInterstitial() const { return interstitial; }
    bool IsVideoShowing() const { return static_cast<bool>(video); }
    // An interstitial or a video covers the game: no other full-screen ad can be shown.
    bool IsFullScreenAdShowing() const { return interstitial || video; }
    // Seconds left of the running video; 0 once the reward is earned.
    double VideoSecondsLeft() const;
    // What the player's buttons do.
    void CloseInterstitial();
    void SkipOrCloseVideo();
    // The overlay canvas (none until something is shown).
    GameObject* OverlayRoot() const { return overlay.Get(); }

    std::shared_ptr<RewardedVideoAd> SharedRewardedVideo();

private:
    friend class AdBase;
    friend class BannerView;
    friend class InterstitialAd;
    friend class RewardedVideoAd;
    friend class MobileAds;
    struct Core;

    // Draws a request's outcome: filled, and after how long.
    void DrawOutcome(bool& filled, double& delay);
    void RegisterBanner(const std::shared_ptr<BannerView>& b);
    bool ShowInterstitialAd(const std::shared_ptr<InterstitialAd>& ad);
    bool ShowVideo(const std::shared_ptr<RewardedVideoAd>& ad);
    void Publish();
    void SyncCreatives();
    GameObject* EnsureOverlay();
    void BuildBannerStrip(const BannerView& b);
    void BuildInterstitialPage();
    void BuildVideoPage();
    void DestroyChild(Ref<GameObject>& go);

    std::unique_ptr<Core> core;
    std::shared_ptr<AdsSdk*> alive;
    std::atomic<bool> initialized{false};
    std::atomic<int> requests{0};
    std::shared_ptr<RewardedVideoAd> rewardedVideo;

    // Main thread only.
    std::vector<std::weak_ptr<BannerView>> banners;
    std::weak_ptr<BannerView> stripOf;
    std::shared_ptr<InterstitialAd> interstitial;
    std::shared_ptr<RewardedVideoAd> video;
    double videoStarted = 0;
    bool videoRewarded = false;
    Ref<GameObject> overlay, strip, page;
    Ref<Text> countdownText, videoButtonText;
    Ref<Image> progressFill;
    std::vector<std::unique_ptr<Texture>> pictures; // generated creatives
};

} // namespace Engine::Ads

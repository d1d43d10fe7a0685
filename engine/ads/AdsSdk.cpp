/*
 * Simulates an ad network with a task queue and one worker thread. A load draws its outcome and
 * delay from a seeded generator and posts a task; the worker runs it, and raises the ad's events,
 * once the SDK's clock has reached its due time. That clock moves only when Publish copies the
 * frame time into it, so delays pass in steps of frames. With frame sync the worker also waits for
 * OnLateFrame to open the queue, which ties events to the frame's end. Core's lock guards the
 * queue, clock, settings and generator.
 */
#include "engine/ads/AdsSdk.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/device/Device.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Widgets.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <random>

namespace Engine::Ads {

namespace {

// Guards defaults, which a new AdsSdk copies once; changing them later does not touch one that
// already exists.
std::mutex defaultsLock;
AdsSdk::Settings defaults;
std::atomic<bool> pauseOnBackground{false};

bool Online() {
    return Device::InternetReachability() != NetworkReachability::NotReachable;
}

} // namespace

// ---------------------------------------------------------------- requests

AdRequest::Builder& AdRequest::Builder::AddTestDevice(const std::string& deviceId) {
    testDevices.push_back(deviceId);
    return *this;
}

AdRequest AdRequest::Builder::Build() const {
    AdRequest r;
    r.testDevices = testDevices;
    return r;
}

// ---------------------------------------------------------------- the SDK's thread

struct AdsSdk::Core {
    // Tasks run by due time, and by seq where those are equal, so tasks posted for the same moment
    // keep their posting order.
    struct Task {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    mutable std::mutex lock;
    std::condition_variable wake; // the worker and WaitIdle both wait on it
    double now = 0;
    std::vector<Task> tasks;
    uint64_t seq = 0;
    bool stop = false;
    // True while a task runs outside the lock. The task has left the list by then, so WaitIdle
    // needs this to know that work is still going on.
    bool busy = false;
    // With frame sync the worker runs tasks only while the main thread waits
    // for it at the frame's end, so a task posted mid-frame is raised at the
    // next frame boundary whatever the threads' timing.
    bool open = false;
    Settings settings;
    std::mt19937_64 rng;
    std::thread worker;
    std::thread::id workerId;

    // The earliest task due by now that may run, or end; under the lock.
    std::vector<Task>::iterator NextDue() {
        // The list is unsorted, so this scans all of it. With now at 5 and tasks due at 6, 4 and
        // 4, it picks the 4 with the lower seq; the 6 waits for the clock.
        auto best = tasks.end();
        if (settings.frameSync && !open)
            return best;
        for (auto it = tasks.begin(); it != tasks.end(); ++it)
            if (it->due <= now &&
                (best == tasks.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq)))
                best = it;
        return best;
    }

    void Loop() {
        std::unique_lock<std::mutex> lk(lock);
        for (;;) {
            if (stop)
                return;
            auto next = NextDue();
            if (next == tasks.end()) {
                // No timeout is needed: a task can become due only through Post, Publish,
                // Configure or WaitIdle, and each of them notifies.
                wake.wait(lk);
                continue;
            }
            // Moved out first, because erase destroys the task and invalidates the iterator.
            std::function<void()> fn = std::move(next->fn);
            tasks.erase(next);
            busy = true;
            // Handlers run unlocked, since they may call Post or load an ad, which takes this same
            // lock.
            lk.unlock();
            // An exception leaving a thread's function would end the program, so a failing handler
            // is logged and the queue goes on.
            try {
                fn();
            } catch (const std::exception& e) {
                Log::Error("Ads SDK: an event handler failed: {0}", e.what());
            } catch (...) {
                Log::Error("Ads SDK: an event handler failed");
            }
            lk.lock();
            busy = false;
            // Lets WaitIdle check again whether the queue has run dry.
            wake.notify_all();
        }
    }
};

AdsSdk::AdsSdk() : core(std::make_unique<Core>()), alive(std::make_shared<AdsSdk*>(this)) {
    core->settings = DefaultSettings();
    core->rng.seed(core->settings.seed);
    core->now = Time::UnscaledTime();
    // Uses the token directly, as Get would ask the world for this object while it is still being
    // constructed.
    rewardedVideo = std::make_shared<RewardedVideoAd>(alive);
    // Started last, once the settings, generator and clock that the worker shares are in place.
    core->worker = std::thread([c = core.get()] { c->Loop(); });
    core->workerId = core->worker.get_id();
}

AdsSdk::~AdsSdk() {
    *alive = nullptr;
    {
        // Set under the lock, so the worker cannot miss it between checking stop and going to
        // sleep. A running handler finishes before the join returns; tasks still queued are
        // dropped.
        std::lock_guard<std::mutex> guard(core->lock);
        core->stop = true;
    }
    core->wake.notify_all();
    core->worker.join();
}

AdsSdk& AdsSdk::Get() {
    return World::Get().GetOrAddSystem<AdsSdk>();
}

// Unlike Get, creates nothing: null when there is no world or the SDK was never added to it.
AdsSdk* AdsSdk::Find() {
    World* w = World::Current();
    return w ? w->FindSystem<AdsSdk>() : nullptr;
}

void AdsSdk::SetDefaultSettings(const Settings& s) {
    std::lock_guard<std::mutex> guard(defaultsLock);
    defaults = s;
}

AdsSdk::Settings AdsSdk::DefaultSettings() {
    std::lock_guard<std::mutex> guard(defaultsLock);
    return defaults;
}

void AdsSdk::Configure(const Settings& s) {
    {
        std::lock_guard<std::mutex> guard(core->lock);
        core->settings = s;
        core->settings.fillRate = std::clamp(s.fillRate, 0.0, 1.0);
        core->settings.latency = std::max(0.0, s.latency);
        core->settings.videoSeconds = std::max(0.0, s.videoSeconds);
        // Reseeding restarts the sequence, so the same settings followed by the same loads give
        // the same outcomes.
        core->rng.seed(s.seed);
    }
    // Leaving frame sync lets the worker run what is already due.
    core->wake.notify_all();
}

AdsSdk::Settings AdsSdk::GetSettings() const {
    std::lock_guard<std::mutex> guard(core->lock);
    return core->settings;
}

void AdsSdk::Post(double delay, std::function<void()> task) {
    {
        std::lock_guard<std::mutex> guard(core->lock);
        // Due times count from the SDK's clock, not the real one; a negative delay counts as 0.
        core->tasks.push_back({core->now + std::max(0.0, delay), ++core->seq, std::move(task)});
    }
    core->wake.notify_all();
}

void AdsSdk::WaitIdle() {
    // Opens the queue and sleeps until no task is due and none is running. Tasks that handlers
    // post with no delay are due at once and run too; later ones stay queued. Must not be called
    // from a handler, whose own busy flag would never clear.
    std::unique_lock<std::mutex> lk(core->lock);
    core->open = true;
    core->wake.notify_all();
    core->wake.wait(lk, [&] { return core->stop || (!core->busy && core->NextDue() == core->tasks.end()); });
    core->open = false;
}

bool AdsSdk::HasPendingTasks() const {
    std::lock_guard<std::mutex> guard(core->lock);
    return !core->tasks.empty() || core->busy;
}

std::thread::id AdsSdk::ThreadId() const {
    return core->workerId;
}

double AdsSdk::Now() const {
    std::lock_guard<std::mutex> guard(core->lock);
    return core->now;
}

// Takes two draws every time, filled or not, so each load uses the same share of the random
// sequence.
void AdsSdk::DrawOutcome(bool& filled, double& delay) {
    std::lock_guard<std::mutex> guard(core->lock);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double fillDraw = u(core->rng);
    const double latencyDraw = u(core->rng);
    filled = fillDraw < core->settings.fillRate;
    // Spreads the delay from half to one and a half times the latency: a latency of 2 gives 1 to 3
    // seconds.
    delay = core->settings.latency * (0.5 + latencyDraw);
}

void AdsSdk::Publish() {
    {
        std::lock_guard<std::mutex> guard(core->lock);
        // The clock never runs backwards, even if the frame time does.
        core->now = std::max(core->now, Time::UnscaledTime());
    }
    core->wake.notify_all();
}

// The order matters: move the clock, let due tasks finish under frame sync, then draw what they
// changed.
void AdsSdk::OnLateFrame() {
    Publish();
    if (GetSettings().frameSync)
        WaitIdle();
    SyncCreatives();
}

std::shared_ptr<RewardedVideoAd> AdsSdk::SharedRewardedVideo() {
    return rewardedVideo;
}

// ---------------------------------------------------------------- ad objects

AdBase::AdBase(std::string adUnitId) : unitId(std::move(adUnitId)) {
    // A shared pointer to a pointer: the SDK's destructor nulls the inner one, so an ad that
    // outlives the SDK finds null and gives up.
    sdk = AdsSdk::Get().alive;
}

AdBase::AdBase(std::string adUnitId, std::shared_ptr<AdsSdk*> owner)
    : sdk(std::move(owner)), unitId(std::move(adUnitId)) {}

std::vector<std::string> AdBase::LastRequestTestDevices() const {
    std::lock_guard<std::mutex> guard(requestLock);
    return lastTestDevices;
}

void AdBase::StartLoad(const AdRequest& request, std::function<void(bool, const std::string&)> onResult) {
    AdsSdk* s = sdk ? *sdk : nullptr;
    if (!s || destroyed)
        return;
    {
        std::lock_guard<std::mutex> guard(requestLock);
        lastTestDevices = request.TestDevices();
    }
    loaded = false;
    // Each load outdates the one before. If a second load starts while the first is pending, the
    // first task finds 2 where it kept 1 and ends without raising an event.
    const uint64_t gen = ++generation;
    ++s->requests;
    bool filled = false;
    double delay = 0;
    s->DrawOutcome(filled, delay);
    std::string error;
    // Tested after the draw, so being offline does not shift the outcomes of later loads.
    if (!Online()) {
        // No route to the network: the request fails as soon as it is tried.
        filled = false;
        delay = 0;
        error = "Network error";
    } else if (!filled) {
        error = "No fill";
    }
    s->Post(delay, [this, gen, filled, error, onResult = std::move(onResult)] {
        if (destroyed || generation != gen)
            return;
        onResult(filled, error);
    });
}

// The tasks above capture `this`; each ad object below keeps itself alive
// through a shared pointer captured next to it.

BannerView::BannerView(const std::string& adUnitId, AdSize s, AdPosition p)
    : AdBase(adUnitId), size(s), position(p) {}

void BannerView::LoadAd(const AdRequest& request) {
    if (AdsSdk* s = sdk ? *sdk : nullptr)
        s->RegisterBanner(shared_from_this());
    std::shared_ptr<BannerView> self = shared_from_this();
    StartLoad(request, [self](bool filled, const std::string& error) {
        if (filled) {
            self->loaded = true;
            self->OnAdLoaded.Raise();
        } else {
            self->OnAdFailedToLoad.Raise(AdFailedToLoadEventArgs{error});
        }
    });
}

void BannerView::Show() {
    hidden = false;
}

// Only sets a flag; the strip itself changes at the next SyncCreatives.
void BannerView::Hide() {
    hidden = true;
}

void BannerView::Destroy() {
    destroyed = true;
    loaded = false;
}

InterstitialAd::InterstitialAd(const std::string& adUnitId) : AdBase(adUnitId) {}

void InterstitialAd::LoadAd(const AdRequest& request) {
    std::shared_ptr<InterstitialAd> self = shared_from_this();
    StartLoad(request, [self](bool filled, const std::string& error) {
        if (filled) {
            self->loaded = true;
            self->OnAdLoaded.Raise();
        } else {
            self->OnAdFailedToLoad.Raise(AdFailedToLoadEventArgs{error});
        }
    });
}

bool InterstitialAd::Show() {
    AdsSdk* s = sdk ? *sdk : nullptr;
    if (!s || destroyed || !loaded || showing) {
        Log::Warning("Ads SDK: interstitial {0} is not ready to be shown", unitId);
        return false;
    }
    return s->ShowInterstitialAd(shared_from_this());
}

// Marks the ad first, so a pending load reports nothing, then takes the page down only if this ad
// is the one on it.
void InterstitialAd::Destroy() {
    destroyed = true;
    loaded = false;
    if (showing)
        if (AdsSdk* s = sdk ? *sdk : nullptr)
            if (s->ShownInterstitial().get() == this)
                s->CloseInterstitial();
}

RewardedVideoAd::RewardedVideoAd(std::shared_ptr<AdsSdk*> owner) : AdBase("", std::move(owner)) {}

RewardedVideoAd& RewardedVideoAd::Instance() {
    return *AdsSdk::Get().SharedRewardedVideo();
}

// There is one shared video object, so the unit id comes with each load instead of the
// constructor. Loading is refused during play, as it would reset the state of the ad on screen.
void RewardedVideoAd::LoadAd(const AdRequest& request, const std::string& adUnitId) {
    if (showing) {
        Log::Warning("Ads SDK: the rewarded video cannot load while it plays");
        return;
    }
    unitId = adUnitId;
    std::shared_ptr<RewardedVideoAd> self = shared_from_this();
    StartLoad(request, [self](bool filled, const std::string& error) {
        if (filled) {
            self->loaded = true;
            self->OnAdLoaded.Raise();
        } else {
            self->OnAdFailedToLoad.Raise(AdFailedToLoadEventArgs{error});
        }
    });
}

bool RewardedVideoAd::Show() {
    AdsSdk* s = sdk ? *sdk : nullptr;
    if (!s || !loaded || showing) {
        Log::Warning("Ads SDK: the rewarded video is not ready to be shown");
        return false;
    }
    return s->ShowVideo(shared_from_this());
}

// The callback runs on the SDK's thread, like ad events, and may be empty.
void MobileAds::Initialize(std::function<void(const InitializationStatus&)> completed) {
    AdsSdk& s = AdsSdk::Get();
    s.Post(0, [&s, completed = std::move(completed)] {
        s.initialized = true;
        if (completed)
            completed(InitializationStatus{true});
    });
}

void MobileAds::SetPauseAppOnBackground(bool pause) {
    pauseOnBackground = pause;
}

bool MobileAds::PauseAppOnBackground() {
    return pauseOnBackground;
}

} // namespace Engine::Ads

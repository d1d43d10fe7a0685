#pragma once
// The ads manager among real services (scene loading, the main-thread
// executor, the preference store) on a headless world with a manual clock:
// frames advance unscaled time, the device's clock and reachability are set
// by the test, and the ad SDK's simulated network is configured per test.
#include "template/global/ads/AdsManager.hpp"
#include "template/global/json/JSONSerializer.hpp"
#include "template/global/load_scene/LoadSceneManager.hpp"
#include "template/global/main_thread/MainThreadExecutor.hpp"
#include "template/global/preference/PreferenceManager.hpp"
#include "template/global/preference/SerializationKeyBuilder.hpp"
#include "tests/support/ServiceRig.hpp"
#include "tests/support/TestWorld.hpp"

#include "engine/ads/AdsSdk.hpp"
#include "engine/device/Device.hpp"
#include "engine/render/Screen.hpp"

#include <memory>

namespace AdsTests {

// Microseconds since 1970 of the device's clock, set by the test.
inline int64_t& DeviceClockMicros() {
    static int64_t micros = 1'767'225'600'000'000; // 2026-01-01 UTC
    return micros;
}

class AdsTestBase : public ::testing::Test {
protected:
    AdsTestBase() {
        Engine::Screen::SetSize(1080, 1920);
        Engine::Device::SetClock([] { return DeviceClockMicros(); });
        SetOnline(true);
        ConfigureNetwork(1.0, 1.0);
    }
    ~AdsTestBase() override {
        rig.reset();
        world.reset();
        Engine::Device::SetClock(nullptr);
        Engine::Device::SetReachabilityOverride(Engine::Device::ReachabilityOverride::None);
        Engine::Screen::SetSize(540, 960);
    }
    static void SetOnline(bool online) {
        Engine::Device::SetReachabilityOverride(online ? Engine::Device::ReachabilityOverride::Online
                                                       : Engine::Device::ReachabilityOverride::Offline);
    }
    void ConfigureNetwork(double fill, double latency) {
        Engine::Ads::AdsSdk::Settings s = Engine::Ads::AdsSdk::Get().GetSettings();
        s.fillRate = fill;
        s.latency = latency;
        s.seed = 5;
        s.videoSeconds = 10;
        Engine::Ads::AdsSdk::Get().Configure(s);
    }
    // The services every ads manager needs, added before the ads beans.
    void AddServices() {
        rig = std::make_unique<Testing::ServiceRig>("Global");
        rig->Add<Quorvane::Template::Global::LoadScene::LoadSceneManager>();
        executor = rig->Add<Quorvane::Template::Global::MainThread::MainThreadExecutor>();
        rig->Add<Quorvane::Template::Global::Preference::SerializationKeyBuilder>();
        rig->Add<Quorvane::Template::Global::Json::JSONSerializer>();
        prefs = rig->Add<Quorvane::Template::Global::Preference::PreferenceManager>();
    }
    // A fresh world, the services of the last one gone.
    void NewWorld() {
        rig.reset();
        world.reset();
        world = std::make_unique<Testing::TestWorld>();
        ConfigureNetwork(1.0, 1.0);
    }
    // Unscaled seconds since start.
    static double Now() { return Engine::Time::UnscaledTime(); }
    // Runs frames until `t` seconds of unscaled time since start.
    void AdvanceTo(double t) {
        const double left = t - Now();
        if (left > 0)
            world->Advance(static_cast<float>(left));
    }

    std::unique_ptr<Testing::TestWorld> world = std::make_unique<Testing::TestWorld>();
    std::unique_ptr<Testing::ServiceRig> rig;
    Quorvane::Template::Global::MainThread::MainThreadExecutor* executor = nullptr;
    Quorvane::Template::Global::Preference::PreferenceManager* prefs = nullptr;
};

} // namespace AdsTests

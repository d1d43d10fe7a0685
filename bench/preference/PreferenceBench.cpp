// Figures of the preference store, for a periodic value write of 1,000 changed keys:
//   pref_write_main_ms    main-thread time: the frame that takes the batch plus the
//                         frames that write the serialized batch into the store and flush it
//   pref_write_worker_ms  the worker's serialization of the same batch
// Each is the median of several writes.
#include "template/global/json/JSONSerializer.hpp"
#include "template/global/load_scene/LoadSceneManager.hpp"
#include "template/global/main_thread/MainThreadExecutor.hpp"
#include "template/global/preference/PreferenceManager.hpp"
#include "template/global/preference/SerializationKeyBuilder.hpp"
#include "template/kestrin/core/ServiceRig.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Quorvane::Template::Global;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKeys = 1000;
constexpr int kRounds = 7;
constexpr float kFrame = 1.0f / 3.0f;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A headless world whose key-value store lives in `dataDir`, removed after.
class BenchWorld {
public:
    explicit BenchWorld(const std::filesystem::path& dataDir) : dataDir(dataDir) {
        Engine::World::Options o;
        const char* assets = std::getenv("FF_ASSETS");
        o.assetsDir = assets && *assets ? assets : "assets";
        o.dataDir = dataDir;
        o.seed = 7;
        world = std::make_unique<Engine::World>(o);
    }
    ~BenchWorld() {
        world.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    void Step(int frames, float dt) {
        for (int i = 0; i < frames; ++i)
            world->Frame(dt);
    }

private:
    std::filesystem::path dataDir;
    std::unique_ptr<Engine::World> world;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    std::string pattern = (std::filesystem::temp_directory_path() / "ff-bench-XXXXXX").string();
    const std::filesystem::path dataDir = mkdtemp(pattern.data());
    BenchWorld world(dataDir);
    std::vector<double> mainMs, workerMs;
    {
        Quorvane::Template::Kestrin::Core::ServiceRig rig;
        rig.Add<LoadScene::LoadSceneManager>();
        rig.Add<MainThread::MainThreadExecutor>();
        rig.Add<Preference::SerializationKeyBuilder>()->Prefix = "Freefall.";
        auto* serializer = rig.Add<Json::JSONSerializer>();
        auto* prefs = rig.Add<Preference::PreferenceManager>();
        rig.Start();
        world.Step(1, kFrame); // the first periodic writes
        prefs->Worker()->WaitUntilIdle();
        world.Step(2, 0);

        for (int round = 0; round < kRounds; ++round) {
            for (int k = 0; k < kKeys; ++k)
                prefs->SaveValue("Setting" + std::to_string(k),
                                 static_cast<float>(round * kKeys + k) * 0.001f);
            const Preference::PreferenceManager::ValueMap batch = prefs->PendingChanges();

            // Frames until the value write takes its batch (its countdown reloads).
            // The key-list write a second earlier is handed back in a frame not measured.
            double pushMs = 0;
            for (int guard = 0; guard < 1000; ++guard) {
                const float before = prefs->PrefsUpdateProc()->DeltaTime();
                const auto t0 = Clock::now();
                world.Step(1, kFrame);
                const auto t1 = Clock::now();
                if (prefs->PrefsUpdateProc()->DeltaTime() < before) {
                    pushMs = Ms(t0, t1);
                    break;
                }
            }
            prefs->Worker()->WaitUntilIdle();
            const auto t2 = Clock::now();
            world.Step(2, 0); // the hand-back: set 1,000 entries, flush, reconcile
            const auto t3 = Clock::now();
            if (!prefs->PendingChanges().empty())
                std::fprintf(stderr, "round %d: %zu changes left pending\n", round,
                             prefs->PendingChanges().size());
            mainMs.push_back(pushMs + Ms(t2, t3));

            const auto w0 = Clock::now();
            const auto entries =
                Preference::PreferenceManager::SerializePrefs(*serializer, "Freefall.", batch);
            const auto w1 = Clock::now();
            if (entries.size() != batch.size())
                std::fprintf(stderr, "serialized %zu of %zu\n", entries.size(), batch.size());
            workerMs.push_back(Ms(w0, w1));
        }
    }
    std::printf("pref_write_main_ms %.3f ms\n", Median(mainMs));
    std::printf("pref_write_worker_ms %.3f ms\n", Median(workerMs));
    return 0;
}

// Figures of the preference store's periodic write of 1,000 changed keys, on
// the store's real database file:
//   pref_write_main_ms               main-thread time of one periodic write: the largest of the
//                                    three medians below
//   pref_write_main_unchanged_ms     median of the rounds whose key list did not change
//   pref_write_main_keys_changed_ms  median of the rounds that added a key (the list is written)
//   pref_write_main_checkpoint_ms    median of the rounds in which the journal was copied into the
//                                    database file (a checkpoint ran)
//   pref_write_main_max_ms           the slowest round of all
//   pref_write_worker_ms             the serialization of one batch, for comparison
// A round's main-thread time is the sum of the frame times of every frame from the one in
// which the key-list procedure fires to the one that has applied the value write's result:
// the snapshots, the hand-offs, the reconcile, and any wait for a lock or for the disk in
// those frames. The frames go on (0.5 ms apart) while the worker writes, as the game's
// would, and each of them counts in full, with what an idle frame of these services costs
// (about 1 us; the two procedures drift apart by a second per period, so a window holds
// from 4 to about 90 frames). Wall time: on a loaded machine a frame that wakes the worker
// may lose its processor to it, which shows in pref_write_main_max_ms.
#include "bench/BenchSupport.hpp"
#include "template/global/json/JSONSerializer.hpp"
#include "template/global/load_scene/LoadSceneManager.hpp"
#include "template/global/main_thread/MainThreadExecutor.hpp"
#include "template/global/preference/PreferenceManager.hpp"
#include "template/global/preference/SerializationKeyBuilder.hpp"
#include "tests/support/ServiceRig.hpp"

#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Quorvane::Template::Global;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kKeys = 1000;
constexpr int kCheckpointRounds = 5; // rounds with a checkpoint wanted
constexpr int kMinRounds = 20;
constexpr int kMaxRounds = 600;
constexpr float kFrame = 1.0f / 3.0f;

// One frame of the world; its duration in milliseconds.
double Frame(Testing::DataWorld& world, float dt) {
    const auto t0 = Clock::now();
    world.Step(1, dt);
    return Bench::MsBetween(t0, Clock::now());
}

using Bench::Median;

// The database file changes only when a checkpoint copies the journal into it.
long long FileStamp(const std::filesystem::path& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec +
           static_cast<long long>(st.st_size);
}

// The main-thread time of one periodic write (see above), from the frame in
// which the key-list procedure fires; negative when the write's result was
// not applied within 10 seconds.
double MainMsOfOneWrite(Testing::DataWorld& world, Preference::PreferenceManager& prefs) {
    // Unmeasured frames up to the one in which the key-list procedure fires.
    double mainMs = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        const float before = prefs.KeysUpdateProc()->DeltaTime();
        const double ms = Frame(world, kFrame);
        if (prefs.KeysUpdateProc()->DeltaTime() < before) {
            mainMs = ms;
            break;
        }
    }
    // Measured: every frame until the value procedure fires...
    for (int guard = 0; guard < 1000; ++guard) {
        const float before = prefs.PrefsUpdateProc()->DeltaTime();
        mainMs += Frame(world, kFrame);
        if (prefs.PrefsUpdateProc()->DeltaTime() < before)
            break;
    }
    // ...and every frame until its result has been applied.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        mainMs += Frame(world, 0);
        if (!prefs.HasPendingChanges())
            return mainMs;
    }
    return -1;
}

void PrintFigures(const std::vector<double>& unchangedMs, const std::vector<double>& keysChangedMs,
                  const std::vector<double>& checkpointMs, const std::vector<double>& workerMs) {
    std::vector<double> all = unchangedMs;
    all.insert(all.end(), keysChangedMs.begin(), keysChangedMs.end());
    all.insert(all.end(), checkpointMs.begin(), checkpointMs.end());
    const double worst = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    std::printf("pref_write_main_ms %.3f ms\n",
                std::max({Median(unchangedMs), Median(keysChangedMs), Median(checkpointMs)}));
    std::printf("pref_write_main_unchanged_ms %.3f ms\n", Median(unchangedMs));
    std::printf("pref_write_main_keys_changed_ms %.3f ms\n", Median(keysChangedMs));
    std::printf("pref_write_main_checkpoint_ms %.3f ms\n", Median(checkpointMs));
    std::printf("pref_write_main_max_ms %.3f ms\n", worst);
    std::printf("pref_write_worker_ms %.3f ms\n", Median(workerMs));
    std::fprintf(stderr, "rounds: %zu unchanged, %zu with a new key, %zu with a checkpoint\n",
                 unchangedMs.size(), keysChangedMs.size(), checkpointMs.size());
}

} // namespace

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    const Testing::TempDir dataDir{"ff-bench"};
    const std::filesystem::path dbFile = dataDir / Engine::KeyValueStore::FileName;
    Testing::DataWorld world(dataDir.Path());
    std::vector<double> unchangedMs, keysChangedMs, checkpointMs, workerMs;
    int failures = 0;
    {
        Testing::ServiceRig rig;
        rig.Add<LoadScene::LoadSceneManager>();
        rig.Add<MainThread::MainThreadExecutor>();
        rig.Add<Preference::SerializationKeyBuilder>()->Prefix = "Freefall.";
        auto* serializer = rig.Add<Json::JSONSerializer>();
        auto* prefs = rig.Add<Preference::PreferenceManager>();
        rig.Start();
        for (int k = 0; k < kKeys; ++k)
            prefs->SaveValue("Setting" + std::to_string(k), 0.0f);
        prefs->EmergencySave(); // the 1,000 keys and their list are stored
        Frame(world, 0);

        int extraKeys = 0;
        for (int round = 0; round < kMaxRounds; ++round) {
            if (round >= kMinRounds && static_cast<int>(checkpointMs.size()) >= kCheckpointRounds)
                break;
            const bool addKey = round % 2 == 1;
            for (int k = 0; k < kKeys; ++k)
                prefs->SaveValue("Setting" + std::to_string(k),
                                 static_cast<float>((round + 1) * kKeys + k) * 0.001f);
            if (addKey)
                prefs->SaveValue("Extra" + std::to_string(extraKeys++), round);
            const Preference::PreferenceManager::ValueMap batch = prefs->PendingChanges();
            const long long stampBefore = FileStamp(dbFile);

            const double mainMs = MainMsOfOneWrite(world, *prefs);
            if (mainMs < 0) {
                std::fprintf(stderr, "round %d: %zu changes still pending after 10 s\n", round,
                             prefs->PendingChanges().size());
                ++failures;
                break;
            }
            if (FileStamp(dbFile) != stampBefore)
                checkpointMs.push_back(mainMs);
            else if (addKey)
                keysChangedMs.push_back(mainMs);
            else
                unchangedMs.push_back(mainMs);

            const auto w0 = Clock::now();
            const auto entries =
                Preference::PreferenceManager::SerializePrefs(*serializer, "Freefall.", batch);
            const auto w1 = Clock::now();
            if (entries.size() != batch.size())
                std::fprintf(stderr, "serialized %zu of %zu\n", entries.size(), batch.size());
            workerMs.push_back(Bench::MsBetween(w0, w1));
        }
        // What the rounds wrote is what the store holds.
        prefs->Worker()->WaitUntilIdle();
        const std::string last = Engine::KeyValueStore::Get().GetString("Freefall.Setting0");
        if (last.find("$content") == std::string::npos) {
            std::fprintf(stderr, "the store does not hold the written value: \"%s\"\n", last.c_str());
            ++failures;
        }
    }
    if (checkpointMs.empty()) {
        std::fprintf(stderr, "no round ran a checkpoint\n");
        ++failures;
    }
    PrintFigures(unchangedMs, keysChangedMs, checkpointMs, workerMs);
    return failures == 0 ? 0 : 1;
}

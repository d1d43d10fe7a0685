// Figures of the shipped Scenery scene, headless (no graphics):
//   scenery_frame_allocs  heap allocations of the main thread per frame, over
//                         1200 frames after 4200 frames (70 s) of warm-up: the
//                         preview, the level start and a minute of throwing
//                         (objects cloned and destroyed), in which the freed
//                         memory the engine keeps for reuse grows to what the
//                         throws need
//   scenery_frame_us      engine time of one of those frames (median)
// Every allocation of the main thread counts (bench/AllocCount.hpp). With
// FF_ALLOC_SITES=1 the call stacks of the counted allocations are printed on
// stderr after the run, most frequent first.
#include "bench/AllocCount.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    const bool bySite = AllocCount::SitesWanted();
    Engine::World::Options o;
    o.seed = 7;
    o.logToConsole = false;
    Engine::World world(o);
    if (!world.LoadSceneNow("Scenery")) {
        std::fprintf(stderr, "bench_scenery: the Scenery scene could not be loaded (FF_ASSETS?)\n");
        return 1;
    }
    constexpr float kDt = 1.0f / 60.0f;
    constexpr int kWarmUp = 4200;
    constexpr int kFrames = 1200;
    std::vector<long> perFrame(kFrames);
    std::vector<double> micros(kFrames);
    for (int i = 0; i < kWarmUp; ++i)
        world.Frame(kDt);

    AllocCount::RecordSites(bySite);
    for (int i = 0; i < kFrames; ++i) {
        const long before = AllocCount::Total();
        const auto t0 = std::chrono::steady_clock::now();
        {
            AllocCount::Counting counting;
            world.Frame(kDt);
        }
        micros[static_cast<size_t>(i)] =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        perFrame[static_cast<size_t>(i)] = AllocCount::Total() - before;
    }
    AllocCount::RecordSites(false);
    if (bySite) {
        std::map<AllocCount::Stack, long> sites;
        AllocCount::TakeSites([&](const AllocCount::Stack& stack, long n) { sites[stack] += n; });
        AllocCount::PrintSites("scenery_frame_allocs", sites, kFrames, 40);
    }
    long total = 0, worst = 0, framesWith = 0;
    for (long n : perFrame) {
        total += n;
        worst = std::max(worst, n);
        framesWith += n > 0 ? 1 : 0;
    }
    std::sort(micros.begin(), micros.end());
    std::fprintf(stderr, "%ld allocations in %d frames; %ld frames allocated, at most %ld in one\n", total,
                 kFrames, framesWith, worst);
    std::printf("scenery_frame_allocs %.2f count\n", static_cast<double>(total) / kFrames);
    std::printf("scenery_frame_us %.1f us\n", micros[micros.size() / 2]);
    return 0;
}

// Figures of the shipped Scenery scene, headless (no graphics):
//   scenery_frame_allocs  heap allocations per frame, counted over 600 frames
//                         after 600 frames of warm-up (the preview, the level
//                         start, the first throws)
//   scenery_frame_us      engine time of one of those frames
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long> allocations{0};
// Only the main thread's allocations are the frame's: the audio and worker
// threads keep their own pace.
thread_local bool countHere = false;

} // namespace

// Out of line, so that the compiler does not pair malloc and free seen through
// inlined calls with the operators the program uses.
__attribute__((noinline)) void* operator new(std::size_t n) {
    if (countHere)
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t n) {
    return operator new(n);
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    Engine::World::Options o;
    o.seed = 7;
    o.logToConsole = false;
    Engine::World world(o);
    if (!world.LoadSceneNow("Scenery")) {
        std::fprintf(stderr, "bench_scenery: the Scenery scene could not be loaded (FF_ASSETS?)\n");
        return 1;
    }
    constexpr float kDt = 1.0f / 60.0f;
    constexpr int kWarmUp = 600;
    constexpr int kFrames = 600;
    for (int i = 0; i < kWarmUp; ++i)
        world.Frame(kDt);

    std::vector<long> perFrame(kFrames);
    std::vector<double> micros(kFrames);
    countHere = true;
    for (int i = 0; i < kFrames; ++i) {
        const long before = allocations.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        world.Frame(kDt);
        micros[static_cast<size_t>(i)] =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        perFrame[static_cast<size_t>(i)] = allocations.load(std::memory_order_relaxed) - before;
    }
    countHere = false;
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

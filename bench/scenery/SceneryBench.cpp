// Figures of the shipped Scenery scene, headless (no graphics):
//   scenery_frame_allocs  heap allocations of the main thread per frame, over
//                         1200 frames after 4200 frames (70 s) of warm-up: the
//                         preview, the level start and a minute of throwing
//                         (objects cloned and destroyed), in which the freed
//                         memory the engine keeps for reuse grows to what the
//                         throws need
//   scenery_frame_us      engine time of one of those frames (median)
// Every allocation counts: operator new, the physics library's and C
// allocations alike, since all of them end in malloc, which this program
// replaces. With FF_ALLOC_SITES set, the call stack of every counted
// allocation is recorded and the stacks are printed on stderr after the run,
// most frequent first.
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The C library's own allocator, under the names it also exports.
extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t count, std::size_t n);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t alignment, std::size_t n);
void __libc_free(void* p);
}

namespace {

std::atomic<long> allocations{0};
// Only the main thread's allocations are the frame's: the audio and worker
// threads keep their own pace.
thread_local bool countHere = false;

// Call sites of the counted allocations, kept in fixed storage: the hook
// itself must not allocate.
constexpr int kDepth = 16;
constexpr int kSites = 1024;
struct Site {
    void* frames[kDepth];
    int depth;
    long count;
    std::size_t bytes;
};
Site sites[kSites];
int siteCount = 0;
long sitesDropped = 0;
bool recordSites = false;
thread_local bool inRecord = false;

__attribute__((noinline)) void RecordSite(std::size_t n) {
    inRecord = true;
    void* frames[kDepth];
    const int depth = backtrace(frames, kDepth);
    int i = 0;
    for (; i < siteCount; ++i)
        if (sites[i].depth == depth &&
            std::memcmp(sites[i].frames, frames, sizeof(void*) * static_cast<size_t>(depth)) == 0)
            break;
    if (i == siteCount) {
        if (siteCount == kSites) {
            ++sitesDropped;
            inRecord = false;
            return;
        }
        Site& s = sites[siteCount++];
        std::memcpy(s.frames, frames, sizeof(void*) * static_cast<size_t>(depth));
        s.depth = depth;
    }
    sites[i].count += 1;
    sites[i].bytes += n;
    inRecord = false;
}

inline void Count(std::size_t n) {
    if (!countHere || inRecord)
        return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (recordSites)
        RecordSite(n);
}

void PrintSites(int frames) {
    std::vector<Site*> order;
    for (int i = 0; i < siteCount; ++i)
        order.push_back(&sites[i]);
    std::sort(order.begin(), order.end(), [](const Site* a, const Site* b) { return a->count > b->count; });
    for (const Site* s : order) {
        std::fprintf(stderr, "\n%ld allocations (%.3f per frame, %zu bytes) at:\n", s->count,
                     static_cast<double>(s->count) / frames, s->bytes);
        // Frame 0 is the recorder, 1 the allocation function.
        for (int f = 2; f < s->depth; ++f) {
            Dl_info info{};
            const char* name = "?";
            char* demangled = nullptr;
            if (dladdr(s->frames[f], &info) && info.dli_sname) {
                int status = 0;
                demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                name = demangled && status == 0 ? demangled : info.dli_sname;
            }
            const char* module = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
            std::fprintf(stderr, "  %-28s %.160s\n", module ? module + 1 : "?", name);
            std::free(demangled);
        }
    }
    if (sitesDropped)
        std::fprintf(stderr, "%ld allocations at further call sites not recorded\n", sitesDropped);
}

} // namespace

// Out of line, so that the compiler does not see through them.
extern "C" {
__attribute__((noinline)) void* malloc(std::size_t n) {
    Count(n);
    return __libc_malloc(n);
}
__attribute__((noinline)) void* calloc(std::size_t count, std::size_t n) {
    Count(count * n);
    return __libc_calloc(count, n);
}
__attribute__((noinline)) void* realloc(void* p, std::size_t n) {
    Count(n);
    return __libc_realloc(p, n);
}
__attribute__((noinline)) void* memalign(std::size_t alignment, std::size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}
__attribute__((noinline)) void* aligned_alloc(std::size_t alignment, std::size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}
__attribute__((noinline)) int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    Count(n);
    void* p = __libc_memalign(alignment, n);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
__attribute__((noinline)) void free(void* p) {
    __libc_free(p);
}
}

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    recordSites = std::getenv("FF_ALLOC_SITES") != nullptr;
    if (recordSites) {
        // The first backtrace loads the unwinder, which allocates.
        void* warm[2];
        backtrace(warm, 2);
    }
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
    if (recordSites)
        PrintSites(kFrames);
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

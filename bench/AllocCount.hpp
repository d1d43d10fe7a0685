#pragma once
// Heap allocation counting for benchmarks: replaces the C library's malloc
// family in the executable, so include this header in exactly one source file
// of a benchmark. Every allocation counts, operator new, the physics
// library's and C allocations alike, since all of them end in malloc.
//
// Only allocations on a thread that opened a Counting scope are counted (the
// audio and worker threads keep their own pace). After RecordSites(true) every
// counted allocation also records its call stack; TakeSites() then gives the
// counts per distinct stack, and PrintSites() writes the most frequent ones,
// symbolised, to stderr. FF_ALLOC_SITES=1 in the environment asks a benchmark
// for that print (SitesWanted()). The hook allocates nothing while it counts
// without stacks; recording a new stack may (its own allocations are not counted).
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace AllocCount {

constexpr int kMaxFrames = 24;
using Stack = std::array<void*, kMaxFrames>;

namespace detail {

inline std::atomic<long> total{0};
inline thread_local bool counting = false;
// Set while the hook itself runs (stack capture, the site table), whose own
// allocations are not the program's.
inline thread_local bool inHook = false;
inline bool recording = false;
inline std::map<Stack, long>& SiteTable() {
    static std::map<Stack, long> table;
    return table;
}

__attribute__((noinline)) inline void Note() {
    if (!counting || inHook)
        return;
    total.fetch_add(1, std::memory_order_relaxed);
    if (!recording)
        return;
    inHook = true;
    Stack s{};
    backtrace(s.data(), kMaxFrames);
    ++SiteTable()[s];
    inHook = false;
}

} // namespace detail

// Counts this thread's allocations while it lives.
class Counting {
public:
    Counting() : was(detail::counting) { detail::counting = true; }
    ~Counting() { detail::counting = was; }
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;

private:
    bool was;
};

inline long Total() {
    return detail::total.load(std::memory_order_relaxed);
}

// Whether FF_ALLOC_SITES=1 asks for the stacks to be printed.
inline bool SitesWanted() {
    const char* v = std::getenv("FF_ALLOC_SITES");
    return v && *v && std::strcmp(v, "0") != 0;
}

// Whether counted allocations record their call stacks from now on.
inline void RecordSites(bool on) {
    detail::recording = on;
}

// Hands each distinct call stack recorded so far with its count to `f`, and forgets them.
template <typename F>
void TakeSites(F&& f) {
    detail::inHook = true;
    for (const auto& [stack, n] : detail::SiteTable())
        f(stack, n);
    detail::SiteTable().clear();
    detail::inHook = false;
}

// The function an address lies in, demangled where it can be ("?" when unknown).
inline std::string Symbol(void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_sname) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s@%p", info.dli_fname ? std::strrchr(info.dli_fname, '/') + 1 : "?",
                      address);
        return buf;
    }
    int status = 0;
    char* d = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && d ? d : info.dli_sname;
    std::free(d);
    return name;
}

// Whether any frame of the stack lies in a function whose name contains one of the words.
inline bool StackMentions(const Stack& s, const std::vector<std::string>& words) {
    for (void* f : s) {
        if (!f)
            break;
        const std::string name = Symbol(f);
        for (const std::string& w : words)
            if (name.find(w) != std::string::npos)
                return true;
    }
    return false;
}

// Writes the `limit` most frequent stacks, with `frames` counted frames, to stderr.
inline void PrintSites(const char* title, const std::map<Stack, long>& sites, long frames, int limit = 12) {
    std::vector<std::pair<long, const Stack*>> order;
    for (const auto& [stack, n] : sites)
        order.emplace_back(n, &stack);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::fprintf(stderr, "%s: %zu distinct stacks\n", title, order.size());
    for (size_t i = 0; i < order.size() && i < static_cast<size_t>(limit); ++i) {
        std::fprintf(stderr, "  %ld allocations (%.2f per frame):\n", order[i].first,
                     frames ? static_cast<double>(order[i].first) / static_cast<double>(frames) : 0.0);
        // Frame 0 is Note, 1 the allocation function; operator new comes next for C++ allocations.
        const Stack& s = *order[i].second;
        int f = 2;
        while (f < kMaxFrames && s[static_cast<size_t>(f)] &&
               Symbol(s[static_cast<size_t>(f)]).rfind("operator new", 0) == 0)
            ++f;
        for (; f < kMaxFrames && s[static_cast<size_t>(f)]; ++f)
            std::fprintf(stderr, "      %s\n", Symbol(s[static_cast<size_t>(f)]).c_str());
    }
}

} // namespace AllocCount

// The C library's own allocator, under the names it also exports.
extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t count, std::size_t n);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t alignment, std::size_t n);
void __libc_free(void* p);
}

// Out of line, so that the compiler does not see through them.
extern "C" {
__attribute__((noinline)) void* malloc(std::size_t n) {
    AllocCount::detail::Note();
    return __libc_malloc(n);
}
__attribute__((noinline)) void* calloc(std::size_t count, std::size_t n) {
    AllocCount::detail::Note();
    return __libc_calloc(count, n);
}
__attribute__((noinline)) void* realloc(void* p, std::size_t n) {
    AllocCount::detail::Note();
    return __libc_realloc(p, n);
}
__attribute__((noinline)) void* memalign(std::size_t alignment, std::size_t n) {
    AllocCount::detail::Note();
    return __libc_memalign(alignment, n);
}
__attribute__((noinline)) void* aligned_alloc(std::size_t alignment, std::size_t n) {
    AllocCount::detail::Note();
    return __libc_memalign(alignment, n);
}
__attribute__((noinline)) int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    AllocCount::detail::Note();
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

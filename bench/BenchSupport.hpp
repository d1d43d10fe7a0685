#pragma once
// What the benchmarks share: timing of a piece of work and the median of
// repeated runs, the figure every benchmark prints (one run's outliers, a
// scheduler hiccup on a shared machine, do not move it). Heap allocations are
// counted with bench/AllocCount.hpp.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

namespace Bench {

using Clock = std::chrono::steady_clock;

inline double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
inline double SecondsSince(Clock::time_point from) {
    return SecondsBetween(from, Clock::now());
}
inline double MsBetween(Clock::time_point from, Clock::time_point to) {
    return 1000.0 * SecondsBetween(from, to);
}

// The processor time this thread has used, in milliseconds: what a frame
// costs the main thread, whatever else the machine runs meanwhile.
inline double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// How long `run` takes, in seconds.
template <class F> double Seconds(F&& run) {
    const auto t0 = Clock::now();
    std::forward<F>(run)();
    return SecondsSince(t0);
}

// The fastest of `reps` runs of `run`, in seconds: the run least disturbed by
// the rest of the machine.
template <class F> double BestSeconds(int reps, F&& run) {
    double best = 1e30;
    for (int i = 0; i < reps; ++i)
        best = std::min(best, Seconds(run));
    return best;
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace Bench

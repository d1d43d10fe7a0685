/*
 * Times flushes from a clock the caller passes in, keeping two marks between calls: when writes
 * were first seen pending and the earliest retry.
 */
#include "engine/app/StoreFlushPolicy.hpp"

namespace Engine {

void StoreFlushPolicy::AfterFrame(double nowMs, size_t pending, const std::function<bool()>& flush) {
    if (pending == 0) {
        pendingSince = -1;
        return;
    }
    if (pendingSince < 0)
        pendingSince = nowMs;
    if (nowMs - pendingSince < WaitMs || nowMs < flushAfter)
        return;
    if (flush())
        pendingSince = -1;
    else
        flushAfter = nowMs + RetryMs;
}

} // namespace Engine

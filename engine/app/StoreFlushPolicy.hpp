#pragma once
// When a host that can be closed at any moment without a word to the program
// (a browser page, closed or reloaded) flushes the store's buffered writes:
// nothing may wait for a quit to be stored, so writes are flushed once the
// oldest of them is a second old (a burst of writes in consecutive frames
// costs one flush), and a flush that failed is tried again after ten seconds
// rather than every frame.
#include <cstddef>
#include <functional>

namespace Engine {

class StoreFlushPolicy {
public:
    static constexpr double WaitMs = 1000;
    static constexpr double RetryMs = 10000;

    // Called once a frame with a clock in milliseconds and the number of
    // writes the store holds unflushed; calls `flush` (true when it
    // succeeded) when they are due.
    void AfterFrame(double nowMs, size_t pending, const std::function<bool()>& flush);

private:
    double pendingSince = -1; // when the oldest unflushed write was seen
    double flushAfter = 0;    // no flush before this: the last one failed
};

} // namespace Engine

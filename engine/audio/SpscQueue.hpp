/*
 * A ring whose two indices only count up: Push stores the tail and Pop the head, so each side
 * needs just an acquire load of the other's index.
 */
#pragma once
#include <array>
#include <atomic>
#include <cstddef>

namespace Engine {

// A bounded single-producer single-consumer ring: the main thread pushes, the
// audio thread pops, neither ever waits or allocates.
template <class T, size_t Capacity> class SpscQueue {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity is a power of two");

public:
    bool Push(const T& item) {
        const size_t tail = tailIndex.load(std::memory_order_relaxed);
        // Indices are masked only on access, which keeps full and empty apart: with Capacity 4,
        // tail 6 and head 2 is full, equal indices are empty.
        if (tail - headIndex.load(std::memory_order_acquire) == Capacity)
            return false;
        items[tail & (Capacity - 1)] = item;
        // Published after the copy, so a consumer that sees the new tail also sees the item.
        tailIndex.store(tail + 1, std::memory_order_release);
        return true;
    }
    bool Pop(T& item) {
        const size_t head = headIndex.load(std::memory_order_relaxed);
        if (head == tailIndex.load(std::memory_order_acquire))
            return false;
        item = items[head & (Capacity - 1)];
        headIndex.store(head + 1, std::memory_order_release);
        return true;
    }
    size_t SizeApprox() const {
        return tailIndex.load(std::memory_order_acquire) - headIndex.load(std::memory_order_acquire);
    }

private:
    std::array<T, Capacity> items{};
    alignas(64) std::atomic<size_t> headIndex{0};
    alignas(64) std::atomic<size_t> tailIndex{0};
};

} // namespace Engine

#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace Quorvane::Template::Global::Sound {

// A first-in first-out queue over one buffer that wraps around. Taking from
// the front and giving back to the end, as the sound manager's per-frame pass
// does with every playing sound, reuses the same slots: once the buffer has
// grown to the most items held at a time, the queue allocates nothing.
template <class T> class RingQueue {
public:
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    T& front() { return slots[head]; }

    void push_back(T value) {
        if (count == slots.size())
            Grow();
        slots[(head + count) % slots.size()] = std::move(value);
        ++count;
    }

    // Drops the front item (its slot is reset, so what it holds is released now).
    void pop_front() {
        slots[head] = T{};
        head = (head + 1) % slots.size();
        --count;
    }

    void clear() {
        while (count)
            pop_front();
        head = 0;
    }

private:
    void Grow() {
        std::vector<T> bigger(slots.empty() ? 8 : slots.size() * 2);
        for (size_t i = 0; i < count; ++i)
            bigger[i] = std::move(slots[(head + i) % slots.size()]);
        slots.swap(bigger);
        head = 0;
    }

    std::vector<T> slots;
    size_t head = 0;
    size_t count = 0;
};

} // namespace Quorvane::Template::Global::Sound

#pragma once
#include <deque>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace Quorvane::Template::Global::ExternalThread {

// A queue whose every operation takes its lock for one step. Dequeue does not
// wait.
template <class T> class BlockingQueue {
public:
    size_t Count() const {
        std::lock_guard<std::mutex> guard(lock);
        return queue.size();
    }
    // Fails with std::out_of_range on an empty queue.
    T Dequeue() {
        std::lock_guard<std::mutex> guard(lock);
        if (queue.empty())
            throw std::out_of_range("Queue empty.");
        T item = std::move(queue.front());
        queue.pop_front();
        return item;
    }
    // A missing item (a null pointer or an empty callable) fails with std::invalid_argument("data").
    void Enqueue(T data) {
        if constexpr (requires(const T& d) { d == nullptr; }) {
            if (data == nullptr)
                throw std::invalid_argument("data");
        }
        std::lock_guard<std::mutex> guard(lock);
        queue.push_back(std::move(data));
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock);
        queue.clear();
    }

    // Enumeration dequeues one item per step and never ends by itself: it
    // ends with the empty-queue failure. It cannot be restarted.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        explicit Iterator(BlockingQueue* q) : owner(q), current(q->Dequeue()) {}
        T& operator*() { return current; }
        Iterator& operator++() {
            current = owner->Dequeue();
            return *this;
        }
        bool operator!=(const Iterator&) const { return true; }
        bool operator==(const Iterator&) const { return false; }

    private:
        BlockingQueue* owner;
        T current;
    };
    struct Sentinel {};
    Iterator begin() { return Iterator(this); }
    Sentinel end() { return {}; }
    friend bool operator!=(const Iterator&, Sentinel) { return true; }

private:
    std::deque<T> queue;
    mutable std::mutex lock;
};

} // namespace Quorvane::Template::Global::ExternalThread

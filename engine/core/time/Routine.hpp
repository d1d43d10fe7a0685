#pragma once
// Resumable routines as C++20 coroutines.
//
//   Engine::Routine Blink(Light* l) {
//       for (;;) {
//           l->on = !l->on;
//           co_await Engine::WaitForSeconds{0.5f}; // game time
//       }
//   }
//   behaviour->StartCoroutine(Blink(light));
//
// A routine runs at once until its first wait. Waits: WaitForSeconds (game
// time, frozen while the time scale is 0), WaitForSecondsRealtime (unscaled),
// NextFrame, EndOfFrame, WaitUntil{predicate} (checked once a frame), and
// another Routine (runs it to its end first).
#include "engine/core/time/Coroutine.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Engine {

struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil {
    std::function<bool()> predicate;
};

// What a running routine tree waits for; shared by the routine and its nested routines.
struct RoutineState {
    enum class Wait { None, NextFrame, GameTime, RealTime, EndOfFrame, Until };
    co::coroutine_handle<> leaf;
    Wait wait = Wait::None;
    double until = 0;
    std::function<bool()> predicate;
    bool done = false;
    bool stopped = false;
    bool running = false;
    bool stopOnDisable = true;
    bool failed = false;
    int64_t waitFrame = 0;
    uint64_t id = 0;
    class Behaviour* owner = nullptr; // none for engine routines
};

class Routine {
public:
    struct promise_type;
    using Handle = co::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineState* state = nullptr;
        co::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            co::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        struct WaitAwaiter {
            RoutineState* state;
            bool ready;
            bool await_ready() const noexcept { return ready; }
            void await_suspend(co::coroutine_handle<> h) noexcept { state->leaf = h; }
            void await_resume() const noexcept {}
        };
        WaitAwaiter await_transform(WaitForSeconds w);
        WaitAwaiter await_transform(WaitForSecondsRealtime w);
        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(EndOfFrame);
        WaitAwaiter await_transform(WaitUntil w);

        struct NestedAwaiter;
        NestedAwaiter await_transform(Routine&& r);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle)
                handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle)
            handle.destroy();
    }
    bool Valid() const { return static_cast<bool>(handle); }

private:
    friend class RoutineScheduler;
    friend struct promise_type::NestedAwaiter;
    explicit Routine(Handle h) : handle(h) {}
    Handle handle;
};

// Awaiting another routine runs it to its end first.
struct Routine::promise_type::NestedAwaiter {
    Routine child;
    RoutineState* state;
    bool await_ready() const noexcept { return !child.handle || child.handle.done(); }
    co::coroutine_handle<> await_suspend(co::coroutine_handle<> parent) noexcept {
        child.handle.promise().state = state;
        child.handle.promise().continuation = parent;
        state->leaf = child.handle;
        return child.handle;
    }
    void await_resume() const noexcept {}
};

inline Routine::promise_type::NestedAwaiter Routine::promise_type::await_transform(Routine&& r) {
    return NestedAwaiter{std::move(r), state};
}

// A started routine, for stopping it. Reads as finished once it has ended,
// been stopped or its owner is gone.
class Coroutine {
public:
    Coroutine() = default;
    uint64_t Id() const { return id; }
    bool IsValid() const { return id != 0; }
    bool operator==(const Coroutine&) const = default;

private:
    friend class RoutineScheduler;
    explicit Coroutine(uint64_t i) : id(i) {}
    uint64_t id = 0;
};

} // namespace Engine

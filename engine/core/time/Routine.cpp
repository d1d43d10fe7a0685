/*
 * Drives coroutines that pause on timed, per-frame or conditional waits. Awaiting a wait records
 * it in the RoutineState shared by a routine and its nested ones; RunFrame or RunEndOfFrame later
 * resumes the leaf, the innermost suspended frame, through Resume. Ending and stopping both go
 * through Finish, which only marks the state, and Collect then destroys the frames. The frame
 * count must advance between RunFrame calls, or waits set in the current frame stay pending.
 */
#include "engine/core/time/Routine.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/time/RoutineScheduler.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>

namespace Engine {

namespace {
// waitFrame is the frame the wait began in: set in frame 10, RunFrame first considers it in frame
// 11, so even a wait of zero seconds yields once.
Routine::promise_type::WaitAwaiter Suspend(RoutineState* s, RoutineState::Wait w) {
    s->wait = w;
    s->waitFrame = World::Get().GetTimeState().frameCount;
    return {s, false};
}
} // namespace

co::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    // A finished child hands control straight to its awaiting parent. After a failure the parent
    // stays suspended and the whole tree is done, so a child's exception never reaches a catch in
    // the parent.
    if (p.continuation && !p.state->failed) {
        p.state->leaf = p.continuation;
        return p.continuation;
    }
    p.state->done = true;
    return co::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    state->failed = true;
    // Rethrown only to get at the message; it ends here, so it does not escape through resume()
    // into the scheduler.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("Exception in a routine: {0}", e.what());
    } catch (...) {
        Log::Error("Exception in a routine");
    }
}

Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    auto a = Suspend(state, RoutineState::Wait::GameTime);
    // At game time 10.0 a wait of 0.5 gives 10.5; the first later frame at or past that resumes
    // it.
    state->until = World::Get().GetTimeState().gameTime + w.seconds;
    return a;
}

Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    auto a = Suspend(state, RoutineState::Wait::RealTime);
    state->until = World::Get().GetTimeState().unscaledTime + w.seconds;
    return a;
}

Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
    return Suspend(state, RoutineState::Wait::NextFrame);
}

Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(EndOfFrame) {
    return Suspend(state, RoutineState::Wait::EndOfFrame);
}

Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
    // A condition that already holds costs no frame. An empty predicate suspends, and RunFrame
    // then treats it as true.
    if (w.predicate && w.predicate())
        return {state, true};
    auto a = Suspend(state, RoutineState::Wait::Until);
    state->predicate = std::move(w.predicate);
    return a;
}

// ---------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

void RoutineScheduler::Clear() {
    roots.clear();
    states.clear();
}

Coroutine RoutineScheduler::Start(Behaviour* owner, Routine routine, bool stopOnDisable) {
    if (!routine.handle)
        return Coroutine();
    auto state = std::make_unique<RoutineState>();
    state->id = nextId++;
    state->owner = owner;
    state->stopOnDisable = stopOnDisable;
    state->leaf = routine.handle;
    routine.handle.promise().state = state.get();
    RoutineState* s = state.get();
    states.push_back(std::move(state));
    roots.push_back(std::move(routine));
    if (owner)
        ++owner->routineCount;
    const Coroutine c(s->id);
    Resume(*s);
    if (s->done || s->stopped)
        Collect();
    return c;
}

void RoutineScheduler::Resume(RoutineState& s) {
    s.wait = RoutineState::Wait::None;
    // While this is set, Collect keeps the frame, so a routine that stops itself runs on to its
    // next suspension before it is destroyed.
    s.running = true;
    s.leaf.resume();
    s.running = false;
    if (s.done || s.failed)
        Finish(s);
}

// The stopped flag makes a second call do nothing, so the owner's count drops once per routine.
void RoutineScheduler::Finish(RoutineState& s) {
    if (s.stopped)
        return;
    s.stopped = true;
    if (s.owner) {
        --s.owner->routineCount;
        s.owner = nullptr;
    }
}

void RoutineScheduler::Stop(Coroutine c) {
    for (auto& s : states)
        if (s->id == c.Id() && !s->stopped) {
            Finish(*s);
            break;
        }
    Collect();
}

void RoutineScheduler::StopAllOf(Behaviour* owner, Kind kind) {
    if (!owner || owner->routineCount == 0)
        return;
    for (auto& s : states) {
        if (s->owner != owner || s->stopped)
            continue;
        // Routines matches stopOnDisable true (true == true), DelayedCalls matches false (false ==
        // false).
        if (kind == Kind::All || (kind == Kind::Routines) == s->stopOnDisable)
            Finish(*s);
    }
    Collect();
}

void RoutineScheduler::OwnerDisabled(Behaviour* owner) {
    StopAllOf(owner, Kind::Routines);
}
void RoutineScheduler::OwnerDestroyed(Behaviour* owner) {
    StopAllOf(owner, Kind::All);
}

void RoutineScheduler::RunFrame(double gameTime, double unscaledTime) {
    const int64_t frame = World::Get().GetTimeState().frameCount;
    // Taken once so that routines appended during the pass do not extend it; the second bound
    // covers a resumed routine stopping others, which shortens the list.
    const size_t n = states.size();
    for (size_t i = 0; i < n && i < states.size(); ++i) {
        RoutineState& s = *states[i];
        if (s.stopped || s.running || s.waitFrame >= frame)
            continue;
        bool go = false;
        switch (s.wait) {
        case RoutineState::Wait::NextFrame:
            go = true;
            break;
        case RoutineState::Wait::GameTime:
            go = gameTime >= s.until;
            break;
        case RoutineState::Wait::RealTime:
            go = unscaledTime >= s.until;
            break;
        case RoutineState::Wait::Until:
            go = !s.predicate || s.predicate();
            break;
        default:
            break;
        }
        if (go && !s.stopped)
            Resume(s);
    }
    Collect();
}

void RoutineScheduler::RunEndOfFrame() {
    const size_t n = states.size();
    for (size_t i = 0; i < n && i < states.size(); ++i) {
        RoutineState& s = *states[i];
        // No waitFrame check: a wait for the end of the frame is met in the same frame it began.
        if (!s.stopped && !s.running && s.wait == RoutineState::Wait::EndOfFrame)
            Resume(s);
    }
    Collect();
}

void RoutineScheduler::Collect() {
    if (collecting)
        return;
    collecting = true;
    // Frames are destroyed after the lists are compacted: destroying one runs
    // destructors of its locals, which may start or stop other routines.
    for (;;) {
        std::vector<Routine> dead;
        // Declared after dead, so it would be destroyed first; the explicit dead.clear() below
        // keeps the order right.
        std::vector<std::unique_ptr<RoutineState>> deadStates;
        size_t w = 0;
        // Both lists move in step to stay parallel. With A, stopped B and C, B goes to the dead
        // lists, C moves to slot 1 and w ends at 2.
        for (size_t r = 0; r < states.size(); ++r) {
            if (states[r]->stopped && !states[r]->running) {
                dead.push_back(std::move(roots[r]));
                deadStates.push_back(std::move(states[r]));
                continue;
            }
            if (w != r) {
                states[w] = std::move(states[r]);
                roots[w] = std::move(roots[r]);
            }
            ++w;
        }
        states.resize(w);
        roots.resize(w);
        if (dead.empty())
            break;
        dead.clear(); // frames go while their states still exist
    }
    collecting = false;
}

} // namespace Engine

#pragma once
#include "engine/core/time/Routine.hpp"

#include <memory>
#include <vector>

namespace Engine {

class Behaviour;

// Runs the world's routines: resumes each when what it waits for has come.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();

    // Starts `routine` for `owner` (none: an engine routine) and runs it to its first wait.
    // stopOnDisable: routines stop when the owner is disabled; delayed calls only when destroyed.
    Coroutine Start(Behaviour* owner, Routine routine, bool stopOnDisable);
    void Stop(Coroutine c);
    enum class Kind { Routines, DelayedCalls, All };
    // Stops the owner's routines, its delayed calls, or both.
    void StopAllOf(Behaviour* owner, Kind kind);
    // The owner is being disabled (stops its routines) or destroyed (stops everything of it).
    void OwnerDisabled(Behaviour* owner);
    void OwnerDestroyed(Behaviour* owner);

    // Resumes routines waiting for the next frame, time or a condition.
    void RunFrame(double gameTime, double unscaledTime);
    // Resumes routines waiting for the end of the frame.
    void RunEndOfFrame();
    size_t Count() const { return states.size(); }
    void Clear();

private:
    void Resume(RoutineState& s);
    void Finish(RoutineState& s);
    void Collect();

    std::vector<std::unique_ptr<RoutineState>> states;
    std::vector<Routine> roots; // parallel to states: owns the root frames
    uint64_t nextId = 1;
    bool collecting = false;
};

} // namespace Engine

#pragma once
// Internal to the engine core: which behaviours the frame calls. Enabled
// behaviours are listed for the hooks their class overrides; a behaviour
// waits in the start queue until its Start has run.
#include <cstddef>
#include <vector>

namespace Engine {

class Behaviour;

class BehaviourScheduler {
public:
    enum class Phase { Update = 0, LateUpdate = 1, FixedUpdate = 2 };

    BehaviourScheduler();

    // An enabled behaviour: queued for Start first when its class has one.
    void List(Behaviour* b);
    void Unlist(Behaviour* b);
    // Runs the Start of queued behaviours; behaviours enabled by a Start are
    // started in the same pass.
    void RunPendingStarts();
    // Calls the phase's hook of every listed behaviour. A hook may list
    // behaviours (they wait for the next frame) or unlist them (their slot
    // reads none until the lists are compacted).
    void Dispatch(Phase phase);
    // Drops emptied slots left by behaviours unlisted since the last time.
    void CompactIfDirty();

private:
    struct DispatchList {
        std::vector<Behaviour*> items;
        int Behaviour::*slot = nullptr;
    };
    void Compact();
    size_t ListedSlots() const;

    DispatchList lists[3];
    std::vector<Behaviour*> startQueue;
    std::vector<Behaviour*> startBatch; // the pass of RunPendingStarts in progress
    bool listsDirty = false;
    size_t deadSlots = 0; // emptied slots in the dispatch lists
    int dispatching = 0;  // inside a dispatch loop: no compaction
};

} // namespace Engine

#include "engine/core/detail/BehaviourScheduler.hpp"

#include "engine/core/detail/HookGuard.hpp"

#include <algorithm>

namespace Engine {

namespace {

struct PhaseInfo {
    const char* hookName;
    bool TypeInfo::Hooks::*overridden;
};

constexpr PhaseInfo Phases[3] = {
    {"Update", &TypeInfo::Hooks::update},
    {"LateUpdate", &TypeInfo::Hooks::lateUpdate},
    {"FixedUpdate", &TypeInfo::Hooks::fixedUpdate},
};

} // namespace

BehaviourScheduler::BehaviourScheduler() {
    lists[0].slot = &Behaviour::updateSlot;
    lists[1].slot = &Behaviour::lateSlot;
    lists[2].slot = &Behaviour::fixedSlot;
}

void BehaviourScheduler::RunPendingStarts() {
    // Each pass runs the queue as it was; Starts queue the next pass's. The two
    // buffers trade places and keep their room, so a pass allocates nothing.
    for (int guard = 0; guard < 64 && !startQueue.empty(); ++guard) {
        std::vector<Behaviour*>& batch = startBatch;
        batch.clear();
        batch.swap(startQueue);
        for (size_t i = 0; i < batch.size(); ++i) {
            Behaviour* b = batch[i];
            if (!b)
                continue;
            b->startQueued = false;
            if (b->started || !b->enableDelivered)
                continue;
            b->started = true;
            FF_SAFE_HOOK("Start", b, b->Start())
            if (b->IsAlive() && b->enableDelivered && b->enabled)
                List(b);
        }
        batch.clear();
    }
}

void BehaviourScheduler::Dispatch(Phase phase) {
    const auto index = static_cast<size_t>(phase);
    std::vector<Behaviour*>& list = lists[index].items;
    const char* hook = Phases[index].hookName;
    // Index loop over the length at the start: behaviours listed meanwhile
    // wait for the next frame.
    const size_t n = list.size();
    ++dispatching;
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = list[i]) {
            switch (phase) {
            case Phase::Update:
                FF_SAFE_HOOK(hook, b, b->Update())
                break;
            case Phase::LateUpdate:
                FF_SAFE_HOOK(hook, b, b->LateUpdate())
                break;
            case Phase::FixedUpdate:
                FF_SAFE_HOOK(hook, b, b->FixedUpdate())
                break;
            }
        }
    --dispatching;
    CompactIfDirty();
}

void BehaviourScheduler::CompactIfDirty() {
    if (listsDirty)
        Compact();
}

void BehaviourScheduler::Compact() {
    for (DispatchList& list : lists) {
        size_t w = 0;
        for (size_t r = 0; r < list.items.size(); ++r)
            if (Behaviour* b = list.items[r]) {
                list.items[w] = b;
                b->*list.slot = static_cast<int>(w);
                ++w;
            }
        list.items.resize(w);
    }
    listsDirty = false;
    deadSlots = 0;
}

size_t BehaviourScheduler::ListedSlots() const {
    size_t n = 0;
    for (const DispatchList& list : lists)
        n += list.items.size();
    return n;
}

void BehaviourScheduler::List(Behaviour* b) {
    const TypeInfo::Hooks& hooks = b->GetType().GetHooks();
    if (!b->started) {
        if (!hooks.start) {
            b->started = true;
        } else {
            if (!b->startQueued) {
                b->startQueued = true;
                startQueue.push_back(b);
            }
            return;
        }
    }
    for (size_t i = 0; i < 3; ++i) {
        DispatchList& list = lists[i];
        if (hooks.*Phases[i].overridden && b->*list.slot < 0) {
            b->*list.slot = static_cast<int>(list.items.size());
            list.items.push_back(b);
        }
    }
}

void BehaviourScheduler::Unlist(Behaviour* b) {
    for (DispatchList& list : lists)
        if (b->*list.slot >= 0) {
            list.items[static_cast<size_t>(b->*list.slot)] = nullptr;
            b->*list.slot = -1;
            listsDirty = true;
        }
    if (b->startQueued) {
        // Queued, or in the pass running now and not reached yet.
        std::replace(startQueue.begin(), startQueue.end(), b, static_cast<Behaviour*>(nullptr));
        std::replace(startBatch.begin(), startBatch.end(), b, static_cast<Behaviour*>(nullptr));
        b->startQueued = false;
    }
    // Objects switched on and off many times between frames (pools) must not
    // grow the lists without bound: compact once half the slots are dead.
    if (++deadSlots > 64 && dispatching == 0 && deadSlots * 2 > ListedSlots())
        Compact();
}

} // namespace Engine

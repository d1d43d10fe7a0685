#pragma once
// Internal to the engine core: calls of component hooks that survive a throw.
#include "engine/core/object/Behaviour.hpp"

namespace Engine {

// A hook that throws is reported and the frame goes on, as engines do: one
// faulty component must not take the game down. Call from a catch block.
[[gnu::noinline, gnu::cold]] void ReportHookException(const char* hook, Component* c);

#define FF_SAFE_HOOK(hook, comp, call)                                                                       \
    try {                                                                                                    \
        call;                                                                                                \
    } catch (...) {                                                                                          \
        ::Engine::ReportHookException(hook, comp);                                                           \
    }

inline Behaviour* AsBehaviour(Component* c) {
    return c->IsBehaviour() ? static_cast<Behaviour*>(c) : nullptr;
}

} // namespace Engine

#pragma once
// The order of the beans' start-up calls (PostResolved), as a pure function:
// what each bean's class provides and waits for in, the order of calls out.
// Nothing of a context is read, so a change of the order shows in the
// reference-order test alone.
#include <cstdint>
#include <vector>

namespace Engine {
class TypeInfo;
}

namespace Quorvane::Template::Kestrin::Core {

struct PostResolveClass {
    enum Group : int { CalledFirst = -1, Explicit = 0, Injection = 1 };
    // The bean types a bean of the class provides.
    const std::vector<const Engine::TypeInfo*>* types = nullptr;
    // Explicit: waits for its declared dependencies; Injection: for the types of
    // its single injections; CalledFirst: for nothing.
    int group = CalledFirst;
    // The types it waits for (each provided by some bean of the list), once each.
    std::vector<const Engine::TypeInfo*> awaited;
};

struct PostResolveOrder {
    std::vector<uint32_t> calls; // bean indices in call order
    // Beans that can never be called, in input order, by group.
    std::vector<uint32_t> stuckExplicit, stuckInjection;
};

// `classOf[i]` is the index in `classes` of bean i's class. The first wave is
// every bean that waits for nothing, in input order; each following wave is
// every bean whose awaited types the earlier waves provided, explicit beans
// first, each group in input order.
PostResolveOrder OrderPostResolve(const std::vector<PostResolveClass>& classes,
                                  const std::vector<uint32_t>& classOf);

} // namespace Quorvane::Template::Kestrin::Core

#include "template/kestrin/core/PostResolveOrder.hpp"

#include <stdexcept>
#include <unordered_set>

namespace Quorvane::Template::Kestrin::Core {

// The waves are those of the plain algorithm (every ready bean's types struck
// from every waiting set, then the waiting sets scanned for empty ones). All
// beans of a class provide the same types and wait for the same ones, so a class
// becomes ready as a whole: the waves are found class by class, and the beans
// are then put into the plain algorithm's call order in one pass: wave by wave,
// within a wave the explicit group first, each group in input order.
PostResolveOrder OrderPostResolve(const std::vector<PostResolveClass>& classes,
                                  const std::vector<uint32_t>& classOf) {
    using Group = PostResolveClass::Group;
    const size_t n = classOf.size();
    if (2 * n >= UINT32_MAX)
        throw std::length_error("beans");
    constexpr uint32_t Never = UINT32_MAX;

    // Only classes some bean has take part: a class without beans provides nothing.
    std::vector<char> present(classes.size(), 0);
    for (uint32_t c : classOf)
        present[c] = 1;
    // The wave of each class: 0 for those called first, Never while waiting.
    std::vector<uint32_t> waveOf(classes.size(), Never);
    std::vector<uint32_t> released, waiting;
    for (uint32_t c = 0; c < classes.size(); ++c)
        if (present[c])
            (classes[c].group == Group::CalledFirst ? released : waiting).push_back(c);
    for (uint32_t c : released)
        waveOf[c] = 0;
    std::unordered_set<const Engine::TypeInfo*> satisfied;
    uint32_t waves = 1;
    for (uint32_t wave = 1; !released.empty(); ++wave) {
        for (uint32_t c : released)
            satisfied.insert(classes[c].types->begin(), classes[c].types->end());
        released.clear();
        size_t kept = 0;
        for (uint32_t c : waiting) {
            bool ready = true;
            for (const Engine::TypeInfo* t : classes[c].awaited)
                if (!satisfied.count(t)) {
                    ready = false;
                    break;
                }
            if (ready) {
                waveOf[c] = wave;
                released.push_back(c);
            } else {
                waiting[kept++] = c;
            }
        }
        waiting.resize(kept);
        if (!released.empty())
            waves = wave + 1;
    }

    // Place of each bean: wave 0, then per later wave the explicit group and the
    // injection group; a counting pass keeps input order within each place.
    auto placeOf = [&](uint32_t c) -> uint32_t {
        const uint32_t wave = waveOf[c];
        if (wave == 0)
            return 0;
        return 2 * wave - 1 + (classes[c].group == Group::Explicit ? 0 : 1);
    };
    std::vector<uint32_t> placeOfClass(classes.size(), Never);
    for (uint32_t c = 0; c < classes.size(); ++c)
        if (present[c] && waveOf[c] != Never)
            placeOfClass[c] = placeOf(c);
    std::vector<uint32_t> start(2 * size_t{waves} + 1, 0);
    PostResolveOrder out;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t place = placeOfClass[classOf[i]];
        if (place != Never)
            ++start[place + 1];
        else
            (classes[classOf[i]].group == Group::Explicit ? out.stuckExplicit : out.stuckInjection)
                .push_back(static_cast<uint32_t>(i));
    }
    for (size_t p = 1; p < start.size(); ++p)
        start[p] += start[p - 1];
    out.calls.resize(start.back());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t place = placeOfClass[classOf[i]];
        if (place != Never)
            out.calls[start[place]++] = static_cast<uint32_t>(i);
    }
    return out;
}

} // namespace Quorvane::Template::Kestrin::Core

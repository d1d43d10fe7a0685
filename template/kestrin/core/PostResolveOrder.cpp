#include "template/kestrin/core/PostResolveOrder.hpp"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace Quorvane::Template::Kestrin::Core {

namespace {

// Kept small: the waves walk this over every bean.
struct Item {
    uint32_t remaining : 31;
    uint32_t waiting : 1;
};
static_assert(sizeof(Item) == 4);

// Beans still waiting after the last wave, in input order, by group.
void CollectStuck(const std::vector<PostResolveClass>& classes, const std::vector<uint32_t>& classOf,
                  const std::vector<Item>& items, PostResolveOrder& out) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].waiting)
            (classes[classOf[i]].group == PostResolveClass::Explicit ? out.stuckExplicit : out.stuckInjection)
                .push_back(static_cast<uint32_t>(i));
}

} // namespace

// The waves are those of the plain algorithm (every ready bean's types struck
// from every waiting set, then the waiting sets scanned for empty ones), but the
// waiting beans are indexed by the types they wait for, so a wave touches only
// the beans its types release. Candidates are then put back into the plain
// algorithm's scan order: explicit group first, each group in input order.
PostResolveOrder OrderPostResolve(const std::vector<PostResolveClass>& classes,
                                  const std::vector<uint32_t>& classOf) {
    using Group = PostResolveClass::Group;
    // A waiting bean is named by its group and its place in the input: explicit beans
    // are 0..n-1, injection beans n..2n-1, so that names sort into the scan order.
    using Key = uint32_t;
    const size_t n = classOf.size();
    if (2 * n >= UINT32_MAX)
        throw std::length_error("beans");

    std::unordered_map<const Engine::TypeInfo*, std::vector<Key>> waitersByType;
    std::vector<std::vector<std::vector<Key>*>> waiterLists(classes.size());
    for (size_t c = 0; c < classes.size(); ++c)
        if (classes[c].group != Group::CalledFirst)
            for (const Engine::TypeInfo* t : classes[c].awaited)
                waiterLists[c].push_back(&waitersByType[t]);
    std::vector<bool> struck(classes.size(), false); // its types are already struck from every waiting set

    PostResolveOrder out;
    out.calls.reserve(n);
    std::vector<Item> items(n, Item{0, 0});
    std::vector<uint32_t> ready;
    std::vector<Key> candidates;
    for (size_t i = 0; i < n; ++i) {
        const PostResolveClass& cls = classes[classOf[i]];
        if (cls.group == Group::CalledFirst) {
            ready.push_back(static_cast<uint32_t>(i));
            continue;
        }
        const auto& lists = waiterLists[classOf[i]];
        items[i].waiting = 1;
        items[i].remaining = static_cast<uint32_t>(lists.size()) & 0x7fffffffu;
        const Key key = static_cast<Key>(cls.group == Group::Explicit ? i : n + i);
        for (std::vector<Key>* waiters : lists)
            waiters->push_back(key);
        if (lists.empty())
            candidates.push_back(key);
    }
    auto itemOf = [n](Key k) { return k >= n ? k - n : k; };

    std::unordered_set<const Engine::TypeInfo*> satisfied;
    while (!ready.empty()) {
        out.calls.insert(out.calls.end(), ready.begin(), ready.end());
        for (uint32_t i : ready) {
            items[i].waiting = 0;
            const uint32_t c = classOf[i];
            if (struck[c])
                continue;
            struck[c] = true;
            for (const Engine::TypeInfo* t : *classes[c].types) {
                if (!satisfied.insert(t).second)
                    continue;
                auto w = waitersByType.find(t);
                if (w == waitersByType.end())
                    continue;
                for (Key k : w->second) {
                    Item& wb = items[itemOf(k)];
                    if (wb.waiting && --wb.remaining == 0)
                        candidates.push_back(k);
                }
                waitersByType.erase(w);
            }
        }
        ready.clear();
        // Usually already in order: each released type lists its waiters in input order.
        if (!std::is_sorted(candidates.begin(), candidates.end()))
            std::sort(candidates.begin(), candidates.end());
        for (Key k : candidates)
            if (items[itemOf(k)].waiting)
                ready.push_back(static_cast<uint32_t>(itemOf(k)));
        candidates.clear();
    }

    CollectStuck(classes, classOf, items, out);
    return out;
}

} // namespace Quorvane::Template::Kestrin::Core

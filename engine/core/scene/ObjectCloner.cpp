// Cloning of objects and their hierarchies (Instantiate): every field copied,
// references into the cloned hierarchy pointed at the clones.
#include "engine/core/detail/ObjectCloner.hpp"

#include "engine/core/detail/FieldAccess.hpp"
#include "engine/core/detail/Staging.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

namespace {

// Originals and their clones, sorted by original once the hierarchy is made.
using CloneMap = std::vector<std::pair<const Object*, Object*>>;

// A binary search, so the map must already be sorted by original; CloneStaged sorts it once
// CloneRec has returned. An object outside the cloned hierarchy has no entry and gives null.
Object* CloneOf(const CloneMap& map, const Object* o) {
    auto it = std::lower_bound(
        map.begin(), map.end(), o,
        [](const std::pair<const Object*, Object*>& e, const Object* k) { return e.first < k; });
    return it != map.end() && it->first == o ? it->second : nullptr;
}

} // namespace

// The lists of one cloning, kept with their room for the next one. A settings
// hook that clones in turn takes the next set.
struct ObjectCloner::Scratch {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
};

namespace {

using CloneScratch = ObjectCloner::Scratch;

// The sets below inUse are leased by clonings now running; those above it are idle but keep their
// capacity. Holding them by unique_ptr keeps a leased set at its address when a nested cloning
// makes the vector grow.
struct ScratchStack {
    std::vector<std::unique_ptr<CloneScratch>> sets;
    size_t inUse = 0;
};

// One stack per thread, so leasing needs no lock.
thread_local ScratchStack scratchStack;

class ScratchLease {
public:
    ScratchLease() {
        ScratchStack& st = scratchStack;
        // A new set is made when the nesting goes deeper than before on this thread. With one set
        // in use and one in existence, a nested cloning adds a second and leaves the outer set
        // untouched.
        if (st.inUse == st.sets.size())
            st.sets.push_back(std::make_unique<CloneScratch>());
        set = st.sets[st.inUse++].get();
        set->map.clear();
        set->pairs.clear();
    }
    // Runs on an exception too, so a failed cloning still gives its set back. The count works
    // because leases are locals and end in the reverse order of their making.
    ~ScratchLease() {
        set->map.clear();
        set->pairs.clear();
        --scratchStack.inUse;
    }
    // A copy would give the same set back twice and throw inUse off.
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    CloneScratch* set;
};

// Copies by kind and recurses into lists and structs, because a reference buried in either must be
// redirected just like a direct one.
void CopyValue(const ValueType& t, void* dst, const void* src, const CloneMap& map) {
    using K = ValueType::Kind;
    switch (t.kind) {
    case K::Ref: {
        Object* o = t.refGet(src);
        Object* clone = CloneOf(map, o);
        // A reference to something outside the hierarchy keeps its target, so clone and original
        // share it.
        t.refSet(dst, clone ? clone : o);
        break;
    }
    case K::List: {
        const size_t n = t.listSize(src);
        // The destination gets its length first, so that every listAt(dst, i) below names an
        // existing element.
        t.listResize(dst, n);
        for (size_t i = 0; i < n; ++i)
            CopyValue(*t.element, t.listAt(dst, i), t.listAt(const_cast<void*>(src), i), map);
        break;
    }
    case K::Struct: {
        const TypeInfo& st = *t.refTarget();
        for (const FieldInfo* f : st.AllFields())
            CopyValue(*f->type, FieldAddress(st, dst, *f), FieldAddress(st, const_cast<void*>(src), *f), map);
        break;
    }
    default:
        t.assign(dst, src);
        break;
    }
}

} // namespace

// Works in passes: make the whole hierarchy, sort the map, copy the fields, run the hooks. Copying
// cannot start earlier, since a field may refer to an object that CloneRec makes later.
GameObject* ObjectCloner::CloneStaged(World& world, const GameObject* original) {
    ScratchLease lease;
    CloneMap& map = lease.set->map;
    auto& pairs = lease.set->pairs;
    GameObject* root = CloneRec(world, *lease.set, original, nullptr);
    std::sort(map.begin(), map.end(),
              [](const std::pair<const Object*, Object*>& a, const std::pair<const Object*, Object*>& b) {
                  return a.first < b.first;
              });
    for (auto& [sc, dc] : pairs) {
        // A missing component got its type name when CloneRec made it, so there are no fields to
        // copy.
        if (sc->IsMissing())
            continue;
        const TypeInfo& type = sc->GetType();
        void* s = type.FromObject(const_cast<Component*>(sc));
        void* d = type.FromObject(dc);
        for (const FieldInfo* f : type.AllFields())
            CopyValue(*f->type, FieldAddress(type, d, *f), FieldAddress(type, s, *f), map);
    }
    // A separate loop, so that a hook sees fully copied components throughout the clone. A hook
    // that clones leases another set, which leaves the pairs being walked here unchanged.
    for (auto& [sc, dc] : pairs)
        StagingAccess::SettingsLoaded(dc, sc);
    return root;
}

// Makes the objects and components and records them in the map and the pairs; field values are
// left to CloneStaged. The recursion goes as deep as the hierarchy.
GameObject* ObjectCloner::CloneRec(World& world, Scratch& sc, const GameObject* src, Transform* parentClone) {
    // The kind of transform is settled when the object is created, so it is read from the original
    // beforehand.
    const bool rect = dynamic_cast<const RectTransform*>(src->GetTransform()) != nullptr;
    GameObject* go = StagingAccess::Create(world, src->GetName(), rect);
    StagingAccess::SetActiveSelf(go, src->IsActiveSelf());
    StagingAccess::SetLayer(go, src->GetLayer());
    StagingAccess::SetTag(go, src->GetTag());
    if (parentClone)
        StagingAccess::Adopt(parentClone, go);
    sc.map.emplace_back(src, go);
    sc.map.emplace_back(src->GetTransform(), go->GetTransform());
    sc.pairs.emplace_back(src->GetTransform(), go->GetTransform());
    const auto& comps = src->Components();
    // Starts at 1 because the transform came with the new object and was paired above.
    for (size_t i = 1; i < comps.size(); ++i) {
        const Component* source = comps[i].get();
        std::unique_ptr<Component> cc;
        if (auto* m = dynamic_cast<const MissingComponent*>(source))
            cc = std::make_unique<MissingComponent>(m->MissingTypeName());
        else {
            std::unique_ptr<Object> o = source->GetType().CreateObject();
            // A component that cannot be created is logged and left out, and the rest of the
            // hierarchy is still cloned.
            if (!o) {
                Log::Error("Cannot clone component {0} of {1}: its type cannot be created",
                           source->GetType().FullName(), src->GetName());
                continue;
            }
            cc.reset(static_cast<Component*>(o.release()));
        }
        Component* added = StagingAccess::Add(go, std::move(cc));
        // The static cast holds because the added component was created with the source's own
        // type.
        if (auto* sb = dynamic_cast<const Behaviour*>(source))
            static_cast<Behaviour*>(added)->SetEnabled(sb->IsEnabled());
        sc.map.emplace_back(source, added);
        sc.pairs.emplace_back(source, added);
    }
    for (Transform* ch : src->GetTransform()->Children())
        CloneRec(world, sc, ch->GetGameObject(), go->GetTransform());
    return go;
}

} // namespace Engine

// Cloning of objects and their hierarchies (Instantiate): every field copied,
// references into the cloned hierarchy pointed at the clones.
#include "engine/core/SceneFile.hpp"

#include "engine/core/Behaviour.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"

#include <unordered_map>

namespace Engine {

namespace {

// A field may be declared in a base class, so the object pointer is first cast to the class that
// owns the field. The result is null when that cast fails.
void* FieldAddress(const TypeInfo& mostDerived, void* self, const FieldInfo& f) {
    void* owner = mostDerived.Cast(self, *f.owner);
    return owner ? f.Address(owner) : nullptr;
}

using CloneMap = std::unordered_map<const Object*, Object*>;

// Recurses through lists and structs so that references nested inside them are remapped as well;
// all other kinds are assigned whole.
void CopyValue(const ValueType& t, void* dst, const void* src, const CloneMap& map) {
    using K = ValueType::Kind;
    switch (t.kind) {
    case K::Ref: {
        Object* o = t.refGet(src);
        // A reference to something inside the cloned hierarchy is found in the map and becomes its
        // clone. One that points outside, such as a shared texture, is kept, and null stays null.
        auto it = map.find(o);
        t.refSet(dst, it == map.end() ? o : it->second);
        break;
    }
    case K::List: {
        const size_t n = t.listSize(src);
        // Resized first, so that every element exists in the destination before it is written.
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

void SceneFile::RunSettingsHook(Component* c, const Component* source) {
    c->OnSettingsLoaded(source);
}

// Works in three passes: build all objects and components, copy the fields, then run the settings
// hooks. Fields must wait for the whole map, because a component on the first child may refer to
// the last child, whose clone does not exist until the recursion ends.
GameObject* SceneFile::CloneStaged(World& world, const GameObject* original) {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<GameObject*(const GameObject*, Transform*)> cloneRec = [&](const GameObject* src,
                                                                             Transform* parentClone) {
        const bool rect = dynamic_cast<const RectTransform*>(src->GetTransform()) != nullptr;
        GameObject* go = world.CreateTemplateObject(src->GetName(), rect);
        go->activeSelf = src->activeSelf;
        go->layer = src->layer;
        go->tag = src->tag;
        if (parentClone) {
            go->GetTransform()->parent = parentClone;
            parentClone->AppendChild(go->GetTransform());
        }
        // The object and its transform are mapped separately, since a field may refer to either
        // one.
        map[src] = go;
        map[src->GetTransform()] = go->GetTransform();
        pairs.emplace_back(src->GetTransform(), go->GetTransform());
        const auto& comps = src->Components();
        // Starts at 1 because the transform came with the new object and has already been paired
        // above.
        for (size_t i = 1; i < comps.size(); ++i) {
            const Component* sc = comps[i].get();
            std::unique_ptr<Component> cc;
            // A missing component has no real type to create. Its clone carries the type name
            // along and takes no part in the field copy.
            if (auto* m = dynamic_cast<const MissingComponent*>(sc))
                cc = std::make_unique<MissingComponent>(m->MissingTypeName());
            else {
                std::unique_ptr<Object> o = sc->GetType().CreateObject();
                if (!o) {
                    Log::Error("Cannot clone component {0} of {1}: its type cannot be created",
                               sc->GetType().FullName(), src->GetName());
                    continue;
                }
                cc.reset(static_cast<Component*>(o.release()));
            }
            // Components are attached by hand here, so the link back to the object has to be set
            // too.
            cc->gameObject = go;
            if (auto* sb = dynamic_cast<const Behaviour*>(sc))
                static_cast<Behaviour*>(cc.get())->SetEnabled(sb->IsEnabled());
            map[sc] = cc.get();
            pairs.emplace_back(sc, cc.get());
            go->components.push_back(std::move(cc));
        }
        for (Transform* ch : src->GetTransform()->Children())
            cloneRec(ch->GetGameObject(), go->GetTransform());
        return go;
    };
    GameObject* root = cloneRec(original, nullptr);
    for (auto& [sc, dc] : pairs) {
        if (sc->IsMissing())
            continue;
        const TypeInfo& type = sc->GetType();
        // FieldAddress expects a pointer to the most derived type, so both component pointers are
        // converted before their fields are located.
        void* s = type.FromObject(const_cast<Component*>(sc));
        void* d = type.FromObject(dc);
        for (const FieldInfo* f : type.AllFields())
            CopyValue(*f->type, FieldAddress(type, d, *f), FieldAddress(type, s, *f), map);
    }
    // A separate loop, so a hook that looks at another component of the clone sees fields already
    // copied. Missing components get the hook too.
    for (auto& [sc, dc] : pairs)
        RunSettingsHook(dc, sc);
    return root;
}

} // namespace Engine

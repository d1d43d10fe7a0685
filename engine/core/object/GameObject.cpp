/*
 * Builds scene objects, keeps their component lists and answers questions about activity, scene
 * and hierarchy. Changes the world must follow, such as activation and added components, are
 * passed on to it: members use the world they were built with, the free functions the current one.
 * Layer names live apart from any object, in one table of 32 shared by the whole process.
 */
#include "engine/core/object/GameObject.hpp"

#include "engine/core/object/LayerNames.hpp"
#include "engine/core/time/RoutineScheduler.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <array>

namespace Engine {

FF_TYPE(GameObject, "Engine.GameObject", Object) {}

GameObject::GameObject(World* w, const std::string& n, bool rect) : world(w) {
    Recycler::AssignText(name, n);
    std::unique_ptr<Transform> t;
    if (rect)
        t = std::make_unique<RectTransform>();
    else
        t = std::make_unique<Transform>();
    // The transform skips Attach, so the world gets no OnComponentAdded call for it here. Going in
    // first gives it index 0.
    t->gameObject = this;
    transform = t.get();
    components.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go in reverse order, the transform last; each reads as
    // destroyed before its memory goes.
    for (auto it = components.rbegin(); it != components.rend(); ++it)
        (*it)->MarkDestroyed();
    // Popping one by one fixes the order, which clear() would leave to the library. Everything is
    // marked by now, so a weak handle to a sibling already reads as none inside a component's
    // destructor.
    while (!components.empty())
        components.pop_back();
    MarkDestroyed();
}

GameObject* GameObject::Create(const std::string& n, Transform* parent) {
    return World::Get().CreateObject(n, parent, false);
}

GameObject* GameObject::CreateUI(const std::string& n, Transform* parent) {
    return World::Get().CreateObject(n, parent, true);
}

RectTransform* GameObject::GetRectTransform() const {
    return dynamic_cast<RectTransform*>(transform);
}

bool GameObject::IsActiveInHierarchy() const {
    // Walks up to the root on each call, nothing is cached: an object whose own flag is on still
    // gives false under a switched-off grandparent.
    for (const Transform* t = transform; t; t = t->GetParent())
        if (!t->GetGameObject()->activeSelf)
            return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (activeSelf == on)
        return;
    world->SetObjectActive(this, on);
}

int GameObject::SceneHandle() const {
    // Only the root's `scene` is read, so a child's own value has no say and a reparented object
    // answers for its new root.
    const Transform* root = transform->GetRoot();
    return root->GetGameObject()->scene;
}

Scene GameObject::GetScene() const {
    return Scene(SceneHandle());
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The back pointer and the list entry are both in place before the world hears of the
    // component. `raw` is needed because `c` is empty after the move.
    raw->gameObject = this;
    components.push_back(std::move(c));
    world->OnComponentAdded(this, raw);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    // The first test is what makes the static_cast below valid.
    if (!type.Is(Component::StaticType()) || !type.CanCreate()) {
        Log::Error("Cannot add a component of type {0} to {1}", type.FullName(), name);
        return nullptr;
    }
    std::unique_ptr<Object> o = type.CreateObject();
    auto* c = static_cast<Component*>(o.release());
    Attach(std::unique_ptr<Component>(c));
    return c;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    // Derived types match too, and the earliest in the list wins.
    for (auto& c : components)
        if (c->GetType().Is(type))
            return c.get();
    return nullptr;
}

void GameObject::GetComponents(const TypeInfo& type, std::vector<Component*>& out) const {
    // Appends without clearing `out`, which the recursive search below relies on.
    for (auto& c : components)
        if (c->GetType().Is(type))
            out.push_back(c.get());
}

void GameObject::GetComponentsInChildren(const TypeInfo& type, bool includeInactive,
                                         std::vector<Component*>& out) const {
    // Tests this object's own flag at each level, so a switched-off child drops its whole subtree,
    // but a switched-off parent above the starting object goes unnoticed.
    if (!includeInactive && !activeSelf)
        return;
    GetComponents(type, out);
    for (Transform* ch : transform->Children())
        ch->GetGameObject()->GetComponentsInChildren(type, includeInactive, out);
}

// ---------------------------------------------------------------------------

void Destroy(Object* o) {
    World::Get().Destroy(o);
}

namespace {
// Holds a weak handle, since the target may be destroyed by other means during the wait; then
// nothing is left to do.
Routine DestroyLater(Ref<Object> target, float seconds) {
    co_await WaitForSeconds{seconds};
    if (Object* o = target.Get())
        World::Get().Destroy(o);
}
} // namespace

void Destroy(Object* o, float seconds) {
    if (!o)
        return;
    // Started without an owner, so the delay is not tied to any behaviour.
    World::Get().Routines().Start(nullptr, DestroyLater(Ref<Object>(o), seconds), false);
}

void DestroyImmediate(Object* o) {
    World::Get().DestroyImmediate(o);
}
void DontDestroyOnLoad(GameObject* o) {
    World::Get().DontDestroyOnLoad(o);
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    // Null pointers mean that the caller gave no position or rotation.
    return World::Get().Instantiate(original, nullptr, nullptr, parent);
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return World::Get().Instantiate(original, &position, &rotation, parent);
}

// ---------------------------------------------------------------------------

namespace {
// Layer 3 and layers 6 to 31 stay empty, which marks them as unnamed.
std::array<std::string, 32> EngineLayerNames() {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
}
std::array<std::string, 32>& NameTable() {
    static std::array<std::string, 32> names = EngineLayerNames();
    return names;
}
} // namespace

void ResetLayerNames() {
    NameTable() = EngineLayerNames();
}

int Layers::NameToLayer(const std::string& n) {
    auto& names = NameTable();
    // Unnamed layers are skipped, otherwise an empty name would find layer 3. If two layers share
    // a name, the lower one is returned.
    for (int i = 0; i < 32; ++i)
        if (!names[static_cast<size_t>(i)].empty() && names[static_cast<size_t>(i)] == n)
            return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string empty;
    if (layer < 0 || layer >= 32)
        return empty;
    return NameTable()[static_cast<size_t>(layer)];
}

void Layers::SetName(int layer, const std::string& n) {
    if (layer >= 0 && layer < 32)
        NameTable()[static_cast<size_t>(layer)] = n;
}

int Layers::Mask(std::initializer_list<const char*> names) {
    int m = 0;
    for (const char* n : names) {
        const int l = NameToLayer(n);
        // Unknown names add nothing to the mask. With the engine's names, "Default" and "UI" give
        // 1 | 32 = 33.
        if (l >= 0)
            m |= 1 << l;
    }
    return m;
}

} // namespace Engine

#pragma once
#include "engine/core/object/Component.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/scene/Scene.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class World;

// A scene object: a name, an active flag, a layer and a tag, a transform and
// components in a stable order. The world owns every scene object; create them
// with GameObject::Create or Instantiate and remove them with Destroy.
class GameObject final : public Object {
    FF_OBJECT(GameObject)
public:
    ~GameObject() override;

    // A new active object at the root of the active scene, or under `parent`.
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
    // The same with a rectangle transform (for UI).
    static GameObject* CreateUI(const std::string& name, Transform* parent = nullptr);

    Transform* GetTransform() const { return transform; }
    RectTransform* GetRectTransform() const;

    bool IsActiveSelf() const { return activeSelf; }
    bool IsActiveInHierarchy() const;
    void SetActive(bool on);

    int GetLayer() const { return layer; }
    void SetLayer(int l) { layer = l; }
    const std::string& GetTag() const { return tag; }
    void SetTag(const std::string& t) { tag = t; }
    bool CompareTag(const std::string& t) const { return tag == t; }

    // Handle of the scene the object belongs to (-1 for object templates).
    int SceneHandle() const;
    // The scene the object belongs to (invalid for object templates).
    Scene GetScene() const;
    // Object templates live outside every scene and never get lifecycle calls.
    bool IsTemplate() const { return isTemplate; }

    template <class T> T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);

    // Components in order, the transform first; missing slots included.
    // The list's room comes from the memory of freed lists (see Recycler).
    using ComponentList =
        std::vector<std::unique_ptr<Component>, Recycler::Allocator<std::unique_ptr<Component>>>;
    const ComponentList& Components() const { return components; }
    Component* GetComponent(const TypeInfo& type) const;
    void GetComponents(const TypeInfo& type, std::vector<Component*>& out) const;
    // Depth first: this object's components, then each child's in sibling order.
    void GetComponentsInChildren(const TypeInfo& type, bool includeInactive,
                                 std::vector<Component*>& out) const;

    template <class T> T* GetComponent() const {
        for (auto& c : components)
            if (T* t = c->template As<T>())
                return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components)
            if (T* t = c->template As<T>())
                out.push_back(t);
        return out;
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !IsActiveInHierarchy())
            return nullptr;
        if (T* t = GetComponent<T>())
            return t;
        for (Transform* ch : transform->Children())
            if (T* t = ch->GetGameObject()->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(includeInactive, out);
        return out;
    }
    template <class T> T* GetComponentInParent() const {
        for (const GameObject* g = this; g;
             g = g->transform->GetParent() ? g->transform->GetParent()->GetGameObject() : nullptr)
            if (T* t = g->GetComponent<T>())
                return t;
        return nullptr;
    }

    // Every object of this hierarchy, depth first, this one first.
    template <class F> void Walk(bool includeInactive, F&& fn) {
        if (!includeInactive && !activeSelf)
            return;
        fn(this);
        // A copy: `fn` may reparent or destroy children.
        const Transform::ChildList kids = transform->Children();
        for (Transform* ch : kids)
            ch->GetGameObject()->Walk(includeInactive, fn);
    }

private:
    friend class World;
    friend struct StagingAccess;
    friend class ObjectRegistry;
    GameObject(World* w, const std::string& name, bool rect);
    void Attach(std::unique_ptr<Component> c);
    template <class T> void CollectInChildren(bool includeInactive, std::vector<T*>& out) const {
        if (!includeInactive && !activeSelf)
            return;
        for (auto& c : components)
            if (T* t = c->template As<T>())
                out.push_back(t);
        for (Transform* ch : transform->Children())
            ch->GetGameObject()->CollectInChildren<T>(includeInactive, out);
    }

    World* world;
    Transform* transform = nullptr;
    ComponentList components;
    std::string tag = "Untagged";
    int layer = 0;
    int scene = -1;
    size_t worldSlot = 0;
    // Where this root stands in its scene's root list, checked before use
    // (the list may have been changed behind its back), so that the newest
    // root goes without a search.
    size_t rootPlace = 0;
    bool activeSelf = true;
    bool isTemplate = false;
    bool destroyQueued = false;
};

// ---------------------------------------------------------------------------
// Object management, on the current world.

// Destroys a scene object (with its children) or a component at the end of the frame.
void Destroy(Object* o);
// Destroys after `seconds` of game time.
void Destroy(Object* o, float seconds);
// Destroys at once (tests, pools and the container's own bookkeeping).
void DestroyImmediate(Object* o);
// Keeps a root object (and its hierarchy) alive across single scene loads.
void DontDestroyOnLoad(GameObject* o);

// Clones an object template or a live object. The clone's root is named after
// the original with "(Clone)", starts with the original's active flag, lands in
// the active scene (or under `parent`), and has every setting copied, with
// references into the cloned hierarchy remapped to the clone.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Clones the object of a component and returns the clone's matching component.
template <class T>
T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation,
               Transform* parent = nullptr) {
    const Component* c = original;
    const GameObject* src = c->GetGameObject();
    GameObject* clone = Instantiate(src, position, rotation, parent);
    const auto& sc = src->Components();
    for (size_t i = 0; i < sc.size(); ++i)
        if (sc[i].get() == c)
            return clone->Components()[i]->template As<T>();
    return nullptr;
}

// ---------------------------------------------------------------------------
template <class T> T* Component::GetComponent() const {
    return gameObject->GetComponent<T>();
}
template <class T> std::vector<T*> Component::GetComponents() const {
    return gameObject->GetComponents<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject->GetComponentsInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const {
    return gameObject->GetComponentInParent<T>();
}

// Named layers 0..31. "Default" is 0 and "UI" 5; the game adds its own.
class Layers {
public:
    static int NameToLayer(const std::string& name); // -1 when unknown
    static const std::string& LayerToName(int layer);
    static void SetName(int layer, const std::string& name);
    static int Mask(std::initializer_list<const char*> names);
};

} // namespace Engine

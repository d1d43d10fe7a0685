#pragma once
#include "engine/core/object/Object.hpp"

#include <vector>

namespace Engine {

class GameObject;
class Transform;

// Something attached to a scene object. Components get the creation hook
// (Awake) the first time their object is active in the hierarchy, OnEnable and
// OnDisable on activation changes, and OnDestroy when destroyed after Awake.
class Component : public Object {
    FF_OBJECT(Component)
public:
    Component() = default;
    ~Component() override;

    GameObject* GetGameObject() const { return gameObject; }
    Transform* GetTransform() const;
    // A component shares its object's name.
    const std::string& GetName() const override;
    void SetName(const std::string& n) override;
    std::string ToString() const override;

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // A slot whose type was unknown when its scene file was read.
    virtual bool IsMissing() const { return false; }
    // Whether the engine considers the component switched on (always, for
    // components that cannot be switched off).
    virtual bool IsEnabledSelf() const { return true; }
    bool HasAwoken() const { return awoken; }
    bool IsBehaviour() const { return isBehaviour; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Set by Behaviour, so the engine tells behaviours apart without a cast.
    bool isBehaviour = false;

    // After the settings were written by a scene file or copied by cloning
    // (`source` is the original when cloning, none when loading).
    virtual void OnSettingsLoaded(const Component* source) { (void)source; }

private:
    friend class GameObject;
    friend class World;
    friend class BehaviourScheduler;
    friend struct StagingAccess;
    GameObject* gameObject = nullptr;
    bool awoken = false;
    bool enableDelivered = false; // OnEnable has run and OnDisable has not
};

// Placeholder for a component whose type no longer exists.
class MissingComponent final : public Component {
    FF_OBJECT(MissingComponent)
public:
    MissingComponent() = default;
    explicit MissingComponent(std::string typeName_) : typeName(std::move(typeName_)) {}
    bool IsMissing() const override { return true; }
    const std::string& MissingTypeName() const { return typeName; }

private:
    friend class World;
    std::string typeName;
};

} // namespace Engine

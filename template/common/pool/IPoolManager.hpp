#pragma once
#include "template/common/pool/PoolEventProcessor.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Math.hpp"

#include <type_traits>

namespace Quorvane::Template::Common::Pool {

// The application-wide pool of reusable clones of object templates. Clones are
// taken and given back, never destroyed by their users.
class IPoolManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IPoolManager)
public:
    using PoolEvent = PoolEventProcessor::PoolEvent;

    // Makes a pool for the template unless one of its name exists or the count is 0 or less.
    virtual void InitPoolingPrefab(Engine::GameObject* prefab, int initialCount) = 0;

    // A clone of the template of `prefab` (a component of an object template),
    // as the clone's first component of type T.
    template <class T, class = std::enable_if_t<std::is_base_of_v<Engine::Component, T>>>
    T* GetFromPool(T* prefab) {
        Engine::GameObject* clone = GetFromPool(prefab ? prefab->GetGameObject() : nullptr);
        return clone ? clone->template GetComponent<T>() : nullptr;
    }
    template <class T, class = std::enable_if_t<std::is_base_of_v<Engine::Component, T>>>
    T* GetFromPool(T* prefab, const Engine::Vector3& position, const Engine::Quaternion& rotation) {
        Engine::GameObject* clone =
            GetFromPool(prefab ? prefab->GetGameObject() : nullptr, position, rotation);
        return clone ? clone->template GetComponent<T>() : nullptr;
    }
    // A clone placed at the pool's create point with no rotation.
    virtual Engine::GameObject* GetFromPool(Engine::GameObject* prefab) = 0;
    virtual Engine::GameObject* GetFromPool(Engine::GameObject* prefab, const Engine::Vector3& position,
                                            const Engine::Quaternion& rotation) = 0;

    virtual bool ReturnToPool(Engine::Component* component) = 0;
    // False for none and for objects that were not handed out and are not
    // parked clones; nothing changes for an object that is not handed out.
    virtual bool ReturnToPool(Engine::GameObject* pooledObject) = 0;
    virtual bool ReturnToPoolWithDelay(Engine::Component* component, float seconds) = 0;
    // Returns the object after `seconds` of game time; false (and nothing
    // scheduled) when it is not handed out.
    virtual bool ReturnToPoolWithDelay(Engine::GameObject* pooledObject, float seconds) = 0;
    // Runs `callback` once, just before the handed-out object goes back.
    virtual bool AddBeforeReturnEvent(Engine::GameObject* pooledObject, PoolEvent callback) = 0;
    // The template of a handed-out clone; none for any other object.
    virtual Engine::GameObject* PrefabOf(Engine::GameObject* pooledObject) = 0;
};

} // namespace Quorvane::Template::Common::Pool

#pragma once
// The context interface: what beans may ask of the context that holds them.
// The generic operations are templates over the registry's type identity that
// forward to the type-erased operations below them.
#include "template/kestrin/core/ContextEventProcessor.hpp"
#include "template/kestrin/core/IBean.hpp"
#include "template/kestrin/core/KestrinException.hpp"
#include "template/kestrin/core/PoolConfig.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Math.hpp"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {

// The engine component a bean is (every bean of this system is one); none for none.
Engine::Component* ComponentOf(IBean* bean);
// The bean as a pointer of `target` (a class or interface of the registry); none
// for none and for a bean that is not a `target`.
void* BeanAs(IBean* bean, const Engine::TypeInfo& target);
// The same for an engine component.
void* ComponentAs(Engine::Component* component, const Engine::TypeInfo& target);

class KestrinContext : public virtual IBean {
    FF_INTERFACE(KestrinContext)
public:
    using ContextEvent = Core::ContextEvent;

    // None for none; the input itself when it is a T; otherwise the standard
    // invalid-conversion error.
    template <class T> static T* CastExamp1(IBean* input) {
        if (!input)
            return nullptr;
        if constexpr (std::is_same_v<T, IBean>) {
            return input;
        } else {
            T* t = static_cast<T*>(BeanAs(input, T::StaticType()));
            if (!t)
                throw std::bad_cast();
            return t;
        }
    }

    // `watcher` is told (KnowALoss) when the lossing object goes back to its pool.
    template <class T> void MakeBeanKnowALoss(T* bean, IBean* lossingBean) {
        MakeBeanKnowALoss<T>(bean, GetOwnGameObject(lossingBean), lossingBean);
    }
    template <class T>
    void MakeBeanKnowALoss(T* bean, Engine::GameObject* lossingObject, IBean* lossingBean) {
        static_assert(std::is_base_of_v<IKnowALoss, T>, "the watcher must implement IKnowALoss");
        MakeBeanKnowALossOf(static_cast<IKnowALoss*>(bean), lossingObject, lossingBean);
    }

    // Beans of the type held by pooled objects in use, each searched up its masters as far as
    // `closestMasterBean`: the first found, or all of them.
    template <class T> T* FarBean(IBean* closestMasterBean) {
        std::vector<IBean*> found = FarBeanSearch(T::StaticType(), closestMasterBean, true);
        return found.empty() ? nullptr : CastExamp1<T>(found.front());
    }
    template <class T> std::vector<T*> FarBeans(IBean* closestMasterBean) {
        return Convert<T>(FarBeanSearch(T::StaticType(), closestMasterBean, false));
    }

    // Lookups on behalf of a bean (its prototype's scene object) or of a scene object.
    template <class T> T* GetBean(IBean* contextBean) { return GetBean<T>(GetOwnGameObject(contextBean)); }
    template <class T> T* GetBean(Engine::GameObject* gameObject) {
        return CastExamp1<T>(GetBeanFrom(T::StaticType(), gameObject));
    }
    template <class T> T* GetBean(std::nullptr_t = nullptr) {
        return GetBean<T>(static_cast<Engine::GameObject*>(nullptr));
    }
    template <class T> std::vector<T*> GetBeans(IBean* contextBean) {
        return GetBeans<T>(GetOwnGameObject(contextBean));
    }
    template <class T> std::vector<T*> GetBeans(Engine::GameObject* gameObject) {
        return Convert<T>(GetBeansFrom(T::StaticType(), gameObject));
    }
    template <class T> std::vector<T*> GetBeans(std::nullptr_t = nullptr) {
        return GetBeans<T>(static_cast<Engine::GameObject*>(nullptr));
    }

    // The scene object a prototype bean belongs to; none for singletons.
    virtual Engine::GameObject* GetOwnGameObject(IBean* contextBean) = 0;

    // Free-standing sub-beans, injected from the singletons and the global
    // registry and never registered. The created forms hand the object to the caller.
    template <class T> std::unique_ptr<T> InjectDependenciesTo() {
        return InjectDependenciesTo<T>(T::StaticType());
    }
    template <class T> std::unique_ptr<T> InjectDependenciesTo(const Engine::TypeInfo& beanType) {
        void* raw = CreateSubBean(beanType);
        T* t = static_cast<T*>(beanType.Cast(raw, T::StaticType()));
        if (!t) {
            DestroySubBean(beanType, raw);
            throw std::bad_cast();
        }
        std::unique_ptr<T> owned(t);
        InjectSubBean(beanType, raw);
        return owned;
    }
    template <class T> T* InjectDependenciesTo(T* obj) {
        if (!obj)
            throw std::invalid_argument("obj");
        if constexpr (std::is_base_of_v<Engine::Object, T>) {
            const Engine::TypeInfo& type = obj->GetType();
            InjectSubBean(type, type.FromObject(obj));
        } else {
            // Injection starts at the object's concrete class, which may be below T:
            // its own fields and its PostInject are known only there.
            const Engine::TypeInfo* concrete = nullptr;
            if constexpr (std::is_polymorphic_v<T>)
                concrete = Engine::TypeInfo::FindByCppType(typeid(*obj));
            if (concrete)
                InjectSubBean(*concrete, dynamic_cast<void*>(obj));
            else
                InjectSubBean(T::StaticType(), obj);
        }
        return obj;
    }

    // Prototypes taken from pools.
    template <class T> T* CreatePrototype(IBean* masterBean, Engine::Transform* parent) {
        return CreatePrototype<T>(Engine::Vector3(0), Engine::Quaternion(1, 0, 0, 0), masterBean, parent);
    }
    template <class T>
    T* CreatePrototype(const Engine::Vector3& position, const Engine::Quaternion& rotation, IBean* masterBean,
                       Engine::Transform* parent) {
        return CreatePrototype<T>(position, rotation, parent, GetOwnGameObject(masterBean), nullptr);
    }
    template <class T> T* CreatePrototype(Engine::Transform* parent, Engine::GameObject* master) {
        return CreatePrototype<T>(Engine::Vector3(0), Engine::Quaternion(1, 0, 0, 0), parent, master,
                                  nullptr);
    }
    template <class T>
    T* CreatePrototype(const Engine::Vector3& position, const Engine::Quaternion& rotation,
                       Engine::Transform* parent, Engine::GameObject* master, PoolConfig* poolConfig) {
        return CastExamp1<T>(
            CreatePrototypeOf(T::StaticType(), position, rotation, parent, master, poolConfig));
    }
    template <class T>
    T* CreatePrototypeFromPrefab(Engine::GameObject* prefab, Engine::Transform* parent,
                                 Engine::GameObject* master) {
        return CreatePrototypeFromPrefab<T>(prefab, Engine::Vector3(0), Engine::Quaternion(1, 0, 0, 0),
                                            parent, master);
    }
    template <class T>
    T* CreatePrototypeFromPrefab(Engine::GameObject* prefab, Engine::Transform* parent, IBean* masterBean) {
        return CreatePrototypeFromPrefab<T>(prefab, parent, GetOwnGameObject(masterBean));
    }
    template <class T>
    T* CreatePrototypeFromPrefab(Engine::GameObject* prefab, const Engine::Vector3& position,
                                 const Engine::Quaternion& rotation, Engine::Transform* parent,
                                 IBean* masterBean) {
        return CreatePrototypeFromPrefab<T>(prefab, position, rotation, parent, GetOwnGameObject(masterBean));
    }
    template <class T>
    T* CreatePrototypeFromPrefab(Engine::GameObject* prefab, const Engine::Vector3& position,
                                 const Engine::Quaternion& rotation, Engine::Transform* parent,
                                 Engine::GameObject* master) {
        return CastExamp1<T>(
            CreatePrototypeFromPrefabOf(T::StaticType(), prefab, position, rotation, parent, master));
    }

    // Pools: configuration, before-return events, returns now and after a delay.
    virtual PoolConfig* InitPoolingPrefab(Engine::GameObject* prefab, int initialCount) = 0;
    virtual bool AddBeforeReturnEvent(IBean* bean, ContextEvent contextEvent) = 0;
    virtual bool AddBeforeReturnEvent(Engine::GameObject* pooledObject, ContextEvent contextEvent,
                                      IBean* bean) = 0;
    virtual bool ReturnBean(Engine::GameObject* pooledObject) = 0;
    virtual bool ReturnBean(IBean* bean) = 0;
    virtual bool ReturnBeanWithDelay(IBean* bean, float timeDelay) = 0;
    virtual bool ReturnBeanWithDelay(Engine::GameObject* pooledObject, float timeDelay) = 0;
    virtual Engine::GameObject* PrefabOf(Engine::GameObject* pooledObject) = 0;
    virtual bool IsTest() const = 0;

    // ---- the type-erased operations behind the templates
    // Single lookup from a scene object (none: the singletons); throws NoSuchBeanException.
    virtual IBean* GetBeanFrom(const Engine::TypeInfo& type, Engine::GameObject* gameObject) = 0;
    // Collection lookup from a scene object (none: the singletons); empty when nothing matches.
    virtual std::vector<IBean*> GetBeansFrom(const Engine::TypeInfo& type,
                                             Engine::GameObject* gameObject) = 0;
    virtual std::vector<IBean*> FarBeanSearch(const Engine::TypeInfo& type, IBean* closestMasterBean,
                                              bool firstOnly) = 0;
    virtual void MakeBeanKnowALossOf(IKnowALoss* watcher, Engine::GameObject* lossingObject,
                                     IBean* lossingBean) = 0;
    // Fills the injection points of a free-standing object (self: a pointer of `type`) and calls PostInject.
    virtual void InjectSubBean(const Engine::TypeInfo& type, void* self) = 0;
    virtual IBean* CreatePrototypeOf(const Engine::TypeInfo& type, const Engine::Vector3& position,
                                     const Engine::Quaternion& rotation, Engine::Transform* parent,
                                     Engine::GameObject* master, PoolConfig* poolConfig) = 0;
    virtual IBean* CreatePrototypeFromPrefabOf(const Engine::TypeInfo& type, Engine::GameObject* prefab,
                                               const Engine::Vector3& position,
                                               const Engine::Quaternion& rotation, Engine::Transform* parent,
                                               Engine::GameObject* master) = 0;

protected:
    // A new instance of a sub-bean class (a pointer of `beanType`); behaviour
    // components cannot be made this way.
    static void* CreateSubBean(const Engine::TypeInfo& beanType);
    static void DestroySubBean(const Engine::TypeInfo& beanType, void* raw);

private:
    template <class T> static std::vector<T*> Convert(const std::vector<IBean*>& beans) {
        std::vector<T*> out;
        out.reserve(beans.size());
        for (IBean* b : beans)
            out.push_back(CastExamp1<T>(b));
        return out;
    }
};

} // namespace Quorvane::Template::Kestrin::Core

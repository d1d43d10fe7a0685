#pragma once
// The common implementation of a context: it owns a set of beans, wires them
// and starts them, and hands out prototypes from its pools.
#include "template/kestrin/core/ContextEventProcessor.hpp"
#include "template/kestrin/core/KestrinContext.hpp"
#include "template/kestrin/core/MultiMap.hpp"
#include "template/kestrin/core/NoSuchBeanException.hpp"
#include "template/kestrin/core/NotInitializedException.hpp"
#include "template/kestrin/core/OrderedMap.hpp"
#include "template/kestrin/core/PoolConfig.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {

struct PostResolveClass;

// The engine reports an empty component slot (a component whose class no longer exists).
class MissingComponentException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BaseKestrinContext : public Engine::Behaviour, public KestrinContext {
    FF_OBJECT(BaseKestrinContext)
public:
    using PoolConfig = Core::PoolConfig;
    using BeanRegistry = MultiMap<const Engine::TypeInfo*, IBean*>;
    using TypeList = std::vector<const Engine::TypeInfo*>;

    // Which fields the injection of a class level lists.
    enum class FieldSelector {
        // The class's own fields of every visibility, and the public and protected fields it inherits.
        IocFieldsFlags,
        // The class's own private and protected fields, and the protected fields it inherits.
        NonPublicInstance,
    };

    BaseKestrinContext();
    ~BaseKestrinContext() override;

    // ---- scene configuration
    std::vector<Engine::Ref<Engine::GameObject>> SingletonBeanPrefabs;
    std::vector<Engine::Ref<Engine::GameObject>> SingletonBeanPresetObjects;
    std::vector<Engine::Ref<Engine::GameObject>> PrototypeBeanPrefabs;
    bool IsTestContext = false;
    bool IsDebug = false;

    // ---- bean types
    // The engine base classes and lifecycle interfaces the class walk of the bean types stops at.
    static const std::unordered_set<const Engine::TypeInfo*>& IgnoredTypes();
    // Every interface of the class, then the class and its bases up to the first ignored or non-bean class.
    static const TypeList& GetBeanTypes(const Engine::TypeInfo& beanClass);
    // The [Inject] fields of a class level that the selector lists, in order.
    static const std::vector<const Engine::InjectPoint*>& GetFieldsWithAttribute(const Engine::TypeInfo& type,
                                                                                 FieldSelector selector);

    const std::shared_ptr<BeanRegistry>& SingletonContext() const { return singletonContext; }
    const OrderedSet<IBean*>& SingletonBeans() const { return singletonBeans; }
    const BeanRegistry& GlobalRegistry() const { return *globalContext; }

    bool IsTest() const override { return IsTestContext; }

    // ---- lookups (KestrinContext)
    Engine::GameObject* GetOwnGameObject(IBean* contextBean) override;
    IBean* GetBeanFrom(const Engine::TypeInfo& type, Engine::GameObject* gameObject) override;
    std::vector<IBean*> GetBeansFrom(const Engine::TypeInfo& type, Engine::GameObject* gameObject) override;
    IBean* GetBean(const Engine::TypeInfo& type, IBean* contextBean);
    std::vector<IBean*> GetBeans(const Engine::TypeInfo& type, IBean* contextBean);
    using KestrinContext::GetBean;
    using KestrinContext::GetBeans;
    // The registry a lookup from the scene object starts at.
    BeanRegistry& GetBeanLocalContext(Engine::GameObject* gameObject);

    // ---- injection
    void InjectBeanFields(IBean* bean);
    // `self` is a pointer of `type`; `contextBean` decides where lookups start (none: the singletons).
    void InjectBeanFields(const Engine::TypeInfo& type, void* self, IBean* contextBean);
    void ClearBeanFields(IBean* bean);
    void InjectSubBean(const Engine::TypeInfo& type, void* self) override;

    // ---- post-resolve ordering
    void PostResolve(const std::vector<IBean*>& beans);
    // The same with the concrete class of each bean already known.
    void PostResolve(const std::vector<IBean*>& beans, const std::vector<const Engine::TypeInfo*>& classes);
    // The explicit dependencies a bean declares; none when it declares none.
    std::optional<TypeList> GetDependencies(IBean* bean);

    // ---- diagnostics
    std::string DebugContext() const;
    void DebugDependencyTree(std::string& text, Engine::GameObject* gameObject, int deep) const;
    void LogAdditionalInfo() const;

    // ---- prototypes and pools
    std::vector<IBean*> FarBeanSearch(const Engine::TypeInfo& type, IBean* closestMasterBean,
                                      bool firstOnly) override;
    void MakeBeanKnowALossOf(IKnowALoss* watcher, Engine::GameObject* lossingObject,
                             IBean* lossingBean) override;
    IBean* CreatePrototypeOf(const Engine::TypeInfo& type, const Engine::Vector3& position,
                             const Engine::Quaternion& rotation, Engine::Transform* parent,
                             Engine::GameObject* master, PoolConfig* poolConfig) override;
    IBean* CreatePrototypeFromPrefabOf(const Engine::TypeInfo& type, Engine::GameObject* prefab,
                                       const Engine::Vector3& position, const Engine::Quaternion& rotation,
                                       Engine::Transform* parent, Engine::GameObject* master) override;
    PoolConfig* InitPoolingPrefab(Engine::GameObject* prefab, int initialCount) override;
    PoolConfig* InitPoolingPrefab(Engine::Component* prefabComponent, int initialCount);
    void InitCustomConfig(PoolConfig* poolConfig);
    void InitPrototypeConfigs();
    Engine::GameObject* InitObject(PoolConfig* poolConfig);
    IBean* GetFromPool(const Engine::TypeInfo& type, const std::string& poolName,
                       const Engine::Vector3& position, const Engine::Quaternion& rotation,
                       Engine::Transform* parent, Engine::GameObject* master);
    PoolConfig* GetConfig(const std::string& poolName);
    PoolConfig* GetConfig(Engine::GameObject* prefab);
    Engine::GameObject* PrefabOf(Engine::GameObject* pooledObject) override;
    bool ReturnBean(Engine::GameObject* pooledObject) override;
    bool ReturnBean(IBean* bean) override;
    bool ReturnBeanWithDelay(IBean* bean, float timeDelay) override;
    bool ReturnBeanWithDelay(Engine::GameObject* pooledObject, float timeDelay) override;
    void ReturnSlaveBeans(Engine::GameObject* master);
    bool AddBeforeReturnEvent(IBean* bean, ContextEvent contextEvent) override;
    bool AddBeforeReturnEvent(Engine::GameObject* pooledObject, ContextEvent contextEvent,
                              IBean* bean) override;

    // Read access for reports and tests.
    int ItemInUseCount() const { return itemInUseCount; }
    const std::vector<Engine::GameObject*>* FreeList(const std::string& poolName) const;
    Engine::GameObject* MasterOf(Engine::GameObject* child) const;
    std::vector<Engine::GameObject*> ChildrenOf(Engine::GameObject* master) const;
    bool IsInUse(Engine::GameObject* pooledObject) const { return itemsInUse.Contains(pooledObject); }
    const BeanRegistry* LocalContextOf(Engine::GameObject* pooledObject) const {
        return gameObjectToLocalContexts.Find(pooledObject);
    }

protected:
    void InitBeans();
    void SetGlobalContext(std::shared_ptr<BeanRegistry> registry);
    virtual Engine::GameObject* InstatiateGameObject(Engine::GameObject* prefab,
                                                     const Engine::Vector3& position,
                                                     const Engine::Quaternion& rotation,
                                                     Engine::Transform* parent);
    virtual void ScannedSingletonDestroyOnLoad(Engine::GameObject* root);
    // How a bean is started. The start-up of the singletons (templates cloned
    // first) holds their objects inactive, so no component runs before its
    // fields are set:
    //  1. registration: each bean (the context first, then the listed objects,
    //     then the scanned roots) is listed under its bean types, the class's
    //     interfaces and then the class and its bean bases;
    //  2. injection: every [Inject] field is set, class level by class level,
    //     from the singletons and then the global context;
    //  3. PostResolved: each bean is called once the beans it waits for were
    //     (its declared [PostResolveDependency] types, else the types of its
    //     single injections), a loop of declared ones failing the start-up;
    //  4. activation: the objects are switched on, so Awake, OnEnable and
    //     Start run with every dependency in place.
    // What steps 1-3 need of a class is found once per class and kept with its
    // type (BeanClass); what they need of a concrete class (where its bases
    // lie, its registry entries) once per start-up (StartupClasses).
    void InitSingletons();
    void AddToSingletonContext(IBean* bean);
    void AddToSingletonContext(IBean* bean, Engine::Component* component);
    std::vector<Engine::GameObject*> ScanForSingletons(const std::vector<Engine::GameObject*>& roots);

private:
    // The working data of one start-up (InitSingletons).
    struct Startup;
    std::vector<Engine::GameObject*> CloneSingletonTemplates();
    std::vector<Engine::Ref<Engine::GameObject>>
    RegisterListedObjects(const std::vector<Engine::GameObject*>& clones, Startup& startup);
    void RegisterHierarchy(Engine::GameObject* g, Startup& startup);
    std::vector<Engine::GameObject*> ScanForSingletons(const std::vector<Engine::GameObject*>& roots,
                                                       Startup& startup);
    void RegisterActiveHierarchy(Engine::GameObject* g, Startup& startup);
    void AppendSingleton(IBean* bean, Engine::Component* c, uint32_t cls, Startup& startup);
    void InjectSingletons(const std::vector<IBean*>& beans, Startup& startup);
    void PostResolveSingletons(const std::vector<IBean*>& beans, Startup& startup);

    struct PooledObject {
        std::string poolName;
        Engine::Ref<Engine::GameObject> handle;
        bool returning = false;
        uint64_t handOut = 0; // which take of the object this is
    };

    // PostResolve on a bean list that nothing else changes while the beans are called;
    // `classes` is read only before the first call.
    void PostResolveOwned(const std::vector<IBean*>& beans,
                          const std::vector<const Engine::TypeInfo*>& classes);
    void ClassesOf(const std::vector<const Engine::TypeInfo*>& classes, std::vector<PostResolveClass>& plans,
                   std::vector<const Engine::TypeInfo*>& planClasses, std::vector<uint32_t>& classOf,
                   std::unordered_set<const Engine::TypeInfo*>& allTypes);
    void ClassifyForPostResolve(const Engine::TypeInfo& cls,
                                const std::unordered_set<const Engine::TypeInfo*>& allTypes,
                                PostResolveClass& plan) const;
    void ThrowNoLocalContext(Engine::GameObject* gameObject);
    void CollectPooledBeans(PoolConfig& config, Engine::GameObject* root,
                            std::vector<Engine::Component*>& out) const;
    void Unlink(Engine::GameObject* child);
    // Puts back an object whose take failed after it was recorded in use.
    void UndoTake(PoolConfig& config, Engine::GameObject* obj, const std::vector<Engine::Component*>& beans);
    Engine::Routine ReturnAfter(Engine::Ref<Engine::GameObject> pooledObject, uint64_t handOut,
                                float seconds);
    // Drops every record of an in-use object that has been destroyed; true when it was.
    bool ForgetIfDestroyed(Engine::GameObject* pooledObject);
    // False for an in-use object that has been destroyed.
    bool IsAlivePooled(Engine::GameObject* pooledObject) const;

    int itemInUseCount = 0;
    uint64_t handOuts = 0;
    OrderedMap<std::string, std::vector<Engine::GameObject*>> storage;
    OrderedMap<Engine::GameObject*, PooledObject> itemsInUse;
    OrderedMap<std::string, PoolConfig*> poolConfigsByName;
    ContextEventProcessor beforReturnEventProcessor;
    std::unordered_map<IBean*, Engine::GameObject*> prototypeBeansToOwnGameObject;
    OrderedMap<Engine::GameObject*, BeanRegistry> gameObjectToLocalContexts;
    std::unordered_map<Engine::GameObject*, std::list<Engine::GameObject*>> masterToChild;
    std::unordered_map<Engine::GameObject*, Engine::GameObject*> childToMaster;
    MultiMap<const Engine::TypeInfo*, PoolConfig*> beanToPoolConfig;
    std::shared_ptr<BeanRegistry> singletonContext;
    OrderedSet<IBean*> singletonBeans;
    std::vector<Engine::Component*> singletonBeanComponents; // parallel to singletonBeans
    std::shared_ptr<BeanRegistry> globalContext;
    // Every configuration made by this context; the maps above point into it.
    std::vector<std::unique_ptr<PoolConfig>> poolConfigs;
};

} // namespace Quorvane::Template::Kestrin::Core

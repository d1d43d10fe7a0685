// A context's pools of prototype objects (take, return, delayed return,
// before-return events) and the prototypes it makes from templates.
#include "template/kestrin/core/BaseKestrinContext.hpp"

#include "template/kestrin/core/detail/ContextDetail.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Routine.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <stdexcept>

namespace Quorvane::Template::Kestrin::Core {

using namespace Detail;
using Engine::Component;
using Engine::GameObject;
using Engine::TypeInfo;

// Describes a template as a pool but makes no object yet; InitCustomConfig must follow before
// GetFromPool can find the pool. Throws on a null template and on a name containing "(Clone)",
// which keeps instances from serving as templates.
PoolConfig* BaseKestrinContext::InitPoolingPrefab(GameObject* prefab, int initialCount) {
    if (!prefab)
        throw std::invalid_argument("prefab");
    if (prefab->GetName().find("(Clone)") != std::string::npos)
        throw KestrinException("Prefab based objects are only allowed");
    auto config = std::make_unique<PoolConfig>();
    config->Prefab = Engine::Ref<GameObject>(prefab);
    config->InitialCount = initialCount;
    config->SetName(prefab->GetName());
    std::vector<Component*> components;
    prefab->GetComponentsInChildren(Component::StaticType(), true, components);
    for (Component* c : components) {
        if (!AsBean(c))
            continue;
        config->IBeanComponents.Add(&c->GetType());
        // Entering the pool under each bean type lets CreatePrototypeOf find it from a type alone.
        // BeanTypes keeps the same types for the check GetFromPool makes before taking anything.
        for (const TypeInfo* t : GetBeanTypes(c->GetType())) {
            beanToPoolConfig.Add(t, config.get());
            config->BeanTypes.push_back(t);
        }
    }
    // poolConfigs owns the configuration. Raw pointers to it stay valid when the vector grows,
    // since only the unique_ptr is moved.
    poolConfigs.push_back(std::move(config));
    return poolConfigs.back().get();
}

PoolConfig* BaseKestrinContext::InitPoolingPrefab(Component* prefabComponent, int initialCount) {
    if (!prefabComponent)
        throw std::invalid_argument("prefab");
    return InitPoolingPrefab(prefabComponent->GetGameObject(), initialCount);
}

// Turns a configuration into a usable pool: a wrapper object as the parent of its free objects,
// and a free list filled with InitialCount clones. The pool's name is its key, so a name can be
// used once per context.
void BaseKestrinContext::InitCustomConfig(PoolConfig* poolConfig) {
    if (!poolConfig)
        throw std::invalid_argument("poolConfig");
    const std::string& name = poolConfig->Name();
    // Checked before anything is made, so that a refused pool leaves nothing behind.
    if (storage.Contains(name) || poolConfigsByName.Contains(name))
        throw std::invalid_argument("An item with the same key has already been added. Key: " + name);
    GameObject* wrapper = GameObject::Create(name + "_Pool");
    wrapper->GetTransform()->SetParent(GetTransform(), false);
    wrapper->GetTransform()->SetPosition(Origin);
    poolConfig->SetWrapper(wrapper);
    auto& freeList = storage[name];
    // A negative InitialCount reserves and makes nothing; without the clamp the cast would ask for
    // a huge capacity.
    freeList.reserve(static_cast<size_t>(std::max(poolConfig->InitialCount, 0)));
    for (int i = 0; i < poolConfig->InitialCount; ++i)
        freeList.push_back(InitObject(poolConfig));
    // Entered last: GetFromPool needs both this entry and the free list, so a pool whose first
    // clones could not be made is not taken from.
    poolConfigsByName.TryAdd(name, poolConfig);
}

void BaseKestrinContext::InitPrototypeConfigs() {
    for (size_t i = 0; i < PrototypeBeanPrefabs.size(); ++i) {
        GameObject* prefab = PrototypeBeanPrefabs[i].Get();
        if (!prefab) {
            Engine::Log::Error("Kestrin: {0}: PrototypeBeanPrefabs[{1}] is none; skipped",
                               GetGameObject()->GetName(), i);
            continue;
        }
        // Two objects to start with; GetFromPool makes more when both are in use.
        InitCustomConfig(InitPoolingPrefab(prefab, 2));
    }
}

// Makes one clone for the free list, placed under the pool's wrapper or, without one, under the
// context itself. Throws if the template has been destroyed.
GameObject* BaseKestrinContext::InitObject(PoolConfig* poolConfig) {
    GameObject* prefab = poolConfig->Prefab.Get();
    if (!prefab)
        throw KestrinException("The template of pool " + poolConfig->Name() + " is gone");
    GameObject* wrapper = poolConfig->Wrapper();
    GameObject* clone =
        InstatiateGameObject(prefab, Origin, NoRotation, wrapper ? wrapper->GetTransform() : GetTransform());
    if (prefab->IsActiveSelf()) {
        Engine::Log::Error(
            "Kestrin: prototype template {0} is active. Templates must be inactive, otherwise the "
            "order of calls is violated (its components start before injection)",
            prefab->GetName());
        // A free object has to be switched off, because GetFromPool switches it on only after its
        // beans are injected.
        clone->SetActive(false);
    }
    return clone;
}

void BaseKestrinContext::CollectPooledBeans(PoolConfig& config, GameObject* root,
                                            std::vector<Component*>& out) const {
    // A component whose class derives from another listed class would be met
    // twice; it is wired and called once.
    std::vector<Component*> found;
    // Components come out grouped by class in the order of IBeanComponents, inactive ones
    // included. Registration, injection and the PostResolved and PreReturned calls all follow this
    // order.
    for (const TypeInfo* cls : config.IBeanComponents) {
        found.clear();
        root->GetComponentsInChildren(*cls, true, found);
        for (Component* c : found)
            if (config.IBeanComponents.Size() == 1 || std::find(out.begin(), out.end(), c) == out.end())
                out.push_back(c);
    }
}

// Takes an object from the named pool, wires its beans and returns the one registered under the
// type. Throws for an unknown pool and when the wiring fails; gives null when the pool has no such
// bean type or has reached its maximum, so callers must check the result.
IBean* BaseKestrinContext::GetFromPool(const TypeInfo& type, const std::string& poolName,
                                       const Engine::Vector3& position, const Engine::Quaternion& rotation,
                                       Engine::Transform* parent, GameObject* master) {
    std::vector<GameObject*>* freeList = storage.Find(poolName);
    PoolConfig** found = poolConfigsByName.Find(poolName);
    if (!freeList || !found)
        throw KestrinException("No such pool named " + poolName);
    PoolConfig& config = **found;

    // A template without a component registered under exactly the type could only
    // give none: nothing is taken, so that no object stays in use with no holder.
    if (std::find(config.BeanTypes.begin(), config.BeanTypes.end(), &type) == config.BeanTypes.end()) {
        Engine::Log::Error("Kestrin: pool {0} holds no bean of type {1}; nothing is taken", poolName,
                           type.FullName());
        return nullptr;
    }

    if (freeList->empty()) {
        if (config.ItemsInUse() >= config.MaximumCount) {
            if (IsDebug)
                Engine::Log::Warning("KestrinContext: context, named {0} exceed maximum object count {1}",
                                     poolName, config.MaximumCount);
            return nullptr;
        }
        // With no free object, everything the pool has is in use, so the pool doubles up to its
        // maximum: 4 in use with a maximum of 100 makes 4 more, 3 in use with a maximum of 5 makes
        // 2.
        const int target = std::min(config.MaximumCount, config.ItemsInUse() * 2);
        for (int i = config.ItemsInUse(); i < target; ++i)
            freeList->push_back(InitObject(&config));
        if (freeList->empty())
            throw KestrinException("No such pool named " + poolName);
    }

    GameObject* obj = freeList->back();
    obj->GetTransform()->SetParent(parent, true);
    obj->GetTransform()->SetPositionAndRotation(position, rotation);

    // The hand-out number is new for each take, so that a delayed return can tell this holder from
    // a later one of the same object.
    itemsInUse.TryAdd(obj, PooledObject{poolName, Engine::Ref<GameObject>(obj), false, ++handOuts});
    freeList->pop_back();
    config.SetItemsInUse(config.ItemsInUse() + 1);

    BeanRegistry& local = gameObjectToLocalContexts[obj];
    // Beans of this take must not mix with entries left under the same object.
    local.Clear();

    if (master) {
        // Both directions are recorded together: ReturnSlaveBeans walks down from the master,
        // Unlink starts from the child.
        masterToChild[master].push_back(obj);
        childToMaster[obj] = master;
    }

    std::vector<Component*> beans;
    CollectPooledBeans(config, obj, beans);
    IBean* result = nullptr;
    try {
        // Three separate passes: every bean is registered before the first is injected, and all
        // are injected before the first PostResolved. Merging the loops would let a bean meet a
        // sibling that is not ready.
        for (Component* c : beans) {
            IBean* b = AsBean(c);
            prototypeBeansToOwnGameObject[b] = obj;
            for (const TypeInfo* t : config.TypesOf(c->GetType())) {
                local.Add(t, b);
                // When several components provide the type, the last one collected is returned.
                if (t == &type)
                    result = b;
            }
        }
        for (Component* c : beans)
            InjectBeanFields(AsBean(c));
        for (Component* c : beans)
            if (auto* p = static_cast<IPostResolved*>(ComponentAs(c, IPostResolved::StaticType())))
                p->PostResolved();
    } catch (...) {
        // The take failed: the object goes back as it came, or its pool would count
        // it in use for ever while nothing holds it.
        UndoTake(config, obj, beans);
        throw;
    }

    // Counts completed takes only, which is why UndoTake lowers the pool's own count but not this
    // one.
    ++itemInUseCount;
    // Switched on last, so that components start with their injected fields set.
    obj->SetActive(true);
    return result;
}

// Reverses a take that failed during wiring, before the object was switched on. The order
// resembles ReturnBean, but PreReturned and the before-return callbacks are not run, since no
// holder ever got the object.
void BaseKestrinContext::UndoTake(PoolConfig& config, GameObject* obj, const std::vector<Component*>& beans) {
    // What the beans started before the failure goes with them: prototypes they took
    // for themselves and callbacks they registered for their own return.
    ReturnSlaveBeans(obj);
    beforReturnEventProcessor.Forget(obj);
    for (Component* c : beans) {
        IBean* b = AsBean(c);
        ClearBeanFields(b);
        prototypeBeansToOwnGameObject.erase(b);
    }
    // Without this the master would keep the object in its list and return it later, even from
    // under another holder.
    Unlink(obj);
    gameObjectToLocalContexts.Erase(obj);
    itemsInUse.Erase(obj);
    config.SetItemsInUse(config.ItemsInUse() - 1);
    storage[config.Name()].push_back(obj);
    Engine::Transform* t = obj->GetTransform();
    Engine::Transform* wrapper = config.Wrapper() ? config.Wrapper()->GetTransform() : GetTransform();
    t->SetParent(wrapper, obj->GetRectTransform() == nullptr);
    t->SetPosition(Origin);
}

PoolConfig* BaseKestrinContext::GetConfig(const std::string& poolName) {
    PoolConfig** found = poolConfigsByName.Find(poolName);
    return found ? *found : nullptr;
}

// Templates are matched by name alone, so two templates of the same name lead to the same pool.
PoolConfig* BaseKestrinContext::GetConfig(GameObject* prefab) {
    return prefab ? GetConfig(prefab->GetName()) : nullptr;
}

// Null means that there is no such pool; an existing pool with nothing free gives an empty list.
const std::vector<GameObject*>* BaseKestrinContext::FreeList(const std::string& poolName) const {
    return storage.Find(poolName);
}

// Works only while the object is in use: a free object has no record and gives null, as does one
// whose template is gone.
GameObject* BaseKestrinContext::PrefabOf(GameObject* pooledObject) {
    if (!pooledObject)
        return nullptr;
    const PooledObject* rec = itemsInUse.Find(pooledObject);
    if (!rec)
        return nullptr;
    PoolConfig* config = GetConfig(rec->poolName);
    return config ? config->Prefab.Get() : nullptr;
}

// Removes a child from both maps and does nothing for an object without a master. A master's entry
// goes with its last child, so no empty list stays behind.
void BaseKestrinContext::Unlink(GameObject* child) {
    auto up = childToMaster.find(child);
    if (up == childToMaster.end())
        return;
    if (auto down = masterToChild.find(up->second); down != masterToChild.end()) {
        down->second.remove(child);
        if (down->second.empty())
            masterToChild.erase(down);
    }
    childToMaster.erase(up);
}

// Returns true if the object was in use but its engine object no longer exists, after dropping
// every record of it. The pointer serves only as a map key here and must not be dereferenced.
bool BaseKestrinContext::ForgetIfDestroyed(GameObject* pooledObject) {
    PooledObject* rec = itemsInUse.Find(pooledObject);
    if (!rec || rec->handle.Get())
        return false;
    // Destroyed while in use (its parent went with a scene, say): nothing of it can
    // be touched any more, so every record of it goes and its pool counts it out.
    Engine::Log::Error(
        "Kestrin: an object of pool {0} was destroyed while in use; it is dropped from the pool",
        rec->poolName);
    if (PoolConfig* config = GetConfig(rec->poolName))
        config->SetItemsInUse(config->ItemsInUse() - 1);
    --itemInUseCount;
    gameObjectToLocalContexts.Erase(pooledObject);
    // A destroyed object can't be asked for its components, so its beans are found by scanning the
    // whole map for their owner.
    for (auto it = prototypeBeansToOwnGameObject.begin(); it != prototypeBeansToOwnGameObject.end();)
        it = it->second == pooledObject ? prototypeBeansToOwnGameObject.erase(it) : std::next(it);
    Unlink(pooledObject);
    if (auto down = masterToChild.find(pooledObject); down != masterToChild.end()) {
        // The children stay in use and merely lose their master; from now on they have to be
        // returned on their own.
        for (GameObject* child : down->second)
            childToMaster.erase(child);
        masterToChild.erase(down);
    }
    // Waiting callbacks are dropped without being run, because they would receive an object that
    // is gone.
    beforReturnEventProcessor.Forget(pooledObject);
    itemsInUse.Erase(pooledObject);
    return true;
}

// Puts an object back into its pool and tells whether it did. False covers null, an object that is
// not in use, one destroyed meanwhile, and one whose return is already running.
bool BaseKestrinContext::ReturnBean(GameObject* pooledObject) {
    if (!pooledObject)
        return false;
    if (ForgetIfDestroyed(pooledObject))
        return false;
    const PooledObject* rec = itemsInUse.Find(pooledObject);
    if (!rec || rec->returning)
        return false;
    // A copy, because the record holding the name is erased before the free list is looked up.
    const std::string poolName = rec->poolName;
    PoolConfig* config = GetConfig(poolName);
    if (!config)
        return false;
    // A bean's own return hooks may ask for the same return again; that call is refused.
    itemsInUse.Find(pooledObject)->returning = true;

    std::vector<Component*> beans;
    CollectPooledBeans(*config, pooledObject, beans);
    // PreReturned comes first, while the fields are still injected and the objects taken under
    // this one are still in use.
    for (Component* c : beans)
        if (auto* p = static_cast<IPreReturned*>(ComponentAs(c, IPreReturned::StaticType())))
            p->PreReturned();

    ReturnSlaveBeans(pooledObject);
    // Callbacks run after the children went back but before the switch-off and the clearing of
    // fields, so they still see the bean wired.
    beforReturnEventProcessor.InvokeEvents(pooledObject);

    pooledObject->SetActive(false);
    config->SetItemsInUse(config->ItemsInUse() - 1);

    for (Component* c : beans) {
        IBean* b = AsBean(c);
        ClearBeanFields(b);
        prototypeBeansToOwnGameObject.erase(b);
    }

    gameObjectToLocalContexts.Erase(pooledObject);
    itemsInUse.Erase(pooledObject);
    // Goes on the free list only after all hooks have run; a take made from inside a hook
    // therefore can't get this object.
    storage[poolName].push_back(pooledObject);
    // A child returned on its own leaves the tree, so that its next take with a
    // master starts clean and its old master's return does not return it again.
    Unlink(pooledObject);

    Engine::Transform* t = pooledObject->GetTransform();
    Engine::Transform* wrapper = config->Wrapper() ? config->Wrapper()->GetTransform() : GetTransform();
    t->SetParent(wrapper, pooledObject->GetRectTransform() == nullptr);
    t->SetPosition(Origin);

    --itemInUseCount;
    return true;
}

bool BaseKestrinContext::ReturnBean(IBean* bean) {
    return ReturnBean(GetOwnGameObject(bean));
}

// Returns every object taken with this one as master. It recurses through ReturnBean, so
// grandchildren go back before their parents are switched off.
void BaseKestrinContext::ReturnSlaveBeans(GameObject* master) {
    auto it = masterToChild.find(master);
    if (it == masterToChild.end())
        return;
    // Taken off the tree first: each child's return unlinks it, and the list
    // must not change under the walk.
    const std::list<GameObject*> children = std::move(it->second);
    masterToChild.erase(it);
    for (GameObject* child : children) {
        ReturnBean(child);
        // ReturnBean normally removes this link itself; the erase covers a child it refused, for
        // example one already being returned.
        childToMaster.erase(child);
    }
}

Engine::Routine BaseKestrinContext::ReturnAfter(Engine::Ref<GameObject> pooledObject, uint64_t handOut,
                                                float seconds) {
    co_await Engine::WaitForSeconds{seconds};
    GameObject* g = pooledObject.Get();
    // The handle is empty if the object was destroyed during the wait.
    if (!g)
        co_return;
    // Returned early and handed out again meanwhile: the new holder keeps it.
    const PooledObject* rec = itemsInUse.Find(g);
    // If the object was taken as hand-out 7, returned early and taken again as 8, this timer still
    // holds 7 and leaves it alone.
    if (!rec || rec->handOut != handOut)
        co_return;
    ReturnBean(g);
}

// True means that the return was scheduled, not that it happened. A null object throws, while one
// that is not in use gives false.
bool BaseKestrinContext::ReturnBeanWithDelay(GameObject* pooledObject, float timeDelay) {
    if (!pooledObject)
        throw std::invalid_argument("key");
    const PooledObject* rec = itemsInUse.Find(pooledObject);
    if (!rec)
        return false;
    StartCoroutine(ReturnAfter(Engine::Ref<GameObject>(pooledObject), rec->handOut, timeDelay));
    return true;
}

bool BaseKestrinContext::ReturnBeanWithDelay(IBean* bean, float timeDelay) {
    return ReturnBeanWithDelay(GetOwnGameObject(bean), timeDelay);
}

bool BaseKestrinContext::AddBeforeReturnEvent(GameObject* pooledObject, ContextEvent contextEvent,
                                              IBean* bean) {
    // Refused for an object not in use, as the callback would otherwise wait for the return of
    // some later holder.
    if (!pooledObject || !itemsInUse.Contains(pooledObject))
        return false;
    beforReturnEventProcessor.AddEvent(pooledObject, std::move(contextEvent), bean);
    return true;
}

bool BaseKestrinContext::AddBeforeReturnEvent(IBean* bean, ContextEvent contextEvent) {
    if (!bean)
        return false;
    GameObject* own = GetOwnGameObject(bean);
    if (!own)
        return false;
    return AddBeforeReturnEvent(own, std::move(contextEvent), bean);
}

// ---------------------------------------------------------------------------
// Prototypes

IBean* BaseKestrinContext::CreatePrototypeOf(const TypeInfo& type, const Engine::Vector3& position,
                                             const Engine::Quaternion& rotation, Engine::Transform* parent,
                                             GameObject* master, PoolConfig* poolConfig) {
    // Without a given pool, the first one registered for the type is used. Several candidates are
    // logged as an error but do not stop the take; no candidate throws.
    if (!poolConfig) {
        PoolConfig* const* first = beanToPoolConfig.FirstOrNull(&type);
        if (!first) {
            LogAdditionalInfo();
            throw NoSuchBeanException("Cannot allocate prefab with provided IBean: " + type.FullName());
        }
        if (beanToPoolConfig.ValuesCount(&type) > 1)
            Engine::Log::Error("Kestrin: Resolving duplicate prefabs for type: {0}", type.FullName());
        poolConfig = *first;
    }
    return GetFromPool(type, poolConfig->Name(), position, rotation, parent, master);
}

IBean* BaseKestrinContext::CreatePrototypeFromPrefabOf(const TypeInfo& type, GameObject* prefab,
                                                       const Engine::Vector3& position,
                                                       const Engine::Quaternion& rotation,
                                                       Engine::Transform* parent, GameObject* master) {
    if (!prefab)
        throw std::invalid_argument("prefab");
    PoolConfig* config = GetConfig(prefab->GetName());
    // The first request for a template builds its pool with two objects; later ones find that pool
    // by the template's name.
    if (!config) {
        config = InitPoolingPrefab(prefab, 2);
        InitCustomConfig(config);
    }
    return CreatePrototypeOf(type, position, rotation, parent, master, config);
}

// Collects beans of the type by starting at each object in use and climbing from master to master.
// With firstOnly the search ends at the first bean found; otherwise a bean can appear several
// times, since two children of one master both climb through it.
std::vector<IBean*> BaseKestrinContext::FarBeanSearch(const TypeInfo& type, IBean* closestMasterBean,
                                                      bool firstOnly) {
    if (!beanToPoolConfig.ContainsKey(&type))
        throw NoSuchBeanException("Cannot find related pool config to bean type: " + type.FullName());
    std::vector<IBean*> out;
    Component* closest = ComponentOf(closestMasterBean);
    const TypeInfo* closestClass = closest ? &closest->GetType() : nullptr;
    // The keys are copied first, because ForgetIfDestroyed erases from itemsInUse and would
    // disturb a loop over it.
    std::vector<GameObject*> inUse;
    for (const auto& [obj, rec] : itemsInUse)
        inUse.push_back(obj);
    inUse.erase(
        std::remove_if(inUse.begin(), inUse.end(), [&](GameObject* o) { return ForgetIfDestroyed(o); }),
        inUse.end());
    for (GameObject* obj : inUse) {
        GameObject* current = obj;
        for (;;) {
            BeanRegistry& registry = GetBeanLocalContext(current);
            bool done = false;
            registry.ForEachValue(&type, [&](IBean* b) {
                if (done)
                    return;
                out.push_back(b);
                done = firstOnly;
            });
            if (done)
                return out;
            // The check comes after the lookup, so the context that GetBeanLocalContext gives for
            // a null object is searched too before the climb ends.
            if (!current)
                break;
            // The climb stops at the object holding closestMasterBean, whose own beans have
            // already been searched by then. It is recognised by the first bean registered there
            // under that bean's class.
            if (closestMasterBean) {
                IBean* const* first = registry.FirstOrNull(closestClass);
                if (first && *first == closestMasterBean)
                    break;
            }
            current = MasterOf(current);
        }
    }
    return out;
}

// Tells the watcher when lossingObject is about to go back to its pool. The notice is an ordinary
// before-return callback, so none is registered if that object is not in use.
void BaseKestrinContext::MakeBeanKnowALossOf(IKnowALoss* watcher, GameObject* lossingObject,
                                             IBean* lossingBean) {
    if (!watcher)
        throw std::invalid_argument("bean");
    GameObject* watcherOwn = GetOwnGameObject(watcher);
    // The watcher may be gone by the time the loss comes; the handle tells.
    Engine::Ref<Component> alive(ComponentOf(watcher));
    // A watcher without an own object needs only to be alive; a pooled one must also still be in
    // use, or a free object would be notified. Being a lambda, each registration is distinct, and
    // registering the same watcher twice notifies it twice.
    ContextEvent notify([this, watcher, watcherOwn, alive](GameObject* returned, IBean* lossBean) {
        if (alive && (!watcherOwn || (itemsInUse.Contains(watcherOwn) && !ForgetIfDestroyed(watcherOwn))))
            watcher->KnowALoss(returned, lossBean);
    });
    AddBeforeReturnEvent(lossingObject, std::move(notify), lossingBean);
}

} // namespace Quorvane::Template::Kestrin::Core

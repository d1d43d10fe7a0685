/*
 * Lends out clones of object templates and parks them, inactive, under one wrapper object per
 * pool. Pools are found by the template's name, handed-out clones by instance id in itemsInUse.
 * GetFromPool takes the last vacant clone, making one on the spot if there is none, and queues a
 * refill once the list runs empty; Update works through that queue. ReturnToPool runs the
 * callbacks, deactivates the clone, calls DeInit and parks it. PoolConfig::itemsInUse must change
 * together with the itemsInUse map, because the size limit is checked against it.
 */
#include "template/common/pool/PoolManager.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/util/Log.hpp"

#include <algorithm>
#include <stdexcept>

namespace Quorvane::Template::Common::Pool {

namespace {

bool IsRect(const Engine::GameObject* go) {
    return go->GetRectTransform() != nullptr;
}

} // namespace

void PoolManager::PostResolved() {
    autoFillUpdateProc =
        std::make_unique<SlowUpdate::SlowUpdateProc>([this] { AutoFillSlowUpdate(); }, AutoFillPeriod);
    PreinitConfig* config = preinitConfig.Get();
    if (!config)
        return;
    // The divisor shrinks the listed counts for lower preset indexes. With 3 presets it starts at
    // 4: index 0 gives 4 / 1 = 4, index 1 gives 4 / 2 = 2 and index 2 gives 4 / 3 = 1, so a count
    // of 20 becomes 5, 10 or 20. Without a quality manager both values are -1 and SavePreinitCoef
    // is used undivided.
    const int configsCount = qualityManager ? qualityManager->GetConfigsCount() : -1;
    const int currentIndex = qualityManager ? qualityManager->GetCurrentConfigIndex() : -1;
    int divisor = configsCount < 0 ? SavePreinitCoef : configsCount + 1;
    if (currentIndex >= 0)
        divisor /= currentIndex + 1;
    // An index past the preset count would divide by zero; fill in full instead.
    divisor = std::max(divisor, 1);
    for (size_t i = 0; i < config->PreinitList.size(); ++i) {
        const PreinitInfo& info = config->PreinitList[i];
        if (!info.Prefab)
            throw std::invalid_argument("PoolManager: row " + std::to_string(i) + " of the pre-fill list " +
                                        config->GetName() + " has no template");
        // Integer division may give 0, as 3 / 4 does, and InitPoolingPrefab ignores a count of 0;
        // the lower bound of 1 makes sure the row still gets its pool. A later row whose template
        // has the same name changes nothing.
        InitPoolingPrefab(info.Prefab.Get(), std::max(info.Count / divisor, 1));
    }
}

void PoolManager::Update() {
    if (autoFillUpdateProc)
        autoFillUpdateProc->ProceedOnFixedUpdate(-1);
}

void PoolManager::InitPoolingPrefab(Engine::GameObject* prefab, int initialCount) {
    if (!prefab)
        throw std::invalid_argument("PoolManager: the prefab is none");
    const std::string& poolName = prefab->GetName();
    // The name alone decides, so two different templates of the same name share the pool of
    // whichever came first.
    if (poolConfigsByName.count(poolName) || initialCount <= 0)
        return;
    // Pools are looked up by name, so a clone used as a template would get a pool apart from the
    // one it came from.
    if (poolName.find("(Clone)") != std::string::npos)
        throw std::invalid_argument("Prefab based objects are only allowed");

    PoolConfig config;
    config.Prefab = Engine::Ref<Engine::GameObject>(prefab);
    config.InitialCount = initialCount;
    // CompleteRequest applies this limit; the first fill below goes by initialCount alone.
    config.MaximumCount = 100;
    // Only the template's own components are looked at, not those of its children. Each class is
    // listed once, however many components of it there are, since CallInitables fetches them all
    // by class.
    for (const auto& c : prefab->Components()) {
        const Engine::TypeInfo& type = c->GetType();
        auto& list = config.initableComponents;
        if (type.Is(IInitable::StaticType()) && std::find(list.begin(), list.end(), &type) == list.end())
            list.push_back(&type);
    }

    Engine::GameObject* wrapper = Engine::GameObject::Create(poolName + "_Pool", GetTransform());
    wrapper->GetTransform()->SetPosition(createPoint);
    config.SetWrapper(wrapper);

    // The config, the fill requests and the in-use records hold plain pointers to the entries of
    // these two maps, so an entry must neither move nor be erased while the manager works.
    VacantList& vacant = storage[poolName];
    vacant.clear();
    vacant.reserve(static_cast<size_t>(initialCount));
    config.vacant = &vacant;
    // The pool is registered before its first clone is made, so code run by the cloning that asks
    // for the same template finds this pool instead of starting another.
    PoolConfig& stored = poolConfigsByName.emplace(poolName, std::move(config)).first->second;
    for (int i = 0; i < initialCount; ++i)
        InitObject(stored, vacant);
}

// Adds one parked clone to the list, or leaves the list as it was when cloning gives nothing.
// CompleteRequest compares the list's size before and after to notice that case.
void PoolManager::InitObject(PoolConfig& config, VacantList& vacant) {
    Engine::GameObject* wrapper = config.Wrapper();
    Engine::GameObject* clone =
        Engine::Instantiate(config.Prefab.Get(), wrapper ? wrapper->GetTransform() : nullptr);
    if (!clone)
        return;
    clone->GetTransform()->SetPosition(createPoint);
    clone->SetActive(false);
    vacant.emplace_back(clone);
}

void PoolManager::Attach(Engine::GameObject* clone, Engine::GameObject* parent) {
    // A rect transform keeps its local layout; other objects keep their world pose.
    clone->GetTransform()->SetParent(parent ? parent->GetTransform() : nullptr, !IsRect(clone));
}

Engine::GameObject* PoolManager::GetFromPool(Engine::GameObject* prefab) {
    // The first component is w, so this is the identity rotation.
    return GetFromPool(prefab, createPoint, Engine::Quaternion(1, 0, 0, 0));
}

Engine::GameObject* PoolManager::GetFromPool(Engine::GameObject* prefab, const Engine::Vector3& position,
                                             const Engine::Quaternion& rotation) {
    if (!prefab)
        throw std::invalid_argument("PoolManager: the prefab is none");
    auto found = poolConfigsByName.find(prefab->GetName());
    if (found == poolConfigsByName.end()) {
        // A template not seen before gets a pool of 2: the first take leaves one vacant, the
        // second empties the list and queues a refill.
        InitPoolingPrefab(prefab, 2);
        found = poolConfigsByName.find(prefab->GetName());
    }
    const std::string& poolName = found->first;
    PoolConfig& config = found->second;
    VacantList& vacant = *config.vacant;
    // A parked clone can only be gone if something destroyed it behind the pool's back.
    while (!vacant.empty() && !vacant.back())
        vacant.pop_back();
    if (vacant.empty()) {
        // Made at once rather than queued, because the caller needs a clone now.
        PoolFillRequest now{&vacant, &config, 1};
        CompleteRequest(now);
    }
    // Still empty when the pool is at its maximum or its template is gone. Callers get an
    // exception then, not null.
    if (vacant.empty())
        throw std::runtime_error("No such pool named " + poolName + " and quality " +
                                 std::to_string(qualityManager ? qualityManager->GetConfigsCount() : -1));

    Engine::GameObject* clone = vacant.back().Get();
    // Taken out from under the wrapper, so the clone becomes a root object; the pose is set after
    // this because changing the parent can affect it.
    Attach(clone, nullptr);
    clone->GetTransform()->SetPositionAndRotation(position, rotation);
    // Numbers this particular loan. The instance id stays the same each time a clone is reused, so
    // only this number lets ReturnAfter tell one loan from the next.
    const uint64_t handOut = nextHandOut++;
    InUse use{Engine::Ref<Engine::GameObject>(clone), &config, handOut};
    if (spareInUse.empty()) {
        itemsInUse[clone->GetInstanceID()] = std::move(use);
    } else {
        // Reuses a map node that ReturnToPool set aside, which spares an allocation for each
        // hand-out. The key can be changed only while the node is outside the map.
        InUseMap::node_type node = std::move(spareInUse.back());
        spareInUse.pop_back();
        node.key() = clone->GetInstanceID();
        node.mapped() = std::move(use);
        auto placed = itemsInUse.insert(std::move(node));
        // If the id is already present, insert gives the node back unused, so the record is moved
        // into the existing entry, just as the other branch overwrites it.
        if (!placed.inserted)
            placed.position->second = std::move(placed.node.mapped());
    }
    // Removed only now that the in-use record is stored, so a throw on the way here leaves the
    // clone listed.
    vacant.pop_back();

    // One request per pool is enough; a second for the same name would double the refill.
    if (vacant.empty() && !FindFillRequest(poolName))
        fillRequests.emplace_back(poolName, PoolFillRequest{&vacant, &config, RefillCount});

    // Counted before activation, so code that runs when the clone wakes and calls the pool meets a
    // complete record.
    config.itemsInUse += 1;
    clone->SetActive(true);
    CallInitables(clone, config, true);
    return clone;
}

void PoolManager::CallInitables(Engine::GameObject* clone, const PoolConfig& config, bool init) {
    if (config.initableComponents.empty())
        return;
    // A component matching several listed classes (a derived and its base) is called once.
    std::vector<Engine::Component*> found, all;
    for (const Engine::TypeInfo* type : config.initableComponents) {
        found.clear();
        clone->GetComponents(*type, found);
        for (Engine::Component* c : found)
            if (std::find(all.begin(), all.end(), c) == all.end())
                all.push_back(c);
    }
    // The search is finished before the first call, so a component added by some Init is not
    // called in this round.
    for (Engine::Component* c : all)
        if (IInitable* i = c->As<IInitable>()) {
            if (init)
                i->Init();
            else
                i->DeInit();
        }
}

// Makes at most one clone per call, whatever ToFillCount says, and returns how many it made. With
// 3 in use, none vacant and a maximum of 100 the target is 4, so one is made; with 99 in use and 1
// vacant the target is held at 100 and none is.
int PoolManager::CompleteRequest(PoolFillRequest& request) {
    PoolConfig& config = *request.Config;
    VacantList& vacant = *request.VacantObjects;
    // References to destroyed clones go first, since the arithmetic below takes the list's size as
    // the number of usable clones.
    vacant.erase(std::remove_if(vacant.begin(), vacant.end(), [](const auto& r) { return !r; }),
                 vacant.end());
    // Pruning walks the in-use records of all pools, so it is done only when the limit is reached,
    // and the limit is then tested again with the corrected count.
    if (config.itemsInUse >= config.MaximumCount)
        PruneLostItems(config);
    if (config.itemsInUse >= config.MaximumCount) {
        Engine::Log::Warning("PoolManager: pool, named {0} exceed maximum object count {1}",
                             config.Prefab ? config.Prefab->GetName() : std::string("(none)"),
                             config.MaximumCount);
        return 0;
    }
    const int target = std::min(config.MaximumCount, config.itemsInUse + static_cast<int>(vacant.size()) + 1);
    int created = 0;
    while (config.itemsInUse + static_cast<int>(vacant.size()) < target) {
        const size_t before = vacant.size();
        InitObject(config, vacant);
        if (vacant.size() == before)
            break; // the template is gone: nothing can be cloned
        ++created;
    }
    return created;
}

void PoolManager::PruneLostItems(PoolConfig& config) {
    // Handed-out clones destroyed by their users would otherwise count against
    // the maximum for ever.
    for (auto it = itemsInUse.begin(); it != itemsInUse.end();) {
        // The map is shared by all pools, so the config must match too, or this pool's count would
        // drop for another pool's clone.
        if (!it->second.object && it->second.config == &config) {
            config.itemsInUse -= 1;
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = itemsInUse.erase(it);
        } else {
            ++it;
        }
    }
}

// Serves only the front request and adds at most one clone per step, which spreads the cost of a
// refill over time.
void PoolManager::AutoFillSlowUpdate() {
    if (fillRequests.empty())
        return;
    // A new clone's Awake may take from another pool and add a request, which
    // can move the list: the request is found again afterwards.
    const std::string poolName = fillRequests.front().first;
    PoolFillRequest request = fillRequests.front().second;
    const int added = CompleteRequest(request);
    auto it = std::find_if(fillRequests.begin(), fillRequests.end(),
                           [&](const auto& r) { return r.first == poolName; });
    if (it == fillRequests.end())
        return;
    // The deduction goes to the queued entry, not to the copy. A request for 3 clones goes to 2, 1
    // and 0 in three successful steps and is then removed; a step that adds nothing leaves it
    // queued.
    it->second.ToFillCount -= added;
    if (it->second.ToFillCount <= 0)
        fillRequests.erase(it);
}

bool PoolManager::ReturnToPool(Engine::Component* component) {
    return ReturnToPool(component ? component->GetGameObject() : nullptr);
}

bool PoolManager::ReturnToPool(Engine::GameObject* pooledObject) {
    if (!pooledObject)
        return false;
    auto it = itemsInUse.find(pooledObject->GetInstanceID());
    // Returning a parked clone again changes nothing yet reports true, because it lies below the
    // manager in the hierarchy. The manager's own object is ruled out separately.
    if (it == itemsInUse.end())
        return pooledObject->GetTransform()->IsChildOf(GetTransform()) && pooledObject != GetGameObject();

    // Callbacks run while the clone is still active and recorded as in use, so PrefabOf still
    // answers for it inside them.
    eventProcessor.InvokeBeforeReturnToPoolEvents(pooledObject);
    pooledObject->SetActive(false);

    // Looked up again: a callback may have returned the object itself.
    it = itemsInUse.find(pooledObject->GetInstanceID());
    if (it == itemsInUse.end())
        return true;
    PoolConfig& config = *it->second.config;
    config.itemsInUse -= 1;
    CallInitables(pooledObject, config, false);

    // Takes the node out without freeing it, ready for the next hand-out to fill.
    spareInUse.push_back(itemsInUse.extract(it));
    // Cleared so that a spare node keeps no reference to the clone or its config.
    spareInUse.back().mapped() = InUse{};
    // Listed as vacant only after DeInit, so the clone cannot be handed out while its components
    // are still shutting down.
    config.vacant->emplace_back(pooledObject);
    Attach(pooledObject, config.Wrapper());
    pooledObject->GetTransform()->SetPosition(createPoint);
    return true;
}

bool PoolManager::ReturnToPoolWithDelay(Engine::Component* component, float seconds) {
    return ReturnToPoolWithDelay(component ? component->GetGameObject() : nullptr, seconds);
}

bool PoolManager::ReturnToPoolWithDelay(Engine::GameObject* pooledObject, float seconds) {
    if (!pooledObject)
        return false;
    auto it = itemsInUse.find(pooledObject->GetInstanceID());
    if (it == itemsInUse.end())
        return false;
    // Passes on the current loan number. If the clone is on loan 7, comes back early and goes out
    // again as loan 9, the waiting routine still holds 7 and leaves it alone.
    StartCoroutine(ReturnAfter(Engine::Ref<Engine::GameObject>(pooledObject), it->second.handOut, seconds));
    return true;
}

// The parameters are taken by value because the routine outlives the call that starts it, and the
// Ref reads as null if the object is destroyed during the wait.
Engine::Routine PoolManager::ReturnAfter(Engine::Ref<Engine::GameObject> pooledObject, uint64_t handOut,
                                         float seconds) {
    co_await Engine::WaitForSeconds{seconds};
    Engine::GameObject* go = pooledObject.Get();
    if (!go)
        co_return;
    // Returned early and handed out again meanwhile: the new holder keeps it.
    auto it = itemsInUse.find(go->GetInstanceID());
    if (it == itemsInUse.end() || it->second.handOut != handOut)
        co_return;
    ReturnToPool(go);
}

bool PoolManager::AddBeforeReturnEvent(Engine::GameObject* pooledObject, PoolEvent callback) {
    // Callbacks are accepted only for a clone on loan, since ReturnToPool runs them only for such
    // a clone.
    if (!pooledObject || !itemsInUse.count(pooledObject->GetInstanceID()))
        return false;
    eventProcessor.AddBeforeReturnToPoolEvent(pooledObject, std::move(callback));
    return true;
}

Engine::GameObject* PoolManager::PrefabOf(Engine::GameObject* pooledObject) {
    if (!pooledObject)
        return nullptr;
    auto it = itemsInUse.find(pooledObject->GetInstanceID());
    if (it == itemsInUse.end())
        return nullptr;
    // Null as well when the template itself has been destroyed, so null does not prove that the
    // object is not on loan.
    return it->second.config->Prefab.Get();
}

const PoolManager::PoolConfig* PoolManager::FindPoolConfig(const std::string& poolName) const {
    auto it = poolConfigsByName.find(poolName);
    return it == poolConfigsByName.end() ? nullptr : &it->second;
}

// Counts list entries, which can include clones destroyed while parked until GetFromPool or
// CompleteRequest drops them.
size_t PoolManager::VacantCount(const std::string& poolName) const {
    auto it = storage.find(poolName);
    return it == storage.end() ? 0 : it->second.size();
}

// The result points into fillRequests, so do not keep it across a call that may add or remove a
// request.
const PoolManager::PoolFillRequest* PoolManager::FindFillRequest(const std::string& poolName) const {
    for (const auto& [name, request] : fillRequests)
        if (name == poolName)
            return &request;
    return nullptr;
}

FF_STRUCT_TYPE(PreinitInfo, "Quorvane.Template.Common.Pool.PreinitInfo") {
    // A count of 0 is allowed, but PostResolved raises it to 1, so the row still makes one clone.
    t.Field("Prefab", &PreinitInfo::Prefab).Field("Count", &PreinitInfo::Count).Range(0, 10000);
}

FF_TYPE(PreinitConfig, "Quorvane.Template.Common.Pool.PreinitConfig", Engine::Asset) {
    t.Field("PreinitList", &PreinitConfig::PreinitList);
}

FF_TYPE(PoolManager, "Quorvane.Template.Common.Pool.PoolManager", Engine::Behaviour) {
    // The quality manager may be absent: PostResolved and GetFromPool both test it for null and
    // use -1 instead.
    t.Implements<IPoolManager, Kestrin::Core::IPostResolved>()
        .Singleton()
        .Inject("qualityManager", &PoolManager::qualityManager)
        .Field("createPoint", &PoolManager::createPoint)
        .Field("preinitConfig", &PoolManager::preinitConfig);
}

} // namespace Quorvane::Template::Common::Pool

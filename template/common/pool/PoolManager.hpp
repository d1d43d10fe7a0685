#pragma once
#include "template/common/pool/IInitable.hpp"
#include "template/common/pool/IPoolManager.hpp"
#include "template/common/pool/PoolEventProcessor.hpp"
#include "template/common/pool/PreinitConfig.hpp"
#include "template/common/slow_update/SlowUpdateProc.hpp"
#include "template/global/quality/IQualityManager.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quorvane::Template::Common::Pool {

class PoolManager : public Engine::Behaviour, public IPoolManager, public Kestrin::Core::IPostResolved {
    FF_OBJECT(PoolManager)
public:
    // Divisor of the pre-fill counts when the quality manager gives no usable preset count.
    static constexpr int SavePreinitCoef = 2;
    static constexpr float AutoFillPeriod = 0.6f;
    // Clones asked for when a pool runs empty. They are added one per run of the refill timer, so
    // a full refill takes at least three runs.
    static constexpr int RefillCount = 3;

    using VacantList = std::vector<Engine::Ref<Engine::GameObject>>;

    class PoolConfig {
    public:
        Engine::Ref<Engine::GameObject> Prefab;
        int InitialCount = 2;
        // Limit on handed-out and vacant clones together, applied by CompleteRequest when it adds
        // more.
        int MaximumCount = 100;
        // The classes of the template's own components that implement IInitable, each once.
        const std::vector<const Engine::TypeInfo*>& InitableComponents() const { return initableComponents; }

        Engine::GameObject* Wrapper() const { return wrapper.Get(); }
        void SetWrapper(Engine::GameObject* w) { wrapper = Engine::Ref<Engine::GameObject>(w); }
        int ItemsInUse() const { return itemsInUse; }
        // Changes the counter only. The manager's in-use records are not touched, so the limit
        // check then works with a number that may differ from them.
        void SetItemsInUse(int n) { itemsInUse = n; }

    private:
        friend class PoolManager;
        std::vector<const Engine::TypeInfo*> initableComponents;
        VacantList* vacant = nullptr; // the pool's list in storage
        Engine::Ref<Engine::GameObject> wrapper;
        int itemsInUse = 0;
    };

    struct PoolFillRequest {
        VacantList* VacantObjects = nullptr; // the pool's list in storage
        PoolConfig* Config = nullptr;
        // Clones still to be added; AutoFillSlowUpdate lowers it by what each run made and erases
        // the request at 0 or less.
        int ToFillCount = 0;
    };

    // Injected.
    Global::Quality::IQualityManager* qualityManager = nullptr;
    // Scene settings.
    Engine::Vector3 createPoint{0, 0, 0};
    Engine::Ref<PreinitConfig> preinitConfig;

    void PostResolved() override;

    using IPoolManager::GetFromPool;
    void InitPoolingPrefab(Engine::GameObject* prefab, int initialCount) override;
    Engine::GameObject* GetFromPool(Engine::GameObject* prefab) override;
    Engine::GameObject* GetFromPool(Engine::GameObject* prefab, const Engine::Vector3& position,
                                    const Engine::Quaternion& rotation) override;
    bool ReturnToPool(Engine::Component* component) override;
    bool ReturnToPool(Engine::GameObject* pooledObject) override;
    bool ReturnToPoolWithDelay(Engine::Component* component, float seconds) override;
    bool ReturnToPoolWithDelay(Engine::GameObject* pooledObject, float seconds) override;
    bool AddBeforeReturnEvent(Engine::GameObject* pooledObject, PoolEvent callback) override;
    Engine::GameObject* PrefabOf(Engine::GameObject* pooledObject) override;

    // Inspection (tests, diagnostics).
    const PoolConfig* FindPoolConfig(const std::string& poolName) const;
    size_t VacantCount(const std::string& poolName) const;
    // Covers all pools, and includes clones destroyed by their users until PruneLostItems removes
    // their records.
    size_t ItemsInUseCount() const { return itemsInUse.size(); }
    // The pending refill of a pool, or none.
    const PoolFillRequest* FindFillRequest(const std::string& poolName) const;
    size_t FillRequestCount() const { return fillRequests.size(); }

protected:
    void Update() override;

private:
    // One handed-out clone. The Ref lets PruneLostItems notice that the clone was destroyed, and
    // the config pointer leads back to its pool without a search by name.
    struct InUse {
        Engine::Ref<Engine::GameObject> object;
        PoolConfig* config = nullptr;
        // Tells a delayed return whether the object is still on the hand-out it was scheduled for.
        uint64_t handOut = 0;
    };

    void InitObject(PoolConfig& config, VacantList& vacant);
    int CompleteRequest(PoolFillRequest& request);
    void AutoFillSlowUpdate();
    void CallInitables(Engine::GameObject* clone, const PoolConfig& config, bool init);
    void PruneLostItems(PoolConfig& config);
    Engine::Routine ReturnAfter(Engine::Ref<Engine::GameObject> pooledObject, uint64_t handOut,
                                float seconds);
    static void Attach(Engine::GameObject* clone, Engine::GameObject* parent);

    std::unordered_map<std::string, VacantList> storage;
    using InUseMap = std::unordered_map<int64_t, InUse>; // by instance id
    InUseMap itemsInUse;
    // Entries of objects given back, kept for the next hand-out: a take and a
    // return allocate nothing once the pool has been as busy before.
    std::vector<InUseMap::node_type> spareInUse;
    std::unordered_map<std::string, PoolConfig> poolConfigsByName;
    // In the order the requests were made; at most one per pool.
    std::vector<std::pair<std::string, PoolFillRequest>> fillRequests;
    PoolEventProcessor eventProcessor;
    std::unique_ptr<SlowUpdate::SlowUpdateProc> autoFillUpdateProc;
    // Only ever counts up, so two hand-outs of the same clone can be told apart.
    uint64_t nextHandOut = 1;
};

} // namespace Quorvane::Template::Common::Pool

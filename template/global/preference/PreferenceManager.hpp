#pragma once
#include "template/common/slow_update/SlowUpdateProc.hpp"
#include "template/global/json/IJSONSerializer.hpp"
#include "template/global/main_thread/IMainThreadExecutor.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/global/preference/ISerializationKeyBuilder.hpp"

#include "engine/core/Behaviour.hpp"
#include "engine/core/WorkerThread.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Quorvane::Template::Global::Preference {

// The preference store. The cache is the truth for reads; changed values are
// persisted by two periodic background writes (the key list every 30 s, the
// values every 31 s of game time) and at once on pause, resume and quit.
class PreferenceManager : public Engine::Behaviour,
                          public IPreferenceManager,
                          public Kestrin::Core::IPostResolved {
    FF_OBJECT(PreferenceManager)
public:
    static constexpr float SerializationCountdown = 30.0f;
    static constexpr float SerializationCallBias = 1.0f;

    using ValueMap = std::unordered_map<std::string, Json::BoxedValue>;
    using EntryList = std::vector<std::pair<std::string, std::string>>;

    // The worker's part of a value write: entry key (prefix + key) and JSON
    // text of every value of the batch.
    static EntryList SerializePrefs(const Json::IJSONSerializer& serializer, const std::string& prefix,
                                    const ValueMap& batch);

    // The worker that turns snapshots into JSON text. Its thread lives as long
    // as the worker and is stopped and joined by its destructor.
    class WorkingThreadExecuter {
    public:
        using Task = std::function<void()>;
        explicit WorkingThreadExecuter(MainThread::IMainThreadExecutor* mainThreadExecutor);
        ~WorkingThreadExecuter();
        WorkingThreadExecuter(const WorkingThreadExecuter&) = delete;
        WorkingThreadExecuter& operator=(const WorkingThreadExecuter&) = delete;

        void Run(Task action);
        // Returns once every task queued so far has run: the hand-off point
        // after which the results wait for the main thread.
        void WaitUntilIdle();

        // Called by tasks on the worker: work for the main thread. The worker
        // never calls the main-thread executor itself, so no other service is
        // touched from this thread while the services are being destroyed.
        void HandBack(std::function<void()> action, bool global);
        // Main thread: queues the handed-back work on the main-thread executor.
        void ForwardHandBacks();

    private:
        struct HandOff {
            std::function<void()> action;
            bool global;
        };
        std::vector<HandOff> handBacks; // guarded by handBacksLock
        std::mutex handBacksLock;
        MainThread::IMainThreadExecutor* mainThreadExecutor;
        Engine::WorkerThread worker; // last: starts once the rest is in place
    };

    PreferenceManager();
    ~PreferenceManager() override;

    void PostResolved() override;
    void SaveBoxed(const std::string& key, const Json::BoxedValue& value) override;
    Json::BoxedValue LoadBoxed(const std::string& key, const Json::BoxedValue& defaultValue) override;
    void EmergencySave() override;

    // Read access for tests and reports.
    const std::vector<std::string>& Keys() const { return cacheOrder; }
    const ValueMap& PendingChanges() const { return changes; }
    WorkingThreadExecuter* Worker() const { return workingThreadExecuter.get(); }
    const Common::SlowUpdate::SlowUpdateProc* KeysUpdateProc() const {
        return serializationKeysUpdateProc.get();
    }
    const Common::SlowUpdate::SlowUpdateProc* PrefsUpdateProc() const {
        return serializationPrefsUpdateProc.get();
    }

protected:
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void PullKeys();
    void PullPrefs();
    Json::BoxedValue PullObject(const std::string& key);
    void PushDataParallelKeys();
    void PushDataParallelPrefs();
    template <class Work, class Apply> void HandOffWrite(Work work, Apply apply);
    void SerializeKeysInstantly();
    void SerializePrefsInstantly();
    void ForceSaving();
    // True while the store could not be read at all (held by another process
    // since start-up). Once it opens, the stored values of keys this run did not
    // save are read, and the defaults read meanwhile are stored.
    bool StoreUnread();
    std::string Prefix() const;
    std::string KeyListEntry() const;
    // Stops and joins the worker; with `serializerGone` the store also stops
    // using the serializer, whose object is being destroyed.
    void StopWorker(bool serializerGone);
    bool CanSerialize(const char* what) const;

    ValueMap cache;
    std::vector<std::string> cacheOrder; // the keys of `cache` in the order they became known
    ValueMap changes;
    std::vector<std::string> cachedKeys;
    std::unique_ptr<WorkingThreadExecuter> workingThreadExecuter;
    std::unique_ptr<Common::SlowUpdate::SlowUpdateProc> serializationKeysUpdateProc;
    std::unique_ptr<Common::SlowUpdate::SlowUpdateProc> serializationPrefsUpdateProc;
    Json::IJSONSerializer* serializer = nullptr;
    MainThread::IMainThreadExecutor* mainThreadExecutor = nullptr;
    ISerializationKeyBuilder* serializationKeyBuilder = nullptr;
    bool forceSave = false;
    // Until the store can be read, defaults are not stored and the key list is
    // not written, so that neither overwrites what the store holds.
    bool storeUnread = false;
    // Counts immediate writes. A background write prepared before the latest
    // one holds nothing newer than what that write stored, and is dropped.
    uint64_t immediateWrites = 0;
    // Hand-backs queued on the main thread check that the store still exists.
    std::shared_ptr<PreferenceManager*> alive;
    // The worker uses the serializer, which may live on another object: the
    // worker is stopped before that object goes.
    int serializerWatch = 0;
};

} // namespace Quorvane::Template::Global::Preference

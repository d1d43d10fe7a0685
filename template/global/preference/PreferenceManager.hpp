#pragma once
#include "template/common/slow_update/SlowUpdateProc.hpp"
#include "template/global/json/IJSONSerializer.hpp"
#include "template/global/main_thread/IMainThreadExecutor.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/global/preference/ISerializationKeyBuilder.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/WorkerThread.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvane::Template::Global::Preference {

// The preference store. The cache is the truth for reads; changed values are
// persisted by periodic background writes and at once on pause, resume and
// quit. Every 30 s of game time the key list is snapshot when it changed, and
// every 31 s the changed values are; the worker turns both into JSON and
// writes them into the store's file in one transaction, on a connection of
// its own. The main thread only takes the snapshots and, once the write is in
// the file, drops what it wrote from the pending changes.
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

    // The worker that turns snapshots into JSON text and writes it. Its thread
    // lives as long as the worker and is stopped and joined by its destructor.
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
        Engine::WorkerThread worker; // last: started once the rest is in place
    };

    PreferenceManager();
    ~PreferenceManager() override;

    void PostResolved() override;
    void SaveBoxed(const std::string& key, const Json::BoxedValue& value) override;
    Json::BoxedValue LoadBoxed(const std::string& key, const Json::BoxedValue& defaultValue) override;
    void EmergencySave() override;

    // Read access for tests and reports.
    const std::vector<std::string>& Keys() const { return cacheOrder; }
    // Every change not yet known to be persisted: those handed to the worker, then the later ones.
    ValueMap PendingChanges() const;
    bool HasPendingChanges() const { return !changes.empty() || !inFlight.empty(); }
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
    // The key list's text, made on the worker for the next value write.
    struct ListText {
        size_t count = 0; // keys in the list (set on the main thread)
        std::string text; // set on the worker
    };
    // A periodic write as the worker hands it back.
    struct BackgroundWrite {
        enum class Outcome { Written, Skipped, Failed, ForTheMainThread } outcome = Outcome::Failed;
        Engine::KeyValueStore::Entries entries; // the store's pending entries first, then this store's
        size_t ownFrom = 0;                     // where this store's entries begin
        std::shared_ptr<const ValueMap> batch;
        size_t listed = 0; // keys in the key list written, 0 when it was not part of the write
        Engine::KeyValueStore::WriteMark mark;
        std::string error; // empty when the failure was reported where it happened
    };
    bool KeyListChanged() const;
    void SnapshotKeys();
    void ApplyBackgroundWrite(BackgroundWrite& write);
    // A batch that did not reach the store is pending again, under the changes made since.
    void PendAgain(const ValueMap& batch);
    bool IsPending(const std::string& key) const;
    // Sets the key list's entry; flushes the store unless the values' write that follows will.
    void SerializeKeysInstantly(bool flush = true);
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
    ValueMap changes;                    // changed since the latest hand-off to the worker
    // The batches handed to the worker and not yet in the store, oldest first.
    // The worker reads them while they are here; nobody changes them.
    std::vector<std::shared_ptr<const ValueMap>> inFlight;
    // The latest snapshot of the key list handed to the worker; shared with it, never changed.
    std::shared_ptr<const std::vector<std::string>> cachedKeys;
    std::shared_ptr<ListText> pendingList; // the snapshot's text, for the next value write
    // The first `keysStored` keys of `cacheOrder` are the key list the store holds.
    size_t keysStored = 0;
    std::shared_ptr<Engine::KeyValueStore::Writer> storeWriter;
    bool reportedWriteFailure = false;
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
    // Hand-backs queued on the main thread check that the store still exists.
    std::shared_ptr<PreferenceManager*> alive;
    // The worker uses the serializer, which may live on another object: the
    // worker is stopped before that object goes.
    int serializerWatch = 0;
};

} // namespace Quorvane::Template::Global::Preference

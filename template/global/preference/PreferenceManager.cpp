/*
 * Keeps typed settings in a memory cache and writes their changes to the engine's key-value store.
 * PostResolved reads the key list and then the values; loads and saves afterwards work on the
 * cache and the map of pending changes. Update drives two timers that snapshot this state,
 * serialize it on a worker and bring the text back through the main-thread executor, where the
 * store is written. Pause, quit and EmergencySave write synchronously and advance an epoch that
 * voids background results still under way. While the store cannot be opened, StoreUnread holds
 * back the key list and later merges what was stored.
 */
#include "template/global/preference/PreferenceManager.hpp"

#include "template/global/preference/DestructionWatch.hpp"
#include "template/kestrin/core/KestrinContext.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <string>
#include <utility>

namespace Quorvane::Template::Global::Preference {

using Common::SlowUpdate::SlowUpdateProc;
using Json::BoxedValue;

// ---------------------------------------------------------------------------
// Worker

PreferenceManager::WorkingThreadExecuter::WorkingThreadExecuter(
    MainThread::IMainThreadExecutor* mainThreadExecutor_)
    : mainThreadExecutor(mainThreadExecutor_), worker(1, [this](const std::string& message) {
          // The failure is reported through the hand-back queue, so the log call is made on the
          // main thread. It goes as scene work, so a scene unload can drop the message.
          HandBack(
              [message] {
                  Engine::Log::Error("PreferenceManager: background serialization failed: {0}", message);
              },
              false);
      }) {
    worker.Start();
}

// Tasks still queued at shutdown are dropped: shutting down follows the
// synchronous write of everything pending.
PreferenceManager::WorkingThreadExecuter::~WorkingThreadExecuter() {
    worker.Stop();
}

void PreferenceManager::WorkingThreadExecuter::Run(Task action) {
    if (!action) {
        Engine::Log::Error("ExternalThreadExecutor: cannot run null action");
        return;
    }
    worker.Push(std::move(action));
}

// Covers the worker's tasks only. Writes they handed back still wait for ForwardHandBacks and then
// for the main-thread executor.
void PreferenceManager::WorkingThreadExecuter::WaitUntilIdle() {
    worker.WaitUntilIdle();
}

// Called on the worker while the main thread collects the list, hence the lock.
void PreferenceManager::WorkingThreadExecuter::HandBack(std::function<void()> action, bool global) {
    std::lock_guard<std::mutex> guard(handBacksLock);
    handBacks.push_back({std::move(action), global});
}

void PreferenceManager::WorkingThreadExecuter::ForwardHandBacks() {
    std::vector<HandOff> ready;
    {
        std::lock_guard<std::mutex> guard(handBacksLock);
        // Swapping empties the shared list in one step, so the worker is not held up while the
        // actions are forwarded in their order.
        ready.swap(handBacks);
    }
    // Without an executor the collected actions are discarded with the local list.
    if (!mainThreadExecutor)
        return;
    for (HandOff& h : ready) {
        // Store writes are handed back as global, so a scene change between serializing and
        // writing does not lose them.
        if (h.global)
            mainThreadExecutor->RunGlobal(std::move(h.action));
        else
            mainThreadExecutor->Run(std::move(h.action));
    }
}

// ---------------------------------------------------------------------------
// Store

PreferenceManager::PreferenceManager() : alive(std::make_shared<PreferenceManager*>(this)) {
    cachedKeys.reserve(200);
}

PreferenceManager::~PreferenceManager() {
    StopWorker(false);
}

// Can be called repeatedly: a second call finds no worker and a zero watch id. OnDestroy and the
// destructor both rely on this.
void PreferenceManager::StopWorker(bool serializerGone) {
    // The worker ends before the serializer pointer is cleared, since its tasks carry their own
    // raw copy of that pointer.
    workingThreadExecuter.reset();
    if (serializerGone)
        serializer = nullptr;
    // At shutdown the world or the watch system may already be gone, so neither is created anew
    // just to unwatch.
    if (serializerWatch && Engine::World::Current())
        if (auto* watch = Engine::World::Current()->FindSystem<DestructionWatch>())
            watch->Unwatch(serializerWatch);
    serializerWatch = 0;
}

bool PreferenceManager::CanSerialize(const char* what) const {
    if (serializer)
        return true;
    Engine::Log::Error("PreferenceManager: no serializer, {0} skipped", what);
    return false;
}

std::string PreferenceManager::Prefix() const {
    return serializationKeyBuilder ? serializationKeyBuilder->BuildKey("") : std::string{};
}

// The key list shares the prefix of the values, with the postfix in place of a key, so no
// preference may use the postfix as its key.
std::string PreferenceManager::KeyListEntry() const {
    return serializationKeyBuilder
               ? serializationKeyBuilder->BuildKey(serializationKeyBuilder->GetSerializationPostfix())
               : std::string{};
}

void PreferenceManager::PostResolved() {
    forceSave = false;
    workingThreadExecuter = std::make_unique<WorkingThreadExecuter>(mainThreadExecutor);
    // Worker tasks use the serializer, so its destruction has to stop the worker first. A
    // serializer that is no component, or is this object, needs no watch.
    if (Engine::Component* c = Kestrin::Core::ComponentOf(serializer); c && c != this)
        serializerWatch = DestructionWatch::Get().Watch(c, [this] {
            // The watch removed its entry before calling, so zeroing the id makes StopWorker skip
            // Unwatch.
            serializerWatch = 0;
            StopWorker(true);
        });
    storeUnread = Engine::KeyValueStore::Get().IsWaitingToOpen();
    if (storeUnread)
        Engine::Log::Warning(
            "PreferenceManager: the store cannot be read yet; defaults are used, and only the "
            "values saved during the run are written once it opens");
    if (CanSerialize("reading the stored values")) {
        // Keys come first, because PullPrefs reads values only for the keys in cacheOrder.
        PullKeys();
        PullPrefs();
    }
    // Created last: Update and ForceSaving take a missing keys timer to mean that start-up has not
    // finished.
    serializationKeysUpdateProc =
        std::make_unique<SlowUpdateProc>([this] { PushDataParallelKeys(); }, SerializationCountdown);
    // The longer countdown keeps the first values write from falling due together with the first
    // key-list write.
    serializationPrefsUpdateProc = std::make_unique<SlowUpdateProc>(
        [this] { PushDataParallelPrefs(); }, SerializationCountdown + SerializationCallBias);
}

// Fills the cache with null placeholders for the known keys. An empty entry means nothing was
// stored; an entry of the wrong kind or one that cannot be parsed leads to recovery from the names
// of the stored entries.
void PreferenceManager::PullKeys() {
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
    const std::string entry = KeyListEntry();
    const std::string kept = entry + ".unreadable";
    std::string problem;
    if (kv.KindOf(entry) == Engine::KeyValueStore::EntryKind::Int) {
        problem = "it holds an integer";
    } else {
        const std::string text = kv.GetString(entry);
        if (text.empty())
            return;
        std::optional<Json::StringList> keys;
        try {
            keys = serializer->Deserialize<Json::StringList>(text);
            if (!keys)
                problem = "it is not a list of keys";
        } catch (const std::exception& e) {
            problem = e.what();
        }
        if (problem.empty()) {
            // A key listed twice enters cacheOrder once, because emplace fails for the second.
            for (const std::string& key : *keys)
                if (cache.emplace(key, BoxedValue{}).second)
                    cacheOrder.push_back(key);
            return;
        }
        // The next key-list write replaces the entry: its text is kept beside it.
        kv.SetString(kept, text);
    }
    // Every value entry carries the prefix, so the store itself still knows the
    // keys: read them all rather than let defaults overwrite intact values.
    const std::string prefix = Prefix();
    size_t recovered = 0;
    for (const std::string& stored : kv.StringKeysWithPrefix(prefix)) {
        // The list and its kept copy carry the prefix too but are not values.
        if (stored == entry || stored == kept)
            continue;
        // With the prefix "p_", the entry "p_score" gives back the key "score".
        std::string key = stored.substr(prefix.size());
        if (cache.emplace(key, BoxedValue{}).second) {
            cacheOrder.push_back(std::move(key));
            ++recovered;
        }
    }
    Engine::Log::Error(
        "PreferenceManager: Can't load the key list with key {0} ({1}); {2} keys recovered from "
        "the stored entries under the prefix \"{3}\"{4}",
        entry, problem, recovered, prefix,
        kv.KindOf(kept) == Engine::KeyValueStore::EntryKind::String ? " (its text is kept under " + kept + ")"
                                                                    : std::string{});
}

void PreferenceManager::PullPrefs() {
    const std::vector<std::string> keys = cacheOrder;
    for (const std::string& key : keys)
        cache[key] = PullObject(key);
}

// Returns a null value for an empty or unreadable entry, which LoadBoxed answers with the default.
// The serializer is used unchecked, so callers test CanSerialize first.
BoxedValue PreferenceManager::PullObject(const std::string& key) {
    const std::string entry = Prefix() + key;
    const std::string text = Engine::KeyValueStore::Get().GetString(entry);
    if (text.empty())
        return {};
    try {
        return serializer->Deserialize(text);
    } catch (const std::exception& e) {
        Engine::Log::Error("PreferenceManager: Can't load value with key {0}", entry);
        Engine::Log::Error("PreferenceManager throws: {0}", e.what());
        return {};
    }
}

// More than a query: the first call that finds the store open reads the stored keys and values and
// merges them into the cache. True means the stored data is still unknown, either because the
// store is closed or because there is no serializer to read it.
bool PreferenceManager::StoreUnread() {
    if (!storeUnread)
        return false;
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
    if (kv.IsWaitingToOpen() || !CanSerialize("reading the stored values"))
        return true;
    // Cleared before the merge, so the merge happens once and later calls return at the top.
    storeUnread = false;
    PullKeys();
    const std::string prefix = Prefix();
    size_t read = 0;
    for (const std::string& key : cacheOrder) {
        if (changes.count(key))
            continue; // saved during the run: the run's value stands
        if (kv.KindOf(prefix + key) != Engine::KeyValueStore::EntryKind::None) {
            cache[key] = PullObject(key);
            ++read;
        } else if (!Json::IsNull(cache[key])) {
            changes[key] = cache[key]; // a default read during the run, stored as a first read stores it
        }
    }
    Engine::Log::Info("PreferenceManager: the store opened; {0} stored values read", read);
    return false;
}

void PreferenceManager::SaveBoxed(const std::string& key, const BoxedValue& value) {
    // cacheOrder grows only when the key is new, which keeps it at one entry for each cached key
    // and in the order first seen.
    auto [it, added] = cache.insert_or_assign(key, value);
    if (added)
        cacheOrder.push_back(key);
    // Only the latest value of a key is pending, so several saves between two writes cost one
    // store entry.
    changes.insert_or_assign(key, value);
}

BoxedValue PreferenceManager::LoadBoxed(const std::string& key, const BoxedValue& defaultValue) {
    auto it = cache.find(key);
    if (it != cache.end()) {
        const BoxedValue& cached = it->second;
        // A null default has no type to compare, so it accepts whatever non-null value is cached.
        if (!Json::IsNull(defaultValue)) {
            if (Json::IsNull(cached)) {
                // Listed but missing or unreadable in the store: no type to compare.
                // The stored text, if any, stays until a value is saved.
                Engine::Log::Error("PreferenceManager: the value at key {0} is absent or unreadable; the "
                                   "default is used",
                                   key);
                return defaultValue;
            }
            // The variant index stands for the type: an int stored under a key that is now asked
            // for as a float gives the default, and the cached int stays.
            if (cached.index() != defaultValue.index()) {
                Engine::Log::Error("Type of loaded value is not the same as default at key : " + key);
                return defaultValue;
            }
            return cached;
        }
        if (!Json::IsNull(cached))
            return cached;
    }
    if (StoreUnread()) {
        // Not stored: the store may hold a value that the default must not replace.
        if (cache.insert_or_assign(key, defaultValue).second)
            cacheOrder.push_back(key);
        return defaultValue;
    }
    SaveBoxed(key, defaultValue);
    return defaultValue;
}

void PreferenceManager::Update() {
    if (!serializationKeysUpdateProc || !workingThreadExecuter)
        return;
    // Comes first so that results finished since the last frame reach the executor even on a frame
    // that returns early below.
    workingThreadExecuter->ForwardHandBacks();
    StoreUnread();
    // EmergencySave has already written, so this frame only flushes again and leaves both timers
    // where they are.
    if (forceSave) {
        forceSave = false;
        Engine::KeyValueStore::Get().Flush();
        return;
    }
    const float delta = Engine::Time::DeltaTime();
    serializationKeysUpdateProc->ProceedOnFixedUpdate(delta);
    serializationPrefsUpdateProc->ProceedOnFixedUpdate(delta);
}

// Runs `work` on the worker and hands what it returns to `apply` on the main
// thread, unless the store went away or wrote synchronously since (the epoch
// of immediate writes moved on).
template <class Work, class Apply> void PreferenceManager::HandOffWrite(Work work, Apply apply) {
    WorkingThreadExecuter* worker = workingThreadExecuter.get();
    std::weak_ptr<PreferenceManager*> self = alive;
    // The epoch is copied when the task is queued. If it was 3 then and a synchronous write has
    // made it 4, the older text is dropped and cannot replace the newer. Nothing is lost by this,
    // as values not yet written are still in changes.
    worker->Run(
        [work = std::move(work), apply = std::move(apply), epoch = immediateWrites, worker, self]() mutable {
            auto result = work();
            worker->HandBack(
                [self, epoch, apply = std::move(apply), result = std::move(result)]() mutable {
                    const auto owner = self.lock();
                    if (!owner || (*owner)->immediateWrites != epoch)
                        return;
                    apply(**owner, result);
                },
                true);
        });
}

void PreferenceManager::PushDataParallelKeys() {
    if (StoreUnread())
        return; // the stored list names keys this run does not know yet
    // The worker gets its own copy of the list, because the main thread may add keys while it
    // serializes.
    cachedKeys = cacheOrder;
    Json::IJSONSerializer* s = serializer;
    HandOffWrite([snapshot = cachedKeys, s] { return s->Serialize(Json::Box(snapshot)); },
                 [entry = KeyListEntry()](PreferenceManager&, const std::string& text) {
                     Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
                     kv.SetString(entry, text);
                     kv.Flush();
                 });
}

// Takes everything it needs as arguments, so the worker can run it without touching the manager's
// members.
PreferenceManager::EntryList PreferenceManager::SerializePrefs(const Json::IJSONSerializer& s,
                                                               const std::string& prefix,
                                                               const ValueMap& batch) {
    EntryList out;
    out.reserve(batch.size());
    for (const auto& [key, value] : batch)
        out.emplace_back(prefix + key, s.Serialize(value));
    return out;
}

void PreferenceManager::PushDataParallelPrefs() {
    // Copied, not moved: the entries stay pending until the write is applied, so a failed or
    // dropped batch goes out again at a later interval.
    ValueMap batch = changes; // DuplicateChanges
    Json::IJSONSerializer* s = serializer;
    HandOffWrite(
        [batch = std::move(batch), prefix = Prefix(), s]() mutable {
            EntryList entries = SerializePrefs(*s, prefix, batch);
            return std::make_pair(std::move(batch), std::move(entries));
        },
        [](PreferenceManager& pm, const std::pair<ValueMap, EntryList>& written) {
            Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
            for (const auto& [entry, text] : written.second)
                kv.SetString(entry, text);
            kv.Flush();
            // A key changed again since the batch was taken stays pending.
            for (const auto& [key, value] : written.first) {
                // Compared by value: if 1 was written and the key now holds 2, the 2 stays
                // pending, while a key set back to 1 counts as written.
                auto it = pm.changes.find(key);
                if (it != pm.changes.end() && it->second == value)
                    pm.changes.erase(it);
            }
        });
}

void PreferenceManager::SerializeKeysInstantly() {
    // StoreUnread may merge the stored keys at this point, so the list written below includes
    // them. While it returns true, writing would replace the stored list with one that lacks its
    // keys.
    if (!CanSerialize("writing the key list") || StoreUnread())
        return;
    // Voids the background writes queued so far, values as well as keys; a voided batch of values
    // is still in changes.
    ++immediateWrites;
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
    kv.SetString(KeyListEntry(), serializer->Serialize(Json::Box(cacheOrder)));
    kv.Flush();
}

void PreferenceManager::SerializePrefsInstantly() {
    if (!CanSerialize("writing the values"))
        return;
    ++immediateWrites;
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
    // Remembered before the writes, because StoreUnread resets the flag once it finds the store
    // open.
    const bool wasUnread = storeUnread;
    // The whole batch is serialized before the first entry is set, so an exception there leaves
    // the store and changes as they were.
    for (const auto& [entry, text] : SerializePrefs(*serializer, Prefix(), changes))
        kv.SetString(entry, text);
    kv.Flush();
    changes.clear();
    // This write opened the store: the key list, skipped so far, goes out now.
    if (wasUnread && !StoreUnread()) {
        // The merge may have queued defaults read during the run, so the values go out again as
        // well. The flag is now false, so this nested call does not nest further.
        SerializeKeysInstantly();
        SerializePrefsInstantly();
    }
}

void PreferenceManager::ForceSaving() {
    // Before start-up has finished there is nothing loaded to write back.
    if (!serializationKeysUpdateProc)
        return;
    // Called from the engine's pause and quit notifications: a failure is
    // reported, and whatever was not written stays pending.
    try {
        // Both writes share one try block, so a failure in the key list also skips the values
        // until the next save.
        SerializeKeysInstantly();
        SerializePrefsInstantly();
    } catch (const std::exception& e) {
        Engine::Log::Error("PreferenceManager: saving failed: {0}", e.what());
    }
    // The flush below does what Update would have done for a pending EmergencySave.
    forceSave = false;
    Engine::KeyValueStore::Get().Flush();
}

// Unlike ForceSaving, it lets a serializer exception reach the caller.
void PreferenceManager::EmergencySave() {
    SerializeKeysInstantly();
    SerializePrefsInstantly();
    forceSave = true;
}

// The argument is ignored, so resuming saves as well as pausing.
void PreferenceManager::OnApplicationPause(bool) {
    ForceSaving();
}

void PreferenceManager::OnApplicationQuit() {
    ForceSaving();
}

void PreferenceManager::OnDestroy() {
    StopWorker(false);
}

// Type registrations last: nothing follows them, so the formatter leaves the file alone.
// clang-format off
FF_INTERFACE_TYPE(IPreferenceManager, "Quorvane.Template.Global.Preference.IPreferenceManager")
    .Extends<Kestrin::Core::IBean>()
FF_END

FF_TYPE(PreferenceManager, "Quorvane.Template.Global.Preference.PreferenceManager", Engine::Behaviour)
    .Implements<IPreferenceManager, Kestrin::Core::IPostResolved>()
    .Singleton()
    .PostResolveDependency<MainThread::IMainThreadExecutor, ISerializationKeyBuilder, Json::IJSONSerializer>()
    .Inject("serializer", &PreferenceManager::serializer)
    .Inject("mainThreadExecutor", &PreferenceManager::mainThreadExecutor)
    .Inject("serializationKeyBuilder", &PreferenceManager::serializationKeyBuilder)
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Preference

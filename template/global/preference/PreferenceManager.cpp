#include "template/global/preference/PreferenceManager.hpp"

#include "template/global/preference/DestructionWatch.hpp"
#include "template/kestrin/core/KestrinContext.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Strings.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <algorithm>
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

PreferenceManager::PreferenceManager() : alive(std::make_shared<PreferenceManager*>(this)) {}

PreferenceManager::~PreferenceManager() {
    StopWorker(false);
}

void PreferenceManager::StopWorker(bool serializerGone) {
    workingThreadExecuter.reset();
    storeWriter.reset();
    if (serializerGone)
        serializer = nullptr;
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
            const bool first = cacheOrder.empty();
            for (const std::string& key : *keys)
                if (cache.emplace(key, BoxedValue{}).second)
                    cacheOrder.push_back(key);
            if (first)
                keysStored = cacheOrder.size(); // the stored list is the run's list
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
        if (stored == entry || stored == kept)
            continue;
        std::string key = stored.substr(prefix.size());
        if (cache.emplace(key, BoxedValue{}).second) {
            cacheOrder.push_back(std::move(key));
            ++recovered;
        }
    }
    Engine::Log::Error(
        "PreferenceManager: Can't load the key list with key {0} ({1}); {2} keys recovered from "
        "the stored entries under the prefix \"{3}\"{4}",
        Engine::Excerpt(entry, 200), Engine::Excerpt(problem, 300), recovered, Engine::Excerpt(prefix, 200),
        kv.KindOf(kept) == Engine::KeyValueStore::EntryKind::String ? " (its text is kept under " + kept + ")"
                                                                    : std::string{});
}

void PreferenceManager::PullPrefs() {
    const std::vector<std::string> keys = cacheOrder;
    for (const std::string& key : keys)
        cache[key] = PullObject(key);
}

BoxedValue PreferenceManager::PullObject(const std::string& key) {
    const std::string entry = Prefix() + key;
    const std::string text = Engine::KeyValueStore::Get().GetString(entry);
    if (text.empty())
        return {};
    try {
        return serializer->Deserialize(text);
    } catch (const std::exception& e) {
        // The entry's key and the parser's excerpt of its text come from the store.
        Engine::Log::Error("PreferenceManager: Can't load value with key {0}", Engine::Excerpt(entry, 200));
        Engine::Log::Error("PreferenceManager throws: {0}", Engine::Excerpt(e.what(), 300));
        return {};
    }
}

bool PreferenceManager::StoreUnread() {
    if (!storeUnread)
        return false;
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
    if (kv.IsWaitingToOpen() || !CanSerialize("reading the stored values"))
        return true;
    storeUnread = false;
    PullKeys();
    const std::string prefix = Prefix();
    size_t read = 0;
    for (const std::string& key : cacheOrder) {
        if (IsPending(key))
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

bool PreferenceManager::KeyListChanged() const {
    // Keys are only ever appended: a list of the same length is the same list.
    return cacheOrder.size() != keysStored && !(pendingList && pendingList->count == cacheOrder.size());
}

void PreferenceManager::SnapshotKeys() {
    auto snapshot = std::make_shared<const std::vector<std::string>>(cacheOrder);
    auto list = std::make_shared<ListText>();
    list->count = snapshot->size();
    Json::IJSONSerializer* s = serializer;
    workingThreadExecuter->Run([snapshot, list, s] { list->text = s->Serialize(Json::Box(*snapshot)); });
    cachedKeys = std::move(snapshot);
    pendingList = std::move(list);
}

void PreferenceManager::PushDataParallelKeys() {
    if (StoreUnread())
        return; // the stored list names keys this run does not know yet
    if (KeyListChanged())
        SnapshotKeys();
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
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
    if (!storeWriter)
        storeWriter = kv.BackgroundWriter();
    // Keys that became known since the key-list procedure go out with their values.
    if (!storeUnread && KeyListChanged())
        SnapshotKeys();
    std::shared_ptr<ListText> list = std::move(pendingList);
    if (changes.empty() && !list && kv.PendingCount() == 0)
        return; // nothing to write
    auto job = std::make_shared<BackgroundWrite>();
    // The batch is the changes themselves, handed over rather than copied; `changes`
    // starts again empty and collects what is saved from now on.
    job->batch = std::make_shared<const ValueMap>(std::move(changes));
    changes = ValueMap{};
    inFlight.push_back(job->batch);
    std::shared_ptr<Engine::KeyValueStore::Writer> writer = storeWriter;
    if (writer) {
        // The store's own pending entries (the level flow's) go into the same transaction.
        job->mark = kv.Mark(&job->entries);
        job->ownFrom = job->entries.size();
    }
    WorkingThreadExecuter* worker = workingThreadExecuter.get();
    std::weak_ptr<PreferenceManager*> self = alive;
    worker->Run([job = std::move(job), list = std::move(list), writer = std::move(writer), prefix = Prefix(),
                 listEntry = KeyListEntry(), s = serializer, worker, self]() mutable {
        BackgroundWrite& write = *job;
        auto handBack = [&] {
            worker->HandBack(
                [self, job = std::move(job)]() mutable {
                    const auto owner = self.lock();
                    if (!owner)
                        return;
                    (*owner)->ApplyBackgroundWrite(*job);
                    // What is left of it (the batch, the texts the store replaced) is freed on the worker.
                    if (WorkingThreadExecuter* w = (*owner)->workingThreadExecuter.get())
                        w->Run([left = std::move(job)] {});
                },
                true);
        };
        try {
            write.entries.reserve(write.entries.size() + write.batch->size() + 1);
            if (list && !list->text.empty()) {
                write.entries.push_back({std::move(listEntry), std::move(list->text)});
                write.listed = list->count;
            }
            for (auto& [entry, text] : SerializePrefs(*s, prefix, *write.batch))
                write.entries.push_back({std::move(entry), std::move(text)});
        } catch (...) {
            // Reported by the worker; the batch is pending again.
            write.outcome = BackgroundWrite::Outcome::Failed;
            handBack();
            throw;
        }
        if (!writer) {
            write.outcome = BackgroundWrite::Outcome::ForTheMainThread;
        } else {
            using Result = Engine::KeyValueStore::Writer::Result;
            const Result r = writer->Write(write.entries, write.mark, &write.error);
            write.outcome = r == Result::Written   ? BackgroundWrite::Outcome::Written
                            : r == Result::Skipped ? BackgroundWrite::Outcome::Skipped
                                                   : BackgroundWrite::Outcome::Failed;
        }
        handBack();
    });
}

void PreferenceManager::ApplyBackgroundWrite(BackgroundWrite& write) {
    // Not in flight any more: an immediate write since wrote all of it, or newer.
    const auto it = std::find(inFlight.begin(), inFlight.end(), write.batch);
    if (it == inFlight.end())
        return;
    inFlight.erase(it);
    switch (write.outcome) {
    case BackgroundWrite::Outcome::Written:
        reportedWriteFailure = false;
        break;
    case BackgroundWrite::Outcome::ForTheMainThread: {
        // The store cannot be written from the worker (read-only, not open yet).
        Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
        for (size_t i = write.ownFrom; i < write.entries.size(); ++i)
            kv.SetString(write.entries[i].key, std::get<std::string>(write.entries[i].value));
        kv.Flush(); // a failed flush keeps the entries in the store's buffer for the next one
        break;
    }
    case BackgroundWrite::Outcome::Skipped:
        // The main thread flushed the store first: nothing was written.
        PendAgain(*write.batch);
        return;
    case BackgroundWrite::Outcome::Failed:
        if (!write.error.empty() && !reportedWriteFailure)
            Engine::Log::Error("PreferenceManager: the background write failed: {0}; {1} values stay pending "
                               "for the next write",
                               write.error, write.batch->size());
        reportedWriteFailure = reportedWriteFailure || !write.error.empty();
        PendAgain(*write.batch);
        return;
    }
    keysStored = std::max(keysStored, write.listed);
}

void PreferenceManager::PendAgain(const ValueMap& batch) {
    for (const auto& [key, value] : batch)
        changes.try_emplace(key, value); // a key saved since keeps its newer value
}

bool PreferenceManager::IsPending(const std::string& key) const {
    if (changes.count(key))
        return true;
    for (const auto& batch : inFlight)
        if (batch->count(key))
            return true;
    return false;
}

PreferenceManager::ValueMap PreferenceManager::PendingChanges() const {
    ValueMap out;
    for (const auto& batch : inFlight)
        for (const auto& [key, value] : *batch)
            out.insert_or_assign(key, value);
    for (const auto& [key, value] : changes)
        out.insert_or_assign(key, value);
    return out;
}

void PreferenceManager::SerializeKeysInstantly(bool flush) {
    if (!CanSerialize("writing the key list") || StoreUnread())
        return;
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
    kv.SetString(KeyListEntry(), serializer->Serialize(Json::Box(cacheOrder)));
    if (flush)
        kv.Flush();
    keysStored = cacheOrder.size();
    pendingList.reset();
}

void PreferenceManager::SerializePrefsInstantly() {
    if (!CanSerialize("writing the values"))
        return;
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
    const bool wasUnread = storeUnread;
    // The batches still with the worker first: this write takes them over (the
    // store drops their background write, which would land after this one).
    const std::string prefix = Prefix();
    for (const auto& batch : inFlight)
        for (const auto& [entry, text] : SerializePrefs(*serializer, prefix, *batch))
            kv.SetString(entry, text);
    for (const auto& [entry, text] : SerializePrefs(*serializer, prefix, changes))
        kv.SetString(entry, text);
    kv.Flush();
    changes.clear();
    inFlight.clear();
    // This write opened the store: the key list, skipped so far, goes out now.
    if (wasUnread && !StoreUnread()) {
        SerializeKeysInstantly();
        SerializePrefsInstantly();
    }
}

void PreferenceManager::ForceSaving() {
    if (!serializationKeysUpdateProc)
        return;
    // Called from the engine's pause and quit notifications: a failure is
    // reported, and whatever was not written stays pending.
    try {
        SerializeKeysInstantly(false);
        SerializePrefsInstantly();
    } catch (const std::exception& e) {
        Engine::Log::Error("PreferenceManager: saving failed: {0}", e.what());
    }
    forceSave = false;
    Engine::KeyValueStore::Get().Flush();
}

void PreferenceManager::EmergencySave() {
    // The key list goes out in the values' commit: a kill between two commits
    // would leave a list naming values that never arrived, and whatever else
    // the caller set in the store beside them (coins paid for a purchase)
    // would land without them.
    SerializeKeysInstantly(false);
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

FF_TYPE(PreferenceManager, "Quorvane.Template.Global.Preference.PreferenceManager", Engine::Behaviour) {
    t.Implements<IPreferenceManager, Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<MainThread::IMainThreadExecutor, ISerializationKeyBuilder,
                               Json::IJSONSerializer>()
        .Inject("serializer", &PreferenceManager::serializer)
        .Inject("mainThreadExecutor", &PreferenceManager::mainThreadExecutor)
        .Inject("serializationKeyBuilder", &PreferenceManager::serializationKeyBuilder);
}

} // namespace Quorvane::Template::Global::Preference

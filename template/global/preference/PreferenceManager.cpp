#include "template/global/preference/PreferenceManager.hpp"

#include "template/global/preference/DestructionWatch.hpp"
#include "template/kestrin/core/KestrinContext.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <exception>
#include <string>

namespace Quorvane::Template::Global::Preference {

using Common::SlowUpdate::SlowUpdateProc;
using Json::BoxedValue;

namespace {

std::string Describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Worker

PreferenceManager::WorkingThreadExecuter::WorkingThreadExecuter(
    MainThread::IMainThreadExecutor* mainThreadExecutor_)
    : mainThreadExecutor(mainThreadExecutor_), workingThread([this] { Loop(); }) {}

PreferenceManager::WorkingThreadExecuter::~WorkingThreadExecuter() {
    {
        std::lock_guard<std::mutex> guard(syncRoot);
        stopping = true;
    }
    workAvailable.notify_all();
    workingThread.join();
}

void PreferenceManager::WorkingThreadExecuter::Run(Task action) {
    if (!action) {
        Engine::Log::Error("ExternalThreadExecutor: cannot run null action");
        return;
    }
    {
        std::lock_guard<std::mutex> guard(syncRoot);
        actions.push_back(std::move(action));
    }
    workAvailable.notify_one();
}

void PreferenceManager::WorkingThreadExecuter::WaitUntilIdle() {
    std::unique_lock<std::mutex> guard(syncRoot);
    becameIdle.wait(guard, [this] { return (actions.empty() && !busy) || stopping; });
}

void PreferenceManager::WorkingThreadExecuter::Loop() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> guard(syncRoot);
            workAvailable.wait(guard, [this] { return !actions.empty() || stopping; });
            // Tasks still queued at shutdown are dropped: shutting down follows
            // the synchronous write of everything pending.
            if (stopping)
                return;
            task = std::move(actions.front());
            actions.pop_front();
            busy = true;
        }
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            std::string message = Describe(failure);
            HandBack(
                [message] {
                    Engine::Log::Error("PreferenceManager: background serialization failed: {0}", message);
                },
                false);
        }
        {
            std::lock_guard<std::mutex> guard(syncRoot);
            busy = false;
        }
        becameIdle.notify_all();
    }
}

void PreferenceManager::WorkingThreadExecuter::HandBack(std::function<void()> action, bool global) {
    std::lock_guard<std::mutex> guard(syncRoot);
    handBacks.push_back({std::move(action), global});
}

void PreferenceManager::WorkingThreadExecuter::ForwardHandBacks() {
    std::vector<HandOff> ready;
    {
        std::lock_guard<std::mutex> guard(syncRoot);
        ready.swap(handBacks);
    }
    if (!mainThreadExecutor)
        return;
    for (HandOff& h : ready) {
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

void PreferenceManager::StopWorker(bool serializerGone) {
    workingThreadExecuter.reset();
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

std::string PreferenceManager::KeyListEntry() const {
    return serializationKeyBuilder
               ? serializationKeyBuilder->BuildKey(serializationKeyBuilder->GetSerializationPostfix())
               : std::string{};
}

void PreferenceManager::PostResolved() {
    forceSave = false;
    workingThreadExecuter = std::make_unique<WorkingThreadExecuter>(mainThreadExecutor);
    if (Engine::Component* c = Kestrin::Core::ComponentOf(serializer); c && c != this)
        serializerWatch = DestructionWatch::Get().Watch(c, [this] {
            serializerWatch = 0;
            StopWorker(true);
        });
    storeUnread = Engine::KeyValueStore::Get().IsWaitingToOpen();
    if (storeUnread)
        Engine::Log::Warning(
            "PreferenceManager: the store cannot be read yet; defaults are used, and only the "
            "values saved during the run are written once it opens");
    if (CanSerialize("reading the stored values")) {
        PullKeys();
        PullPrefs();
    }
    serializationKeysUpdateProc =
        std::make_unique<SlowUpdateProc>([this] { PushDataParallelKeys(); }, SerializationCountdown);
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
        entry, problem, recovered, prefix,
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
        Engine::Log::Error("PreferenceManager: Can't load value with key {0}", entry);
        Engine::Log::Error("PreferenceManager throws: {0}", e.what());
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
    auto [it, added] = cache.insert_or_assign(key, value);
    if (added)
        cacheOrder.push_back(key);
    changes.insert_or_assign(key, value);
}

BoxedValue PreferenceManager::LoadBoxed(const std::string& key, const BoxedValue& defaultValue) {
    auto it = cache.find(key);
    if (it != cache.end()) {
        const BoxedValue& cached = it->second;
        if (!Json::IsNull(defaultValue)) {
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
    workingThreadExecuter->ForwardHandBacks();
    StoreUnread();
    if (forceSave) {
        forceSave = false;
        Engine::KeyValueStore::Get().Flush();
        return;
    }
    const float delta = Engine::Time::DeltaTime();
    serializationKeysUpdateProc->ProceedOnFixedUpdate(delta);
    serializationPrefsUpdateProc->ProceedOnFixedUpdate(delta);
}

void PreferenceManager::PushDataParallelKeys() {
    if (StoreUnread())
        return; // the stored list names keys this run does not know yet
    cachedKeys = cacheOrder;
    Json::IJSONSerializer* s = serializer;
    WorkingThreadExecuter* worker = workingThreadExecuter.get();
    std::weak_ptr<PreferenceManager*> self = alive;
    worker->Run(
        [snapshot = cachedKeys, entry = KeyListEntry(), epoch = immediateWrites, s, worker, self]() mutable {
            std::string text = s->Serialize(Json::Box(snapshot));
            worker->HandBack(
                [self, entry = std::move(entry), text = std::move(text), epoch] {
                    const auto owner = self.lock();
                    if (!owner || (*owner)->immediateWrites != epoch)
                        return;
                    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
                    kv.SetString(entry, text);
                    kv.Flush();
                },
                true);
        });
}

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
    ValueMap batch = changes; // DuplicateChanges
    Json::IJSONSerializer* s = serializer;
    WorkingThreadExecuter* worker = workingThreadExecuter.get();
    std::weak_ptr<PreferenceManager*> self = alive;
    worker->Run(
        [batch = std::move(batch), prefix = Prefix(), epoch = immediateWrites, s, worker, self]() mutable {
            EntryList entries = SerializePrefs(*s, prefix, batch);
            worker->HandBack(
                [self, batch = std::move(batch), entries = std::move(entries), epoch] {
                    const auto owner = self.lock();
                    if (!owner || (*owner)->immediateWrites != epoch)
                        return;
                    PreferenceManager& pm = **owner;
                    Engine::KeyValueStore& kv = Engine::KeyValueStore::Get();
                    for (const auto& [entry, text] : entries)
                        kv.SetString(entry, text);
                    kv.Flush();
                    // A key changed again since the batch was taken stays pending.
                    for (const auto& [key, value] : batch) {
                        auto it = pm.changes.find(key);
                        if (it != pm.changes.end() && it->second == value)
                            pm.changes.erase(it);
                    }
                },
                true);
        });
}

void PreferenceManager::SerializeKeysInstantly() {
    if (!CanSerialize("writing the key list") || StoreUnread())
        return;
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
    const bool wasUnread = storeUnread;
    for (const auto& [entry, text] : SerializePrefs(*serializer, Prefix(), changes))
        kv.SetString(entry, text);
    kv.Flush();
    changes.clear();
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
        SerializeKeysInstantly();
        SerializePrefsInstantly();
    } catch (const std::exception& e) {
        Engine::Log::Error("PreferenceManager: saving failed: {0}", e.what());
    }
    forceSave = false;
    Engine::KeyValueStore::Get().Flush();
}

void PreferenceManager::EmergencySave() {
    SerializeKeysInstantly();
    SerializePrefsInstantly();
    forceSave = true;
}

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

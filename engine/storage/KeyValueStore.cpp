/*
 * Keeps string and integer entries in memory and saves the changed ones to an SQLite file. A set
 * stamps its entry from a running counter and marks the key dirty; Flush, or a Writer with its own
 * connection, later writes entries in one transaction and clears the marks of those not set again
 * since. The memory mutex guards the entries, and the order mutex lets one file transaction run at
 * a time. A WriteMark ties a prepared write to its moment: the generation tells whether a Flush
 * has come since, the set counter which entries are newer.
 */
#include "engine/storage/KeyValueStore.hpp"
#include "engine/storage/detail/Sqlite.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/util/Log.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <system_error>

namespace Engine {

namespace {

// Writes every entry in the transaction the caller began and commits it; on
// any failure the transaction is rolled back and `error` says why.
bool UpsertAndCommit(sqlite3* db, sqlite3_stmt* upsert, const KeyValueStore::Entries& entries,
                     std::string& error) {
    for (const KeyValueStore::Entry& e : entries) {
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the entries must stay
        // unchanged until the step is done; the bindings are cleared right after it.
        sqlite3_bind_text(upsert, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_STATIC);
        if (const auto* s = std::get_if<std::string>(&e.value))
            sqlite3_bind_text(upsert, 2, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        else
            sqlite3_bind_int64(upsert, 2, std::get<int64_t>(e.value));
        const int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        if (rc != SQLITE_DONE) {
            error = LastError(db);
            // The rollback reports into its own string so that the first error is the one the
            // caller sees.
            std::string ignored;
            Exec(db, "ROLLBACK", ignored);
            return false;
        }
    }
    if (Exec(db, "COMMIT", error))
        return true;
    // A COMMIT that fails, for example on a busy file, can leave the transaction open, and the
    // next BEGIN on this connection would then fail.
    std::string ignored;
    Exec(db, "ROLLBACK", ignored);
    return false;
}

} // namespace

KeyValueStore& KeyValueStore::Get() {
    return World::Get().GetOrAddSystem<KeyValueStore>();
}

KeyValueStore::KeyValueStore() {
    // Without a current world the path is empty, and DefaultFolder turns to the environment.
    const World* world = World::Current();
    Open(DefaultFolder(world ? world->DataDir() : std::filesystem::path{}) / FileName, OpenWaitMs);
}

KeyValueStore::KeyValueStore(const std::filesystem::path& path, int openWaitMs) {
    Open(path, openWaitMs);
}

KeyValueStore::~KeyValueStore() {
    // Must come before Close, since Flush needs the open connection.
    Flush();
    Close();
}

std::filesystem::path KeyValueStore::DefaultFolder(const std::filesystem::path& dataDir) {
    if (!dataDir.empty())
        return dataDir;
    // Relative values of XDG_DATA_HOME are invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "freefall";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "freefall";
    // The last resort is a relative path, so it depends on the working directory of the process.
    return std::filesystem::path("freefall-data");
}

std::string KeyValueStore::GetString(const std::string& key) const {
    std::lock_guard<std::mutex> guard(shared->memory);
    auto it = values.find(key);
    if (it == values.end())
        return {};
    // An integer entry reads as an empty string, just like a missing key; KindOf tells them apart.
    const auto* s = std::get_if<std::string>(&it->second.value);
    return s ? *s : std::string{};
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> guard(shared->memory);
    // The stamp is taken under the same lock as the value, so a higher stamp means a later set.
    // Setting an equal value still counts as a change.
    values[key] = Slot{value, ++shared->sets};
    dirty.insert(key);
}

int KeyValueStore::GetInt(const std::string& key, int defaultValue) const {
    std::lock_guard<std::mutex> guard(shared->memory);
    auto it = values.find(key);
    if (it == values.end())
        return defaultValue;
    // Text is not parsed: a string entry "5" yields the default value.
    const auto* i = std::get_if<int64_t>(&it->second.value);
    return i ? static_cast<int>(*i) : defaultValue;
}

void KeyValueStore::SetInt(const std::string& key, int value) {
    std::lock_guard<std::mutex> guard(shared->memory);
    values[key] = Slot{static_cast<int64_t>(value), ++shared->sets};
    dirty.insert(key);
}

bool KeyValueStore::HasKey(const std::string& key) const {
    std::lock_guard<std::mutex> guard(shared->memory);
    return values.count(key) != 0;
}

KeyValueStore::EntryKind KeyValueStore::KindOf(const std::string& key) const {
    std::lock_guard<std::mutex> guard(shared->memory);
    auto it = values.find(key);
    if (it == values.end())
        return EntryKind::None;
    return std::holds_alternative<std::string>(it->second.value) ? EntryKind::String : EntryKind::Int;
}

std::vector<std::string> KeyValueStore::StringKeysWithPrefix(const std::string& prefix) const {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> guard(shared->memory);
    // Scans all entries. A key shorter than the prefix does not match, and an empty prefix matches
    // each string key.
    for (const auto& [key, value] : values)
        if (std::holds_alternative<std::string>(value.value) && key.compare(0, prefix.size(), prefix) == 0)
            out.push_back(key);
    std::sort(out.begin(), out.end());
    return out;
}

KeyValueStore::Entries KeyValueStore::AllEntries() const {
    Entries out;
    {
        std::lock_guard<std::mutex> guard(shared->memory);
        out.reserve(values.size());
        for (const auto& [key, slot] : values)
            out.push_back({key, slot.value});
    }
    // Sorted after the lock is released, since `out` is already a private copy.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

size_t KeyValueStore::PendingCount() const {
    std::lock_guard<std::mutex> guard(shared->memory);
    return dirty.size();
}

// Writes all pending changes on the calling thread. The failure returns come before the dirty
// marks are cleared, so a later Flush can try the same changes again.
bool KeyValueStore::Flush() {
    if (PendingCount() == 0)
        return true;
    // Counted before the write: a background write prepared earlier and not
    // yet in the file is dropped, its entries may be older than these.
    shared->generation.fetch_add(1);
    if (!reopenPath.empty() && !Reopen())
        return false;
    if (!db || !upsert) {
        Log::Error("Key-value store: no open store; {0} changes stay unsaved", PendingCount());
        return false;
    }
    MatchCheckpointsToWriter();
    Entries batch;
    // The copy and its counter are taken under one lock, so any set after this point has a stamp
    // above upTo.
    const uint64_t upTo = Mark(&batch).sets;
    std::string error;
    bool ok = true;
    {
        // A background write in progress finishes first.
        std::lock_guard<std::mutex> ordered(shared->order);
        // IMMEDIATE takes the write lock up front, so another connection's lock is met here and
        // not halfway through the entries.
        if (!Exec(db, "BEGIN IMMEDIATE", error)) {
            Log::Error("Key-value store: cannot start a write: {0}", error);
            return false;
        }
        ok = UpsertAndCommit(db, upsert, batch, error);
    }
    if (!ok) {
        Log::Error("Key-value store: write failed, {0} changes stay unsaved: {1}", batch.size(), error);
        return false;
    }
    {
        // What was set again meanwhile stays pending.
        std::lock_guard<std::mutex> guard(shared->memory);
        // With upTo at 7, a key stamped 7 is cleared, while one set again during the write has
        // stamp 8 and stays dirty.
        for (const Entry& e : batch)
            if (auto it = values.find(e.key); it != values.end() && it->second.set <= upTo)
                dirty.erase(e.key);
    }
#ifdef __EMSCRIPTEN__
    // In a browser the file lives in memory until the page copies it to
    // IndexedDB; each flush asks for that copy (the page's shell runs one at
    // a time and coalesces requests made meanwhile).
    MAIN_THREAD_ASYNC_EM_ASM({
        if (Module.ffSyncStore)
            Module.ffSyncStore();
    });
#endif
    return true;
}

// The main connection checkpoints by itself only while no Writer is alive, as a Writer does that
// work. A Writer can go without notice, so this is checked again on each Flush that reaches an
// open store.
void KeyValueStore::MatchCheckpointsToWriter() {
    const bool wanted = writer.expired();
    if (!db || wanted == autoCheckpoint)
        return;
    sqlite3_wal_autocheckpoint(db, wanted ? CheckpointPages : 0);
    autoCheckpoint = wanted;
}

std::shared_ptr<KeyValueStore::Writer> KeyValueStore::BackgroundWriter() {
#ifdef __EMSCRIPTEN__
    // Callers must be ready for none and use Flush instead.
    return nullptr;
#else
    if (!db || !upsert || file.empty() || readOnly || !reopenPath.empty())
        return nullptr;
    // Held weakly: callers share one Writer, and it closes its connection when the last of them
    // lets go.
    std::shared_ptr<Writer> w = writer.lock();
    if (!w) {
        w.reset(new Writer(file, shared));
        writer = w;
    }
    MatchCheckpointsToWriter();
    return w;
#endif
}

// Takes the mark and, when asked, appends copies of the dirty entries to `pending`. Each dirty key
// must exist in values, or at() throws.
KeyValueStore::WriteMark KeyValueStore::Mark(Entries* pending) const {
    std::lock_guard<std::mutex> guard(shared->memory);
    if (pending) {
        pending->reserve(dirty.size());
        for (const std::string& key : dirty)
            pending->push_back({key, values.at(key).value});
    }
    return {shared->generation.load(), shared->sets};
}

// ---------------------------------------------------------------------------
// Background writer

KeyValueStore::Writer::Writer(std::filesystem::path file_, std::shared_ptr<Shared> shared_)
    : file(std::move(file_)), shared(std::move(shared_)) {}

KeyValueStore::Writer::~Writer() {
    Disconnect();
}

void KeyValueStore::Writer::Disconnect() {
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    // Nulling both pointers makes a repeated call harmless and lets Write connect again.
    if (upsert)
        sqlite3_finalize(upsert);
    upsert = nullptr;
    if (db)
        sqlite3_close(db);
    db = nullptr;
}

bool KeyValueStore::Writer::Connect(std::string& error) {
    if (const auto odd = NotARegularFile(file)) {
        error = Quote(odd->string(), 300) + " is not a regular file";
        return false;
    }
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = LastError(db);
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        Disconnect();
        return false;
    }
    sqlite3_busy_timeout(db, WriteWaitMs);
    // The journal is checkpointed here, after the commit that grew it, not inside the commit.
    sqlite3_wal_hook(
        db,
        [](void* self, sqlite3*, const char*, int pages) {
            static_cast<Writer*>(self)->journalPages = pages;
            return SQLITE_OK;
        },
        this);
    if (!Exec(db, "PRAGMA synchronous = FULL", error) ||
        sqlite3_prepare_v2(db, UpsertSql, -1, &upsert, nullptr) != SQLITE_OK) {
        if (error.empty())
            error = LastError(db);
        Disconnect();
        return false;
    }
    return true;
}

// Commits prepared entries unless a Flush has come since the mark, then brings memory in line.
// After Skipped or Failed the entries are untouched; after Written their keys and values may have
// been moved or swapped, so they must not be reused.
KeyValueStore::Writer::Result KeyValueStore::Writer::Write(Entries& entries, const WriteMark& mark,
                                                           std::string* errorOut) {
    std::string error;
    auto fail = [&] {
        if (errorOut)
            *errorOut = error;
        return Result::Failed;
    };
    if (entries.empty())
        return shared->generation.load() == mark.generation ? Result::Written : Result::Skipped;
    if (!db && !Connect(error))
        return fail();
    {
        std::lock_guard<std::mutex> ordered(shared->order);
        // Checked while holding the order lock. Flush raises the generation before it waits for
        // that lock, so either the change is seen here and the write is skipped, or this commit
        // lands first and Flush's values go on top.
        if (shared->generation.load() != mark.generation)
            return Result::Skipped;
        if (!Exec(db, "BEGIN IMMEDIATE", error))
            return fail();
        if (!UpsertAndCommit(db, upsert, entries, error))
            return fail();
    }
    commits.fetch_add(1);
    {
        std::lock_guard<std::mutex> guard(shared->memory);
        for (Entry& e : entries) {
            // With mark.sets at 10, an entry stamped 12 keeps its value and stays dirty, while one
            // stamped 9 takes the written value and is no longer dirty. A key not yet in memory is
            // added.
            auto [it, added] = shared->values.try_emplace(std::move(e.key));
            if (!added && it->second.set > mark.sets)
                continue; // set again since: that value is the newer one, written or pending
            // Swapped, not assigned: the old text leaves with `entries`.
            std::swap(it->second.value, e.value);
            it->second.set = std::min(it->second.set, mark.sets);
            shared->dirty.erase(it->first);
        }
    }
    // Outside the lock: a checkpoint does not hold up the main thread's writes.
    if (journalPages >= CheckpointPages &&
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK) {
        // Reset only on success, so a failed checkpoint is tried again after the next write. The
        // journal hook reports the size afresh at each commit.
        journalPages = 0;
        checkpoints.fetch_add(1);
    }
    return Result::Written;
}

void KeyValueStore::OnApplicationPause(bool) {
    // Runs on pausing and resuming alike; with nothing pending, Flush returns at once.
    Flush();
}

void KeyValueStore::OnApplicationQuit() {
    Flush();
}

} // namespace Engine

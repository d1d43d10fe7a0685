// Opening the store: the file for writing when it can be, for reading when
// it can only be read (then again for writing later), a damaged one moved
// aside for inspection, and memory when there is no file to be had.
#include "engine/storage/KeyValueStore.hpp"
#include "engine/storage/detail/Sqlite.hpp"

#include "engine/core/util/Log.hpp"

#include <algorithm>
#include <ctime>
#include <system_error>

namespace Engine {

namespace {

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

} // namespace

void KeyValueStore::Open(const std::filesystem::path& path, int openWaitMs) {
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        Log::Error("Key-value store: cannot create the folder {0}: {1}; values are kept in memory only",
                   Quote(path.parent_path().string(), 300), ec.message());
        OpenInMemory();
        return;
    }
    if (const auto odd = NotARegularFile(path)) {
        Log::Error("Key-value store: {0} is not a regular file; values are kept in memory only and nothing "
                   "is saved",
                   Quote(odd->string(), 300));
        OpenInMemory();
        return;
    }
    std::string error;
    Failure failure = Failure::None;
    if (TryOpen(path, error, &failure, Access::ReadWrite, openWaitMs)) {
        file = path;
        return;
    }
    if (!std::filesystem::exists(path, ec)) {
        Log::Error("Key-value store: cannot create {0}: {1}; values are kept in memory only",
                   Quote(path.string(), 300), error);
        OpenInMemory();
        return;
    }
    OpenAfterFailure(path, failure, error, openWaitMs);
}

// The file is there but did not open for writing: locked, unwritable or
// damaged, each kept as well as it can be.
void KeyValueStore::OpenAfterFailure(const std::filesystem::path& path, Failure failure, std::string error,
                                     int openWaitMs) {
    std::error_code ec;
    switch (failure) {
    case Failure::Locked:
        // Another process holds the file longer than opening waits. Nothing can be
        // read; what this run writes is kept and goes to the file once it opens.
        Log::Error("Key-value store: {0} is locked by another process ({1}); stored values are not read, "
                   "and this run's values are written to it once it can be opened",
                   Quote(path.string(), 300), error);
        reopenPath = path;
        return;
    case Failure::Unwritable: {
        // Read-only, or no room for the journal: the values are still worth reading.
        std::string readError;
        if (TryOpen(path, readError, nullptr, Access::ReadOnly, openWaitMs) ||
            TryOpen(path, readError, nullptr, Access::Immutable, openWaitMs)) {
            Close(); // everything is in memory now; a reopen for writing opens anew
            file = path;
            readOnly = true;
            reopenPath = path;
            Log::Error("Key-value store: {0} cannot be written ({1}); its values are read, but nothing will "
                       "be saved while it stays so",
                       Quote(path.string(), 300), error);
            return;
        }
        Log::Error("Key-value store: cannot open {0}: {1} (read-only: {2}); values are kept in memory only",
                   Quote(path.string(), 300), error, readError);
        OpenInMemory();
        return;
    }
    case Failure::None:
    case Failure::Damaged:
        break;
    }
    // A file that is not a readable store is kept for inspection, never overwritten.
    Log::Error("Key-value store: {0} is not a valid store: {1}", Quote(path.string(), 300), error);
    MoveAside(path);
    if (std::filesystem::exists(path, ec)) {
        OpenInMemory();
        return;
    }
    if (TryOpen(path, error)) {
        file = path;
        return;
    }
    Log::Error("Key-value store: cannot create {0}: {1}; values are kept in memory only",
               Quote(path.string(), 300), error);
    OpenInMemory();
}

namespace {
// A file URI for SQLite: the characters that end or escape a path are encoded.
std::string FileUri(const std::filesystem::path& path, const char* query) {
    std::string out = "file:";
    for (char c : std::filesystem::absolute(path).string()) {
        if (c == '?' || c == '#' || c == '%') {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            out += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            out += c;
        }
    }
    return out + "?" + query;
}
} // namespace

// What an SQLite error says about the file. Locked and unwritable say that it
// is out of reach for now, not that its content is bad.
KeyValueStore::Failure KeyValueStore::FailureOf(sqlite3* db, int openResult) {
    switch (db ? sqlite3_errcode(db) & 0xff : openResult & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Failure::Locked;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
        return Failure::Unwritable;
    default:
        return Failure::Damaged;
    }
}

int KeyValueStore::OpenConnection(const std::filesystem::path& path, Access access, sqlite3** db) {
    switch (access) {
    case Access::ReadWrite:
        return sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    case Access::ReadOnly:
        return sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READONLY, nullptr);
    case Access::Immutable:
        break;
    }
    // A file nobody can write: read without the journal's shared memory.
    return sqlite3_open_v2(FileUri(path, "immutable=1").c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                           nullptr);
}

// Opening runs on the main thread while the store has no writer (a writer is
// only made for a store open for writing); the memory lock is taken all the same.
bool KeyValueStore::TryOpen(const std::filesystem::path& path, std::string& error, Failure* failure,
                            Access access, int waitMs) {
    Close();
    std::lock_guard<std::mutex> guard(shared->memory);
    values.clear();
    Failure found = Failure::None;
    const bool ok = OpenAndRead(path, access, waitMs, error, found);
    if (!ok) {
        Close();
        values.clear();
    }
    if (failure)
        *failure = found;
    return ok;
}

bool KeyValueStore::OpenAndRead(const std::filesystem::path& path, Access access, int waitMs,
                                std::string& error, Failure& found) {
    // Checked again at each open: a store retried later may have been replaced meanwhile.
    if (const auto odd = NotARegularFile(path); odd && path != ":memory:") {
        error = Quote(odd->string(), 300) + " is not a regular file";
        found = Failure::Unwritable;
        return false;
    }
    const int rc = OpenConnection(path, access, &db);
    if (rc != SQLITE_OK) {
        error = LastError(db);
        found = FailureOf(db, rc);
        return false;
    }
    // Another process may hold the file for a moment (a backup, a second instance).
    sqlite3_busy_timeout(db, waitMs);
    // FULL makes every commit durable on its own, not only against a crash of the process.
    if (access == Access::ReadWrite &&
        !(Exec(db, "PRAGMA journal_mode = WAL", error) && Exec(db, "PRAGMA synchronous = FULL", error) &&
          Exec(db, SchemaSql, error))) {
        found = FailureOf(db, rc);
        return false;
    }
    if (!CheckIntegrity(error, found) || !ReadValues(error, found))
        return false;
    if (access == Access::ReadWrite && sqlite3_prepare_v2(db, UpsertSql, -1, &upsert, nullptr) != SQLITE_OK) {
        error = LastError(db);
        found = FailureOf(db, rc);
        return false;
    }
    // Writes during the run wait less than opening: they block the frame.
    sqlite3_busy_timeout(db, std::min(waitMs, WriteWaitMs));
    return true;
}

// A store damaged inside (a torn copy, a disk fault) opens fine and fails later; find out now.
bool KeyValueStore::CheckIntegrity(std::string& error, Failure& found) {
    sqlite3_stmt* check = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK;
    if (ok && sqlite3_step(check) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (!text || std::string(text) != "ok") {
            error =
                text ? std::string(text).substr(0, std::string(text).find('\n')) : "integrity check failed";
            ok = false;
            found = Failure::Damaged;
        }
    } else if (ok) {
        ok = false;
    }
    if (!ok && error.empty()) {
        error = LastError(db);
        found = FailureOf(db, SQLITE_OK);
    }
    sqlite3_finalize(check);
    return ok;
}

bool KeyValueStore::ReadValues(std::string& error, Failure& found) {
    sqlite3_stmt* select = nullptr;
    bool ok = sqlite3_prepare_v2(db, SelectSql, -1, &select, nullptr) == SQLITE_OK;
    int step = SQLITE_ROW;
    while (ok && (step = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        if (!k)
            continue;
        std::string key(k, static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_type(select, 1)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            values[std::move(key)] = Slot{static_cast<int64_t>(sqlite3_column_int64(select, 1))};
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const auto* v = static_cast<const char*>(sqlite3_column_blob(select, 1));
            values[std::move(key)] =
                Slot{std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(select, 1)))};
            break;
        }
        default:
            break;
        }
    }
    if (ok && step != SQLITE_DONE)
        ok = false;
    if (!ok) {
        error = LastError(db);
        found = FailureOf(db, SQLITE_OK);
    }
    sqlite3_finalize(select);
    return ok;
}

bool KeyValueStore::Reopen() {
    std::unique_lock<std::mutex> guard(shared->memory);
    auto kept = std::move(values);
    guard.unlock();
    std::string error;
    const bool opened = TryOpen(reopenPath, error, nullptr, Access::ReadWrite, RetryWaitMs);
    guard.lock();
    if (!opened) {
        values = std::move(kept);
        if (!reportedUnsaved)
            Log::Error("Key-value store: {0} still cannot be written ({1}); unsaved changes: {2}",
                       Quote(reopenPath.string(), 300), error, dirty.size());
        reportedUnsaved = true;
        return false;
    }
    // The file is the truth for what this run did not write; this run's writes win.
    for (const std::string& key : dirty)
        values[key] = kept.at(key);
    Log::Warning("Key-value store: {0} can be written now; the {1} changes of this run are saved to it",
                 Quote(reopenPath.string(), 300), dirty.size());
    file = reopenPath;
    reopenPath.clear();
    readOnly = false;
    reportedUnsaved = false;
    return true;
}

void KeyValueStore::MoveAside(const std::filesystem::path& path) {
    std::string aside = path.string() + ".corrupt-" + Timestamp();
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n)
        aside = path.string() + ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        Log::Error("Key-value store: cannot move {0} aside: {1}; values are kept in memory only",
                   Quote(path.string(), 300), ec.message());
        return;
    }
    // A journal left next to the old file belongs to it: a fresh store must not replay it.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::filesystem::path side = path.string() + suffix;
        if (std::filesystem::exists(side, ec))
            std::filesystem::rename(side, aside + suffix, ec);
    }
    Log::Warning("Key-value store: moved the unreadable store aside to {0} and started a fresh one",
                 Quote(aside, 300));
}

void KeyValueStore::OpenInMemory() {
    file.clear();
    std::string error;
    if (!TryOpen(":memory:", error))
        Log::Error("Key-value store: cannot open an in-memory store: {0}", error);
}

void KeyValueStore::Close() {
    if (upsert)
        sqlite3_finalize(upsert);
    upsert = nullptr;
    if (db)
        sqlite3_close(db);
    db = nullptr;
    autoCheckpoint = true; // what a new connection starts with
}

} // namespace Engine

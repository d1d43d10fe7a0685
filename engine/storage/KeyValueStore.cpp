#include "engine/storage/KeyValueStore.hpp"

#include "engine/core/Log.hpp"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <system_error>

namespace Engine {

namespace {

constexpr const char* SchemaSql =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* SelectSql = "SELECT key, value FROM entries";
constexpr const char* UpsertSql = "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)";

std::string LastError(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : LastError(db);
    sqlite3_free(message);
    return false;
}

std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

} // namespace

KeyValueStore& KeyValueStore::Get() {
    return World::Get().GetOrAddSystem<KeyValueStore>();
}

KeyValueStore::KeyValueStore() {
    const World* world = World::Current();
    Open(DefaultFolder(world ? world->DataDir() : std::filesystem::path{}) / FileName);
}

KeyValueStore::KeyValueStore(const std::filesystem::path& path) {
    Open(path);
}

KeyValueStore::~KeyValueStore() {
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
    return std::filesystem::path("freefall-data");
}

void KeyValueStore::Open(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        Log::Error("Key-value store: cannot create the folder {0}: {1}; values are kept in memory only",
                   path.parent_path().string(), ec.message());
        OpenInMemory();
        return;
    }
    std::string error;
    bool damaged = false;
    if (TryOpen(path, error, &damaged)) {
        file = path;
        return;
    }
    if (!std::filesystem::exists(path, ec)) {
        Log::Error("Key-value store: cannot create {0}: {1}; values are kept in memory only", path.string(),
                   error);
        OpenInMemory();
        return;
    }
    // A sound store that is locked or out of reach is left as it is for the next run.
    if (!damaged) {
        Log::Error("Key-value store: cannot open {0}: {1}; values are kept in memory only", path.string(),
                   error);
        OpenInMemory();
        return;
    }
    // A file that is not a readable store is kept for inspection, never overwritten.
    Log::Error("Key-value store: {0} is not a valid store: {1}", path.string(), error);
    MoveAside(path);
    if (std::filesystem::exists(path, ec)) {
        OpenInMemory();
        return;
    }
    if (TryOpen(path, error)) {
        file = path;
        return;
    }
    Log::Error("Key-value store: cannot create {0}: {1}; values are kept in memory only", path.string(),
               error);
    OpenInMemory();
}

bool KeyValueStore::TryOpen(const std::filesystem::path& path, std::string& error, bool* damaged) {
    Close();
    values.clear();
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool ok = rc == SQLITE_OK;
    bool broken = false;
    // These say that the file is out of reach for now, not that its content is bad.
    auto noteFailure = [&] {
        switch (db ? sqlite3_errcode(db) & 0xff : rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_IOERR:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
            break;
        default:
            broken = true;
        }
    };
    if (!ok) {
        error = LastError(db);
        noteFailure();
    }
    // FULL makes every commit durable on its own, not only against a crash of the process.
    if (ok) {
        ok = Exec(db, "PRAGMA journal_mode = WAL", error) && Exec(db, "PRAGMA synchronous = FULL", error) &&
             Exec(db, SchemaSql, error);
        if (!ok)
            noteFailure();
    }
    if (ok) {
        // A store damaged inside (a torn copy, a disk fault) opens fine and fails later; find out now.
        sqlite3_stmt* check = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK;
        if (ok && sqlite3_step(check) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            if (!text || std::string(text) != "ok") {
                error = text ? std::string(text).substr(0, std::string(text).find('\n'))
                             : "integrity check failed";
                ok = false;
                broken = true;
            }
        } else if (ok) {
            ok = false;
        }
        if (!ok && error.empty()) {
            error = LastError(db);
            noteFailure();
        }
        sqlite3_finalize(check);
    }
    if (ok) {
        sqlite3_stmt* select = nullptr;
        ok = sqlite3_prepare_v2(db, SelectSql, -1, &select, nullptr) == SQLITE_OK;
        int step = SQLITE_ROW;
        while (ok && (step = sqlite3_step(select)) == SQLITE_ROW) {
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            if (!k)
                continue;
            std::string key(k, static_cast<size_t>(sqlite3_column_bytes(select, 0)));
            switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                values[std::move(key)] = static_cast<int64_t>(sqlite3_column_int64(select, 1));
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const auto* v = static_cast<const char*>(sqlite3_column_blob(select, 1));
                values[std::move(key)] =
                    std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(select, 1)));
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
            noteFailure();
        }
        sqlite3_finalize(select);
    }
    if (ok && sqlite3_prepare_v2(db, UpsertSql, -1, &upsert, nullptr) != SQLITE_OK) {
        error = LastError(db);
        noteFailure();
        ok = false;
    }
    if (!ok) {
        Close();
        values.clear();
    }
    if (damaged)
        *damaged = broken;
    return ok;
}

void KeyValueStore::MoveAside(const std::filesystem::path& path) {
    std::string aside = path.string() + ".corrupt-" + Timestamp();
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n)
        aside = path.string() + ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        Log::Error("Key-value store: cannot move {0} aside: {1}; values are kept in memory only",
                   path.string(), ec.message());
        return;
    }
    // A journal left next to the old file belongs to it: a fresh store must not replay it.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::filesystem::path side = path.string() + suffix;
        if (std::filesystem::exists(side, ec))
            std::filesystem::rename(side, aside + suffix, ec);
    }
    Log::Warning("Key-value store: moved the unreadable store aside to {0} and started a fresh one", aside);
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
}

std::string KeyValueStore::GetString(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end())
        return {};
    const auto* s = std::get_if<std::string>(&it->second);
    return s ? *s : std::string{};
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    values[key] = value;
    dirty.insert(key);
}

int KeyValueStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = values.find(key);
    if (it == values.end())
        return defaultValue;
    const auto* i = std::get_if<int64_t>(&it->second);
    return i ? static_cast<int>(*i) : defaultValue;
}

void KeyValueStore::SetInt(const std::string& key, int value) {
    values[key] = static_cast<int64_t>(value);
    dirty.insert(key);
}

bool KeyValueStore::HasKey(const std::string& key) const {
    return values.count(key) != 0;
}

bool KeyValueStore::Flush() {
    if (dirty.empty())
        return true;
    if (!db || !upsert) {
        Log::Error("Key-value store: no open store; {0} changes stay unsaved", dirty.size());
        return false;
    }
    std::string error;
    if (!Exec(db, "BEGIN IMMEDIATE", error)) {
        Log::Error("Key-value store: cannot start a write: {0}", error);
        return false;
    }
    bool ok = true;
    for (const std::string& key : dirty) {
        const Value& v = values.at(key);
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const auto* s = std::get_if<std::string>(&v))
            sqlite3_bind_text(upsert, 2, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        else
            sqlite3_bind_int64(upsert, 2, std::get<int64_t>(v));
        const int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        if (rc != SQLITE_DONE) {
            error = LastError(db);
            ok = false;
            break;
        }
    }
    if (ok && !Exec(db, "COMMIT", error))
        ok = false;
    if (!ok) {
        std::string ignored;
        Exec(db, "ROLLBACK", ignored);
        Log::Error("Key-value store: write failed, {0} changes stay unsaved: {1}", dirty.size(), error);
        return false;
    }
    dirty.clear();
    return true;
}

void KeyValueStore::OnApplicationPause(bool) {
    Flush();
}

void KeyValueStore::OnApplicationQuit() {
    Flush();
}

} // namespace Engine

#pragma once
// Internal to the storage module: the store's table and the SQLite calls its
// opening, its flushes and its background writer share.
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace Engine {

inline constexpr const char* SchemaSql =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
inline constexpr const char* SelectSql = "SELECT key, value FROM entries";
inline constexpr const char* UpsertSql = "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)";

inline std::string LastError(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

inline bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : LastError(db);
    sqlite3_free(message);
    return false;
}

// SQLite opens the store and its journal files with a plain open(), which
// blocks for ever on a named pipe and reads a device as if it were a file. The
// first of them that exists and is not a regular file (links followed), if any.
inline std::optional<std::filesystem::path> NotARegularFile(const std::filesystem::path& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::filesystem::path p = path.string() + suffix;
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(p, ec);
        if (status.type() != std::filesystem::file_type::regular &&
            status.type() != std::filesystem::file_type::not_found)
            return p;
    }
    return std::nullopt;
}

} // namespace Engine

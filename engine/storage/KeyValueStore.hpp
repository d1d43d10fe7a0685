#pragma once
// The persistent key-value store of the platform: strings and integers by key,
// kept in an SQLite database in the user's data folder.
//
// Reads are answered from memory; writes are buffered until Flush, which
// writes them in one transaction. A crash therefore loses at most what was
// not flushed yet and never leaves a half-written store. The application's
// pause, resume and quit notifications flush it.
#include "engine/core/World.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

class KeyValueStore : public EngineSystem {
public:
    // The store of the current world, in its data folder (see DefaultFolder).
    static KeyValueStore& Get();

    // Opens the store of the current world's data folder.
    KeyValueStore();
    // Opens (or creates) the store in `file`; tests and tools.
    explicit KeyValueStore(const std::filesystem::path& file);
    ~KeyValueStore() override;
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Empty when absent or when the entry holds an integer.
    std::string GetString(const std::string& key) const;
    void SetString(const std::string& key, const std::string& value);
    // `defaultValue` when absent or when the entry holds a string.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    bool HasKey(const std::string& key) const;

    // Writes every buffered change in one transaction. False (logged) when the
    // write failed; the changes then stay buffered for the next flush.
    bool Flush();
    size_t PendingCount() const { return dirty.size(); }

    // The database file; empty when the store could only be kept in memory.
    const std::filesystem::path& FilePath() const { return file; }

    // `dataDir` when given, else $XDG_DATA_HOME/freefall, else ~/.local/share/freefall.
    static std::filesystem::path DefaultFolder(const std::filesystem::path& dataDir);
    static constexpr const char* FileName = "store.sqlite3";

    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    using Value = std::variant<std::string, int64_t>;

    void Open(const std::filesystem::path& path);
    // `damaged` tells a file that is not a sound store from one that could not
    // be opened for another reason (locked by another process, no access).
    bool TryOpen(const std::filesystem::path& path, std::string& error, bool* damaged = nullptr);
    void MoveAside(const std::filesystem::path& path);
    void OpenInMemory();
    void Close();

    std::filesystem::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    std::unordered_map<std::string, Value> values;
    std::unordered_set<std::string> dirty;
};

} // namespace Engine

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
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

class KeyValueStore : public EngineSystem {
public:
    // The store of the current world, in its data folder (see DefaultFolder).
    static KeyValueStore& Get();

    // Opens the store of the current world's data folder.
    KeyValueStore();
    // Opens (or creates) the store in `file`; tests and tools. `openWaitMs` is how
    // long opening waits for another process's lock on the file to clear.
    explicit KeyValueStore(const std::filesystem::path& file, int openWaitMs = OpenWaitMs);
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
    enum class EntryKind { None, String, Int };
    EntryKind KindOf(const std::string& key) const;
    // The keys of every string entry that starts with `prefix`, sorted.
    std::vector<std::string> StringKeysWithPrefix(const std::string& prefix) const;

    // Writes every buffered change in one transaction. False (logged) when the
    // write failed; the changes then stay buffered for the next flush. A store
    // that could not be opened for writing is tried again first.
    bool Flush();
    size_t PendingCount() const { return dirty.size(); }

    // The database file; empty when the store could only be kept in memory.
    const std::filesystem::path& FilePath() const { return file; }
    // The file's values were read but it cannot be written (read-only, disk full).
    bool IsReadOnly() const { return readOnly; }
    // The file could not be opened (locked by another process); flushes try again.
    bool IsWaitingToOpen() const { return !reopenPath.empty() && !readOnly; }

    // How long opening waits for a lock of another process, and how long a write does.
    static constexpr int OpenWaitMs = 3000;
    static constexpr int WriteWaitMs = 1000;
    // A flush that tries to open the file again waits this long at most.
    static constexpr int RetryWaitMs = 100;

    // `dataDir` when given, else $XDG_DATA_HOME/freefall, else ~/.local/share/freefall.
    static std::filesystem::path DefaultFolder(const std::filesystem::path& dataDir);
    static constexpr const char* FileName = "store.sqlite3";

    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    using Value = std::variant<std::string, int64_t>;

    // Why a file could not be opened.
    enum class Failure { None, Locked, Unwritable, Damaged };
    enum class Access { ReadWrite, ReadOnly, Immutable };

    void Open(const std::filesystem::path& path, int openWaitMs);
    // Reads the file's values into `values`; `failure` tells a file that is not a
    // sound store from one that is locked or cannot be written.
    bool TryOpen(const std::filesystem::path& path, std::string& error, Failure* failure = nullptr,
                 Access access = Access::ReadWrite, int waitMs = OpenWaitMs);
    // Opens for writing a store that could only be read or not opened; the
    // changes buffered meanwhile are kept over the file's values.
    bool Reopen();
    void MoveAside(const std::filesystem::path& path);
    void OpenInMemory();
    void Close();

    std::filesystem::path file;
    std::filesystem::path reopenPath; // set while the file waits to be opened for writing
    bool readOnly = false;
    bool reportedUnsaved = false;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    std::unordered_map<std::string, Value> values;
    std::unordered_set<std::string> dirty;
};

} // namespace Engine

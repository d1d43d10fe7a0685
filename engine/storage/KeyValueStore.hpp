#pragma once
// The persistent key-value store of the platform: strings and integers by key,
// kept in an SQLite database in the user's data folder.
//
// Reads are answered from memory; writes are buffered until Flush, which
// writes them in one transaction. A crash therefore loses at most what was
// not flushed yet and never leaves a half-written store. The application's
// pause, resume and quit notifications flush it.
//
// A background thread can write into the same file on a connection of its
// own (Writer), so that large periodic writes, their disk syncs and the
// journal's checkpoints stay off the main thread. Writes keep their order: a
// background write prepared before a flush of the main thread is dropped if
// that flush reaches the file first.
#include "engine/core/world/World.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

class KeyValueStore : public EngineSystem {
    struct Shared;

public:
    using Value = std::variant<std::string, int64_t>;
    struct Entry {
        std::string key;
        Value value;
    };
    using Entries = std::vector<Entry>;

    // Where the store stood when a background write was prepared (main thread).
    struct WriteMark {
        uint64_t generation = 0; // flushes of the main thread so far
        uint64_t sets = 0;       // values set so far
    };

    // A connection of its own to the store's file, used by one background
    // thread at a time. Obtained on the main thread (BackgroundWriter); its
    // connection opens on the first Write.
    class Writer {
    public:
        enum class Result {
            Written, // in the file, durably
            Skipped, // the main thread flushed since the mark: the entries may be older than that flush
            Failed,  // not written (the file is held by another process, or cannot be written)
        };
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // Writes `entries` in one transaction (later entries of a key win) and
        // makes them the store's values, except where a value was set again since
        // `mark`; pending entries so written are no longer pending. `entries` is
        // left holding the texts it replaced, to be freed by the caller's thread.
        // After the commit the journal is copied into the database file when it
        // has grown past CheckpointPages.
        Result Write(Entries& entries, const WriteMark& mark, std::string* error = nullptr);
        uint64_t Commits() const { return commits.load(); }
        uint64_t Checkpoints() const { return checkpoints.load(); }

    private:
        friend class KeyValueStore;
        Writer(std::filesystem::path file, std::shared_ptr<Shared> shared);
        bool Connect(std::string& error);
        void Disconnect();

        std::filesystem::path file;
        std::shared_ptr<Shared> shared;
        sqlite3* db = nullptr; // used by the writing thread only
        sqlite3_stmt* upsert = nullptr;
        int journalPages = 0; // pages in the journal after the last commit
        std::atomic<uint64_t> commits{0};
        std::atomic<uint64_t> checkpoints{0};
    };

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
    // Every entry, sorted by key (what a recorded run starts from and ends with).
    Entries AllEntries() const;

    // Writes every buffered change in one transaction. False (logged) when the
    // write failed; the changes then stay buffered for the next flush. A store
    // that could not be opened for writing is tried again first.
    bool Flush();
    size_t PendingCount() const;

    // The background writer of this store's file; null when the store cannot be
    // written from another thread (kept in memory, read-only, waiting for another
    // process's lock, or in a browser, whose files live on the main thread).
    // While a writer exists, its writes checkpoint the journal, the main
    // thread's flushes do not.
    std::shared_ptr<Writer> BackgroundWriter();
    // What a background write carries: the mark, and (into `pending`) the
    // entries waiting for a flush, which it writes along with its own.
    WriteMark Mark(Entries* pending = nullptr) const;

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
    // A background write checkpoints the journal once it holds this many pages.
    static constexpr int CheckpointPages = 1000;

    // `dataDir` when given, else $XDG_DATA_HOME/freefall, else ~/.local/share/freefall.
    static std::filesystem::path DefaultFolder(const std::filesystem::path& dataDir);
    static constexpr const char* FileName = "store.sqlite3";

    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    struct Slot {
        Value value;
        uint64_t set = 0; // when it was set (see `sets`)
    };
    // Shared by the store and its writers. `order` orders the transactions of
    // their connections; `memory` guards the values, which the main thread
    // reads and sets and a writer updates after its commit. Neither lock is
    // held while the other is taken.
    struct Shared {
        std::mutex order;
        std::atomic<uint64_t> generation{0}; // flushes of the main thread
        mutable std::mutex memory;
        std::unordered_map<std::string, Slot> values;
        std::unordered_set<std::string> dirty;
        uint64_t sets = 0; // values set so far
    };
    // Why a file could not be opened.
    enum class Failure { None, Locked, Unwritable, Damaged };
    enum class Access { ReadWrite, ReadOnly, Immutable };

    void Open(const std::filesystem::path& path, int openWaitMs);
    void OpenAfterFailure(const std::filesystem::path& path, Failure failure, std::string error,
                          int openWaitMs);
    // Reads the file's values into `values`; `failure` tells a file that is not a
    // sound store from one that is locked or cannot be written.
    bool TryOpen(const std::filesystem::path& path, std::string& error, Failure* failure = nullptr,
                 Access access = Access::ReadWrite, int waitMs = OpenWaitMs);
    // What an SQLite error says about the file (`openResult`: the open's own
    // result, read when the open made no connection).
    static Failure FailureOf(sqlite3* db, int openResult);
    static int OpenConnection(const std::filesystem::path& path, Access access, sqlite3** db);
    // The steps of TryOpen, with the memory lock held; `found` says why a step failed.
    bool OpenAndRead(const std::filesystem::path& path, Access access, int waitMs, std::string& error,
                     Failure& found);
    bool CheckIntegrity(std::string& error, Failure& found);
    bool ReadValues(std::string& error, Failure& found);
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
    void MatchCheckpointsToWriter();

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::unordered_map<std::string, Slot>& values = shared->values;
    std::unordered_set<std::string>& dirty = shared->dirty;
    std::weak_ptr<Writer> writer;
    bool autoCheckpoint = true; // the main connection's commits checkpoint the journal
};

} // namespace Engine

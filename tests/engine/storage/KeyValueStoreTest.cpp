/*
 * Puts a key-value store kept in an SQLite file through plain use, damage, foreign locks,
 * unwritable places and sudden kills. Many tests write through one store, let its scope end, and
 * then open another on the same path or read the raw entry, which tells what is on disk from what
 * is in memory. Cases that change permissions or limits, may block or must be killed run in forked
 * children that answer by exit status or pipe. The background writer tests take a mark from the
 * store, write on another thread and check that the store follows.
 */
#include "engine/storage/KeyValueStore.hpp"

#include "tests/support/StoreProbe.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Engine::KeyValueStore;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Finds files moved aside by the mark in their names, directly in the folder and not below it. The
// order is unspecified, so callers use the count or the one file there is.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            out.push_back(e.path());
    return out;
}

// Each test gets its own folder and its own log capture, so files and messages do not carry over.
// File() gives the path the store will use, whether or not it exists yet.
class KeyValueStoreTest : public ::testing::Test {
protected:
    Testing::TempDir dir{"ff-kv"};
    Engine::LogCapture log;
    fs::path File() const { return dir.Path() / KeyValueStore::FileName; }
};

TEST_F(KeyValueStoreTest, StringsAndIntegersReadBackAfterReopen) {
    {
        // This store ends with the inner scope, so the second one can get the values just from the
        // file.
        KeyValueStore kv(File());
        kv.SetString("name", "value with \"quotes\" and ünïcode");
        kv.SetInt("level", 42);
        kv.SetInt("negative", -7);
        // An empty value and a missing key both read as "", so HasKey below is what tells them
        // apart.
        kv.SetString("empty", "");
        // Keys and values are data, never SQL.
        kv.SetString("'); DROP TABLE entries; --", "x'); DELETE FROM entries; --");
        EXPECT_TRUE(kv.Flush());
    }
    KeyValueStore kv(File());
    EXPECT_EQ(kv.GetString("name"), "value with \"quotes\" and ünïcode");
    EXPECT_EQ(kv.GetInt("level", 0), 42);
    EXPECT_EQ(kv.GetInt("negative", 0), -7);
    EXPECT_TRUE(kv.HasKey("empty"));
    EXPECT_EQ(kv.GetString("'); DROP TABLE entries; --"), "x'); DELETE FROM entries; --");
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(KeyValueStoreTest, AbsentOrOtherKindGivesDefault) {
    KeyValueStore kv(File());
    kv.SetInt("number", 5);
    kv.SetString("text", "12");
    struct Case {
        const char* key;
        int intDefault;
        int expectedInt;
        const char* expectedString;
    };
    // The kind counts, not the content: "text" holds "12", yet GetInt gives the default 9, and the
    // number 5 reads as an empty string.
    const Case cases[] = {{"missing", 3, 3, ""}, {"number", 9, 5, ""}, {"text", 9, 9, "12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(kv.GetInt(c.key, c.intDefault), c.expectedInt);
        EXPECT_EQ(kv.GetString(c.key), c.expectedString);
    }
    // A later write of the other kind replaces the entry.
    kv.SetString("number", "now text");
    EXPECT_EQ(kv.GetInt("number", -1), -1);
    EXPECT_EQ(kv.GetString("number"), "now text");
}

TEST_F(KeyValueStoreTest, WritesReachTheFileOnlyWhenFlushed) {
    KeyValueStore kv(File());
    kv.SetString("a", "1");
    kv.SetString("b", "2");
    EXPECT_EQ(kv.PendingCount(), 2u);
    // The raw read goes to the file past the store's memory, and nullopt means that there is no
    // such entry yet.
    EXPECT_EQ(Testing::ReadRawEntry(File(), "a"), std::nullopt);
    // Reads are served from memory before the flush.
    EXPECT_EQ(kv.GetString("a"), "1");
    ASSERT_TRUE(kv.Flush());
    EXPECT_EQ(kv.PendingCount(), 0u);
    EXPECT_EQ(Testing::ReadRawEntry(File(), "a"), "1");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "b"), "2");
    // For a key already in the file the old value stays there until the next flush: the raw read
    // gives "1", then "3".
    kv.SetString("a", "3");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "a"), "1");
    ASSERT_TRUE(kv.Flush());
    EXPECT_EQ(Testing::ReadRawEntry(File(), "a"), "3");
}

TEST_F(KeyValueStoreTest, FileThatIsNotAStoreIsMovedAsideAndAFreshOneStarts) {
    const std::string garbage = "this is not a database, just some text the player's disk held\n";
    WriteFile(File(), garbage);
    {
        KeyValueStore kv(File());
        EXPECT_EQ(kv.FilePath(), File());
        EXPECT_EQ(kv.GetString("anything"), "");
        kv.SetInt("level", 3);
        EXPECT_TRUE(kv.Flush());
    }
    const auto aside = AsideFiles(dir.Path());
    // One file, with the very bytes that were there before: what the player had is kept and not
    // overwritten by the new store.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), garbage);
    // The warning must name the new place and the error the old one, so that the file can be found
    // again from the log.
    EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Warning, aside[0].string()));
    EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Error, File().string()));
    KeyValueStore again(File());
    EXPECT_EQ(again.GetInt("level", 0), 3);
}

TEST_F(KeyValueStoreTest, StoreDamagedInsideIsMovedAside) {
    {
        KeyValueStore kv(File());
        // 200 values of 100 bytes come to 20000 bytes, more than the three pages of 4096 (12288
        // bytes) asserted below, so there are table pages to wreck.
        for (int i = 0; i < 200; ++i)
            kv.SetString("key" + std::to_string(i), std::string(100, 'v'));
        ASSERT_TRUE(kv.Flush());
    }
    // Read after the store has closed, as SQLite copies its journal into the database file when
    // the last connection goes.
    std::string bytes = ReadFile(File());
    ASSERT_GT(bytes.size(), 3u * 4096u);
    // Keep the header (page 1), wreck the table's pages behind it.
    for (size_t i = 4096; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5);
    WriteFile(File(), bytes);

    // The header still says this is a database, unlike the plain text in the test above, so the
    // damage has to be found in the pages behind it.
    KeyValueStore kv(File());
    EXPECT_EQ(kv.FilePath(), File());
    // The fresh store starts empty; nothing is carried over from the damaged one.
    EXPECT_EQ(kv.GetString("key1"), "");
    EXPECT_EQ(AsideFiles(dir.Path()).size(), 1u);
    kv.SetInt("fresh", 1);
    EXPECT_TRUE(kv.Flush());
}

// Another process holding the store (a second copy of the game, a tool reading
// it) is no sign of damage: the store is left where it is, with its values.
TEST_F(KeyValueStoreTest, StoreLockedByAnotherConnectionIsNeverMovedAside) {
    {
        KeyValueStore kv(File());
        kv.SetInt("level", 7);
        ASSERT_TRUE(kv.Flush());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    {
        // With 100 the constructor gives up while the lock is still held; the default waits long
        // enough to outlast the one second lock in a later test.
        KeyValueStore kv(File(), 100);
        EXPECT_TRUE(AsideFiles(dir.Path()).empty());
        EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Error, File().string()));
    }
    // Closing drops the lock, so the next store can open the same file and show that its value
    // survived.
    sqlite3_close(other);
    EXPECT_TRUE(AsideFiles(dir.Path()).empty());
    KeyValueStore kv(File());
    EXPECT_EQ(kv.GetInt("level", 0), 7);
}

// Another connection holding the store with an exclusive lock, as a second process would.
sqlite3* LockExclusively(const fs::path& file) {
    sqlite3* other = nullptr;
    // EXPECT is used because ASSERT returns from the function without a value, which does not
    // compile where a handle must be returned.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // The caller owns the connection, and closing it is what releases the lock.
    return other;
}

TEST_F(KeyValueStoreTest, LockHeldForAMomentAtStartUpIsWaitedFor) {
    {
        KeyValueStore kv(File());
        kv.SetInt("level", 7);
        ASSERT_TRUE(kv.Flush());
    }
    sqlite3* other = LockExclusively(File());
    // The connection is handed over by value and closed on this thread alone, after a second.
    // Meanwhile the constructor below has to wait, as the main thread can do nothing else to free
    // the file.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        sqlite3_close(other);
    });
    KeyValueStore kv(File());
    release.join();
    EXPECT_EQ(kv.FilePath(), File());
    EXPECT_EQ(kv.GetInt("level", 0), 7);
    // No error in the log shows that the store waited and opened, and did not first give up and
    // try again later.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    kv.SetInt("level", 8);
    EXPECT_TRUE(kv.Flush());
    EXPECT_EQ(Testing::ReadRawEntry(File(), "level"), "8");
}

TEST_F(KeyValueStoreTest, LockHeldLongerKeepsTheRunsWritesUntilTheFileOpens) {
    {
        KeyValueStore kv(File());
        kv.SetInt("level", 7);
        kv.SetString("other", "untouched");
        ASSERT_TRUE(kv.Flush());
    }
    sqlite3* other = LockExclusively(File());
    // Gives up after its short wait, but remembers that the file is there and locked, which is a
    // different state from having no usable file at all.
    KeyValueStore kv(File(), 100);
    EXPECT_TRUE(kv.IsWaitingToOpen());
    EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Error, "is locked by another process"));
    EXPECT_EQ(kv.BackgroundWriter(), nullptr) << "nothing is written around the main thread's retries";
    kv.SetInt("level", 8);
    kv.SetString("new", "written while locked");
    // Flush tries to open the file again and reports false while the lock lasts; the values stay
    // in memory and can be read.
    EXPECT_FALSE(kv.Flush());
    EXPECT_EQ(kv.GetInt("level", 0), 8);
    sqlite3_close(other);
    // The same call now opens the file and writes what was collected. Entries the run never set
    // must come through unchanged, so the new values are merged into the store and do not replace
    // it.
    EXPECT_TRUE(kv.Flush());
    EXPECT_NE(kv.BackgroundWriter(), nullptr);
    EXPECT_FALSE(kv.IsWaitingToOpen());
    EXPECT_EQ(kv.FilePath(), File());
    EXPECT_EQ(kv.GetString("other"), "untouched"); // what the run did not write is read now
    EXPECT_EQ(Testing::ReadRawEntry(File(), "level"), "8");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "new"), "written while locked");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "other"), "untouched");
    EXPECT_TRUE(AsideFiles(dir.Path()).empty());
}

// Runs `body` in a child process (after `setup` there) and returns its exit status; 0 is success.
int InChild(const std::function<void()>& setup, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        setup();
        // _exit leaves without running destructors or exit handlers, so the child cannot tear down
        // the fixture it shares with the parent, such as the temporary folder.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives 100 plus its number, for example 109 for SIGKILL (9), so
    // that it cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST_F(KeyValueStoreTest, StoreThatCannotBeWrittenIsStillRead) {
    {
        KeyValueStore kv(File());
        kv.SetInt("level", 7);
        kv.SetString("name", "kept");
        ASSERT_TRUE(kv.Flush());
    }
    struct Case {
        const char* name;
        std::function<void()> setup; // in the child, before the store opens
    };
    const fs::path folder = dir.Path();
    const fs::path file = File();
    const std::vector<Case> cases = {
        {"read-only file and folder",
         [&] {
             chmod(file.c_str(), 0444);
             // The folder is closed too, as SQLite creates its journal files beside the database.
             // Below, the group is dropped before the user, because a process that is no longer
             // root may not change its group.
             chmod(folder.c_str(), 0555);
             // Permissions do not bind the superuser: run as nobody.
             if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                 _exit(90);
         }},
        {"no room left for the journal",
         [&] {
             // Writing past the limit would otherwise kill the child with this signal; ignored, it
             // makes the write fail with an error the store can handle.
             signal(SIGXFSZ, SIG_IGN);
             // The limit holds for each file the child writes, and equals the present size of the
             // database, so reading still works but no file can grow beyond that.
             const rlim_t size = static_cast<rlim_t>(fs::file_size(file));
             const rlimit limit{size, size};
             if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                 _exit(91);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each failed check sets a bit of its own and 0 means that all passed: a status of 5 is 1
        // + 4, level not read and store not read-only. The checks run here because the child's log
        // and memory are out of the parent's reach.
        const int status = InChild(c.setup, [&] {
            Engine::LogCapture childLog;
            KeyValueStore kv(file);
            int failed = 0;
            failed |= kv.GetInt("level", 0) == 7 ? 0 : 1;
            failed |= kv.GetString("name") == "kept" ? 0 : 2;
            failed |= kv.IsReadOnly() ? 0 : 4;
            failed |= childLog.ContainsSubstring(Engine::LogLevel::Error, "nothing will be saved") ? 0 : 8;
            failed |= kv.BackgroundWriter() ? 64 : 0;
            // A read-only store still takes new values for this run: Flush must say false, and the
            // value set must read back from memory.
            kv.SetInt("level", 9);
            failed |= kv.Flush() ? 16 : 0;
            failed |= kv.GetInt("level", 0) == 9 ? 0 : 32;
            return failed;
        });
        // The child changed the modes of the real files, so they are opened up again before the
        // parent reads them. The size limit needs no such step, as it ended with the child.
        chmod(folder.c_str(), 0700);
        chmod(file.c_str(), 0644);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Testing::ReadRawEntry(file, "level"), "7");
        EXPECT_TRUE(AsideFiles(folder).empty());
    }
    KeyValueStore kv(file);
    EXPECT_EQ(kv.GetInt("level", 0), 7);
    EXPECT_EQ(kv.GetString("name"), "kept");
}

TEST_F(KeyValueStoreTest, UnusableFolderKeepsValuesInMemory) {
    // A plain file stands where the path needs a folder, so "sub" cannot be created, not even by
    // root.
    WriteFile(dir.Path() / "blocker", "a file where a folder should be");
    KeyValueStore kv(dir.Path() / "blocker" / "sub" / KeyValueStore::FileName);
    EXPECT_TRUE(kv.FilePath().empty());
    EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Error, "kept in memory"));
    EXPECT_EQ(kv.BackgroundWriter(), nullptr);
    kv.SetInt("level", 2);
    // With no file at all, Flush reports true, unlike the read-only and the locked store, where it
    // reports false.
    EXPECT_TRUE(kv.Flush());
    EXPECT_EQ(kv.GetInt("level", 0), 2);
    EXPECT_EQ(ReadFile(dir.Path() / "blocker"), "a file where a folder should be");
}

// Like InChild, for a body that may block for ever: after `seconds` the child
// is killed and -1 returned, so that a hang fails the test instead of the run.
int InChildWithin(int seconds, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    // Each round sleeps 10 ms, so 100 rounds make about a second and a limit of 10 gives 1000
    // rounds.
    for (int tick = 0; tick < seconds * 100; ++tick) {
        int status = 0;
        // With WNOHANG the call returns 0 at once while the child still runs, and the child's id
        // when it has ended.
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status)
                                     : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        usleep(10000);
    }
    kill(child, SIGKILL);
    // Collects the killed child, so that no zombie process is left behind.
    waitpid(child, nullptr, 0);
    return -1;
}

TEST_F(KeyValueStoreTest, PipeOrFolderInPlaceOfTheStoreOrAJournalKeepsValuesInMemory) {
    {
        KeyValueStore kv(File());
        kv.SetInt("level", 7);
        ASSERT_TRUE(kv.Flush());
    }
    const std::string before = ReadFile(File());
    struct Case {
        const char* suffix;
        bool pipe; // else a folder
    };
    // Opening a named pipe can block until somebody opens its other end, which is why these cases
    // run under a time limit. The empty suffix puts the odd thing in place of the store itself,
    // the others in place of a journal beside it.
    for (const Case c : {Case{"", true}, Case{"-wal", true}, Case{"-shm", true}, Case{"-journal", true},
                         Case{"", false}, Case{"-wal", false}}) {
        const fs::path odd = File().string() + c.suffix;
        SCOPED_TRACE(odd.filename().string() + (c.pipe ? " as a named pipe" : " as a folder"));
        const fs::path aside = dir.Path() / "kept-aside";
        // Just the empty suffix needs the store's own name, so the real file is moved away for
        // that case and moved back after it.
        if (*c.suffix == '\0')
            fs::rename(File(), aside);
        ASSERT_EQ(c.pipe ? mkfifo(odd.c_str(), 0600) : mkdir(odd.c_str(), 0700), 0);
        const int status = InChildWithin(10, [&] {
            Engine::LogCapture childLog;
            KeyValueStore kv(File());
            int failed = 0;
            failed |= kv.FilePath().empty() ? 0 : 1;
            // Exactly one error is wanted, and it must name the odd file, which for a journal is
            // not the path the store was given.
            failed |= childLog.Count(Engine::LogLevel::Error) == 1 ? 0 : 2;
            failed |= childLog.ContainsSubstring(Engine::LogLevel::Error,
                                                 "'" + odd.string() +
                                                     "' is not a regular file; values are kept "
                                                     "in memory only and nothing is saved")
                          ? 0
                          : 4;
            failed |= kv.BackgroundWriter() ? 8 : 0;
            kv.SetInt("level", 9);
            failed |= kv.Flush() ? 0 : 16;
            failed |= kv.GetInt("level", 0) == 9 ? 0 : 32;
            return failed;
        });
        EXPECT_EQ(status, 0) << (status == -1 ? "opening the store hung" : "see the bits above");
        EXPECT_EQ(fs::status(odd).type(), c.pipe ? fs::file_type::fifo : fs::file_type::directory)
            << "left as it was";
        // Removed before the real file is moved back, as both use the same name in the cases with
        // an empty suffix. It works on a folder just while that is empty, so nothing may have been
        // put in it.
        fs::remove(odd);
        if (*c.suffix == '\0')
            fs::rename(aside, File());
        EXPECT_EQ(ReadFile(File()), before) << "the store itself is untouched";
        EXPECT_TRUE(AsideFiles(dir.Path()).empty());
    }
    KeyValueStore kv(File());
    EXPECT_EQ(kv.GetInt("level", 0), 7);
}

TEST_F(KeyValueStoreTest, DefaultFolderFollowsTheDataDirThenXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv and unsetenv may invalidate what getenv returned. The old pointers are
    // used afterwards just to tell a variable that was unset from one that was empty.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    struct Case {
        const char* dataDir;
        const char* xdg; // null: unset
        const char* expected;
    };
    // A given folder wins and is used as it is, while the other two get "freefall" added. A
    // relative XDG path is passed over in favour of HOME, just like one that is not set.
    const Case cases[] = {
        {"/given", "/xdg", "/given"},
        {"", "/xdg", "/xdg/freefall"},
        {"", "relative/xdg", "/home/player/.local/share/freefall"},
        {"", nullptr, "/home/player/.local/share/freefall"},
    };
    setenv("HOME", "/home/player", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(KeyValueStore::DefaultFolder(c.dataDir), fs::path(c.expected));
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow,
    // and a variable that was unset is unset again.
    if (oldXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// The engine's store lives in the world's data folder, is flushed by the
// application's pause and quit notifications, and outlives the engine.
TEST_F(KeyValueStoreTest, EngineStoreIsFlushedOnPauseAndQuitAndReadByTheNextRun) {
    Engine::World::Options options;
    options.assetsDir = Testing::TestWorld::AssetsDir();
    options.dataDir = dir.Path();
    {
        Engine::World world(options);
        KeyValueStore& kv = KeyValueStore::Get();
        EXPECT_EQ(kv.FilePath(), File());
        kv.SetInt("level", 4);
        // A different key is set before each of the three notifications and read raw right after
        // it, so each one is shown to flush by itself, the resume (false) as well as the pause.
        world.NotifyApplicationPause(true);
        EXPECT_EQ(Testing::ReadRawEntry(File(), "level"), "4");
        kv.SetInt("Money", 150);
        world.NotifyApplicationPause(false);
        EXPECT_EQ(Testing::ReadRawEntry(File(), "Money"), "150");
        kv.SetString("late", "quit");
        world.NotifyApplicationQuit();
        EXPECT_EQ(Testing::ReadRawEntry(File(), "late"), "quit");
    }
    // The first world is gone by now, so this one opens its own store in the same folder and reads
    // the values from the file.
    Engine::World world(options);
    KeyValueStore& kv = KeyValueStore::Get();
    EXPECT_EQ(kv.GetInt("level", 0), 4);
    EXPECT_EQ(kv.GetInt("Money", 0), 150);
    EXPECT_EQ(kv.GetString("late"), "quit");
}

// Writes of a background thread on the writer's own connection.
class BackgroundWriterTest : public KeyValueStoreTest {
protected:
    using Result = KeyValueStore::Writer::Result;
    // Writes as the background thread would: on a thread of its own.
    static Result WriteOnAThread(KeyValueStore::Writer& writer, KeyValueStore::Entries& entries,
                                 const KeyValueStore::WriteMark& mark, std::string* error = nullptr) {
        Result result = Result::Failed;
        // Joined at once, so the caller's entries, mark and error text outlive the thread that
        // uses them, and the result is set before it is returned.
        std::thread([&] { result = writer.Write(entries, mark, error); }).join();
        return result;
    }
    static long long FileSize(const fs::path& p) {
        // The error code form gives -1 for a file that is not there, where the plain call would
        // throw.
        std::error_code ec;
        const auto size = fs::file_size(p, ec);
        return ec ? -1 : static_cast<long long>(size);
    }
};

TEST_F(BackgroundWriterTest, WritesWithThePendingEntriesAndTheStoreFollowsExceptWhereSetAgain) {
    KeyValueStore kv(File());
    kv.SetInt("level", 3); // pending, as the level flow leaves it
    kv.SetString("b", "old");
    auto writer = kv.BackgroundWriter();
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(kv.BackgroundWriter(), writer) << "one writer per store";
    KeyValueStore::Entries entries;
    // Marks the state of the store and copies the pending entries, here level and b, so that the
    // write takes them along with its own.
    const KeyValueStore::WriteMark mark = kv.Mark(&entries);
    EXPECT_EQ(entries.size(), 2u);
    // The list now holds b twice, as "old" and then "2", and the file must end up with "2".
    entries.push_back({"a", std::string("1")});
    entries.push_back({"b", std::string("2")}); // a later entry of a key wins
    kv.SetString("c", "set after the mark");
    ASSERT_EQ(WriteOnAThread(*writer, entries, mark), Result::Written);
    EXPECT_EQ(writer->Commits(), 1u);
    EXPECT_EQ(Testing::ReadRawEntry(File(), "a"), "1");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "b"), "2");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "level"), "3");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "c"), std::nullopt);
    // The main thread never set a; it reads it because a finished write is also taken over into
    // the store's memory.
    EXPECT_EQ(kv.GetString("a"), "1");
    EXPECT_EQ(kv.GetString("b"), "2");
    EXPECT_EQ(kv.PendingCount(), 1u) << "only what was set after the mark is still pending";
    // A value set again after the mark is newer than the write: it stays, pending.
    entries = {};
    // Taken without a list, so the still pending c is not part of this write.
    const KeyValueStore::WriteMark second = kv.Mark();
    kv.SetString("a", "newer");
    entries.push_back({"a", std::string("from the writer")});
    ASSERT_EQ(WriteOnAThread(*writer, entries, second), Result::Written);
    EXPECT_EQ(kv.GetString("a"), "newer");
    // The two are c, never written so far, and a, whose newer value the write did not replace.
    EXPECT_EQ(kv.PendingCount(), 2u);
    ASSERT_TRUE(kv.Flush());
    EXPECT_EQ(Testing::ReadRawEntry(File(), "a"), "newer");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "c"), "set after the mark");
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(BackgroundWriterTest, WritePreparedBeforeAFlushOfTheMainThreadIsDropped) {
    KeyValueStore kv(File());
    auto writer = kv.BackgroundWriter();
    // The order matters: the mark is older than the flush, so writing the list now would put
    // "prepared before" over the newer "main".
    const KeyValueStore::WriteMark mark = kv.Mark();
    kv.SetString("a", "main");
    ASSERT_TRUE(kv.Flush());
    KeyValueStore::Entries entries{{"a", std::string("prepared before")}, {"b", std::string("too")}};
    // The list is dropped as a whole: even b, which the flush did not touch, is not written.
    // Skipped differs from Failed in that nothing went wrong.
    EXPECT_EQ(WriteOnAThread(*writer, entries, mark), Result::Skipped);
    EXPECT_EQ(writer->Commits(), 0u);
    EXPECT_EQ(Testing::ReadRawEntry(File(), "a"), "main");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "b"), std::nullopt);
    EXPECT_EQ(kv.GetString("a"), "main");
    EXPECT_FALSE(kv.HasKey("b"));
}

TEST_F(BackgroundWriterTest, FileHeldByAnotherProcessFailsTheWriteAndKeepsThePendingEntries) {
    KeyValueStore kv(File());
    auto writer = kv.BackgroundWriter();
    kv.SetInt("level", 8);
    KeyValueStore::Entries entries;
    const KeyValueStore::WriteMark mark = kv.Mark(&entries);
    entries.push_back({"a", std::string("1")});
    // Another process in the middle of a write, for longer than a write waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Takes the write lock at once, without changing anything, so the writer cannot start its own
    // transaction until this connection closes.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string error;
    EXPECT_EQ(WriteOnAThread(*writer, entries, mark, &error), Result::Failed);
    EXPECT_FALSE(error.empty());
    sqlite3_close(other);
    // Only a write that succeeded clears pending entries. Here level is still pending and goes out
    // with the next flush, while a, known just to the failed list, is not in the store.
    EXPECT_EQ(kv.PendingCount(), 1u);
    EXPECT_FALSE(kv.HasKey("a"));
    ASSERT_TRUE(kv.Flush());
    EXPECT_EQ(Testing::ReadRawEntry(File(), "level"), "8");
    // The writer's connection works again once the file is free.
    KeyValueStore::Entries again{{"a", std::string("1")}};
    // The mark is taken anew, after the flush above; the earlier one would have this write dropped
    // as out of date.
    EXPECT_EQ(WriteOnAThread(*writer, again, kv.Mark()), Result::Written);
    EXPECT_EQ(Testing::ReadRawEntry(File(), "a"), "1");
}

// While a writer exists, the journal is copied into the database file by the
// writer after its commits, never inside a flush of the main thread.
TEST_F(BackgroundWriterTest, JournalIsCheckpointedByTheWriterNotByTheMainThread) {
    // 16 KB fill four pages of 4096 bytes, so the loop below, with 2 * CheckpointPages / 4 values,
    // writes about twice the checkpoint size.
    const std::string big(16 * 1024, 'x');
    auto fill = [&](KeyValueStore& kv, const std::string& tag) {
        // Well over the checkpoint size in journal pages, in one flush.
        for (int i = 0; i < 2 * KeyValueStore::CheckpointPages / 4; ++i)
            kv.SetString(tag + std::to_string(i), big);
        ASSERT_TRUE(kv.Flush());
    };
    KeyValueStore kv(File());
    // Having a writer is what keeps the main thread from copying the journal, so it is fetched
    // before the first fill although it writes later.
    auto writer = kv.BackgroundWriter();
    const long long before = FileSize(File());
    fill(kv, "main");
    EXPECT_EQ(FileSize(File()), before) << "the main thread's flush left the journal alone";
    EXPECT_GT(FileSize(fs::path(File().string() + "-wal")), 4LL * 1024 * 1024);
    // One small entry is enough: the writer goes by the size of the whole journal, which the main
    // thread filled, and not by what it wrote itself.
    KeyValueStore::Entries entries{{"small", std::string("1")}};
    ASSERT_EQ(WriteOnAThread(*writer, entries, kv.Mark()), Result::Written);
    EXPECT_EQ(writer->Checkpoints(), 1u);
    EXPECT_GT(FileSize(File()), 4LL * 1024 * 1024) << "the writer copied the journal in";
    // Without a writer the main thread's commits checkpoint again, as SQLite does by itself.
    writer.reset();
    const long long copied = FileSize(File());
    fill(kv, "later");
    EXPECT_GT(FileSize(File()), copied);
}

// A process killed outright right after a flush, or right after a background
// write said it was written: every value written is there, the store opens
// cleanly, and what was not written is simply absent.
TEST_F(KeyValueStoreTest, KilledProcessKeepsEverythingItFlushed) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background write" : "flush");
        // Each way of writing gets a folder of its own, which does not exist yet, so the store has
        // to create it.
        const fs::path file = dir.Path() / (background ? "background" : "flush") / KeyValueStore::FileName;
        int toParent[2];
        ASSERT_EQ(pipe(toParent), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(toParent[0]);
            {
                KeyValueStore kv(file);
                for (int i = 0; i < 500; ++i)
                    kv.SetString("key" + std::to_string(i), "value" + std::to_string(i));
                kv.SetInt("level", 9);
                // Stays 'n' when no writer is given or the write fails, so the parent sees that
                // apart from a kill that lost data.
                char ok = 'n';
                if (!background) {
                    ok = kv.Flush() ? 'y' : 'n';
                } else if (auto writer = kv.BackgroundWriter()) {
                    KeyValueStore::Entries entries;
                    const KeyValueStore::WriteMark mark = kv.Mark(&entries);
                    std::thread([&] {
                        ok = writer->Write(entries, mark) == KeyValueStore::Writer::Result::Written ? 'y'
                                                                                                    : 'n';
                    }).join();
                }
                // Set after the write and never flushed: the next run must find level at 9, not
                // 10, and no such key as this one.
                kv.SetInt("unflushed", 1);
                kv.SetInt("level", 10);
                // The byte tells the parent that the write is done and the later values are set,
                // so the kill cannot come too early.
                if (write(toParent[1], &ok, 1) != 1)
                    _exit(3);
                // Waits for the kill with the store still open. Leaving the scope would run its
                // destructor, and the test would then be about a proper shutdown.
                for (;;)
                    pause();
            }
        }
        // With the parent's copy of the write end closed, a child that dies early makes the read
        // below return 0 instead of waiting for ever.
        close(toParent[1]);
        char ok = 0;
        ASSERT_EQ(read(toParent[0], &ok, 1), 1);
        close(toParent[0]);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Ended by SIGKILL and not by an exit of its own, so no clean-up code of the child had a
        // chance to run.
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        ASSERT_EQ(ok, 'y');

        // Opened on what the killed process left behind, without any repair by the test: no file
        // may be moved aside and no error logged.
        KeyValueStore kv(file);
        EXPECT_TRUE(AsideFiles(file.parent_path()).empty());
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(kv.GetString("key" + std::to_string(i)), "value" + std::to_string(i)) << i;
        EXPECT_EQ(kv.GetInt("level", 0), 9);
        EXPECT_FALSE(kv.HasKey("unflushed"));
    }
}

} // namespace

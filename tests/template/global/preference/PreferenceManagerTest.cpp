/*
 * Tests the preference manager against a store file in a temporary folder: what is pending, what
 * reaches the store and the file, and what a later run reads back. A saved or first-read value
 * waits among the pending changes until a timer is due; that frame hands the batch to a worker,
 * whose result returns through the store and the main-thread executor. A test that expects a
 * periodic write therefore steps a frame and calls Settle before it looks. EmergencySave, a pause
 * and a quit write at once instead. Stop followed by Start on the same folder plays the part of a
 * new run.
 */
#include "template/global/preference/PreferenceManager.hpp"

#include "template/common/keys/AdsKeysContainer.hpp"
#include "template/common/keys/OptionsKeysContainer.hpp"
#include "template/global/json/JSONSerializer.hpp"
#include "template/global/load_scene/LoadSceneManager.hpp"
#include "template/global/main_thread/MainThreadExecutor.hpp"
#include "template/global/preference/SerializationKeyBuilder.hpp"
#include "tests/support/ServiceRig.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "tests/support/StoreProbe.hpp"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

using namespace Quorvane::Template::Global;
using namespace Quorvane::Template::Common::KeysContrainers;
using Json::DateTime;
using Json::DateTimeKind;
using Localization::LanguageType;
using Preference::PreferenceManager;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

constexpr float Frame = 1.0f / 3.0f; // the longest frame the engine accepts
// 95 frames of 1/3 s are about 31.7 s. 93 frames would be 31 s on paper, but the summed floats
// could fall just short of it.
constexpr int Period = 95;           // frames of one value write's period (31 s) and a little more

class PreferenceManagerTest : public ::testing::Test {
protected:
    // Covers tests that end without Stop or leave early through a failed ASSERT; after an explicit
    // Stop there is nothing left to do.
    ~PreferenceManagerTest() override { Stop(); }

    // A world on the test's data folder, without the services yet.
    void OpenWorld() {
        // Seed may have opened the world already. Start then joins that one, so the seeded entries
        // are there when the services come up.
        if (!world)
            world = std::make_unique<Testing::DataWorld>(dir.Path());
    }
    void Start(const std::string& prefix = "", const std::string& postfix = "") {
        OpenWorld();
        rig = std::make_unique<Testing::ServiceRig>();
        rig->Add<LoadScene::LoadSceneManager>();
        rig->Add<MainThread::MainThreadExecutor>();
        auto* keys = rig->Add<Preference::SerializationKeyBuilder>();
        // Set before the rig starts, because the manager reads its key list during start-up from
        // the entry named by prefix plus postfix: "P." and "Keys" give "P.Keys".
        keys->Prefix = prefix;
        keys->Postfix = postfix;
        rig->Add<Json::JSONSerializer>();
        prefs = rig->Add<PreferenceManager>();
        rig->Start();
    }
    // The engine goes away (without a quit notification unless the test sends one).
    void Stop() {
        // The services go before the world they live in. prefs points into the rig and is cleared
        // with it, and the check on world lets Stop be called when only Seed, or nothing, has run.
        rig.reset();
        prefs = nullptr;
        if (world)
            world->Reset();
        world.reset();
    }
    Engine::KeyValueStore& Store() { return Engine::KeyValueStore::Get(); }
    std::filesystem::path File() const { return dir.Path() / Engine::KeyValueStore::FileName; }
    void Step(int frames = 1, float dt = Frame) { world->Step(frames, dt); }
    // Lets the background writes prepared so far reach the store: the worker
    // hands them to the main-thread executor, whose next frame writes them.
    void Settle() {
        // The wait has to come first: HandBack can only pass on what the worker has finished, so
        // in the other order its frames could run by before the batch is ready.
        prefs->Worker()->WaitUntilIdle();
        HandBack();
    }
    // Frames without game time in which the store passes what the worker
    // handed back to the main-thread executor, and the executor runs it.
    void HandBack() { world->Step(2, 0.0f); }
    // Writes entries straight into the store, as an earlier run would have left them.
    void Seed(const std::vector<std::pair<std::string, std::string>>& entries) {
        OpenWorld();
        for (const auto& [k, v] : entries)
            Store().SetString(k, v);
        // Flushed so that the entries are in the file too, which a test needs when it closes the
        // world again before Start.
        ASSERT_TRUE(Store().Flush());
    }

    Testing::TempDir dir;
    Engine::LogCapture log;
    std::unique_ptr<Testing::DataWorld> world;
    std::unique_ptr<Testing::ServiceRig> rig;
    // Owned by the rig and valid from Start to Stop; a test that restarts gets a new manager here.
    PreferenceManager* prefs = nullptr;
};

TEST_F(PreferenceManagerTest, FirstReadStoresTheDefaultWithTheFirstPeriodicWrite) {
    struct Case {
        const char* prefix;
        const char* postfix;
    };
    for (const Case& c : {Case{"", ""}, Case{"Freefall.", "Keys"}}) {
        SCOPED_TRACE(c.prefix);
        Start(c.prefix, c.postfix);
        EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MusicVolumeKey, 0.25f), 0.25f);
        const std::string valueEntry = std::string(c.prefix) + "MusicVolume";
        const std::string listEntry = std::string(c.prefix) + c.postfix;
        // Reading a key for the first time only makes its default pending; the store is untouched
        // until a frame runs the periodic write.
        EXPECT_EQ(Store().GetString(valueEntry), "");
        Step(); // both periodic writes are due on the first frame
        Settle();
        EXPECT_EQ(Store().GetString(valueEntry), R"({"$content":0.25,"$type":"Float32"})");
        EXPECT_EQ(Store().GetString(listEntry), R"({"$content":["MusicVolume"],"$type":"StringList"})");
        EXPECT_EQ(Store().PendingCount(), 0u) << "flushed";
        EXPECT_TRUE(prefs->PendingChanges().empty());
        // Stop closes the store before its file is removed. Without the removal the second case
        // would not begin with an empty store.
        Stop();
        std::filesystem::remove_all(dir.Path() / Engine::KeyValueStore::FileName);
    }
}

TEST_F(PreferenceManagerTest, KeySavedTwiceBeforeAWriteGoesOutOnceWithTheSecondValue) {
    Start();
    prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.1f);
    prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.7f);
    // Pending changes are held per key, so the second save replaces the first instead of queueing
    // behind it.
    EXPECT_EQ(prefs->PendingChanges().size(), 1u);
    Step();
    Settle();
    // The text is the shortest that names the float: 0.7, not the 0.699999988 that the stored bits
    // stand for.
    EXPECT_EQ(Store().GetString("SoundVolume"), R"({"$content":0.7,"$type":"Float32"})");
    EXPECT_THAT(prefs->Keys(), ElementsAre("SoundVolume"));
}

TEST_F(PreferenceManagerTest, KeyChangedWhileItsBatchIsWrittenStaysPendingForTheNextBatch) {
    Start();
    prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.3f);
    Step(); // the batch is taken
    prefs->Worker()->WaitUntilIdle();
    // Saved after the worker took 0.3 but before that batch is handed back. Completing the batch
    // may clear a key only if its pending value is still the one written; clearing by key alone
    // would lose 0.9.
    prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.9f);
    HandBack(); // the batch's main-thread write
    EXPECT_EQ(Store().GetString("SoundVolume"), R"({"$content":0.3,"$type":"Float32"})");
    ASSERT_EQ(prefs->PendingChanges().count("SoundVolume"), 1u);
    EXPECT_EQ(prefs->PendingChanges().at("SoundVolume"), Json::Box(0.9f));
    // The next value write comes 31 s of game time later.
    Step(90);
    Settle();
    EXPECT_EQ(Store().GetString("SoundVolume"), R"({"$content":0.3,"$type":"Float32"})");
    // The 90 frames were 30 s, a second short of the period, so the store still held 0.3. Four
    // more make about 31.3 s and the write falls due.
    Step(4);
    Settle();
    EXPECT_EQ(Store().GetString("SoundVolume"), R"({"$content":0.9,"$type":"Float32"})");
    EXPECT_TRUE(prefs->PendingChanges().empty());
}

TEST_F(PreferenceManagerTest, BackgroundWriteLandingAfterAnImmediateOneNeverRestoresOlderData) {
    Start();
    prefs->SaveValue(AdsKeysContainer::IsAdsFree, false);
    Step(); // key list and values are taken for the background writes
    prefs->Worker()->WaitUntilIdle();
    prefs->SaveValue(AdsKeysContainer::IsAdsFree, true);
    prefs->SaveValue(OptionsKeysContainer::QualitySettingsIndexKey, 2);
    // Writes true and the two-key list while the worker's results, false and a one-key list, still
    // wait to be handed back.
    prefs->EmergencySave();
    const std::string list = R"({"$content":["IsAdsFree","QualitySettingsIndexKey"],"$type":"StringList"})";
    EXPECT_EQ(Store().GetString("IsAdsFree"), R"({"$content":true,"$type":"Boolean"})");
    EXPECT_EQ(Store().GetString(""), list);
    HandBack(); // the older background writes arrive now
    EXPECT_EQ(Store().GetString("IsAdsFree"), R"({"$content":true,"$type":"Boolean"})");
    EXPECT_EQ(Store().GetString("QualitySettingsIndexKey"), R"({"$content":2,"$type":"Int32"})");
    // If the older list won, QualitySettingsIndexKey would be missing from it, and the next run,
    // which reads back only listed keys, would not find the value just written.
    EXPECT_EQ(Store().GetString(""), list);
    EXPECT_TRUE(prefs->PendingChanges().empty());
}

// The periodic write is one transaction on the worker's own connection: the
// changed values, the key list when it changed, and what the level flow left
// in the store; a period without changes writes nothing.
TEST_F(PreferenceManagerTest, PeriodicWriteIsOneWorkerTransactionWithTheKeyListOnlyWhenItChanged) {
    Start();
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MusicVolumeKey, 0.25f), 0.25f);
    // Put into the store directly, past the manager. It has to travel in the same transaction as
    // the preferences, which the single commit counted below confirms.
    Store().SetInt("level", 4);
    Step();
    Settle();
    const auto writer = Store().BackgroundWriter();
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->Commits(), 1u);
    // Read from the file and not through the store, whose own copy in memory could hold the value
    // before the file does.
    EXPECT_EQ(Testing::ReadRawEntry(File(), "MusicVolume"), R"({"$content":0.25,"$type":"Float32"})");
    EXPECT_EQ(Testing::ReadRawEntry(File(), ""), R"({"$content":["MusicVolume"],"$type":"StringList"})");
    EXPECT_EQ(Testing::ReadRawEntry(File(), "level"), "4");
    EXPECT_EQ(Store().PendingCount(), 0u);
    EXPECT_TRUE(prefs->PendingChanges().empty());

    Step(Period);
    Settle();
    EXPECT_EQ(writer->Commits(), 1u) << "nothing changed, nothing written";

    // A changed value of a known key: the list is left as it is in the file.
    ASSERT_TRUE(Testing::WriteRawEntry(File(), "", "the list as the file holds it"));
    prefs->SaveValue(OptionsKeysContainer::MusicVolumeKey, 0.5f);
    Step(Period);
    Settle();
    EXPECT_EQ(writer->Commits(), 2u);
    EXPECT_EQ(Testing::ReadRawEntry(File(), "MusicVolume"), R"({"$content":0.5,"$type":"Float32"})");
    // The marker text was put into the file behind the store's back. Had the list gone out with
    // the value, the marker would have been overwritten.
    EXPECT_EQ(Testing::ReadRawEntry(File(), ""), "the list as the file holds it");

    // A new key: its value and the new list together.
    prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.7f);
    Step(Period);
    Settle();
    EXPECT_EQ(writer->Commits(), 3u);
    EXPECT_EQ(Testing::ReadRawEntry(File(), "SoundVolume"), R"({"$content":0.7,"$type":"Float32"})");
    EXPECT_EQ(Testing::ReadRawEntry(File(), ""),
              R"({"$content":["MusicVolume","SoundVolume"],"$type":"StringList"})");
    // The worker wrote the file over its own connection; the main thread's view of the store has
    // to show the same list after the hand-back.
    EXPECT_EQ(Store().GetString(""), R"({"$content":["MusicVolume","SoundVolume"],"$type":"StringList"})");
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

// The main thread writes while the worker still holds a batch it has not
// written: the main thread's write stands in the file, and a batch that the
// store dropped for it is written later unless that write already held it.
TEST_F(PreferenceManagerTest, MainThreadWriteBeforeTheWorkersWinsAndNoBatchIsLost) {
    struct Case {
        const char* name;
        bool immediate; // the store's EmergencySave, or a flush of the store alone
    };
    for (const Case& c : {Case{"immediate write", true}, Case{"flush of the store", false}}) {
        SCOPED_TRACE(c.name);
        Start();
        // Gets the writes that are due on the first frame out of the way, so that the Step(Period)
        // below triggers exactly the batch this test is about.
        Step();
        Settle();
        std::promise<void> gate;
        // Shared, so that the lambda can hold its own copy; a plain future could only be moved
        // into it.
        std::shared_future<void> opened = gate.get_future().share();
        prefs->Worker()->Run([opened] { opened.wait(); }); // the worker is busy for now
        prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.3f);
        Step(Period); // the periodic writes take the list and the batch
        // Taking a batch does not clear it: the key stays pending until the write is known to have
        // happened, which is what allows a dropped batch to be written again.
        EXPECT_EQ(prefs->PendingChanges().count("SoundVolume"), 1u);
        if (c.immediate) {
            prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.9f);
            prefs->EmergencySave();
        } else {
            // This flush holds another entry and not SoundVolume. The batch is now older than the
            // file's last main-thread write, so the store drops it whole even though the two share
            // no key.
            Store().SetInt("level", 2);
            ASSERT_TRUE(Store().Flush());
        }
        // Opened only after the main thread has written, which fixes the order under test, and
        // before Settle, which would otherwise wait forever for a worker that is itself waiting on
        // the gate.
        gate.set_value();
        Settle();
        if (c.immediate) {
            EXPECT_EQ(Testing::ReadRawEntry(File(), "SoundVolume"), R"({"$content":0.9,"$type":"Float32"})");
            EXPECT_EQ(Store().GetString("SoundVolume"), R"({"$content":0.9,"$type":"Float32"})");
            EXPECT_TRUE(prefs->PendingChanges().empty());
        } else {
            EXPECT_EQ(Testing::ReadRawEntry(File(), "SoundVolume"), std::nullopt)
                << "dropped, not written after the flush";
            EXPECT_EQ(Testing::ReadRawEntry(File(), "level"), "2");
            ASSERT_EQ(prefs->PendingChanges().count("SoundVolume"), 1u) << "pending again";
            // One more period sends out the batch that became pending again. The key list was
            // dropped with it, so both the value and the list must turn up in the file this time.
            Step(Period);
            Settle();
            EXPECT_EQ(Testing::ReadRawEntry(File(), "SoundVolume"), R"({"$content":0.3,"$type":"Float32"})");
            EXPECT_EQ(Testing::ReadRawEntry(File(), ""),
                      R"({"$content":["SoundVolume"],"$type":"StringList"})");
            EXPECT_TRUE(prefs->PendingChanges().empty());
        }
        Stop();
        std::filesystem::remove_all(File());
    }
}

TEST_F(PreferenceManagerTest, ValueOfAnotherTypeGivesTheDefaultAndLeavesTheStoredValue) {
    Start();
    prefs->SaveValue(OptionsKeysContainer::MasterVolumeKey, true);
    prefs->EmergencySave();
    // The stored value is a Boolean and the default a float. The default comes back and is not
    // saved, since saving it would replace the player's value with one of another type.
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MasterVolumeKey, 1.0f), 1.0f);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error,
                             "Type of loaded value is not the same as default at key : MasterVolume"));
    EXPECT_TRUE(prefs->PendingChanges().empty()) << "nothing is saved";
    // Asked for with the right type, the stored true comes back instead of the default false, so
    // the mismatch did no harm to it.
    EXPECT_TRUE(prefs->LoadValue(OptionsKeysContainer::MasterVolumeKey, false));
    EXPECT_EQ(Store().GetString("MasterVolume"), R"({"$content":true,"$type":"Boolean"})");
}

TEST_F(PreferenceManagerTest, ValuesAndKeyOrderSurviveTheEngine) {
    const DateTime switchOff = DateTime::FromParts(2026, 12, 30, 8, 0, 0, 0, DateTimeKind::Local);
    Start("Freefall.", "Keys");
    prefs->SaveValue(OptionsKeysContainer::MasterVolumeKey, false);
    prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.75f);
    prefs->SaveValue(OptionsKeysContainer::CurrentLanguage, LanguageType::Ja);
    prefs->SaveValue(OptionsKeysContainer::QualitySettingsIndexKey, 1);
    prefs->SaveValue(AdsKeysContainer::FullScreenAdsSwitchOffTime, switchOff);
    Store().SetInt("level", 6); // the level flow's own entry, flushed with the preferences
    // The quit notification saves what is pending, and the level entry with it, before Stop takes
    // the services away.
    world->World().NotifyApplicationQuit();
    Stop();

    Start("Freefall.", "Keys");
    // The list keeps the order in which the keys were first saved, and it has to come back in that
    // order.
    EXPECT_THAT(prefs->Keys(), ElementsAre("MasterVolume", "SoundVolume", "LocalizationCurrentLanguage",
                                           "QualitySettingsIndexKey", "FullScreenAdsSwitchOffTime"));
    // The defaults passed from here on all differ from what was saved, so a value that was not
    // read back cannot pass for one that was.
    EXPECT_FALSE(prefs->LoadValue(OptionsKeysContainer::MasterVolumeKey, true));
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::SoundVolumeKey, 0.5f), 0.75f);
    EXPECT_EQ(prefs->LoadValue(OptionsKeysContainer::CurrentLanguage, LanguageType::En), LanguageType::Ja);
    EXPECT_EQ(prefs->LoadValue(OptionsKeysContainer::QualitySettingsIndexKey, 2), 1);
    EXPECT_EQ(prefs->LoadValue(AdsKeysContainer::FullScreenAdsSwitchOffTime, DateTime::MinValue()),
              switchOff);
    EXPECT_EQ(Store().GetInt("level", 0), 6);
    EXPECT_TRUE(prefs->PendingChanges().empty()) << "values read back are not written again";
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(PreferenceManagerTest, WithoutAKeyListNothingIsReadBack) {
    // The entry is in the store, but no key list names it. The manager looks up listed keys only,
    // so the read below gives the default 0.25 and not 0.8.
    Seed({{"MusicVolume", R"({"$content":0.8,"$type":"Float32"})"}});
    Start();
    EXPECT_TRUE(prefs->Keys().empty());
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MusicVolumeKey, 0.25f), 0.25f);
}

TEST_F(PreferenceManagerTest, UnreadableValueIsReportedAndGivesDefaultsUntilSavedAgain) {
    // Three listed keys in three states: MusicVolume is cut off in the middle of its JSON,
    // SoundVolume is good, and MasterVolume has no entry at all.
    Seed({{"", R"({"$content":["MusicVolume","SoundVolume","MasterVolume"],"$type":"StringList"})"},
          {"MusicVolume", "{\"$content\":0.8,"},
          {"SoundVolume", R"({"$content":0.6,"$type":"Float32"})"}});
    Start();
    // Both messages come from MusicVolume, one naming the key and one carrying the exception. The
    // missing MasterVolume is not reported until it is read.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 2u);
    EXPECT_TRUE(
        log.Contains(Engine::LogLevel::Error, "PreferenceManager: Can't load value with key MusicVolume"));
    EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Error, "PreferenceManager throws: "));
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::SoundVolumeKey, 0.5f), 0.6f);
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MusicVolumeKey, 0.25f), 0.25f);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "PreferenceManager: the value at key MusicVolume is "
                                                      "absent or unreadable; the default is used"));
    EXPECT_FALSE(log.ContainsSubstring(Engine::LogLevel::Error, "Type of loaded value is not the same"));
    // Listed, never written: absent rather than of another type.
    EXPECT_TRUE(prefs->LoadValue(OptionsKeysContainer::MasterVolumeKey, true));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "PreferenceManager: the value at key MasterVolume is "
                                                      "absent or unreadable; the default is used"));
    EXPECT_FALSE(log.ContainsSubstring(Engine::LogLevel::Error, "Type of loaded value is not the same"));
    Step();
    Settle();
    // Handing out a default for an unreadable key must not make it pending, or this periodic write
    // would replace the damaged text. Only the explicit save below does that.
    EXPECT_EQ(Store().GetString("MusicVolume"), "{\"$content\":0.8,") << "the stored text is left alone";
    prefs->SaveValue(OptionsKeysContainer::MusicVolumeKey, 0.4f);
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MusicVolumeKey, 0.25f), 0.4f);
    prefs->EmergencySave();
    EXPECT_EQ(Store().GetString("MusicVolume"), R"({"$content":0.4,"$type":"Float32"})");
}

TEST_F(PreferenceManagerTest, DamagedKeyListIsRecoveredFromTheStoredEntriesAndNoValueIsLost) {
    struct Case {
        const char* name;
        std::function<void(Engine::KeyValueStore&)> damage;
        // Null for the integer case, where there is no text to keep and the ".unreadable" entry
        // stays absent.
        const char* kept; // the damaged text kept beside the list, when it had text
    };
    const std::vector<Case> cases = {
        {"not JSON", [](Engine::KeyValueStore& kv) { kv.SetString("P.Keys", "[\"MusicVolume\","); },
         "[\"MusicVolume\","},
        {"a list of numbers",
         [](Engine::KeyValueStore& kv) {
             kv.SetString("P.Keys", R"({"$content":[1,2],"$type":"StringList"})");
         },
         R"({"$content":[1,2],"$type":"StringList"})"},
        {"a bare list of numbers", [](Engine::KeyValueStore& kv) { kv.SetString("P.Keys", "[1,2,3]"); },
         "[1,2,3]"},
        {"an integer", [](Engine::KeyValueStore& kv) { kv.SetInt("P.Keys", 42); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recovery goes by the prefix: the two "P." values are found and listed without it, while
        // "Elsewhere" and "level" lie outside it. Hence the 2 keys in the message.
        Seed({{"P.MusicVolume", R"({"$content":0.8,"$type":"Float32"})"},
              {"P.SoundVolume", R"({"$content":0.6,"$type":"Float32"})"},
              {"Elsewhere", R"({"$content":true,"$type":"Boolean"})"}});
        Store().SetInt("level", 5); // the level flow's own entry, outside the prefix
        c.damage(Store());
        ASSERT_TRUE(Store().Flush());
        // Keeps messages from the previous case from satisfying the expectations of this one.
        log.Clear();
        Start("P.", "Keys");
        EXPECT_TRUE(
            log.ContainsSubstring(Engine::LogLevel::Error, "Can't load the key list with key P.Keys"));
        EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Error, "2 keys recovered"));
        EXPECT_THAT(prefs->Keys(), ElementsAre("MusicVolume", "SoundVolume"));
        EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MusicVolumeKey, 0.25f), 0.8f);
        EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::SoundVolumeKey, 0.5f), 0.6f);
        EXPECT_TRUE(prefs->PendingChanges().empty()) << "nothing read back is written again";
        Step();
        Settle();
        // The repaired list counts as changed although no value is pending, so the first periodic
        // write puts it into the store and the next run needs no recovery.
        EXPECT_EQ(Store().GetString("P.Keys"),
                  R"({"$content":["MusicVolume","SoundVolume"],"$type":"StringList"})");
        EXPECT_EQ(Store().GetString("P.MusicVolume"), R"({"$content":0.8,"$type":"Float32"})");
        EXPECT_EQ(Store().GetString("P.Keys.unreadable"), c.kept ? c.kept : "");
        Stop();
        // The repaired list is read as it is by the next run.
        log.Clear();
        Start("P.", "Keys");
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
        EXPECT_THAT(prefs->Keys(), ElementsAre("MusicVolume", "SoundVolume"));
        Stop();
        std::filesystem::remove_all(dir.Path() / Engine::KeyValueStore::FileName);
    }
}

TEST_F(PreferenceManagerTest, StoreLockedAtStartUpKeepsItsValuesAndGetsTheRunsChangesOnceItOpens) {
    Seed({{"", R"({"$content":["MusicVolume","SoundVolume"],"$type":"StringList"})"},
          {"MusicVolume", R"({"$content":0.8,"$type":"Float32"})"},
          {"SoundVolume", R"({"$content":0.6,"$type":"Float32"})"}});
    // Closes this process's own connection, so that the one opened below can take the lock.
    Stop();
    // Another process holds the store longer than opening waits.
    sqlite3* other = nullptr;
    const std::string file = (dir.Path() / Engine::KeyValueStore::FileName).string();
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // In exclusive locking mode SQLite does not release its lock at the commit, so this empty
    // transaction takes the lock and holds it until the connection closes.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    Start();
    EXPECT_TRUE(
        log.ContainsSubstring(Engine::LogLevel::Warning, "PreferenceManager: the store cannot be read"));
    // Nothing could be read: the run goes on with defaults, and the player changes one value.
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::SoundVolumeKey, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MusicVolumeKey, 0.25f), 0.25f);
    prefs->SaveValue(OptionsKeysContainer::MusicVolumeKey, 0.4f);
    // The first periodic writes fall due while the store is still locked. The changed value must
    // survive that attempt and go out with a later one.
    Step();
    Settle();
    sqlite3_close(other);
    // 100 frames are about 33 s, enough for the 31 s period to come round again now that the lock
    // is gone.
    Step(100); // the next periodic writes open the store
    Settle();
    Step();
    // The value the run did not change is the stored one again; the change went to the store.
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::SoundVolumeKey, 0.5f), 0.6f);
    // Here the run made a change of its own, so 0.4 takes precedence over the stored 0.8.
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MusicVolumeKey, 0.25f), 0.4f);
    prefs->EmergencySave();
    Stop();
    log.Clear();
    Start();
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::MusicVolumeKey, 0.25f), 0.4f);
    EXPECT_FLOAT_EQ(prefs->LoadValue(OptionsKeysContainer::SoundVolumeKey, 0.5f), 0.6f);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(PreferenceManagerTest, CorruptStoreFileIsMovedAsideAndTheStoreStartsEmpty) {
    {
        // The block closes the stream, and so finishes the file, before Start opens it as a store.
        std::ofstream out(dir.Path() / Engine::KeyValueStore::FileName, std::ios::binary);
        out << "garbage where the store should be";
    }
    Start();
    EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Warning, "moved the unreadable store aside to "));
    EXPECT_EQ(prefs->LoadValue(OptionsKeysContainer::QualitySettingsIndexKey, 2), 2);
    prefs->EmergencySave();
    world->World().NotifyApplicationQuit();
    Stop();
    Start();
    // The default 2 from the first run was saved into the new store. Asking with 0 this time shows
    // that the 2 is read from there.
    EXPECT_EQ(prefs->LoadValue(OptionsKeysContainer::QualitySettingsIndexKey, 0), 2);
}

TEST_F(PreferenceManagerTest, FailedBackgroundSerializationIsReportedAndItsBatchStaysPending) {
    Start();
    // Languages are stored by name, as "Fr" below, and serializing the number 7 fails.
    prefs->SaveValue(OptionsKeysContainer::CurrentLanguage, static_cast<LanguageType>(7));
    prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.2f);
    Step();
    Settle(); // the report goes through the main-thread executor's scene queue
    EXPECT_TRUE(
        log.ContainsSubstring(Engine::LogLevel::Error, "PreferenceManager: background serialization failed"));
    // One value that cannot be serialized holds back its whole batch: the good 0.2 is not written
    // either, and both keys stay pending.
    EXPECT_EQ(Store().GetString("SoundVolume"), "");
    EXPECT_EQ(prefs->PendingChanges().size(), 2u);
    // Replacing the bad value is all it takes: the next save serializes both keys and writes them.
    prefs->SaveValue(OptionsKeysContainer::CurrentLanguage, LanguageType::Fr);
    prefs->EmergencySave();
    EXPECT_EQ(Store().GetString("SoundVolume"), R"({"$content":0.2,"$type":"Float32"})");
    EXPECT_EQ(Store().GetString("LocalizationCurrentLanguage"),
              R"({"$content":"Fr","$type":"Quorvane.Template.Global.Localization.LanguageType"})");
}

TEST_F(PreferenceManagerTest, PauseWritesEverythingEvenWhileGameTimeIsStopped) {
    Start();
    // Uses up the writes due on the first frame. Otherwise the SoundVolume saved below could go
    // out with them even with game time stopped.
    Step();
    Settle();
    // The periodic timers count game time, so at scale 0 they stand still however many frames
    // pass, and only the pause notification is left to write.
    Engine::Time::SetTimeScale(0);
    prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.4f);
    Step(200); // a minute of frames, no game time
    EXPECT_EQ(Store().GetString("SoundVolume"), "");
    // Going into the pause and coming out of it both have to write, so each pass saves a new value
    // and looks for it right after the notification, with no frame between.
    for (bool paused : {true, false}) {
        SCOPED_TRACE(paused);
        prefs->SaveValue(OptionsKeysContainer::MusicVolumeKey, paused ? 0.1f : 0.2f);
        world->World().NotifyApplicationPause(paused);
        EXPECT_EQ(Store().GetString("MusicVolume"),
                  paused ? R"({"$content":0.1,"$type":"Float32"})" : R"({"$content":0.2,"$type":"Float32"})");
        EXPECT_EQ(Store().PendingCount(), 0u);
    }
    EXPECT_EQ(Store().GetString("SoundVolume"), R"({"$content":0.4,"$type":"Float32"})");
    EXPECT_EQ(Store().GetString(""), R"({"$content":["SoundVolume","MusicVolume"],"$type":"StringList"})");
}

TEST_F(PreferenceManagerTest, EmergencySaveFlushesAgainOnTheNextFrameInsteadOfAdvancingTheTimers) {
    Start();
    Step();
    Settle();
    prefs->SaveValue(OptionsKeysContainer::SoundVolumeKey, 0.3f);
    prefs->EmergencySave();
    EXPECT_EQ(Store().GetString("SoundVolume"), R"({"$content":0.3,"$type":"Float32"})");
    EXPECT_EQ(Store().PendingCount(), 0u);
    Store().SetInt("Money", 40); // written by the level flow, flushed by the next store flush
    // Taken after the save, so the comparisons below measure just the two frames that follow.
    const float keysElapsed = prefs->KeysUpdateProc()->DeltaTime();
    const float prefsElapsed = prefs->PrefsUpdateProc()->DeltaTime();
    // This frame goes to the repeated flush, which also carries Money out, and the timers skip it.
    // Of the 0.5 s in the two steps they count 0.25 s.
    Step(1, 0.25f);
    EXPECT_EQ(Store().PendingCount(), 0u);
    EXPECT_FLOAT_EQ(prefs->KeysUpdateProc()->DeltaTime(), keysElapsed);
    EXPECT_FLOAT_EQ(prefs->PrefsUpdateProc()->DeltaTime(), prefsElapsed);
    Step(1, 0.25f);
    EXPECT_FLOAT_EQ(prefs->KeysUpdateProc()->DeltaTime(), keysElapsed + 0.25f);
}

// Whatever order the engine destroys the services in, the worker is stopped
// before the serializer it uses goes, even in the middle of a write.
TEST_F(PreferenceManagerTest, SerializerDestroyedFirstStopsTheWorkerBeforeItGoes) {
    Start();
    // 500 values make the batch long enough that the worker is likely still serializing when the
    // serializer is destroyed.
    for (int i = 0; i < 500; ++i)
        prefs->SaveValue("Key" + std::to_string(i), i);
    Step(); // the worker is now serializing the batch
    Json::JSONSerializer* serializer = rig->Root()->GetComponent<Json::JSONSerializer>();
    ASSERT_NE(serializer, nullptr);
    Engine::World::Get().DestroyImmediate(serializer);
    // The worker has to be gone by the time DestroyImmediate returns, since it reads through the
    // serializer.
    EXPECT_EQ(prefs->Worker(), nullptr);
    prefs->SaveValue("Late", 1);
    // With no serializer left, the immediate save reports an error instead of reaching for the
    // destroyed one; the frames that follow must also get by without worker and serializer.
    prefs->EmergencySave();
    EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Error, "PreferenceManager: no serializer"));
    Step(3);
}

} // namespace

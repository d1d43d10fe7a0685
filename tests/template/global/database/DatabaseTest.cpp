/*
 * Checks how named records are read from a JSON database asset and found again, first through the
 * database alone and then through a manager component that indexes the database its scene refers
 * to. The tests write their JSON into a private folder, build a world on it and load an asset or a
 * scene from there. The manager has an index only after PostResolved has run: tests with a bare
 * manager call it themselves, while tests with a GlobalContext in the scene rely on the scene load
 * for it. The type descriptions at the end tie the C++ structs to the type and field names used in
 * the JSON.
 */
#include "template/global/database/Database.hpp"
#include "template/global/database/DatabaseManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"

#include "tests/support/ExpectThrow.hpp"
#include "tests/support/TestWorld.hpp"

#include "engine/core/asset/Assets.hpp"
#include "tests/support/TempDir.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <typeinfo>

#include <unistd.h>

namespace Tests::DatabaseTest {

using namespace Quorvane::Template::Global::Database;

// Two record types sharing one database, so that lookups by type have
// something to tell apart.
struct ColorInfo : IInfo {
    FF_STRUCT(ColorInfo)
    std::string Name;
    int Value = 0;
    std::string GetName() const override { return Name; }
};
// No record in the test data has this type. It stands for a lookup by a type more derived than the
// stored record, which must not match.
struct ShadeInfo : ColorInfo {
    FF_STRUCT(ShadeInfo)
};
// Shares nothing but IInfo with ColorInfo, so a ColorInfo record can never be cast to it.
struct OtherInfo : IInfo {
    FF_STRUCT(OtherInfo)
    std::string GetName() const override { return "other"; }
};

class ColorDatabase : public Database<ColorInfo> {
    FF_OBJECT(ColorDatabase)
};

namespace fs = std::filesystem;

// A private assets folder holding the databases of one test.
class DatabaseFiles {
public:
    DatabaseFiles() {
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "scenes");
    }
    void Write(const std::string& relative, const std::string& text) const { temp.Write(relative, text); }
    // Must stay declared before dir: members are initialised in declaration order, and dir is read
    // from temp.
    Testing::TempDir temp{"ff_database_test"};
    const fs::path dir = temp.Path();
};

// Names are distinct and each Value is the list index plus one, so a test can tell from either
// which record it was given: "blue" has Value 3 and index 2.
const char* kColors = R"({"type": "Tests.DatabaseTest.ColorDatabase", "entities": [
    {"Name": "red", "Value": 1}, {"Name": "green", "Value": 2}, {"Name": "blue", "Value": 3}]})";
// "red" occurs at index 0 with Value 1 and at index 2 with Value 3, so the Value shows which of
// the two was used.
const char* kTwins = R"({"type": "Tests.DatabaseTest.ColorDatabase", "entities": [
    {"Name": "red", "Value": 1}, {"Name": "green", "Value": 2}, {"Name": "red", "Value": 3}]})";

TEST(Database, LookupByNameIsExactAndGivesTheListedRecord) {
    DatabaseFiles files;
    files.Write("data/Colors.json", kColors);
    Testing::TestWorld tw(files.dir);
    auto* db = Engine::AssetDatabase::Load<ColorDatabase>("Colors");
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(db->GetEntities().size(), 3u);
    // Comparing addresses shows that the lookup returns the element inside the list; a copy with
    // equal fields would not pass.
    EXPECT_EQ(&db->GetInfo("green"), &db->GetEntities()[1]);
    EXPECT_EQ(db->GetInfo("blue").Value, 3);
    // The list itself, not a copy.
    EXPECT_EQ(&db->GetEntities(), &db->entities);
    // "Green" differs from the listed "green" in case alone. The message names the database by its
    // registered type, not by its asset name "Colors".
    Testing::ExpectThrows<std::out_of_range>(
        [&] { db->GetInfo("Green"); },
        "No entity with name `Green` in Database: Tests.DatabaseTest.ColorDatabase",
        "a lookup is case-sensitive");
}

TEST(Database, DuplicateNamesGiveTheFirstRecordInListOrder) {
    DatabaseFiles files;
    files.Write("data/Twins.json", kTwins);
    Testing::TestWorld tw(files.dir);
    auto* db = Engine::AssetDatabase::Load<ColorDatabase>("Twins");
    ASSERT_NE(db, nullptr);
    // A search from the back, or a map in which later entries overwrite earlier ones, would give 3
    // here.
    EXPECT_EQ(db->GetInfo("red").Value, 1);
}

// "Valu" matches no field described for ColorInfo. One bad key makes the whole load return null
// instead of a database with a half-filled record, and the log gives the path to it: index 0 of
// entities, then the key.
TEST(Database, ABrokenRecordFailsTheAssetNamingTheField) {
    DatabaseFiles files;
    files.Write("data/Broken.json",
                R"({"type": "Tests.DatabaseTest.ColorDatabase", "entities": [{"Name": "red", "Valu": 1}]})");
    Testing::TestWorld tw(files.dir);
    EXPECT_EQ(Engine::AssetDatabase::Load<ColorDatabase>("Broken"), nullptr);
    EXPECT_TRUE(tw.Log().ContainsSubstring(Engine::LogLevel::Error, "entities[0].Valu"));
}

class DatabaseManagerTest : public ::testing::Test {
protected:
    // Writes the given text as Colors.json whatever it holds, because the scene refers to
    // "@Colors". It stops after the scene load without running PostResolved, so the caller decides
    // when indexing happens. The result is null if the object or its component is absent, which
    // callers must check first.
    DatabaseManager* Start(const std::string& databaseFile) {
        files.Write("data/Colors.json", databaseFile);
        files.Write("scenes/Global.json", R"({"objects": [{"name": "DatabaseManager", "components": [
            {"type": "Quorvane.Template.Global.Database.DatabaseManager", "soundDatabase": "@Colors"}]}]})");
        tw = std::make_unique<Testing::TestWorld>(files.dir);
        // EXPECT rather than ASSERT, since a fatal GoogleTest assertion returns without a value
        // and cannot be used in a function that returns a pointer.
        EXPECT_TRUE(tw->LoadScene("Global"));
        auto* go = tw->Find("DatabaseManager");
        return go ? go->GetComponent<DatabaseManager>() : nullptr;
    }
    DatabaseFiles files;
    // A pointer because the world is built only after the test has written its files. Declared
    // after files, so it is destroyed before them.
    std::unique_ptr<Testing::TestWorld> tw;
};

TEST_F(DatabaseManagerTest, IndexesTheDatabaseOfItsSceneAtStartUp) {
    DatabaseManager* manager = Start(kColors);
    ASSERT_NE(manager, nullptr);
    IDatabaseManager& api = *manager;
    // Nothing is indexed before start-up.
    EXPECT_THROW(api.GetInfo<ColorInfo>("red"), std::out_of_range);
    // The scene made by Start has no GlobalContext, so start-up is triggered by hand.
    manager->PostResolved();

    auto* db = manager->soundDatabase->As<ColorDatabase>();
    ASSERT_NE(db, nullptr);
    // The index points at the records of the asset itself: "blue" is the third entry, hence index
    // 2.
    EXPECT_EQ(&api.GetInfo<ColorInfo>("blue"), &db->GetEntities()[2]);
    const auto all = api.GetAllInfoByType<ColorInfo>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->Name, "red");
    EXPECT_EQ(all[1]->Name, "green");
    EXPECT_EQ(all[2]->Name, "blue");
    // A lookup by type also accepts base types, so the three ColorInfo records count as IInfo. It
    // does not work downwards, which is why ShadeInfo yields nothing.
    EXPECT_EQ(api.GetAllInfoByType<IInfo>().size(), 3u);
    EXPECT_TRUE(api.GetAllInfoByType<OtherInfo>().empty());
    EXPECT_TRUE(api.GetAllInfoByType<ShadeInfo>().empty());

    // A second start-up rebuilds the index instead of doubling it.
    manager->PostResolved();
    // Three again, not six. A repeated name makes indexing throw, so entries left from the first
    // run would also get in the way of the second.
    EXPECT_EQ(api.GetAllInfoByType<ColorInfo>().size(), 3u);
}

TEST_F(DatabaseManagerTest, LookupErrors) {
    DatabaseManager* manager = Start(kColors);
    ASSERT_NE(manager, nullptr);
    manager->PostResolved();
    IDatabaseManager& api = *manager;
    Testing::ExpectThrows<std::out_of_range>([&] { api.GetInfo<ColorInfo>("purple"); },
                                             "The given key 'purple' was not present in the dictionary.",
                                             "an unknown name must fail");
    // The name exists but its record is a ColorInfo. A wrong type is thus reported differently
    // from an unknown name: bad_cast here, out_of_range above.
    EXPECT_THROW(api.GetInfo<OtherInfo>("red"), std::bad_cast);
    EXPECT_THROW(api.GetInfo<ShadeInfo>("red"), std::bad_cast);
}

TEST_F(DatabaseManagerTest, DuplicateNamesStopTheStartUpNamingTheRecord) {
    DatabaseManager* manager = Start(kTwins);
    ASSERT_NE(manager, nullptr);
    // Caught by hand instead of with EXPECT_THROW because the message is examined too: it has to
    // hold both the repeated key and the asset name.
    try {
        manager->PostResolved();
        FAIL() << "a duplicate name must stop the start-up";
    } catch (const std::invalid_argument& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Key: red"), std::string::npos) << what;
        EXPECT_NE(what.find("Colors"), std::string::npos) << what;
    }
}

// With a GlobalContext in the scene, the exception from indexing does not reach the caller.
// LoadScene still returns true, and the failure shows up as an error in the log.
TEST_F(DatabaseManagerTest, ThroughItsContextADuplicateNameFailsTheStartUpWithTheRecordNamed) {
    files.Write("data/Colors.json", kTwins);
    files.Write("scenes/Global.json", R"({"objects": [
        {"name": "GlobalContext", "components": [{"type": "Quorvane.Template.Kestrin.Core.GlobalContext"}]},
        {"name": "DatabaseManager", "components": [
            {"type": "Quorvane.Template.Global.Database.DatabaseManager", "soundDatabase": "@Colors"}]}]})");
    tw = std::make_unique<Testing::TestWorld>(files.dir);
    ASSERT_TRUE(tw->LoadScene("Global"));
    EXPECT_TRUE(tw->Log().ContainsSubstring(Engine::LogLevel::Error,
                                            "An item with the same key has already been added. Key: red"));
}

TEST_F(DatabaseManagerTest, ThroughItsContextTheIndexIsReadyForOtherServices) {
    files.Write("data/Colors.json", kColors);
    files.Write("scenes/Global.json", R"({"objects": [
        {"name": "GlobalContext", "components": [{"type": "Quorvane.Template.Kestrin.Core.GlobalContext"}]},
        {"name": "DatabaseManager", "components": [
            {"type": "Quorvane.Template.Global.Database.DatabaseManager", "soundDatabase": "@Colors"}]}]})");
    tw = std::make_unique<Testing::TestWorld>(files.dir);
    ASSERT_TRUE(tw->LoadScene("Global"));
    // No PostResolved call is needed here: by the time LoadScene returns, the context has run it
    // and offers the manager under its interface.
    auto* api = Quorvane::Template::Kestrin::Core::GlobalContext::Instance().GetBean<IDatabaseManager>();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->GetInfo<ColorInfo>("green").Value, 2);
}

// A null database reference is a valid setup: PostResolved must return normally and leave the
// index empty.
TEST_F(DatabaseManagerTest, WithoutADatabaseNothingIsIndexed) {
    files.Write("scenes/Global.json", R"({"objects": [{"name": "DatabaseManager", "components": [
        {"type": "Quorvane.Template.Global.Database.DatabaseManager", "soundDatabase": null}]}]})");
    tw = std::make_unique<Testing::TestWorld>(files.dir);
    ASSERT_TRUE(tw->LoadScene("Global"));
    auto* manager = tw->Find("DatabaseManager")->GetComponent<DatabaseManager>();
    manager->PostResolved();
    EXPECT_TRUE(manager->GetIndexedInfos().empty());
}

// The quoted field names are the keys the JSON records use, so renaming one here means changing
// the test data as well.
FF_STRUCT_TYPE(ColorInfo, "Tests.DatabaseTest.ColorInfo") {
    t.Implements<IInfo>().Field("Name", &ColorInfo::Name).Field("Value", &ColorInfo::Value);
}

FF_STRUCT_TYPE(ShadeInfo, "Tests.DatabaseTest.ShadeInfo") {
    t.Implements<IInfo>();
}

FF_STRUCT_TYPE(OtherInfo, "Tests.DatabaseTest.OtherInfo") {
    t.Implements<IInfo>();
}

// The quoted name is the "type" value in the JSON texts and also appears in the expected lookup
// error, so these have to change together.
FF_TYPE(ColorDatabase, "Tests.DatabaseTest.ColorDatabase", BaseDatabase) {
    DescribeEntities(t);
}

} // namespace Tests::DatabaseTest

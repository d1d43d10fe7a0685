/*
 * Checks how broken, oversized and oddly linked files in an assets folder are reported, and which
 * files the asset index takes in. The tests that open a world first write their files into a
 * private temporary folder and only then construct the TestWorld on it. They then ask
 * AssetDatabase or LoadScene for assets by name and compare the results with the world's log.
 * ReadFileLimited is also called directly, without a world.
 */
#include "engine/core/asset/Assets.hpp"
#include "engine/core/asset/FileRead.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <fstream>

#include <unistd.h>

using namespace Engine;
namespace fs = std::filesystem;

namespace AssetFileTests {

// A data asset type of this suite.
class Tuning : public Asset {
    FF_OBJECT(Tuning)
public:
    float Gain = 0;
};
// The name registered here is the one the JSON files below give as their "type", so the two must
// stay equal.
FF_TYPE(Tuning, "AssetFileTests.Tuning", Asset) {
    t.Field("Gain", &Tuning::Gain);
}

namespace {

class AssetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders must exist before a test runs, because several tests create files and links
        // in them directly through std::ofstream and fs.
        fs::create_directories(dir / "prefabs");
        fs::create_directories(dir / "scenes");
        // A valid template beside the broken ones: loading it at the end of a test shows that the
        // trouble stayed with the files that caused it.
        Write("prefabs/Good.json", R"({"object": {"name": "Good"}})");
    }
    void Write(const std::string& rel, const std::string& text) { temp.Write(rel, text); }
    Testing::TempDir temp{"ff_asset_files"};
    // Declared after temp because its initializer calls temp.Path(), and members are initialized
    // in the order of their declaration.
    const fs::path dir = temp.Path();
};

struct BadFile {
    const char* label;
    const char* file;    // under the assets folder
    const char* content; // empty: a sparse file beyond the size limit
    const char* asset;
    const char* expected; // part of the error, which names the file
};

class BadAssetFiles : public AssetFiles, public ::testing::WithParamInterface<BadFile> {};

// Each case is loaded through a scene that uses the broken asset, so the log must name both the
// broken file and the place that refers to it. Then the same name is asked for directly, to see
// that the failure is remembered.
TEST_P(BadAssetFiles, AreBlamedOnTheirOwnFileAndNotLeftLoading) {
    const BadFile& c = GetParam();
    if (*c.content)
        Write(c.file, c.content);
    else {
        // The temporary stream is closed at the end of this statement, so the file is on disk
        // before it is resized. Growing it to one byte over the limit gives the smallest size that
        // has to be refused, without writing the data.
        std::ofstream(dir / c.file) << "{";
        fs::resize_file(dir / c.file, FileLimits::Data + 1);
    }
    Write("scenes/Uses.json",
          std::string(R"({"objects": [{"name": "User", "prefab": ")") + c.asset + R"("}]})");
    Testing::TestWorld tw{dir};
    EXPECT_FALSE(tw.LoadScene("Uses"));
    const std::string file = (dir / c.file).generic_string();
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, file)) << c.label;
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, c.expected)) << c.label;
    // The second error gives the user of the asset: scene file, object and field.
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "Uses.json: object 'User', field 'prefab'"));
    // Asked again, it is a known failure: not "contains itself", no second parse.
    tw.Log().Clear();
    // Both kinds of lookup return null for the failed name and add no error, although the log was
    // cleared just before.
    EXPECT_EQ(AssetDatabase::LoadTemplate(c.asset), nullptr);
    EXPECT_EQ(AssetDatabase::Load<Tuning>(c.asset), nullptr);
    // The streamed message is evaluated only when the check fails, and then there is at least one
    // error, so front() is not called on an empty list. The same holds for the other checks of
    // this form.
    EXPECT_EQ(tw.Log().Count(LogLevel::Error), 0u) << tw.Log().Messages(LogLevel::Error).front();
    EXPECT_NE(AssetDatabase::LoadTemplate("Good"), nullptr);
}

// The two overflow cases fail at different stages. 1e400 is beyond a double, whose largest value
// is about 1.8e308, so parsing the number fails. 1e39 fits a double but not a float, which ends
// near 3.4e38, so it is refused only when the value is turned into the field.
INSTANTIATE_TEST_SUITE_P(
    AssetFiles, BadAssetFiles,
    ::testing::Values(BadFile{"template number overflow", "prefabs/Huge.json",
                              R"({"object": {"name": "Huge", "transform": {"Position": [0, 1e400, 0]}}})",
                              "Huge", "number overflow"},
                      BadFile{"template float overflow", "prefabs/Wide.json",
                              R"({"object": {"name": "Wide", "transform": {"Position": [0, 1e39, 0]}}})",
                              "Wide", "1e+39 is out of range"},
                      BadFile{"template child with an unknown key", "prefabs/Odd.json",
                              R"({"object": {"name": "Odd", "children": [{"name": "Kid", "colour": 1}]}})",
                              "Odd", "object 'Odd/Kid', field 'colour': unknown key of an object"},
                      BadFile{"template beyond the size limit", "prefabs/Big.json", "", "Big",
                              "is larger than 32 MB"}),
    [](const ::testing::TestParamInfo<BadFile>& i) {
        std::string n = i.param.label;
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "template
        // float overflow" becomes "template_float_overflow". The cast is needed because isalnum is
        // undefined for negative char values.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(AssetFiles, DataAssetNumberOverflowIsBlamedOnTheDataFile) {
    // As with the templates, 1e400 already fails as JSON, while 1e300 parses and is then too large
    // for the float field Gain.
    Write("Tuning.json", R"({"type": "AssetFileTests.Tuning", "Gain": 1e400})");
    Write("Loud.json", R"({"type": "AssetFileTests.Tuning", "Gain": 1e300})");
    Testing::TestWorld tw{dir};
    EXPECT_EQ(AssetDatabase::Load<Tuning>("Tuning"), nullptr);
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error,
                                           (dir / "Tuning.json").generic_string() + ": not valid JSON"));
    EXPECT_EQ(AssetDatabase::Load<Tuning>("Loud"), nullptr);
    EXPECT_TRUE(
        tw.Log().ContainsSubstring(LogLevel::Error, "Loud.json, field 'Gain': 1e+300 is out of range"));
}

TEST_F(AssetFiles, FilesBeyondTheLimitAndDevicesAreRefusedByName) {
    std::string text, error;
    // /dev/zero has no end, so this call returns only because the reader stops at its limit. 1 <<
    // 20 is 1048576 bytes, the 1 MB of the message.
    EXPECT_FALSE(ReadFileLimited("/dev/zero", 1 << 20, text, error));
    EXPECT_THAT(error, ::testing::HasSubstr("'/dev/zero' is larger than 1 MB"));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(ReadFileLimited(dir, 1 << 20, text, error));
    EXPECT_THAT(error, ::testing::HasSubstr("is a folder"));
    EXPECT_FALSE(ReadFileLimited(dir / "absent.json", 1 << 20, text, error));
    EXPECT_THAT(error, ::testing::HasSubstr("absent.json"));
    EXPECT_TRUE(ReadFileLimited(dir / "prefabs" / "Good.json", 1 << 20, text, error));
    EXPECT_EQ(text, R"({"object": {"name": "Good"}})");
}

TEST_F(AssetFiles, LinkLoopsAreIndexedOnceAndDeepFoldersAreLeftOut) {
    // A link back to the folder itself, and one to its parent folder.
    fs::create_directory_symlink(dir, dir / "prefabs" / "again");
    // A relative link target is resolved from the folder that holds the link, so ".." in prefabs
    // leads to the assets folder.
    fs::create_directory_symlink("..", dir / "prefabs" / "up");
    fs::path deep = dir;
    // Builds d0/d1/.../d19, twenty levels, which puts Buried.json below the sixteen that are
    // indexed.
    for (int i = 0; i < 20; ++i)
        deep /= fmt::format("d{0}", i);
    fs::create_directories(deep);
    std::ofstream(deep / "Buried.json") << R"({"object": {"name": "Buried"}})";
    Testing::TestWorld tw{dir};
    EXPECT_EQ(tw.Log().Count(LogLevel::Error), 0u) << tw.Log().Messages(LogLevel::Error).front();
    // One warning in all: neither the links nor the further levels below the cut add their own.
    EXPECT_EQ(tw.Log().Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Warning,
                                           "folders nested deeper than 16 levels are not indexed"));
    EXPECT_NE(AssetDatabase::LoadTemplate("Good"), nullptr);
    EXPECT_EQ(AssetDatabase::LoadTemplate("Buried"), nullptr);
}

TEST_F(AssetFiles, ScenesReachedThroughLinksAreScenesOfTheFolderTheLinkIsIn) {
    // Kept outside the assets folder: only the links are under scenes/.
    const fs::path shared = dir.string() + "-shared";
    // This folder lies beside the temporary one, not in it, so the test removes it itself: here
    // what an aborted run may have left, and at the end its own files.
    fs::remove_all(shared);
    fs::create_directories(shared / "more");
    std::ofstream(shared / "Linked.json") << R"({"objects": [{"name": "FromALinkedFile"}]})";
    std::ofstream(shared / "more" / "Nested.json") << R"({"objects": [{"name": "FromALinkedFolder"}]})";
    std::ofstream(shared / "Template.json") << R"({"object": {"name": "Linked template"}})";
    fs::create_symlink(shared / "Linked.json", dir / "scenes" / "Linked.json");
    fs::create_directory_symlink(shared / "more", dir / "scenes" / "more");
    fs::create_symlink(shared / "Template.json", dir / "prefabs" / "Template.json");
    {
        // The inner scope ends the world before the files its links lead to are deleted.
        Testing::TestWorld tw{dir};
        EXPECT_TRUE(tw.LoadScene("Linked"));
        EXPECT_NE(tw.Find("FromALinkedFile"), nullptr);
        EXPECT_TRUE(tw.LoadScene("Nested"));
        EXPECT_NE(tw.Find("FromALinkedFolder"), nullptr);
        EXPECT_NE(AssetDatabase::LoadTemplate("Template"), nullptr) << "a linked template is not a scene";
        EXPECT_EQ(tw.Log().Count(LogLevel::Error), 0u) << tw.Log().Messages(LogLevel::Error).front();
    }
    fs::remove_all(shared);
}

// The 20010 text files pass the limit of 20000 on their own. They are not assets, yet they count,
// since the limit is on the entries found.
TEST_F(AssetFiles, IndexingStopsAtTheFileCountLimit) {
    for (int i = 0; i < 20010; ++i)
        std::ofstream(dir / fmt::format("f{0}.txt", i));
    Testing::TestWorld tw{dir};
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "holds more than 20000 files and folders"));
}

} // namespace
} // namespace AssetFileTests

/*
 * Checks how scene text becomes live objects and that broken text leaves nothing behind. A
 * component with many kinds of field is registered for the loader, and texts go through two paths:
 * loaded at once, or padded beyond a size limit, parsed on another thread and built over many
 * frames. Good text must give the same objects on both paths, and a broken one exactly one error
 * with the same wording. The remaining tests call the parser and the build steps directly, or
 * cover unknown component types and text resources.
 */
#include "engine/core/asset/Assets.hpp"
#include "engine/core/detail/SceneReader.hpp"
#include "tests/engine/core/Recorder.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Engine;

namespace SceneFileTests {

// Angry is 3 and not 1, so a loader that took an entry's position for its value would be caught.
enum class Mood { Calm = 0, Angry = 3 };

struct Range {
    FF_STRUCT(Range)
    float Min = 0;
    float Max = 1;
};

// A component with one field of every kind the loader reads.
class Settings : public Behaviour {
    FF_OBJECT(Settings)
public:
    // The defaults of the plain fields differ from what the good scene writes, so a field that was
    // skipped shows up in the checks.
    bool Flag = false;
    int Count = 0;
    int Limited = 0;
    float Speed = 0;
    std::string Label;
    Vector3 Offset{0};
    Color Tint;
    Quaternion Turn{1, 0, 0, 0};
    Mood Temper = Mood::Calm;
    std::vector<float> Weights;
    std::vector<Range> Ranges;
    // In scene text a reference is a path of object names such as "Other/Child". For a field that
    // refers to a component, the loader looks up the object and takes the component of the field's
    // type from it.
    Ref<GameObject> Target;
    Ref<Transform> TargetTransform;
    Ref<CoreTests::Recorder> TargetRecorder;
    std::vector<Ref<GameObject>> Many;
    // A text that starts with @ names an asset instead of an object in the scene; the "missing
    // asset" case depends on this.
    Ref<GameObject> Template;
};

} // namespace SceneFileTests

// The loader checks enum values against this table: the name "Sad" and the number 77 are both
// refused, and the message for 77 lists the entries.
FF_ENUM(SceneFileTests::Mood, "SceneFileTests.Mood", {"Calm", 0}, {"Angry", 3})

namespace SceneFileTests {

FF_STRUCT_TYPE(Range, "SceneFileTests.Range") {
    t.Field("Min", &Range::Min).Field("Max", &Range::Max);
}

// Range applies to the field named just before it, here Limited, so its place in the chain
// matters. The names given here are the keys of the scene text and also appear in error messages,
// as in "Settings.Count".
FF_TYPE(Settings, "SceneFileTests.Settings", Behaviour) {
    t.Field("Flag", &Settings::Flag)
        .Field("Count", &Settings::Count)
        .Field("Limited", &Settings::Limited)
        .Range(0, 100)
        .Field("Speed", &Settings::Speed)
        .Field("Label", &Settings::Label)
        .Field("Offset", &Settings::Offset)
        .Field("Tint", &Settings::Tint)
        .Field("Turn", &Settings::Turn)
        .Field("Temper", &Settings::Temper)
        .Field("Weights", &Settings::Weights)
        .Field("Ranges", &Settings::Ranges)
        .Field("Target", &Settings::Target)
        .Field("TargetTransform", &Settings::TargetTransform)
        .Field("TargetRecorder", &Settings::TargetRecorder)
        .Field("Many", &Settings::Many)
        .Field("Template", &Settings::Template);
}

namespace {

// Holder refers to objects that come later in the text, so references can only be resolved once
// those exist. The key "count" is in lower case on purpose, to try the match that ignores case,
// and Child has no "active" of its own, so that it takes its state from Other.
const char* kGood = R"({
  "objects": [
    {"name": "Holder", "layer": "UI", "tag": "Player", "transform": {"Position": [1, 2, 3], "Rotation": [0, 90, 0]},
     "components": [{"type": "SceneFileTests.Settings", "Flag": true, "count": 7, "Speed": 2.5, "Label": "hi",
        "Offset": [1, 0, -1], "Tint": "#FF000080", "Turn": [0, 0, 0, 1], "Temper": "Angry",
        "Weights": [0.5, 1.5], "Ranges": [{"Min": 2, "Max": 3}],
        "Target": "Other/Child", "TargetTransform": "Other", "TargetRecorder": "Other/Child",
        "Many": ["Other", null, "Holder"]}]},
    {"name": "Other", "active": false, "children": [
        {"name": "Child", "components": [{"type": "CoreTests.Recorder", "Tag": "c"}]}]}
  ]
})";

// The same text with whitespace behind it, past the size from which a scene
// is read on the reader thread and made over frames.
std::string ReadInParts(const std::string& json) {
    // Blanks after the last bracket change nothing in the meaning of JSON and do not mend a broken
    // text either, so only the path taken differs.
    return json + std::string(300 * 1024, ' ');
}

// Loads `name` through LoadSceneAsync with no build time at all (one object,
// or one batch of settings or hooks, a frame), frames a millisecond apart.
std::shared_ptr<AsyncOperation> LoadOverFrames(Testing::TestWorld& tw, const std::string& name,
                                               const std::string& json) {
    tw.World().SetSceneBuildBudget(std::chrono::microseconds(0));
    tw.DefineScene(name, ReadInParts(json));
    auto op = SceneManager::LoadSceneAsync(name, LoadSceneMode::Additive);
    // The bound turns a load that never ends into a failed IsDone check in the caller instead of a
    // hang. A null operation skips the loop and is returned as it is, so callers test the pointer
    // first.
    for (int i = 0; op && i < 20000 && !op->IsDone(); ++i) {
        // Stepping the world moves only its own clock; the reader thread needs real time to get
        // on.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tw.Step(1);
    }
    return op;
}

// The parameter picks the path: false loads at once, true over frames.
class SceneFiles : public Testing::WorldTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SceneFiles, EveryKindOfSettingIsRead) {
    if (GetParam()) {
        auto op = LoadOverFrames(tw, "Good", kGood);
        ASSERT_TRUE(op && op->IsDone() && !op->Failed());
        // Success alone would not show a complaint that was merely logged on the way.
        EXPECT_EQ(tw.Log().Count(LogLevel::Warning) + tw.Log().Count(LogLevel::Error), 0u);
    } else {
        ASSERT_TRUE(tw.LoadSceneText("Good", kGood));
    }
    GameObject* holder = tw.Find("Holder");
    auto* s = holder->GetComponent<Settings>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(holder->GetLayer(), 5);
    EXPECT_EQ(holder->GetTag(), "Player");
    EXPECT_NEAR(holder->GetTransform()->GetPosition().z, 3.0f, 1e-6);
    // A quarter turn about Y takes the forward axis from +Z to +X, which also shows that the text
    // gives angles in degrees.
    EXPECT_NEAR(glm::length(holder->GetTransform()->Forward() - Vector3(1, 0, 0)), 0.0f, 1e-5);
    EXPECT_TRUE(s->Flag);
    EXPECT_EQ(s->Count, 7) << "field names match without regard to case as a fallback";
    EXPECT_FLOAT_EQ(s->Speed, 2.5f);
    EXPECT_EQ(s->Label, "hi");
    EXPECT_EQ(s->Offset, Vector3(1, 0, -1));
    EXPECT_FLOAT_EQ(s->Tint.r, 1.0f);
    // The last pair of hex digits is alpha: 80 is 128, so about 0.502.
    EXPECT_NEAR(s->Tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(s->Temper, Mood::Angry);
    EXPECT_THAT(s->Weights, ::testing::ElementsAre(0.5f, 1.5f));
    ASSERT_EQ(s->Ranges.size(), 1u);
    EXPECT_FLOAT_EQ(s->Ranges[0].Max, 3.0f);
    GameObject* child = tw.Find("Other/Child");
    EXPECT_EQ(s->Target.Get(), child);
    EXPECT_EQ(s->TargetTransform.Get(), tw.Find("Other")->GetTransform());
    EXPECT_EQ(s->TargetRecorder.Get(), child->GetComponent<CoreTests::Recorder>());
    ASSERT_EQ(s->Many.size(), 3u);
    // A null in a list keeps its place as an empty reference, so Holder stays at index 2.
    EXPECT_FALSE(s->Many[1]);
    EXPECT_EQ(s->Many[2].Get(), holder);
    // Child is off only because its parent Other is.
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_FALSE(child->GetComponent<CoreTests::Recorder>()->HasAwoken()) << "inactive objects are not woken";
}

INSTANTIATE_TEST_SUITE_P(SceneFile, SceneFiles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             // Becomes the end of the test's name in place of a bare index.
                             return std::string(i.param ? "MadeOverFrames" : "AtOnce");
                         });

struct BrokenCase {
    const char* label;
    // Owned text and not a literal, since several cases are assembled at run time and some run to
    // megabytes.
    std::string json;
    const char* expected; // part of the one error
};

// The fields are pasted in as they are, so they must be written as JSON members: "Count": 101
// gives a scene with one object A whose Settings component has that count. Text that is wrong in
// itself gets through to the loader unchanged.
std::string WithSettings(const std::string& fields) {
    return R"({"objects": [{"name": "A", "components": [{"type": "SceneFileTests.Settings", )" + fields +
           "}]}]}";
}

// Nested(2, "[", "x", "]") gives [[x]]. It loops instead of calling itself, so the depths of 50000
// and 100000 used below put no load on the stack here.
std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    s += inner;
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

class BrokenFiles : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFiles, FailWithOneErrorNamingFileObjectAndFieldAndLeaveNothing) {
    Testing::TestWorld tw;
    ASSERT_TRUE(tw.LoadSceneText("Base", R"({"objects": [{"name": "Keep"}]})"));
    // The error count below must cover the broken scene alone.
    tw.Log().Clear();
    // Taken after the base scene is loaded, so its object is part of the count that has to come
    // back unchanged.
    const size_t objectsBefore = tw.World().LiveObjectCount();
    EXPECT_FALSE(tw.LoadSceneText("Broken", GetParam().json, LoadSceneMode::Additive));
    const auto errors = tw.Log().Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << GetParam().label;
    EXPECT_THAT(errors[0], ::testing::HasSubstr("scene 'Broken'"));
    EXPECT_THAT(errors[0], ::testing::HasSubstr(GetParam().expected));
    // Also holds for the case with a value of 5 MiB, which must not be copied whole into the log.
    EXPECT_LT(errors[0].size(), 400u) << "values are quoted by an excerpt";
    // A NUL in a value has to appear escaped; a raw one would cut the message short for code that
    // reads it as a C string.
    EXPECT_EQ(errors[0].find('\0'), std::string::npos);
    EXPECT_EQ(tw.World().LiveObjectCount(), objectsBefore) << "nothing of the file is left";
    EXPECT_FALSE(SceneManager::GetSceneByName("Broken").IsValid());
    // The broken scene was to be added to the base scene, so its failure must leave that one
    // alone.
    EXPECT_NE(tw.Find("Keep"), nullptr);
}

// Here the failure shows on the operation, which ends both done and failed, and no longer as a
// false return value. By then objects may already have been made in earlier frames, so the count
// also checks that they are taken away again.
TEST_P(BrokenFiles, FailTheSameWayWhenReadOnTheReaderThreadAndMadeOverFrames) {
    Testing::TestWorld tw;
    ASSERT_TRUE(tw.LoadSceneText("Base", R"({"objects": [{"name": "Keep"}]})"));
    tw.Log().Clear();
    const size_t objectsBefore = tw.World().LiveObjectCount();
    auto op = LoadOverFrames(tw, "Broken", GetParam().json);
    ASSERT_TRUE(op && op->IsDone());
    EXPECT_TRUE(op->Failed());
    const auto errors = tw.Log().Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << GetParam().label;
    EXPECT_THAT(errors[0], ::testing::HasSubstr("scene 'Broken'"));
    EXPECT_THAT(errors[0], ::testing::HasSubstr(GetParam().expected));
    EXPECT_LT(errors[0].size(), 400u) << "values are quoted by an excerpt";
    EXPECT_EQ(tw.World().LiveObjectCount(), objectsBefore) << "nothing of the file is left";
    EXPECT_FALSE(SceneManager::GetSceneByName("Broken").IsValid());
    EXPECT_NE(tw.Find("Keep"), nullptr);
}

TEST(SceneFileDocuments, AParseGivenUpEndsWithoutADocumentAndOneGoingOnReadsAll) {
    std::string text = R"({"objects": [)";
    // Makes 5000 roots with one child each, 10000 objects in all; the comma goes before every
    // entry but the first.
    for (int i = 0; i < 5000; ++i)
        text += std::string(i ? "," : "") + R"({"name": "N", "children": [{"name": "C"}]})";
    text += "]}";
    std::atomic<bool> givenUp{true};
    // The flag is set before the parse begins, so it gives up on a text that is valid. That is
    // reported by a null document and not by an exception.
    EXPECT_EQ(SceneReader::ParseDocument(text, "scene 'Many'", &givenUp), nullptr);
    givenUp = false;
    auto document = SceneReader::ParseDocument(text, "scene 'Many'", &givenUp);
    ASSERT_NE(document, nullptr);
    Testing::TestWorld tw;
    auto build = SceneReader::BeginBuild(tw.World(), document, "scene 'Many'");
    // A deadline at the end of time never passes, so no step stops for lack of time; the loop
    // still asks until the build reports that it is complete, as FinishBuild comes only after
    // that.
    while (!SceneReader::StepBuild(*build, std::chrono::steady_clock::time_point::max())) {
    }
    // Children do not count as roots, hence 5000 and not 10000.
    EXPECT_EQ(SceneReader::FinishBuild(*build)->Roots().size(), 5000u);
    // The flag is false by now, so the parse runs into the missing end of the text and throws; a
    // caller can thus tell a broken text from a parse given up.
    EXPECT_THROW(SceneReader::ParseDocument(R"({"objects": [)", "scene 'Cut'", &givenUp), SceneFileError);
}

// Several numbers are chosen for what a careless narrowing to 32 bits would make of them:
// 4294967298 is 2^32 + 2 and would pass as 2, the layer 4294967296 as 0, and 18446744073709551615
// as -1. 1e39 fits a double but exceeds the largest float, about 3.4e38, while 1e400 exceeds even
// a double and is refused as a number overflow. Expected texts are only parts of the message, so
// they can leave out the surroundings.
INSTANTIATE_TEST_SUITE_P(
    SceneFile, BrokenFiles,
    ::testing::Values(
        BrokenCase{"bad json", R"({"objects": [ {"name": "A"} )", "not valid JSON"},
        BrokenCase{
            "unknown field",
            R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "SceneFileTests.Settings", "Sped": 1}]}]}]})",
            "object 'A/B', field 'Settings.Sped': unknown field"},
        BrokenCase{
            "wrong type",
            R"({"objects": [{"name": "A", "components": [{"type": "SceneFileTests.Settings", "Count": "seven"}]}]})",
            "object 'A', field 'Settings.Count': expected an integer"},
        BrokenCase{
            "dangling reference",
            R"({"objects": [{"name": "A", "components": [{"type": "SceneFileTests.Settings", "Target": "A/Nope"}]}]})",
            "field 'Settings.Target': reference to 'A/Nope': no such object"},
        BrokenCase{
            "wrong component on reference",
            R"({"objects": [{"name": "A", "components": [{"type": "SceneFileTests.Settings", "TargetRecorder": "A"}]}]})",
            "has no component of type CoreTests.Recorder"},
        BrokenCase{
            "unknown enum name",
            R"({"objects": [{"name": "A", "components": [{"type": "SceneFileTests.Settings", "Temper": "Sad"}]}]})",
            "'Sad' is not a value of SceneFileTests.Mood"},
        BrokenCase{"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})",
                   "object 'A', field 'colour': unknown key"},
        BrokenCase{"unknown layer", R"({"objects": [{"name": "A", "layer": "Nowhere"}]})", "unknown layer"},
        BrokenCase{
            "missing asset",
            R"({"objects": [{"name": "A", "components": [{"type": "SceneFileTests.Settings", "Template": "@NoSuchThing"}]}]})",
            "no asset 'NoSuchThing'"},
        // Numbers are checked before they are narrowed.
        BrokenCase{
            "int beyond 32 bits", WithSettings(R"("Count": 4294967298)"),
            "field 'Settings.Count': 4294967298 is out of range (an integer from -2147483648 to 2147483647)"},
        BrokenCase{"int just beyond int max", WithSettings(R"("Count": 2147483648)"),
                   "2147483648 is out of range"},
        BrokenCase{"int below int min", WithSettings(R"("Count": -2147483649)"),
                   "-2147483649 is out of range"},
        BrokenCase{"uint64 beyond int64", WithSettings(R"("Count": 18446744073709551615)"),
                   "18446744073709551615 is out of range"},
        BrokenCase{"float overflow", WithSettings(R"("Speed": 1e300)"),
                   "field 'Settings.Speed': 1e+300 is out of range"},
        BrokenCase{"vector overflow", WithSettings(R"("Offset": [0, 1e39, 0])"), "1e+39 is out of range"},
        BrokenCase{"enum number not in table", WithSettings(R"("Temper": 77)"),
                   "77 is not a value of SceneFileTests.Mood (Calm = 0, Angry = 3)"},
        BrokenCase{"ranged count", WithSettings(R"("Limited": 101)"),
                   "field 'Settings.Limited': 101 is out of range (from 0 to 100)"},
        BrokenCase{"layer beyond 32 bits", R"({"objects": [{"name": "A", "layer": 4294967296}]})",
                   "unknown layer 4294967296"},
        BrokenCase{"number out of double range", WithSettings(R"("Speed": 1e400)"), "number overflow"},
        // Values quoted in messages are short excerpts, whatever their size.
        BrokenCase{"deeply nested value", WithSettings(R"("Speed": )" + Nested(100000, "[", "", "]")),
                   "field 'Settings.Speed': expected a number, found [[[[...]]]]"},
        BrokenCase{"huge token", WithSettings(R"("Tint": ")" + std::string(5 << 20, 'x') + "\""),
                   "found \"xxxxxxxx"},
        BrokenCase{"NUL byte", WithSettings(R"("Temper": "\u0000Sad")"), "'\\x00Sad' is not a value"},
        BrokenCase{"objects nested too deep",
                   R"({"objects": [)" + Nested(50000, R"({"name": "N", "children": [)", "", "]}") + "]}",
                   "objects are nested more than 256 levels deep"},
        BrokenCase{
            "duplicate root names",
            R"({"objects": [{"name": "A"}, {"name": "A", "components": [{"type": "CoreTests.Recorder"}]},
                           {"name": "B", "components": [{"type": "SceneFileTests.Settings", "TargetRecorder": "A"}]}]})",
            "reference to 'A' is ambiguous: 2 top-level objects are named 'A'"}),
    [](const ::testing::TestParamInfo<BrokenCase>& i) {
        // GoogleTest wants names of letters, digits and underscores, and each must be unique: "int
        // below int min" becomes "int_below_int_min". Labels of new cases must therefore still
        // differ after the replacement.
        std::string n = i.param.label;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

class SceneFileLoads : public Testing::WorldTest {};

TEST_F(SceneFileLoads, UnknownComponentTypeBecomesAMissingSlotWithAWarning) {
    // An unknown type does not fail the load, unlike an unknown field, which does.
    ASSERT_TRUE(tw.LoadSceneText(
        "Legacy",
        R"({"objects": [{"name": "Old", "components": [{"type": "Gone.Away", "X": 1}, {"type": "CoreTests.Recorder"}]}]})"));
    GameObject* old = tw.Find("Old");
    // Three components for two in the text: one that the text does not list comes first, then the
    // empty slot, then the Recorder. The slot keeps its place in the order.
    ASSERT_EQ(old->Components().size(), 3u);
    EXPECT_TRUE(old->Components()[1]->IsMissing());
    // The cast is valid only for a slot that reports itself missing, as checked just above.
    EXPECT_EQ(static_cast<MissingComponent*>(old->Components()[1].get())->MissingTypeName(), "Gone.Away");
    EXPECT_TRUE(tw.Log().Contains(
        LogLevel::Warning,
        "scene 'Legacy': object 'Old': unknown component type 'Gone.Away'; the slot is left empty"));
    // The component after the unknown one is still made.
    EXPECT_NE(old->GetComponent<CoreTests::Recorder>(), nullptr);
}

TEST_F(SceneFileLoads, TextResourcesByNameAndAbsentOnesAreNone) {
    // Needs a Demo scene among the resources; it is found with its extension and without.
    EXPECT_TRUE(Resources::LoadText("scenes/Demo.json").has_value());
    EXPECT_TRUE(Resources::LoadText("scenes/Demo").has_value());
    EXPECT_FALSE(Resources::LoadText("no/such/file").has_value());
    // A path that climbs out with ".." is refused by a false return value.
    EXPECT_FALSE(Resources::WriteText("../escape.txt", "x"));
}

} // namespace
} // namespace SceneFileTests

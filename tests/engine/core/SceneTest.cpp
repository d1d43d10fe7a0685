/*
 * Drives scene loading and unloading through a stepped test world and checks what a game would
 * observe. Recorder components and two scene subscriptions write into one shared journal, so hooks
 * and notifications can be compared as a single ordered list. Small generated scenes cover exact
 * ordering; large padded ones cover loads that are read on another thread, built over frames and
 * then activated. Most tests load a base scene, empty the journal, make a request and step frames
 * before they look at progress, live object counts and journal lines. Other tests break, abandon
 * or outlive a load and check that nothing of it remains.
 */
#include "tests/engine/core/Recorder.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

using namespace Engine;
using CoreTests::Journal;
using ::testing::ElementsAre;

namespace {

// Both arguments are pasted into the JSON unescaped, so they must not contain quotes or
// backslashes. The tag becomes the prefix of the object's journal lines, as in "first:Awake".
std::string OneObject(const std::string& name, const std::string& tag) {
    return R"({"objects": [{"name": ")" + name +
           R"(", "components": [{"type": "CoreTests.Recorder", "Tag": ")" + tag + R"("}]}]})";
}

class Scenes : public Testing::WorldTest {
protected:
    // The journal is shared by all tests in the process, so lines left by an earlier one have to
    // go first. The fixed step is made so long that a few frames do not reach it, which keeps
    // fixed-step hooks out of the exact lists below.
    void SetUp() override {
        Journal::Clear();
        Time::SetFixedDeltaTime(1000.0f);
        tw.DefineScene("First", OneObject("FirstRoot", "first"));
        tw.DefineScene("Second", OneObject("SecondRoot", "second"));
        tw.DefineScene("Extra", OneObject("ExtraRoot", "extra"));
        // An additive load is marked with a trailing plus, so "loaded:Second+" and "loaded:Second"
        // tell the two modes apart in the journal.
        loadedSub = SceneManager::SubscribeSceneLoaded([this](Scene s, LoadSceneMode m) {
            Journal::Add("loaded:" + s.GetName() + (m == LoadSceneMode::Additive ? "+" : ""));
        });
        unloadedSub =
            SceneManager::SubscribeSceneUnloaded([](Scene s) { Journal::Add("unloaded:" + s.GetName()); });
    }
    // Copies the lines before clearing, so each call returns just what was written since the
    // previous one. Tests also call it for that effect alone, to drop the noise of their
    // preparation.
    std::vector<std::string> Take() {
        auto l = Journal::Lines();
        Journal::Clear();
        return l;
    }
    // What was journalled apart from the hooks of the First scene's object.
    std::vector<std::string> TakeBesidesFirst() {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only a prefix: "first:Update" is dropped
        // while "unloaded:First" is kept.
        for (auto& l : Take())
            if (l.rfind("first:", 0) != 0)
                out.push_back(std::move(l));
        return out;
    }
    int loadedSub = 0, unloadedSub = 0;
};

TEST_F(Scenes, SingleLoadUnloadsPreviousScenesFirstAndKeepsKeptAliveObjects) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.LoadScene("Extra", LoadSceneMode::Additive);
    // The keeper is marked before the single load that would otherwise take it along. Its recorder
    // has a tag of its own, so any hook it ran during the switch would appear as a "keeper:" line.
    GameObject* keeper = GameObject::Create("Keeper");
    keeper->AddComponent<CoreTests::Recorder>()->Tag = "keeper";
    DontDestroyOnLoad(keeper);
    Take();

    ASSERT_TRUE(tw.LoadScene("Second"));
    // The match is exact, so it also proves that the keeper was neither disabled nor destroyed.
    // Old scenes go one after the other in the order they were loaded, each finishing its hooks
    // before its notification, and the new scene wakes after the last of them.
    EXPECT_THAT(Take(), ElementsAre("first:OnDisable", "first:OnDestroy", "unloaded:First", "extra:OnDisable",
                                    "extra:OnDestroy", "unloaded:Extra", "second:Awake", "second:OnEnable",
                                    "loaded:Second"));
    EXPECT_EQ(SceneManager::GetActiveScene().GetName(), "Second");
    // Whatever holds the kept-alive object is not counted as a scene.
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    EXPECT_NE(tw.Find("Keeper"), nullptr);
    EXPECT_EQ(tw.Find("FirstRoot"), nullptr);
}

TEST_F(Scenes, AsyncLoadWithHeldActivationStopsAtNinetyPercent) {
    ASSERT_TRUE(tw.LoadScene("First"));
    Take();
    auto op = SceneManager::LoadSceneAsync("Second", LoadSceneMode::Additive);
    ASSERT_TRUE(op);
    // Activation has to be held back before the first step, because a scene this small would
    // otherwise complete in that step.
    op->SetAllowSceneActivation(false);
    EXPECT_TRUE(SceneManager::GetSceneByName("Second").IsValid()) << "known by name at once";
    EXPECT_FALSE(SceneManager::GetSceneByName("Second").IsLoaded());
    tw.Step(3);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(tw.Find("SecondRoot"), nullptr);
    op->SetAllowSceneActivation(true);
    // Drops what First wrote during the three held frames, so the list at the end starts with the
    // activation.
    Take();
    tw.Step(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_NE(tw.Find("SecondRoot"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().GetName(), "First") << "additive loads keep the active scene";
    // Activation comes at the end of a frame, after that frame's updates. Start, Update and
    // LateUpdate of the new object therefore need one more frame before the journal is compared.
    tw.Step(1);
    std::vector<std::string> second;
    for (const auto& l : Take())
        if (l.find("first:") != 0)
            second.push_back(l);
    EXPECT_THAT(second, ElementsAre("second:Awake", "second:OnEnable", "loaded:Second+", "second:Start",
                                    "second:Update", "second:LateUpdate"));
}

TEST_F(Scenes, LoadRequestedDuringAFrameCompletesInThatFramesSceneStep) {
    ASSERT_TRUE(tw.LoadScene("First"));
    auto* first = tw.Find("FirstRoot")->GetComponent<CoreTests::Recorder>();
    // The hook runs for whatever the recorder reports, so it picks out Update on frame 1 to make
    // the request from the middle of a frame.
    first->onHook = [](CoreTests::Recorder* self, const std::string& h) {
        if (h == "Update" && Time::FrameCount() == 1)
            SceneManager::LoadScene("Second");
        (void)self;
    };
    Take();
    tw.Step(1);
    // LateUpdate still runs after the request, which shows that the switch waits for the scene
    // step. There is no "second:Start" because the new object's first update belongs to the next
    // frame.
    EXPECT_THAT(Take(), ElementsAre("first:Start", "first:Update", "first:LateUpdate", "first:OnDisable",
                                    "first:OnDestroy", "unloaded:First", "second:Awake", "second:OnEnable",
                                    "loaded:Second"));
}

// A scene large enough to be read on another thread and made over frames:
// `roots` roots of a recorder and 9 plain children, padded past the size
// at which loads go in parts.
std::string LargeScene(int roots, const std::string& broken = "") {
    // Makes ten objects per root, so 400 roots give 4000 objects but only 400 recorders. With 300
    // roots the tags alone add 300 * 9 * 200 = 540,000 characters. Text passed as `broken` lands
    // after the last root, so it must bring its own leading comma and is reached only after all
    // valid roots.
    std::string s = R"({"objects": [)";
    for (int r = 0; r < roots; ++r) {
        s += r ? "," : "";
        s += R"({"name": "Big)" + std::to_string(r) +
             R"(", "components": [{"type": "CoreTests.Recorder", "Tag": "big"}], "children": [)";
        for (int c = 0; c < 9; ++c)
            s += std::string(c ? "," : "") + R"({"name": "Part)" + std::to_string(c) + R"(", "tag": ")" +
                 std::string(200, 'x') + R"("})";
        s += "]}";
    }
    return s + broken + "]}";
}

// `children` recorders under one recorder root, padded past the size at
// which loads go in parts.
std::string OneRootScene(int children, const std::string& tag = "big") {
    // The root carries the same tag as its children, so journal counts come to `children` + 1: 300
    // children give 301 "big:Awake" lines.
    std::string s =
        R"({"objects": [{"name": "Holder", "components": [{"type": "CoreTests.Recorder", "Tag": ")" + tag +
        R"("}], "children": [)";
    for (int c = 0; c < children; ++c)
        s += std::string(c ? "," : "") + R"({"name": "Part)" + std::to_string(c) +
             R"(", "components": [{"type": "CoreTests.Recorder", "Tag": ")" + tag + R"("}], "tag": ")" +
             std::string(1000, 'x') + R"("})";
    return s + "]}]}";
}

// Runs frames a millisecond apart (the reader thread needs some time between
// them) until `done`; false when it did not come within `maxFrames`.
template <class F> bool StepUntil(Testing::TestWorld& tw, F done, int maxFrames = 30000) {
    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step. A caller may put checks inside `done`, since it runs once per
    // frame.
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tw.Step(1);
    }
    return done();
}

// Compares whole lines, so counting "loaded:Large" includes neither "loaded:Large+" nor
// "unloaded:Large".
size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST_F(Scenes, LargeSceneIsMadeOverFramesAndWakesOnlyWhenComplete) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.DefineScene("Large", LargeScene(400));
    Take();
    // First's object is already alive, so the later check takes the difference instead of the
    // total.
    const size_t before = World::Get().LiveObjectCount();
    auto op = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Additive);
    ASSERT_TRUE(op);
    int frames = 0;
    float lastProgress = 0;
    // Frames of a real game are apart in time; the parse on the other thread needs some.
    while (!op->IsDone() && frames < 30000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tw.Step(1);
        ++frames;
        EXPECT_GE(op->Progress(), lastProgress);
        lastProgress = op->Progress();
        if (!op->IsDone()) {
            EXPECT_EQ(tw.Find("Big0"), nullptr) << "an object of the scene showed before it was complete";
            // Emptying the journal on each unfinished frame checks that frame alone. The frame
            // that completes the load is not drained here, so its Awake and OnEnable lines are
            // still there for the counts after the loop.
            for (const auto& l : Take())
                EXPECT_EQ(l.find("big:"), std::string::npos) << l;
        }
    }
    ASSERT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed());
    EXPECT_GT(frames, 1)
        << "the parse runs on another thread: the load takes more than the frame it began in";
    // 400 roots with 9 children each make 400 * 10 = 4000 objects.
    EXPECT_EQ(World::Get().LiveObjectCount() - before, 4000u);
    EXPECT_NE(tw.Find("Big399"), nullptr);
    EXPECT_EQ(SceneManager::GetSceneByName("Large").RootCount(), 400);
    // Start runs in the frame after activation, so one more step is needed before the Start lines
    // can be counted.
    tw.Step(1);
    const auto lines = Take();
    EXPECT_EQ(CountOf(lines, "big:Awake"), 400u);
    EXPECT_EQ(CountOf(lines, "big:Start"), 400u);
    // Every object wakes and is enabled before the scene is reported loaded;
    // the first-frame hooks come after.
    const auto loaded = std::find(lines.begin(), lines.end(), "loaded:Large+");
    ASSERT_NE(loaded, lines.end());
    // Counting up to the notification covers what ran before it; counting from there to the end
    // covers what came after. Each range must hold all 400, so a single hook on the wrong side
    // fails the test.
    EXPECT_EQ(std::count(lines.begin(), loaded, "big:Awake"), 400);
    EXPECT_EQ(std::count(lines.begin(), loaded, "big:OnEnable"), 400);
    EXPECT_EQ(std::count(loaded, lines.end(), "big:Start"), 400);
}

// A run on a manual clock must not depend on how fast the reader thread or
// the machine is: with frame-exact loads the frame a large scene wakes on is
// fixed, whatever the build budget (here none at all, which would otherwise
// make one object a frame).
TEST_F(Scenes, FrameExactLoadsWakeALargeSceneOnAFixedFrameWhateverTheBudget) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.DefineScene("Large", LargeScene(300));
    std::vector<int> framesToWake;
    // The two budgets are extremes, nothing and a full second, so equal frame counts mean that the
    // budget had no influence.
    for (const auto budget : {std::chrono::microseconds(0), std::chrono::microseconds(1'000'000)}) {
        World::Get().SetSceneBuildBudget(budget);
        World::Get().SetFrameExactLoads(true);
        auto op = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Additive);
        ASSERT_TRUE(op);
        int frames = 0;
        // There is no sleep between these steps, unlike in StepUntil: a frame-exact load must
        // finish on its fixed frame without being given real time for the reader.
        while (!op->IsDone() && frames < 100) {
            tw.Step(1);
            ++frames;
        }
        framesToWake.push_back(frames);
        ASSERT_TRUE(op->IsDone());
        EXPECT_FALSE(op->Failed());
        // The scene is removed before the next round, so both rounds start from the same world and
        // the name refers to one scene at a time.
        auto unload = SceneManager::UnloadSceneAsync(op->GetScene());
        ASSERT_TRUE(StepUntil(
            tw, [&] { return unload->IsDone(); }, 100));
    }
    EXPECT_EQ(framesToWake[0], framesToWake[1]);
    EXPECT_LE(framesToWake[0], 2) << "the build in the first scene step, the activation in the next";

    // The same scene in real time with no budget is made over many frames.
    World::Get().SetFrameExactLoads(false);
    // The loop above left the budget at one second, so it has to be set back to zero for the slow
    // case.
    World::Get().SetSceneBuildBudget(std::chrono::microseconds(0));
    auto op = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Additive);
    int frames = 0;
    while (!op->IsDone() && frames < 5000) {
        tw.Step(1);
        ++frames;
    }
    // The scene has 300 * 10 = 3000 objects, so building one per step goes far beyond this bound.
    // The loop's limit of 5000 frames leaves room for that.
    EXPECT_GT(frames, 100);
}

TEST_F(Scenes, OneRootWithManyChildrenIsMadeAnObjectAtATimeWhileProgressMoves) {
    ASSERT_TRUE(tw.LoadScene("First"));
    // No time at all: each scene step makes the least it can, one object.
    World::Get().SetSceneBuildBudget(std::chrono::microseconds(0));
    tw.DefineScene("Tree", OneRootScene(300));
    Take();
    const size_t before = World::Get().LiveObjectCount();
    auto op = SceneManager::LoadSceneAsync("Tree", LoadSceneMode::Additive);
    ASSERT_TRUE(op);
    // Progress stays at zero while the text is being read, so the first value above zero marks the
    // start of the build. Frames spent waiting for the reader are thus kept out of `buildFrames`.
    ASSERT_TRUE(StepUntil(tw, [&] { return op->Progress() > 0; })) << "the reader never finished";
    int buildFrames = 0;
    std::vector<float> seen{op->Progress()};
    while (op->Progress() < 0.9f && buildFrames < 5000) {
        tw.Step(1);
        ++buildFrames;
        EXPECT_GE(op->Progress(), seen.back());
        // Only a strictly larger value is stored, so the size of `seen` is the number of distinct
        // progress values and not the number of frames.
        if (op->Progress() > seen.back())
            seen.push_back(op->Progress());
        EXPECT_EQ(tw.Find("Holder"), nullptr);
        EXPECT_EQ(SceneManager::GetSceneByName("Tree").RootCount(), 0);
    }
    // The bound is 300 and not 301 because the step that ended the wait may already have made the
    // first object.
    EXPECT_GE(buildFrames, 300) << "301 objects under one root, one a step";
    EXPECT_GE(seen.size(), 300u) << "progress moves with the objects made";
    // Guards the measurement: had much of the build passed before the wait ended, the frame count
    // above would say little.
    EXPECT_LT(seen.front(), 0.2f);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone()) << "the step that ends the build leaves the activation to the next";
    EXPECT_THAT(TakeBesidesFirst(), ::testing::IsEmpty()) << "no hook before activation";
    tw.Step(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(World::Get().LiveObjectCount() - before, 301u);
    ASSERT_NE(tw.Find("Holder/Part299"), nullptr);
    EXPECT_EQ(tw.Find("Holder")->GetTransform()->GetChild(0)->GetGameObject()->GetName(), "Part0");
    const auto lines = Take();
    EXPECT_EQ(CountOf(lines, "big:Awake"), 301u);
    // First's hooks for this frame come before the scene step, and the new objects have not
    // started yet, so the notification is the last line.
    EXPECT_EQ(lines.back(), "loaded:Tree+");
}

// A load given up at each point it can be at when its scene is unloaded.
struct GiveUpCase {
    // Becomes part of the generated test name, so it must be unique within the suite and made of
    // letters, digits or underscores.
    const char* label;
    const char* scene;
    LoadSceneMode mode;
    // Where the load stands when the unload is requested. Asked means no step has run since the
    // request, BeingMade means part of the objects exist, and HeldBack means all is ready at 0.9
    // and only activation is withheld.
    enum { Asked, BeingMade, HeldBack } stage;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GiveUpCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const GiveUpCase& c, std::ostream* os) {
    *os << c.label;
}

// Adds the parameter on top of the common fixture, so the plain tests can go on using Scenes
// without one.
class ScenesGivenUp : public Scenes, public ::testing::WithParamInterface<GiveUpCase> {};

// Brings a load to the stage of its case, unloads its scene and expects the world to look as it
// did before the request. All cases share the checks after the unload, whatever the size of the
// scene or the mode.
TEST_P(ScenesGivenUp, UnloadingALoadingSceneGivesTheLoadUpAndLeavesNothing) {
    const GiveUpCase& c = GetParam();
    ASSERT_TRUE(tw.LoadScene("First"));
    if (c.stage == GiveUpCase::BeingMade)
        World::Get().SetSceneBuildBudget(std::chrono::microseconds(0)); // an object a frame
    tw.DefineScene("Large", LargeScene(300));
    Take();
    // Cleared so that the check for zero warnings and errors covers just the abandoned load.
    tw.Log().Clear();
    const size_t before = World::Get().LiveObjectCount();
    auto load = SceneManager::LoadSceneAsync(c.scene, c.mode);
    ASSERT_TRUE(load);
    if (c.stage == GiveUpCase::BeingMade) {
        // Objects count as live as soon as they are made, although the scene does not show them
        // yet. Waiting for more than 100 of the 3000 puts the unload in the middle of the build,
        // and the progress check confirms that it has not ended.
        ASSERT_TRUE(StepUntil(tw, [&] { return World::Get().LiveObjectCount() > before + 100; }));
        ASSERT_LT(load->Progress(), 0.9f);
    } else if (c.stage == GiveUpCase::HeldBack) {
        load->SetAllowSceneActivation(false);
        ASSERT_TRUE(StepUntil(tw, [&] { return load->Progress() >= 0.9f; }));
    }
    // The operation hands out its scene before that scene is loaded, and this handle is what
    // allows an unfinished load to be unloaded.
    auto unload = SceneManager::UnloadSceneAsync(load->GetScene());
    ASSERT_TRUE(unload);
    ASSERT_TRUE(StepUntil(
        tw, [&] { return unload->IsDone(); }, 100));
    // The abandoned load ends as done and failed, so code waiting on it does not wait forever. The
    // unload itself counts as a success.
    EXPECT_TRUE(load->IsDone());
    EXPECT_TRUE(load->Failed());
    EXPECT_FALSE(unload->Failed());
    EXPECT_EQ(World::Get().LiveObjectCount(), before) << "objects made before the unload are gone";
    EXPECT_FALSE(SceneManager::GetSceneByName(c.scene).IsValid());
    EXPECT_EQ(SceneManager::GetActiveScene().GetName(), "First");
    EXPECT_NE(tw.Find("FirstRoot"), nullptr) << "a single load given up unloads nothing";
    EXPECT_THAT(TakeBesidesFirst(), ::testing::IsEmpty())
        << "the scene never showed: no hook, no notification";
    EXPECT_EQ(tw.Log().Count(LogLevel::Error) + tw.Log().Count(LogLevel::Warning), 0u);

    // The queue goes on.
    auto next = SceneManager::LoadSceneAsync("Extra", LoadSceneMode::Additive);
    // One step is enough for a small scene, so finishing here shows that the abandoned load no
    // longer holds a place in the queue.
    tw.Step(1);
    EXPECT_TRUE(next->IsDone());
    EXPECT_NE(tw.Find("ExtraRoot"), nullptr);
}

// The two Single cases matter for the check on FirstRoot: a single load may unload the previous
// scenes only when it activates, and these never get that far. The final lambda names each test by
// its label instead of its index.
INSTANTIATE_TEST_SUITE_P(
    SceneLoads, ScenesGivenUp,
    ::testing::Values(GiveUpCase{"LargeWhileRead", "Large", LoadSceneMode::Additive, GiveUpCase::Asked},
                      GiveUpCase{"LargeWhileMade", "Large", LoadSceneMode::Single, GiveUpCase::BeingMade},
                      GiveUpCase{"LargeHeldBack", "Large", LoadSceneMode::Additive, GiveUpCase::HeldBack},
                      GiveUpCase{"SmallBeforeItsStep", "Second", LoadSceneMode::Single, GiveUpCase::Asked},
                      GiveUpCase{"SmallHeldBack", "Second", LoadSceneMode::Additive, GiveUpCase::HeldBack}),
    [](const ::testing::TestParamInfo<GiveUpCase>& i) { return std::string(i.param.label); });

TEST_F(Scenes, TheSameLargeSceneAskedForTwiceLoadsTwiceInOrder) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.DefineScene("Large", LargeScene(300));
    Take();
    const size_t base = World::Get().LiveObjectCount();
    auto a = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Additive);
    auto b = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Additive);
    ASSERT_TRUE(a && b);
    // Each request gets a scene of its own, even under the same name, so the handles and not the
    // name tell the two apart below.
    EXPECT_NE(a->GetScene(), b->GetScene());
    // The order is checked after every frame, not just at the end: the second may be done only if
    // the first is done too.
    ASSERT_TRUE(StepUntil(tw, [&] {
        EXPECT_TRUE(a->IsDone() || !b->IsDone()) << "the second finished first";
        return b->IsDone();
    }));
    EXPECT_FALSE(a->Failed() || b->Failed());
    // Two copies of 300 * 10 objects make 6000. The scene count of 3 is First plus both copies.
    EXPECT_EQ(World::Get().LiveObjectCount() - base, 6000u);
    EXPECT_EQ(a->GetScene().RootCount(), 300);
    EXPECT_EQ(b->GetScene().RootCount(), 300);
    EXPECT_EQ(SceneManager::SceneCount(), 3);
    auto lines = Take();
    EXPECT_EQ(CountOf(lines, "big:Awake"), 600u);
    EXPECT_EQ(CountOf(lines, "loaded:Large+"), 2u);

    // Single loads: the second replaces the first, which replaced everything before.
    auto c = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Single);
    auto d = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Single);
    ASSERT_TRUE(StepUntil(tw, [&] { return d->IsDone(); }));
    EXPECT_FALSE(c->Failed() || d->Failed());
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene(), d->GetScene());
    EXPECT_EQ(d->GetScene().RootCount(), 300);
    EXPECT_FALSE(c->GetScene().IsLoaded());
    lines = Take();
    // Three copies were unloaded: the first single load removed the two additive ones, and the
    // second single load removed the first. With 300 recorders in each, that gives 900 OnDestroy
    // lines.
    EXPECT_EQ(CountOf(lines, "unloaded:Large"), 3u);
    EXPECT_EQ(CountOf(lines, "loaded:Large"), 2u);
    EXPECT_EQ(CountOf(lines, "big:OnDestroy"), 900u);
}

TEST_F(Scenes, ALoadAtOnceBehindALargeOneWaitsForIt) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.DefineScene("Large", LargeScene(300));
    Take();
    auto large = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Additive);
    // No frame is stepped in between, so this call itself has to finish the queued large load,
    // including its reading, before it loads its own scene.
    ASSERT_TRUE(World::Get().LoadSceneNow("Extra", LoadSceneMode::Additive));
    EXPECT_TRUE(large->IsDone());
    EXPECT_NE(tw.Find("Big299"), nullptr);
    EXPECT_NE(tw.Find("ExtraRoot"), nullptr);
    const auto lines = Take();
    const auto large_ = std::find(lines.begin(), lines.end(), "loaded:Large+");
    const auto extra = std::find(lines.begin(), lines.end(), "loaded:Extra+");
    // Checking only `extra` against the end is enough: if the large scene's line were absent, its
    // iterator would be the end and the comparison below would fail.
    ASSERT_NE(extra, lines.end());
    EXPECT_LT(large_, extra) << "loads complete in the order they were asked for";
}

TEST_F(Scenes, LargeSceneLoadsAtOnceOutsideTheFrameAndABrokenOneLeavesNothing) {
    tw.DefineScene("Large", LargeScene(300));
    ASSERT_TRUE(World::Get().LoadSceneNow("Large"));
    EXPECT_NE(tw.Find("Big299"), nullptr);
    const size_t loaded = World::Get().LiveObjectCount();

    // The added root is well-formed JSON, so the text parses and the load fails on the content of
    // that root. Because it stands last, the 300 valid roots before it have to be taken back.
    tw.DefineScene("Broken", LargeScene(300, R"(, {"name": "Bad", "colour": "red"})"));
    Engine::LogCapture log;
    auto op = SceneManager::LoadSceneAsync("Broken", LoadSceneMode::Additive);
    for (int i = 0; i < 30000 && !op->IsDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tw.Step(1);
    }
    EXPECT_TRUE(op->Failed());
    EXPECT_EQ(World::Get().LiveObjectCount(), loaded) << "the objects made before the error are gone";
    // Exactly one error is expected for the whole failed load, and it must name both the scene and
    // the offending object.
    ASSERT_EQ(log.Messages(LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Messages(LogLevel::Error)[0].find("scene 'Broken'"), std::string::npos);
    EXPECT_NE(log.Messages(LogLevel::Error)[0].find("Bad"), std::string::npos);
    EXPECT_FALSE(SceneManager::GetSceneByName("Broken").IsValid());
}

// A folder of scene files, removed with it.
class SceneFolder {
public:
    // A scene is found by its file name without the extension, under the "scenes" folder of the
    // root that the test world is given.
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        return temp.Write("scenes/" + name + ".json", text);
    }
    // Must stay declared before `dir`, which refers to the path held in here: members are
    // initialised in declaration order.
    Testing::TempDir temp{"ff_scenes"};
    const std::filesystem::path& dir = temp.Path();
};

TEST(SceneFilesReadInParts, AFileThatIsNotJsonFailsItsLoadNamingTheFileAndTheQueueGoesOn) {
    // Declared before the world, so it is destroyed after it and the files exist for as long as
    // the world may read them.
    SceneFolder folder;
    std::string broken = LargeScene(300);
    // The text ends in six closing characters, so cutting 40 also removes 34 of the last tag's
    // padding. The reader runs out of text inside a string.
    broken.resize(broken.size() - 40); // cut off: the reader finds the end too soon
    const auto path = folder.Write("Broken", broken);
    folder.Write("Small", OneObject("SmallRoot", "small"));
    Testing::TestWorld tw(folder.dir);
    tw.Log().Clear();
    const size_t before = tw.World().LiveObjectCount();
    auto bad = SceneManager::LoadSceneAsync("Broken", LoadSceneMode::Additive);
    // Queued behind the broken load, so it can complete only if that failure lets the queue move
    // on.
    auto good = SceneManager::LoadSceneAsync("Small", LoadSceneMode::Additive);
    ASSERT_TRUE(bad && good);
    ASSERT_TRUE(StepUntil(tw, [&] { return good->IsDone(); }));
    EXPECT_TRUE(bad->IsDone());
    EXPECT_TRUE(bad->Failed());
    EXPECT_FALSE(good->Failed());
    const auto errors = tw.Log().Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr(path.generic_string()));
    EXPECT_THAT(errors[0], ::testing::HasSubstr("not valid JSON"));
    EXPECT_FALSE(SceneManager::GetSceneByName("Broken").IsValid());
    // Only SmallRoot was added; the broken file contributed no objects.
    EXPECT_EQ(tw.World().LiveObjectCount(), before + 1);
    EXPECT_NE(tw.Find("SmallRoot"), nullptr);
}

// Linux lists one entry per thread of the process in this directory, so counting entries counts
// threads.
size_t ThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Whether the process is down to `n` threads within two seconds: a joined
// thread may stay listed a moment after the join returns, a running one stays.
bool ThreadsBackTo(size_t n) {
    // At most 2000 waits of a millisecond, ending early once the count has dropped. Having fewer
    // threads than `n` is accepted too.
    for (int i = 0; i < 2000 && ThreadCount() > n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ThreadCount() <= n;
}

// A world that ends while a large load is at each of its points: nothing of
// the scene runs, nothing is left, and the reader thread is joined.
TEST(SceneFilesReadInParts, AWorldEndingMidLoadStopsTheLoadAndJoinsTheReader) {
    enum Stage { Asked, BeingMade, HeldBack, TwoQueued };
    SceneFolder folder;
    folder.Write("FromFile", LargeScene(300));
    // Taken before the first world exists, so it is the count each round has to return to.
    const size_t threads = ThreadCount();
    for (Stage stage : {Asked, BeingMade, HeldBack, TwoQueued}) {
        // The stage prints as its number, so a trace of 0 means Asked and 3 means TwoQueued.
        SCOPED_TRACE(stage);
        Journal::Clear();
        // Held by pointer so that the world can be ended at a chosen point, while `op` is still in
        // scope.
        auto tw = std::make_unique<Testing::TestWorld>(folder.dir);
        if (stage == BeingMade)
            tw->World().SetSceneBuildBudget(std::chrono::microseconds(0)); // an object a frame
        tw->DefineScene("Large", LargeScene(300));
        const size_t before = tw->World().LiveObjectCount();
        auto op = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Additive);
        ASSERT_TRUE(op);
        if (stage == BeingMade) {
            ASSERT_TRUE(StepUntil(*tw, [&] { return tw->World().LiveObjectCount() > before + 50; }));
        } else if (stage == HeldBack) {
            op->SetAllowSceneActivation(false);
            ASSERT_TRUE(StepUntil(*tw, [&] { return op->Progress() >= 0.9f; }));
        } else if (stage == TwoQueued) {
            // The returned operation is dropped at once; the request stays queued behind the first
            // load. The step that follows gets the first one under way while the other waits.
            ASSERT_TRUE(SceneManager::LoadSceneAsync("FromFile", LoadSceneMode::Additive));
            tw->Step(1);
        }
        EXPECT_FALSE(op->IsDone());
        tw.reset();
        // No other scene was loaded in this world, so the whole journal must be empty, not just
        // the lines of the large scene.
        EXPECT_TRUE(Journal::Lines().empty()) << "no hook for an object of a scene never loaded";
        EXPECT_TRUE(ThreadsBackTo(threads)) << "the reader thread ended with the world";
    }
}

TEST_F(Scenes, UnloadAsyncAndUnknownScenes) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.LoadScene("Extra", LoadSceneMode::Additive);
    Take();
    auto op = SceneManager::UnloadSceneAsync("Extra");
    ASSERT_TRUE(op);
    // The request alone changes nothing yet; the unload takes effect in the scene step of the next
    // frame.
    EXPECT_FALSE(op->IsDone());
    tw.Step(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(SceneManager::GetSceneByName("Extra").IsValid());
    const auto lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "unloaded:Extra"), lines.end());

    // An unknown name shows in the result: an invalid scene from the direct call, a null operation
    // from the asynchronous one. Neither request disturbs the scene that is already loaded.
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere").IsValid());
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_TRUE(tw.Log().Contains(LogLevel::Error,
                                  "Scene 'Nowhere' couldn't be loaded: there is no scene of that name"));
    EXPECT_EQ(SceneManager::GetActiveScene().GetName(), "First");
    EXPECT_EQ(SceneManager::SceneCount(), 1);
}

TEST_F(Scenes, HandlerMayUnsubscribeItselfAndRootsKeepFileOrder) {
    int calls = 0;
    // Captured by reference because the id is known only after subscribing returns, while the
    // handler needs it later, when it runs.
    int id = 0;
    id = SceneManager::SubscribeSceneLoaded([&](Scene, LoadSceneMode) {
        ++calls;
        SceneManager::Unsubscribe(id);
    });
    // The names are out of alphabetical order on purpose of the check: sorted or reversed roots
    // would not match B, A, C. The additive load after it keeps this scene and gives the handler a
    // second chance to run, which it must not take.
    tw.LoadSceneText("Pair", R"({"objects": [{"name": "B"}, {"name": "A"}, {"name": "C"}]})");
    tw.LoadScene("First", LoadSceneMode::Additive);
    EXPECT_EQ(calls, 1);
    std::vector<std::string> names;
    for (GameObject* g : SceneManager::GetSceneByName("Pair").GetRootGameObjects())
        names.push_back(g->GetName());
    EXPECT_THAT(names, ElementsAre("B", "A", "C"));
}

TEST_F(Scenes, SceneFileFromAssetsFolderLoadsByName) {
    // This scene is not defined by the fixture, so the name has to be resolved to a file in the
    // assets folder. The slash in the lookups below walks from parent to child.
    ASSERT_TRUE(tw.LoadScene("Demo"));
    ASSERT_NE(tw.Find("Spinner"), nullptr);
    EXPECT_NE(tw.Find("Spinner/Arm"), nullptr);
    EXPECT_FLOAT_EQ(tw.Find("Spinner/Arm")->GetTransform()->GetPosition().x, 1.0f);
}

} // namespace

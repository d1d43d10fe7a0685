/*
 * Runs scene loads and unloads against a test world and checks which lifecycle callbacks happen
 * and in what order. Recorder components and the two scene subscriptions write lines into one
 * shared Journal. A test loads its starting scenes, empties the journal with Take(), acts, then
 * compares the lines written since. Most scenes are JSON text defined in memory and loaded by
 * name. Deferred work moves on only when the test steps the world, so the number of steps is part
 * of what is checked.
 */
#include "tests/engine/core/Recorder.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

using namespace Engine;
using CoreTests::Journal;
using ::testing::ElementsAre;

namespace {

// Makes the JSON of a scene with one root that carries a Recorder. The tag becomes the prefix of
// the journal lines, as in "first:Awake". Both arguments are pasted in unescaped, so they must not
// contain quotes or backslashes.
std::string OneObject(const std::string& name, const std::string& tag) {
    return R"({"objects": [{"name": ")" + name +
           R"(", "components": [{"type": "CoreTests.Recorder", "Tag": ")" + tag + R"("}]}]})";
}

class Scenes : public Testing::WorldTest {
protected:
    void SetUp() override {
        Journal::Clear();
        // With so long a fixed step no fixed update should fall due in these short runs, and the
        // expected journals list none.
        Time::SetFixedDeltaTime(1000.0f);
        tw.DefineScene("First", OneObject("FirstRoot", "first"));
        tw.DefineScene("Second", OneObject("SecondRoot", "second"));
        tw.DefineScene("Extra", OneObject("ExtraRoot", "extra"));
        // The "+" tells the load modes apart in the journal: "loaded:Second" for a single load,
        // "loaded:Second+" for an additive one.
        loadedSub = SceneManager::SubscribeSceneLoaded([this](Scene s, LoadSceneMode m) {
            Journal::Add("loaded:" + s.GetName() + (m == LoadSceneMode::Additive ? "+" : ""));
        });
        unloadedSub =
            SceneManager::SubscribeSceneUnloaded([](Scene s) { Journal::Add("unloaded:" + s.GetName()); });
    }
    // Hands over the lines written since the last call. The auto variable is a copy, so clearing
    // the journal doesn't empty the result.
    std::vector<std::string> Take() {
        auto l = Journal::Lines();
        Journal::Clear();
        return l;
    }
    int loadedSub = 0, unloadedSub = 0;
};

TEST_F(Scenes, SingleLoadUnloadsPreviousScenesFirstAndKeepsKeptAliveObjects) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.LoadScene("Extra", LoadSceneMode::Additive);
    GameObject* keeper = GameObject::Create("Keeper");
    keeper->AddComponent<CoreTests::Recorder>()->Tag = "keeper";
    // The single load below would destroy the keeper without this. Its tag must not show up in the
    // expected lines, and it must not add to SceneCount() either.
    DontDestroyOnLoad(keeper);
    Take();

    ASSERT_TRUE(tw.LoadScene("Second"));
    // Each old scene is finished off whole, in load order: disable, destroy, then its unloaded
    // notice. Only then does the new scene wake, and its loaded notice comes last. A second:Start
    // here would mean that a frame had run.
    EXPECT_THAT(Take(), ElementsAre("first:OnDisable", "first:OnDestroy", "unloaded:First", "extra:OnDisable",
                                    "extra:OnDestroy", "unloaded:Extra", "second:Awake", "second:OnEnable",
                                    "loaded:Second"));
    EXPECT_EQ(SceneManager::GetActiveScene().GetName(), "Second");
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    EXPECT_NE(tw.Find("Keeper"), nullptr);
    EXPECT_EQ(tw.Find("FirstRoot"), nullptr);
}

TEST_F(Scenes, AsyncLoadWithHeldActivationStopsAtNinetyPercent) {
    ASSERT_TRUE(tw.LoadScene("First"));
    Take();
    auto op = SceneManager::LoadSceneAsync("Second", LoadSceneMode::Additive);
    ASSERT_TRUE(op);
    // Activation has to be held before the first step, or the load could complete before the test
    // looks at it.
    op->SetAllowSceneActivation(false);
    EXPECT_TRUE(SceneManager::GetSceneByName("Second").IsValid()) << "known by name at once";
    EXPECT_FALSE(SceneManager::GetSceneByName("Second").IsLoaded());
    tw.Step(3);
    // 0.9 is where a load waits once everything but activation is done. IsDone() stays false and
    // no object can be found until activation is allowed.
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(tw.Find("SecondRoot"), nullptr);
    op->SetAllowSceneActivation(true);
    Take();
    tw.Step(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_NE(tw.Find("SecondRoot"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().GetName(), "First") << "additive loads keep the active scene";
    // The scene step comes after a frame's updates, so the step above only wakes the new scene.
    // Start, Update and LateUpdate need this further frame.
    tw.Step(1);
    std::vector<std::string> second;
    // FirstRoot is still loaded and journals its own updates in between, so lines that begin with
    // its prefix are left out.
    for (const auto& l : Take())
        if (l.find("first:") != 0)
            second.push_back(l);
    EXPECT_THAT(second, ElementsAre("second:Awake", "second:OnEnable", "loaded:Second+", "second:Start",
                                    "second:Update", "second:LateUpdate"));
}

TEST_F(Scenes, LoadRequestedDuringAFrameCompletesInThatFramesSceneStep) {
    ASSERT_TRUE(tw.LoadScene("First"));
    auto* first = tw.Find("FirstRoot")->GetComponent<CoreTests::Recorder>();
    // The hook is called for each of the recorder's callbacks, so it picks out Update. The frame
    // check keeps the request to one.
    first->onHook = [](CoreTests::Recorder* self, const std::string& h) {
        if (h == "Update" && Time::FrameCount() == 1)
            SceneManager::LoadScene("Second");
        (void)self;
    };
    Take();
    tw.Step(1);
    // The request made in Update doesn't cut the frame short: first still gets its LateUpdate
    // before it is taken down. The new scene wakes in the same step but doesn't start yet.
    EXPECT_THAT(Take(), ElementsAre("first:Start", "first:Update", "first:LateUpdate", "first:OnDisable",
                                    "first:OnDestroy", "unloaded:First", "second:Awake", "second:OnEnable",
                                    "loaded:Second"));
}

// A scene large enough to be read on another thread and made over frames:
// `roots` roots of a recorder and 9 plain children, padded past the size
// at which loads go in parts.
std::string LargeScene(int roots, const std::string& broken = "") {
    std::string s = R"({"objects": [)";
    for (int r = 0; r < roots; ++r) {
        s += r ? "," : "";
        s += R"({"name": "Big)" + std::to_string(r) +
             R"(", "components": [{"type": "CoreTests.Recorder", "Tag": "big"}], "children": [)";
        // Nine children of about 228 bytes each come to some 2.1 KB a root with the root's own
        // text, so 400 roots make roughly 860 KB.
        for (int c = 0; c < 9; ++c)
            s += std::string(c ? "," : "") + R"({"name": "Part)" + std::to_string(c) + R"(", "tag": ")" +
                 std::string(200, 'x') + R"("})";
        s += "]}";
    }
    // The extra text lands inside the objects array after the last root, so it must bring its own
    // leading comma.
    return s + broken + "]}";
}

TEST_F(Scenes, LargeSceneIsMadeOverFramesAndWakesOnlyWhenComplete) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.DefineScene("Large", LargeScene(400));
    Take();
    // Taken with First already loaded, so that the difference at the end counts the large scene
    // alone.
    const size_t before = World::Get().LiveObjectCount();
    auto op = SceneManager::LoadSceneAsync("Large", LoadSceneMode::Additive);
    ASSERT_TRUE(op);
    int frames = 0;
    float lastProgress = 0;
    // Frames of a real game are apart in time; the parse on the other thread needs some.
    while (!op->IsDone() && frames < 30000) {
        // The sleep and the limit of 30000 frames give the load at least 30 seconds. One that
        // never finishes then fails the check after the loop instead of hanging the run.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tw.Step(1);
        ++frames;
        EXPECT_GE(op->Progress(), lastProgress);
        lastProgress = op->Progress();
        if (!op->IsDone()) {
            EXPECT_EQ(tw.Find("Big0"), nullptr) << "an object of the scene showed before it was complete";
            // Also empties the journal in each unfinished frame, so the lines taken after the loop
            // come from the finishing frame alone.
            for (const auto& l : Take())
                EXPECT_EQ(l.find("big:"), std::string::npos) << l;
        }
    }
    ASSERT_TRUE(op->IsDone());
    EXPECT_FALSE(op->Failed());
    EXPECT_GT(frames, 1)
        << "the parse runs on another thread: the load takes more than the frame it began in";
    // 400 roots with 9 children each: 400 * 10 = 4000 objects.
    EXPECT_EQ(World::Get().LiveObjectCount() - before, 4000u);
    EXPECT_NE(tw.Find("Big399"), nullptr);
    EXPECT_EQ(SceneManager::GetSceneByName("Large").RootCount(), 400);
    const auto lines = Take();
    // No unfinished frame held a "big:" line, so all 400 recorders woke in the one frame that
    // completed the load.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "big:Awake"), 400);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "loaded:Large+"), 1);
}

TEST_F(Scenes, LargeSceneLoadsAtOnceOutsideTheFrameAndABrokenOneLeavesNothing) {
    tw.DefineScene("Large", LargeScene(300));
    // No step runs between this call and the lookup, so the whole scene has to exist when the call
    // returns.
    ASSERT_TRUE(World::Get().LoadSceneNow("Large"));
    EXPECT_NE(tw.Find("Big299"), nullptr);
    const size_t loaded = World::Get().LiveObjectCount();

    // The bad object stands behind 300 good ones and has a key that the loader rejects, so there
    // is earlier work to undo.
    tw.DefineScene("Broken", LargeScene(300, R"(, {"name": "Bad", "colour": "red"})"));
    Engine::LogCapture log;
    auto op = SceneManager::LoadSceneAsync("Broken", LoadSceneMode::Additive);
    for (int i = 0; i < 30000 && !op->IsDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tw.Step(1);
    }
    EXPECT_TRUE(op->Failed());
    EXPECT_EQ(World::Get().LiveObjectCount(), loaded) << "the objects made before the error are gone";
    // Exactly one error is wanted, naming both the scene and the object. ASSERT guards the
    // indexing below.
    ASSERT_EQ(log.Messages(LogLevel::Error).size(), 1u);
    EXPECT_NE(log.Messages(LogLevel::Error)[0].find("scene 'Broken'"), std::string::npos);
    EXPECT_NE(log.Messages(LogLevel::Error)[0].find("Bad"), std::string::npos);
    // A scene being loaded is known by name from the start, so a failed load has to withdraw that
    // name.
    EXPECT_FALSE(SceneManager::GetSceneByName("Broken").IsValid());
}

TEST_F(Scenes, UnloadAsyncAndUnknownScenes) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.LoadScene("Extra", LoadSceneMode::Additive);
    Take();
    auto op = SceneManager::UnloadSceneAsync("Extra");
    ASSERT_TRUE(op);
    // The unload only takes effect in the next step, so the operation is still open here.
    EXPECT_FALSE(op->IsDone());
    tw.Step(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(SceneManager::GetSceneByName("Extra").IsValid());
    const auto lines = Take();
    // Searched for instead of comparing the full list, since First's update lines from the same
    // step are mixed in.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "unloaded:Extra"), lines.end());

    // The direct load reports an unknown name with an invalid scene, the async one with a null
    // operation. Neither touches the scenes already loaded.
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere").IsValid());
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_TRUE(tw.Log().Contains(LogLevel::Error,
                                  "Scene 'Nowhere' couldn't be loaded: there is no scene of that name"));
    EXPECT_EQ(SceneManager::GetActiveScene().GetName(), "First");
    EXPECT_EQ(SceneManager::SceneCount(), 1);
}

TEST_F(Scenes, HandlerMayUnsubscribeItselfAndRootsKeepFileOrder) {
    int calls = 0;
    int id = 0;
    // id is captured by reference because it gets its value only after the lambda is made; a copy
    // would stay 0. The handler removes itself while being notified, and the second load must not
    // reach it.
    id = SceneManager::SubscribeSceneLoaded([&](Scene, LoadSceneMode) {
        ++calls;
        SceneManager::Unsubscribe(id);
    });
    // B, A, C is sorted in neither direction, so only the order in the text can produce it.
    tw.LoadSceneText("Pair", R"({"objects": [{"name": "B"}, {"name": "A"}, {"name": "C"}]})");
    tw.LoadScene("First", LoadSceneMode::Additive);
    EXPECT_EQ(calls, 1);
    std::vector<std::string> names;
    for (GameObject* g : SceneManager::GetSceneByName("Pair").GetRootGameObjects())
        names.push_back(g->GetName());
    EXPECT_THAT(names, ElementsAre("B", "A", "C"));
}

TEST_F(Scenes, SceneFileFromAssetsFolderLoadsByName) {
    // SetUp() defines no "Demo", so the name has to lead to a scene file.
    ASSERT_TRUE(tw.LoadScene("Demo"));
    ASSERT_NE(tw.Find("Spinner"), nullptr);
    EXPECT_NE(tw.Find("Spinner/Arm"), nullptr);
    EXPECT_FLOAT_EQ(tw.Find("Spinner/Arm")->GetTransform()->GetPosition().x, 1.0f);
}

} // namespace

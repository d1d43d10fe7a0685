#include "tests/engine/core/Recorder.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

using namespace Engine;
using CoreTests::Journal;
using ::testing::ElementsAre;

namespace {

std::string OneObject(const std::string& name, const std::string& tag) {
    return R"({"objects": [{"name": ")" + name +
           R"(", "components": [{"type": "CoreTests.Recorder", "Tag": ")" + tag + R"("}]}]})";
}

class Scenes : public Testing::WorldTest {
protected:
    void SetUp() override {
        Journal::Clear();
        Time::SetFixedDeltaTime(1000.0f);
        tw.DefineScene("First", OneObject("FirstRoot", "first"));
        tw.DefineScene("Second", OneObject("SecondRoot", "second"));
        tw.DefineScene("Extra", OneObject("ExtraRoot", "extra"));
        loadedSub = SceneManager::SubscribeSceneLoaded([this](Scene s, LoadSceneMode m) {
            Journal::Add("loaded:" + s.GetName() + (m == LoadSceneMode::Additive ? "+" : ""));
        });
        unloadedSub =
            SceneManager::SubscribeSceneUnloaded([](Scene s) { Journal::Add("unloaded:" + s.GetName()); });
    }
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
    DontDestroyOnLoad(keeper);
    Take();

    ASSERT_TRUE(tw.LoadScene("Second"));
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
    op->SetAllowSceneActivation(false);
    EXPECT_TRUE(SceneManager::GetSceneByName("Second").IsValid()) << "known by name at once";
    EXPECT_FALSE(SceneManager::GetSceneByName("Second").IsLoaded());
    tw.Step(3);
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
    first->onHook = [](CoreTests::Recorder* self, const std::string& h) {
        if (h == "Update" && Time::FrameCount() == 1)
            SceneManager::LoadScene("Second");
        (void)self;
    };
    Take();
    tw.Step(1);
    EXPECT_THAT(Take(), ElementsAre("first:Start", "first:Update", "first:LateUpdate", "first:OnDisable",
                                    "first:OnDestroy", "unloaded:First", "second:Awake", "second:OnEnable",
                                    "loaded:Second"));
}

TEST_F(Scenes, UnloadAsyncAndUnknownScenes) {
    ASSERT_TRUE(tw.LoadScene("First"));
    tw.LoadScene("Extra", LoadSceneMode::Additive);
    Take();
    auto op = SceneManager::UnloadSceneAsync("Extra");
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->IsDone());
    tw.Step(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(SceneManager::GetSceneByName("Extra").IsValid());
    const auto lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "unloaded:Extra"), lines.end());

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
    id = SceneManager::SubscribeSceneLoaded([&](Scene, LoadSceneMode) {
        ++calls;
        SceneManager::Unsubscribe(id);
    });
    tw.LoadSceneText("Pair", R"({"objects": [{"name": "B"}, {"name": "A"}, {"name": "C"}]})");
    tw.LoadScene("First", LoadSceneMode::Additive);
    EXPECT_EQ(calls, 1);
    std::vector<std::string> names;
    for (GameObject* g : SceneManager::GetSceneByName("Pair").GetRootGameObjects())
        names.push_back(g->GetName());
    EXPECT_THAT(names, ElementsAre("B", "A", "C"));
}

TEST_F(Scenes, SceneFileFromAssetsFolderLoadsByName) {
    ASSERT_TRUE(tw.LoadScene("Demo"));
    ASSERT_NE(tw.Find("Spinner"), nullptr);
    EXPECT_NE(tw.Find("Spinner/Arm"), nullptr);
    EXPECT_FLOAT_EQ(tw.Find("Spinner/Arm")->GetTransform()->GetPosition().x, 1.0f);
}

} // namespace

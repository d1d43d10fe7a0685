/*
 * Follows scene loads and unloads through a manager that passes them on as events, and checks
 * which events arrive, in what order and on which frame. Listeners write one short entry per event
 * into a journal, which the tests compare as a whole. Requests are announced at once, while the
 * loading and unloading itself needs frames, so tests step the world between a request and its
 * result. Subscriptions belong to a global or a scene context, and the scene ones end when their
 * scene is left.
 */
#include "template/global/load_scene/LoadSceneManager.hpp"

#include "tests/support/ServiceRig.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace Quorvane::Template::Global::LoadScene;
using Quorvane::Template::Common::EventController::Action;
using Quorvane::Template::Common::EventController::EventContextType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The name goes into the JSON unescaped, so it must not contain quotes or backslashes.
// OneRoot("MenuRoot") gives {"objects":[{"name":"MenuRoot"}]}.
std::string OneRoot(const std::string& name) {
    return R"({"objects":[{"name":")" + name + R"("}]})";
}

class LoadSceneManagerTest : public ::testing::Test {
protected:
    // "Level" is loaded before the manager exists and before anyone listens, so its own load never
    // appears in a journal.
    void SetUp() override {
        tw.DefineScene("Menu", OneRoot("MenuRoot"));
        tw.DefineScene("Level", OneRoot("LevelRoot"));
        tw.DefineScene("Extra", OneRoot("ExtraRoot"));
        ASSERT_TRUE(tw.LoadScene("Level"));
        manager = rig.Add<LoadSceneManager>();
        rig.Start();
    }

    // Subscribes a recorder of `name` to one event class in one context.
    template <class E> Action<SceneEventParametrs> Listen(const std::string& name, EventContextType context) {
        // An entry is the listener name, a colon and the scene name, then "(no scene)" if the
        // handle is -1, then "+" for an additive load. An additive load of "Extra" heard by "load"
        // is written as "load:Extra+".
        Action<SceneEventParametrs> a([this, name](const SceneEventParametrs& p) {
            journal.push_back(name + ":" + p.SceneName + (p.Scene.Handle() == -1 ? "(no scene)" : "") +
                              (p.LoadMode == Engine::LoadSceneMode::Additive ? "+" : ""));
        });
        manager->AddListener<E>(a, context);
        return a;
    }
    void ListenToAll(EventContextType context) {
        Listen<BeforeLoadSceneEvent>("beforeLoad", context);
        Listen<LoadSceneEvent>("load", context);
        Listen<BeforeUnloadSceneEvent>("beforeUnload", context);
        Listen<UnloadSceneEvent>("unload", context);
    }

    // The journal outlives the world: the world's teardown still announces unloads.
    std::vector<std::string> journal;
    Testing::TestWorld tw;
    Testing::ServiceRig rig;
    LoadSceneManager* manager = nullptr;
};

TEST_F(LoadSceneManagerTest, SingleLoadAnnouncesEveryStepAndEndsWithTheSceneActive) {
    ListenToAll(EventContextType::Global);
    manager->LoadScene("Menu", Engine::LoadSceneMode::Single);
    // Announced before any frame passes.
    EXPECT_THAT(journal, ElementsAre("beforeLoad:Menu(no scene)"));
    // The load takes several frames; the loop ends as soon as "Menu" is active and gives up after
    // ten.
    for (int i = 0; i < 10 && Engine::SceneManager::GetActiveScene().GetName() != "Menu"; ++i)
        tw.Step();
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().GetName(), "Menu");
    // The old scene is gone before the new one is announced. A listener for beforeUnload is
    // attached too, yet a scene replaced by a single load does not trigger it.
    EXPECT_THAT(journal, ElementsAre("beforeLoad:Menu(no scene)", "unload:Level", "load:Menu"));
    EXPECT_NE(tw.Find("MenuRoot"), nullptr);
    EXPECT_EQ(tw.Find("LevelRoot"), nullptr);
    EXPECT_NE(tw.Find("Services"), nullptr) << "the manager's object survives the load";
}

TEST_F(LoadSceneManagerTest, LoadingHoldsActivationUntilTheSceneIsRead) {
    Listen<LoadSceneEvent>("load", EventContextType::Global);
    manager->LoadScene("Extra", Engine::LoadSceneMode::Additive);
    tw.Step(); // the engine reads the scene; activation is still held
    EXPECT_EQ(tw.Find("ExtraRoot"), nullptr);
    EXPECT_THAT(journal, IsEmpty());
    tw.Step(3);
    EXPECT_NE(tw.Find("ExtraRoot"), nullptr);
    EXPECT_THAT(journal, ElementsAre("load:Extra+"));
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().GetName(), "Extra")
        << "the routine activates the new scene";
}

// Leaving "Level" reaches both listeners. Leaving "Menu" reaches the global one alone, because the
// scene subscription ended together with "Level".
TEST_F(LoadSceneManagerTest, SceneSubscriptionsEndWithTheSceneBeingLeft) {
    Listen<UnloadSceneEvent>("sceneUnload", EventContextType::Scene);
    Listen<UnloadSceneEvent>("globalUnload", EventContextType::Global);
    manager->LoadScene("Menu", Engine::LoadSceneMode::Single);
    tw.Step(6);
    manager->LoadScene("Level", Engine::LoadSceneMode::Single);
    tw.Step(6);
    // The scene listener still hears the unload that ends it, before the global ones.
    EXPECT_THAT(journal, ElementsAre("sceneUnload:Level", "globalUnload:Level", "globalUnload:Menu"));
    // The subscription has really been removed, not merely left silent.
    EXPECT_EQ(manager->EventControllerOf().ListenerCount(
                  Quorvane::Template::Common::EventController::EventKeyOf<UnloadSceneEvent>(),
                  EventContextType::Scene),
              0u);
}

TEST_F(LoadSceneManagerTest, UnloadSceneOfALoadedSceneAnnouncesBeforeAndAfter) {
    // Loaded through the test world before the listeners are attached, so the journal starts
    // empty.
    ASSERT_TRUE(tw.LoadScene("Extra", Engine::LoadSceneMode::Additive));
    ListenToAll(EventContextType::Global);
    // An unknown name is answered with false and no event, whereas a loaded scene gets its
    // beforeUnload event during the call and the unload event a frame later.
    EXPECT_FALSE(manager->UnloadScene("Nowhere"));
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_TRUE(manager->UnloadScene("Extra"));
    EXPECT_THAT(journal, ElementsAre("beforeUnload:Extra"));
    tw.Step();
    EXPECT_THAT(journal, ElementsAre("beforeUnload:Extra", "unload:Extra"));
    EXPECT_EQ(tw.Find("ExtraRoot"), nullptr);
}

// The request is announced before the name proves to be unknown. After that come an error in the
// log and no further event, and "Level" stays active.
TEST_F(LoadSceneManagerTest, UnknownSceneIsOnlyAnnouncedAsRequested) {
    ListenToAll(EventContextType::Global);
    manager->LoadScene("Nowhere", Engine::LoadSceneMode::Single);
    tw.Step(5);
    EXPECT_THAT(journal, ElementsAre("beforeLoad:Nowhere(no scene)"));
    EXPECT_TRUE(tw.Log().ContainsSubstring(Engine::LogLevel::Error, "Nowhere"));
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().GetName(), "Level");
}

TEST_F(LoadSceneManagerTest, DestroyedManagerNoLongerListensToTheEngine) {
    ListenToAll(EventContextType::Global);
    Engine::World::Get().DestroyImmediate(rig.Root());
    // Loading through the test world bypasses the manager. This replaces "Level" with "Menu", so a
    // manager still attached to the engine would write an unload and a load entry.
    ASSERT_TRUE(tw.LoadScene("Menu"));
    tw.Step();
    EXPECT_THAT(journal, IsEmpty());
}

} // namespace

/*
 * Starts contexts from JSON scene and template files instead of building them in code. SetUp
 * writes the templates to a temporary folder, a TestWorld is opened on it, and the loaded scene
 * starts its contexts. The tests then check the settings read, the injected services and the
 * journalled order of calls.
 */
#include "tests/support/TempDir.hpp"
#include "tests/support/TestWorld.hpp"
#include "tests/template/kestrin/core/TestBeans.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace KestrinTests;
using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

// An assets folder of its own, with two object templates the scene refers to by name.
class SceneData : public ::testing::Test {
protected:
    // Runs before a test opens its TestWorld, so the templates are already on disk by then. The
    // journal is shared by all tests and has to be emptied first.
    void SetUp() override {
        Journal::Clear();
        fs::create_directories(dir / "prefabs");
        fs::create_directories(dir / "scenes");
        Write("prefabs/Svc.json", R"({"object": {"name": "Svc", "active": false,
            "components": [{"type": "KestrinTests.ServiceA"}]}})");
        Write("prefabs/Unit.json", R"({"object": {"name": "Unit", "active": false,
            "components": [{"type": "KestrinTests.ProtoBean"}]}})");
    }
    void Write(const std::string& rel, const std::string& text) { temp.Write(rel, text); }
    // Must stay above dir: members are initialised in declaration order, and dir takes its path
    // from this one.
    Testing::TempDir temp{"ff_scene_data"};
    const fs::path dir = temp.Path();
};

TEST_F(SceneData, ContextSettingsAreReadFromTheSceneFile) {
    Testing::TestWorld tw(dir);
    // Names with a leading @ refer to template files, while the plain name Presets refers to an
    // object of this same scene.
    ASSERT_TRUE(tw.LoadSceneText("Global", R"({"objects": [
        {"name": "Context", "components": [{"type": "Quorvane.Template.Kestrin.Core.GlobalContext",
            "SingletonBeanPrefabs": ["@Svc"], "SingletonBeanPresetObjects": ["Presets"],
            "PrototypeBeanPrefabs": ["@Unit"], "IsTestContext": true, "IsDebug": false}]},
        {"name": "Presets", "active": false, "components": [{"type": "KestrinTests.ServiceB"}]}
    ]})"));
    GlobalContext& ctx = GlobalContext::Instance();
    EXPECT_TRUE(ctx.IsTest());
    EXPECT_EQ(ctx.SingletonBeanPrefabs.size(), 1u);
    // The preset's bean got the template clone's service before either started.
    auto* b = ctx.GetBean<ServiceB>();
    ASSERT_NE(b, nullptr);
    // Presets are registered before clones, yet the clone is called first, because ServiceB waits
    // for the service in its field.
    EXPECT_EQ(ComponentOf(b->a)->GetName(), "Svc(Clone)");
    EXPECT_THAT(Journal::Calls(), ElementsAre("Svc(Clone)", "Presets"));
    // The prototype template got its pool at start-up.
    ASSERT_NE(ctx.GetConfig("Unit"), nullptr);
    ProtoBean* unit = ctx.CreatePrototype<ProtoBean>(static_cast<IBean*>(nullptr), nullptr);
    ASSERT_NE(unit, nullptr);
    // A prototype gets its fields filled from the singletons, so its service is the very one the
    // context returns.
    EXPECT_EQ(unit->a, ctx.GetBean<IServiceA>());
}

TEST_F(SceneData, SceneContextNamesItsGlobalScene) {
    Write("scenes/Global.json", R"({"objects": [
        {"name": "Context", "components": [{"type": "Quorvane.Template.Kestrin.Core.GlobalContext"}]},
        {"name": "Sound", "components": [{"type": "KestrinTests.ServiceA"}]}]})");
    Write("scenes/Game.json", R"({"objects": [
        {"name": "Context", "components": [{"type": "Quorvane.Template.Kestrin.Core.SceneContext",
            "GlobalContextSceneName": "Global"}]},
        {"name": "Menu", "components": [{"type": "KestrinTests.ServiceB"}]}]})");
    Testing::TestWorld tw(dir);
    // Only Game is loaded by the test. Sound in the journal shows that the context fetched the
    // Global scene by its name, and it starts before Menu.
    ASSERT_TRUE(tw.LoadScene("Game"));
    EXPECT_EQ(SceneContext::Instance().GlobalContextSceneName, "Global");
    EXPECT_THAT(Journal::Calls(), ElementsAre("Sound", "Menu"));
    // A later single load of the game scene starts a new scene context against the kept global one.
    Journal::Clear();
    ASSERT_TRUE(tw.LoadScene("Game"));
    // Sound is missing this time, since the global context survived the load and was not started
    // again.
    EXPECT_THAT(Journal::Calls(), ElementsAre("Menu"));
    EXPECT_EQ(SceneContext::Instance().GetBean<IServiceA>(), GlobalContext::Instance().GetBean<IServiceA>());
    EXPECT_FALSE(tw.Log().ContainsSubstring(Engine::LogLevel::Error, "Kestrin Context duplication"));
}

} // namespace

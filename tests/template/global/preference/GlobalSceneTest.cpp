// The services started by a global context from scene data: injected,
// post-resolved in dependency order, and persisting across runs.
#include "template/global/external_thread/IExternalThreadExecuter.hpp"
#include "template/global/json/IJSONSerializer.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/main_thread/IMainThreadExecutor.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/global/preference/ISerializationKeyBuilder.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "tests/support/ServiceRig.hpp"
#include "tests/support/TestWorld.hpp"

#include "engine/storage/KeyValueStore.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Quorvane::Template::Global;
using Quorvane::Template::Kestrin::Core::GlobalContext;

namespace {

// The services in the reverse of their start-up order: the waves, not the
// file, decide who starts first.
const char* kScene = R"({"objects": [
  {"name": "GlobalContext", "components": [{"type": "Quorvane.Template.Kestrin.Core.GlobalContext"}]},
  {"name": "PreferenceManager", "components": [{"type": "Quorvane.Template.Global.Preference.PreferenceManager"}]},
  {"name": "KeyBuilder", "components": [{"type": "Quorvane.Template.Global.Preference.SerializationKeyBuilder",
      "Prefix": "Test.", "Postfix": "Keys"}]},
  {"name": "JSONSerializer", "components": [{"type": "Quorvane.Template.Global.Json.JSONSerializer"}]},
  {"name": "ExternalThreadExecuter", "components": [{"type": "Quorvane.Template.Global.ExternalThread.ExternalThreadExecuter"}]},
  {"name": "MainThreadExecutor", "components": [{"type": "Quorvane.Template.Global.MainThread.MainThreadExecutor"}]},
  {"name": "LoadSceneManager", "components": [{"type": "Quorvane.Template.Global.LoadScene.LoadSceneManager"}]}
]})";

class GlobalSceneTest : public ::testing::Test {
protected:
    ~GlobalSceneTest() override { world.reset(); }
    // Starts one run of the game on the same data folder, with the services either from kScene or
    // from the shipped scene file. Calling it again plays a restart.
    void Run(bool shippedScene = false) {
        // Without this reset, make_unique would build the new world while the old one still
        // existed, and two worlds would overlap on one folder.
        world.reset();
        world = std::make_unique<Testing::DataWorld>(dir.Path(), Testing::TestWorld::AssetsDir());
        world->World().DefineScene("Level", R"({"objects":[{"name":"LevelRoot"}]})");
        if (shippedScene)
            ASSERT_TRUE(world->World().LoadSceneNow("Global"));
        else
            ASSERT_TRUE(world->World().LoadSceneFromText("Global", kScene, Engine::LoadSceneMode::Single));
    }
    // Looks the service up in the current global context, so a pointer taken before a second Run
    // belongs to the old world and has to be fetched again.
    template <class T> T* Bean() { return GlobalContext::Instance().GetBean<T>(); }

    // Shared by the runs of one test, which is how the second run finds what the first one stored.
    Testing::TempDir dir;
    Engine::LogCapture log;
    std::unique_ptr<Testing::DataWorld> world;
};

TEST_F(GlobalSceneTest, ServicesStartWiredAndKeepPreferencesAcrossRuns) {
    Run();
    // The streamed message is evaluated only when the assertion fails, so front() is not reached
    // with an empty list of errors.
    ASSERT_EQ(log.Count(Engine::LogLevel::Error), 0u) << log.Messages(Engine::LogLevel::Error).front();
    auto* prefs = Bean<Preference::IPreferenceManager>();
    auto* executor = Bean<MainThread::IMainThreadExecutor>();
    ASSERT_NE(prefs, nullptr);
    ASSERT_NE(executor, nullptr);
    ASSERT_NE(Bean<ExternalThread::IExternalThreadExecuter>(), nullptr);
    // The prefix comes from the scene data, so this also shows that component fields are filled in
    // before the service is used: "Test." and "x" give "Test.x".
    EXPECT_EQ(Bean<Preference::ISerializationKeyBuilder>()->BuildKey("x"), "Test.x");

    prefs->SaveValue("SoundVolume", 0.8f);
    // The executor hears scene unloads through the injected scene loading manager.
    bool sceneWorkRan = false, globalWorkRan = false;
    executor->Run([&] { sceneWorkRan = true; });
    executor->RunGlobal([&] { globalWorkRan = true; });
    // A single load replaces the running scene, so the executor has to drop the scene action and
    // keep the global one for the following frames.
    ASSERT_TRUE(world->World().LoadSceneNow("Level"));
    world->Step(2);
    EXPECT_FALSE(sceneWorkRan);
    EXPECT_TRUE(globalWorkRan);
    EXPECT_NE(Bean<Preference::IPreferenceManager>(), nullptr) << "the services outlive the scene change";

    // The quit notification is what gets the saved volume into the store before Run tears the
    // world down.
    world->World().NotifyApplicationQuit();
    Run();
    // The default 0.5 differs from the saved 0.8, so a value that was not read back would show.
    EXPECT_FLOAT_EQ(Bean<Preference::IPreferenceManager>()->LoadValue("SoundVolume", 0.5f), 0.8f);
    // The key list lives under prefix plus postfix, "Test." and "Keys", and names its keys without
    // the prefix.
    EXPECT_EQ(Engine::KeyValueStore::Get().GetString("Test.Keys"),
              R"({"$content":["SoundVolume"],"$type":"StringList"})");
}

TEST_F(GlobalSceneTest, ShippedGlobalSceneStartsTheServices) {
    Run(true);
    ASSERT_EQ(log.Count(Engine::LogLevel::Error), 0u) << log.Messages(Engine::LogLevel::Error).front();
    EXPECT_NE(Bean<LoadScene::ILoadSceneManager>(), nullptr);
    EXPECT_NE(Bean<MainThread::IMainThreadExecutor>(), nullptr);
    EXPECT_NE(Bean<ExternalThread::IExternalThreadExecuter>(), nullptr);
    EXPECT_NE(Bean<Json::IJSONSerializer>(), nullptr);
    auto* prefs = Bean<Preference::IPreferenceManager>();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->LoadValue("MusicVolume", 0.25f), 0.25f);
    // The first read left the default 0.25 pending; this writes it at once, without waiting for a
    // periodic write on a later frame.
    prefs->EmergencySave();
    EXPECT_EQ(Engine::KeyValueStore::Get().GetString("Preference.MusicVolume"),
              R"({"$content":0.25,"$type":"Float32"})");
    world->Step(3);
}

} // namespace

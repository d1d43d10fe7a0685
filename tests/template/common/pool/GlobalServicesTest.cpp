// The services of this area started by a global context from a scene file,
// next to the services they depend on, with the real preference store.
#include "template/common/pool/PoolManager.hpp"
#include "template/global/database/DatabaseManager.hpp"
#include "template/global/quality/QualityManager.hpp"
#include "template/global/time_scale/TimeScaleManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/render/Quality.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Quorvane::Template::Common::Pool::IPoolManager;
using Quorvane::Template::Common::Pool::PoolManager;
using Quorvane::Template::Global::Database::IDatabaseManager;
using Quorvane::Template::Global::Database::IInfo;
using Quorvane::Template::Global::Quality::IQualityManager;
using Quorvane::Template::Global::TimeScale::ITimeScaleChanger;
using Quorvane::Template::Global::TimeScale::ITimeScaleManager;
using Quorvane::Template::Kestrin::Core::GlobalContext;

// Names starting with "@" point at asset files by their file name without the extension:
// "@PreinitCoins" is assets/data/PreinitCoins.json, which the fixture writes. The order of
// "configs" gives the presets their index: 0 low, 1 medium, 2 high.
const char* kScene = R"({"objects": [
  {"name": "GlobalContext", "components": [{"type": "Quorvane.Template.Kestrin.Core.GlobalContext"}]},
  {"name": "LoadSceneManager", "components": [{"type": "Quorvane.Template.Global.LoadScene.LoadSceneManager"}]},
  {"name": "MainThreadExecutor", "components": [{"type": "Quorvane.Template.Global.MainThread.MainThreadExecutor"}]},
  {"name": "JSONSerializer", "components": [{"type": "Quorvane.Template.Global.Json.JSONSerializer"}]},
  {"name": "SerializationKeyBuilder", "components": [{"type": "Quorvane.Template.Global.Preference.SerializationKeyBuilder"}]},
  {"name": "PreferenceManager", "components": [{"type": "Quorvane.Template.Global.Preference.PreferenceManager"}]},
  {"name": "PoolManager", "components": [{"type": "Quorvane.Template.Common.Pool.PoolManager",
      "createPoint": [0, -50, 0], "preinitConfig": "@PreinitCoins"}]},
  {"name": "QualityManager", "components": [{"type": "Quorvane.Template.Global.Quality.QualityManager",
      "configs": ["@QualityLow", "@QualityMedium", "@QualityHigh"]}]},
  {"name": "TimeScaleManager", "components": [{"type": "Quorvane.Template.Global.TimeScale.TimeScaleManager"}]},
  {"name": "DatabaseManager", "components": [{"type": "Quorvane.Template.Global.Database.DatabaseManager"}]}
]})";

// Each test gets its own folder and builds its world only when it calls Run, so a test may start
// the application twice over the same stored data.
class GlobalServicesTest : public ::testing::Test {
protected:
    // Everything the scene refers to has to be on disk before Run loads it. The presets are copies
    // of the shipped ones; the coin and its pre-fill of 10 are made here, so the expected pool
    // sizes do not depend on game data.
    GlobalServicesTest() {
        fs::create_directories(dir / "assets/data");
        fs::create_directories(dir / "assets/prefabs");
        fs::create_directories(dir / "assets/scenes");
        for (const char* preset : {"QualityLow", "QualityMedium", "QualityHigh"})
            fs::copy_file(Testing::TestWorld::AssetsDir() / "data" / (std::string(preset) + ".json"),
                          dir / "assets/data" / (std::string(preset) + ".json"));
        Write("assets/prefabs/Coin.json", R"({"object": {"name": "Coin"}})");
        Write("assets/data/PreinitCoins.json", R"({"type": "Quorvane.Template.Common.Pool.PreinitConfig",
            "PreinitList": [{"Prefab": "@Coin", "Count": 10}]})");
        // The file name has to match the scene name "Global" that Run loads.
        Write("assets/scenes/Global.json", kScene);
    }
    // Ends the world while the log capture and the folder still exist.
    ~GlobalServicesTest() override { world.reset(); }
    void Write(const std::string& relative, const std::string& text) const { temp.Write(relative, text); }

    // A new run of the application over the same data folder; `shipped`:
    // with the build's assets and the global scene the game ships.
    void Run(bool shipped = false) {
        // The old world has to go first: make_unique builds the new one before the assignment
        // would destroy the old, and the two would overlap.
        world.reset();
        Engine::World::Options o;
        o.assetsDir = shipped ? Testing::TestWorld::AssetsDir() : dir / "assets";
        // The data folder stays the same for each Run of a test, with shipped assets too, so what
        // one run stores the next can read.
        o.dataDir = dir / "data";
        o.seed = 7;
        world = std::make_unique<Engine::World>(o);
        ASSERT_TRUE(world->LoadSceneNow("Global"));
    }
    // Looks the service up by its interface. A pointer from here belongs to the current run and
    // has to be fetched again after the next Run.
    template <class T> T* Bean() { return GlobalContext::Instance().GetBean<T>(); }

    // Has to stay above dir, which is initialised from it.
    Testing::TempDir temp{"ff_global_services"};
    const fs::path dir = temp.Path();
    Engine::LogCapture log;
    std::unique_ptr<Engine::World> world;
};

// Adds nothing to the interface: the test needs just an address that tells the manager who pauses.
struct Changer : ITimeScaleChanger {};

TEST_F(GlobalServicesTest, StartUpAppliesTheStoredPresetBeforeThePoolFillsItself) {
    Run();
    // The streamed part is evaluated only when the check fails, so front() is not reached with an
    // empty list.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u) << log.Messages(Engine::LogLevel::Error).front();
    auto* quality = Bean<IQualityManager>();
    auto* pool = dynamic_cast<PoolManager*>(Bean<IPoolManager>());
    ASSERT_NE(quality, nullptr);
    ASSERT_NE(pool, nullptr);
    // Fresh install: preset 1, so the pre-fill is divided by 4 / 2.
    EXPECT_EQ(quality->GetCurrentConfigIndex(), 1);
    EXPECT_EQ(Engine::QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(pool->VacantCount("Coin"), 5u);
    quality->SetConfig(2);
    // The second run starts from a new world and learns of preset 2 through the data folder, so
    // quitting is announced while the old world still stands.
    world->NotifyApplicationQuit();

    Run();
    quality = Bean<IQualityManager>();
    pool = dynamic_cast<PoolManager*>(Bean<IPoolManager>());
    EXPECT_EQ(quality->GetCurrentConfigIndex(), 2);
    // At the highest preset the divisor is 1, so all 10 coins are made. A pool that filled itself
    // before the stored preset was applied would not reach this number.
    EXPECT_EQ(pool->VacantCount("Coin"), 10u);
}

TEST_F(GlobalServicesTest, TimeScaleAndDatabaseServicesAreReachableThroughTheContext) {
    Run();
    auto* timeScale = Bean<ITimeScaleManager>();
    ASSERT_NE(timeScale, nullptr);
    Changer screen;
    // Resume below passes the same changer, which lifts the pause and brings the scale from 0 back
    // to 1.
    timeScale->Pause(&screen);
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(timeScale->IsPause());
    timeScale->Resume(&screen);
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);

    auto* database = Bean<IDatabaseManager>();
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(database->GetAllInfoByType<IInfo>().empty());

    // The pool's refill timer runs in the frame once the context has activated it.
    auto* pool = Bean<IPoolManager>();
    // Preset 1 leaves 5 parked coins, and the five takes use them up and leave a refill request.
    // The first timer tick falls into the next frame and adds one coin. This has to come after
    // Resume, as the timer runs on game time.
    Engine::GameObject* coin = Engine::AssetDatabase::LoadTemplate("Coin");
    for (int i = 0; i < 5; ++i)
        pool->GetFromPool(coin);
    world->Advance(0.1f);
    EXPECT_EQ(dynamic_cast<PoolManager*>(pool)->VacantCount("Coin"), 1u);
}

TEST_F(GlobalServicesTest, TheShippedGlobalSceneStartsTheseServices) {
    // Takes the real assets but still the test's own empty data folder, so the preset is the one
    // of a fresh install.
    Run(true);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u) << log.Messages(Engine::LogLevel::Error).front();
    auto* quality = Bean<IQualityManager>();
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->GetAvailableConfigsLocalizationKeys(),
              (std::vector<std::string>{"QualityLow", "QualityMedium", "QualityHigh"}));
    EXPECT_EQ(quality->GetCurrentConfigIndex(), 1);
    EXPECT_EQ(Engine::QualitySettings::GetQualityLevel(), 1);
    ASSERT_NE(Bean<ITimeScaleManager>(), nullptr);
    EXPECT_FALSE(Bean<ITimeScaleManager>()->IsPause());
    ASSERT_NE(Bean<IDatabaseManager>(), nullptr);

    // The pool hands out clones of any template and keeps its holders under itself.
    auto* pool = Bean<IPoolManager>();
    ASSERT_NE(pool, nullptr);
    Engine::GameObject* probe = world->CreateTemplateObject("Probe", false);
    Engine::GameObject* clone = pool->GetFromPool(probe);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(pool->ReturnToPool(clone));
    auto* poolObject = dynamic_cast<PoolManager*>(pool)->GetGameObject();
    // The clone hangs under its holder and the holder under the pool, so it is a grandchild that
    // IsChildOf has to accept.
    EXPECT_TRUE(clone->GetTransform()->IsChildOf(poolObject->GetTransform()));
}

} // namespace

/*
 * Runs a QualityManager against an in-memory preference store and a LoadSceneManager, and checks
 * which preset it picks at start-up, what it saves and what it announces. The fixture fills the
 * manager's fields by hand but leaves PostResolved to the tests, so a test can put a value in the
 * store or change a field before the manager starts. Outcomes are read from the manager's current
 * index, from the store and from the engine's global quality level, which must agree. Change
 * events are counted by a listener on the fixture that is registered before the start, so the
 * first applied preset counts too.
 */
#include "template/global/quality/QualityManager.hpp"

#include "template/common/keys/OptionsKeysContainer.hpp"
#include "template/global/load_scene/LoadSceneManager.hpp"

#include "tests/support/MemoryPreferences.hpp"
#include "tests/support/TestWorld.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/render/Quality.hpp"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Quorvane::Template::Global::Quality;
using Quorvane::Template::Common::EventController::EventContextType;
using Quorvane::Template::Common::KeysContrainers::OptionsKeysContainer;
using Quorvane::Template::Global::Json::BoxedValue;
using Quorvane::Template::Global::LoadScene::LoadSceneManager;
using Quorvane::Template::Global::LoadScene::UnloadSceneEvent;

// The stored preset of the in-memory store.
class MemoryPreferences : public Testing::MemoryPreferences {
public:
    // Throws when nothing was saved or the value is not an int32_t, so a missing save fails the
    // test instead of reading as preset 0.
    int StoredIndex() const {
        return std::get<int32_t>(values.at(OptionsKeysContainer::QualitySettingsIndexKey));
    }
};

class QualityManagerTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        // Level 2 differs from the default preset's 1, so reading 1 later shows that the manager
        // changed it.
        Engine::QualitySettings::SetQualityLevel(2);
        loadScene = Engine::GameObject::Create("LoadSceneManager")->AddComponent<LoadSceneManager>();
        loadScene->PostResolved();
        manager = Engine::GameObject::Create("QualityManager")->AddComponent<QualityManager>();
        manager->preferenceManager = &preferences;
        manager->loadSceneManager = loadScene;
        for (const char* name : {"QualityLow", "QualityMedium", "QualityHigh"})
            manager->configs.emplace_back(Engine::AssetDatabase::Load<QualityConfig>(name));
        // Registered as Global so that a scene unload leaves it in place.
        manager->AddListener<QualityChangeEvent>(Counting(), EventContextType::Global);
    }
    // The handler is static and one test installs a lambda that refers to its own local; left set,
    // it would outlive that local.
    void TearDown() override { Engine::QualitySettings::SetWarmUpHandler(nullptr); }
    void OnChange(const QualityChangeEventParametrs&) { ++changes; }
    // Builds a new listener from the same object and method each time. RemoveListener must match
    // it by that pair, since it is not the value that SetUp added.
    QualityManager::Listener Counting() {
        return QualityManager::Listener(this, &QualityManagerTest::OnChange);
    }

    MemoryPreferences preferences;
    LoadSceneManager* loadScene = nullptr;
    QualityManager* manager = nullptr;
    int changes = 0;
};

TEST_F(QualityManagerTest, ShippedPresetsAreListedLowestFirst) {
    for (const auto& config : manager->configs)
        ASSERT_TRUE(config) << "a shipped preset did not load";
    EXPECT_EQ(manager->GetConfigsCount(), 3);
    EXPECT_EQ(manager->GetAvailableConfigsLocalizationKeys(),
              (std::vector<std::string>{"QualityLow", "QualityMedium", "QualityHigh"}));
    // List position and engine level coincide, which is why the other tests can compare a preset
    // index with GetQualityLevel directly.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager->configs[static_cast<size_t>(i)]->EngineQualityLevel(), i);
    EXPECT_EQ(static_cast<int>(Engine::QualitySettings::Levels().size()), 3);
}

TEST_F(QualityManagerTest, AFreshInstallAppliesAndStoresTheDefaultPreset) {
    // Before the start -1 stands for no preset, and the far clip plane has no value to give, so
    // asking for it throws.
    EXPECT_EQ(manager->GetCurrentConfigIndex(), -1);
    EXPECT_THROW(manager->GetMaxFarClipPlane(), std::out_of_range);
    manager->PostResolved();
    EXPECT_EQ(manager->GetCurrentConfigIndex(), 1);
    EXPECT_EQ(preferences.StoredIndex(), 1);
    EXPECT_EQ(Engine::QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(manager->GetMaxFarClipPlane(), 300.0f);
    EXPECT_EQ(changes, 1);
}

TEST_F(QualityManagerTest, AStoredPresetIsAppliedAtStartUp) {
    // Put straight into the store, as an earlier run would have left it; it must win over the
    // default 1.
    preferences.values[OptionsKeysContainer::QualitySettingsIndexKey] = BoxedValue(int32_t{2});
    manager->PostResolved();
    EXPECT_EQ(manager->GetCurrentConfigIndex(), 2);
    EXPECT_EQ(Engine::QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(manager->GetMaxFarClipPlane(), 500.0f);
}

TEST_F(QualityManagerTest, AStoredIndexOutsideTheListIsLoggedAndTheDefaultUsed) {
    // 3 is the first index past the three presets, and -1 is also the mark for no preset, so it
    // must be refused as a stored choice too.
    for (int stored : {3, 7, -1}) {
        SCOPED_TRACE(stored);
        tw.Log().Clear();
        MemoryPreferences prefs;
        prefs.values[OptionsKeysContainer::QualitySettingsIndexKey] = BoxedValue(int32_t{stored});
        auto* q = Engine::GameObject::Create("QualityManager")->AddComponent<QualityManager>();
        q->preferenceManager = &prefs;
        for (const char* name : {"QualityLow", "QualityMedium", "QualityHigh"})
            q->configs.emplace_back(Engine::AssetDatabase::Load<QualityConfig>(name));
        q->PostResolved();
        EXPECT_TRUE(tw.Log().Contains(Engine::LogLevel::Error,
                                      "QualityManager: stored quality index " + std::to_string(stored) +
                                          " is outside the 3 presets; using the default 1"));
        EXPECT_EQ(q->GetCurrentConfigIndex(), 1);
        // The bad value is overwritten, so the next start finds a valid 1.
        EXPECT_EQ(prefs.StoredIndex(), 1);
    }
}

TEST_F(QualityManagerTest, ABadDefaultIndexIsReportedAsTheDefaultNotAsAStoredOne) {
    MemoryPreferences prefs;
    auto* q = Engine::GameObject::Create("QualityManager")->AddComponent<QualityManager>();
    q->preferenceManager = &prefs;
    // The store is empty here, so the start falls to this default, which lies past the last index
    // 2.
    q->defaultConfigIndex = 5;
    for (const char* name : {"QualityLow", "QualityMedium", "QualityHigh"})
        q->configs.emplace_back(Engine::AssetDatabase::Load<QualityConfig>(name));
    tw.Log().Clear();
    q->PostResolved();
    // The whole error list is compared, so an extra message about a stored index would fail the
    // test.
    EXPECT_EQ(
        tw.Log().Messages(Engine::LogLevel::Error),
        std::vector<std::string>{
            "QualityManager: the default quality index 5 is outside the 3 presets; no preset is applied"});
    // A valid stored choice still wins over the bad default.
    prefs.values[OptionsKeysContainer::QualitySettingsIndexKey] = BoxedValue(int32_t{2});
    q->PostResolved();
    EXPECT_EQ(q->GetCurrentConfigIndex(), 2);
}

TEST_F(QualityManagerTest, SettingTheCurrentPresetNeitherSavesNorAnnounces) {
    manager->PostResolved();
    // The start has already saved once, so later saves are measured from here.
    const int saves = preferences.saves;
    manager->SetConfig(1);
    EXPECT_EQ(preferences.saves, saves);
    EXPECT_EQ(changes, 1);

    // Going from 1 to 0 is a real change: one more save, and the second event after the one from
    // the start.
    manager->SetConfig(0);
    EXPECT_EQ(preferences.saves, saves + 1);
    EXPECT_EQ(preferences.StoredIndex(), 0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Engine::QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(manager->GetMaxFarClipPlane(), 150.0f);
}

TEST_F(QualityManagerTest, AnIndexOutsideTheListIsRejectedBeforeAnyChange) {
    manager->PostResolved();
    const int saves = preferences.saves;
    for (int index : {3, -1, 100}) {
        SCOPED_TRACE(index);
        // The range check comes before the index, the store, the listeners and the engine level
        // are touched, so they keep their values from the start.
        EXPECT_THROW(manager->SetConfig(index), std::out_of_range);
        EXPECT_EQ(manager->GetCurrentConfigIndex(), 1);
        EXPECT_EQ(preferences.saves, saves);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(Engine::QualitySettings::GetQualityLevel(), 1);
    }
}

TEST_F(QualityManagerTest, SceneListenersEndAtASceneUnloadAndGlobalOnesStay) {
    manager->PostResolved();
    int sceneChanges = 0;
    QualityManager::Listener sceneListener([&](const QualityChangeEventParametrs&) { ++sceneChanges; });
    manager->AddListener<QualityChangeEvent>(sceneListener, EventContextType::Scene);
    manager->SetConfig(2);
    EXPECT_EQ(sceneChanges, 1);
    // Raised by hand without loading a scene; the manager hears it through its loadSceneManager
    // and drops its Scene listeners.
    loadScene->EventControllerOf().RaiseEvent<UnloadSceneEvent>({});
    manager->SetConfig(0);
    EXPECT_EQ(sceneChanges, 1);
    // One event from the start, one from SetConfig(2), one from SetConfig(0).
    EXPECT_EQ(changes, 3);
    manager->RemoveListener<QualityChangeEvent>(Counting(), EventContextType::Global);
    manager->SetConfig(1);
    EXPECT_EQ(changes, 3);
}

TEST_F(QualityManagerTest, ShadersAreWarmedUpOnceWhenAsked) {
    int warmUps = 0;
    Engine::QualitySettings::SetWarmUpHandler([&] { return ++warmUps; });
    manager->PostResolved();
    EXPECT_EQ(warmUps, 0);
    // The first start ran with the flag off and warmed nothing; of the two starts that follow, one
    // warms and the other must not repeat it.
    manager->preloadShaders = true;
    manager->PostResolved();
    manager->PostResolved();
    EXPECT_EQ(warmUps, 1);
}

TEST_F(QualityManagerTest, WithoutPresetsNothingIsAppliedAndTheErrorSaysSo) {
    // With an empty list even the default index 1 is out of range, so the start ends as it does
    // with a bad default.
    manager->configs.clear();
    manager->PostResolved();
    EXPECT_EQ(manager->GetConfigsCount(), 0);
    EXPECT_EQ(manager->GetCurrentConfigIndex(), -1);
    EXPECT_TRUE(tw.Log().ContainsSubstring(Engine::LogLevel::Error, "no preset is applied"));
    EXPECT_THROW(manager->GetMaxFarClipPlane(), std::out_of_range);
}

} // namespace

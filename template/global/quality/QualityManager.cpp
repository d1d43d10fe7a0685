/*
 * Picks a graphics preset at start-up and switches it later on request. PostResolved chooses an
 * index from the store or the default and passes it to SetConfig, which records and saves it
 * before ApplyConfigs sets the engine level and raises the change event. Reads of the preset in
 * force go through currentConfigIndex, which stays -1 until SetConfig first succeeds. Listener
 * calls are forwarded to a controller built on first use, so subscribing does not depend on
 * PostResolved having run.
 */
#include "template/global/quality/QualityManager.hpp"

#include "template/common/keys/OptionsKeysContainer.hpp"

#include "engine/core/util/Log.hpp"
#include "engine/render/Quality.hpp"

#include <stdexcept>

namespace Quorvane::Template::Global::Quality {

using Common::KeysContrainers::OptionsKeysContainer;

void QualityManager::PostResolved() {
    // Called for its side effect: the controller exists from here on, even if no preset can be
    // applied below.
    Controller();
    int index = defaultConfigIndex;
    if (preferenceManager)
        index = preferenceManager->LoadValue<int>(OptionsKeysContainer::QualitySettingsIndexKey,
                                                  defaultConfigIndex);
    // Runs before the index checks, so a bad preset list does not skip the warm-up; the flag keeps
    // a second PostResolved from repeating it.
    if (preloadShaders && !shadersPreloaded) {
        Engine::QualitySettings::WarmUpShaders();
        shadersPreloaded = true;
    }
    const int count = GetConfigsCount();
    // A bad default alone is not fatal: with 3 presets, default 7 and stored 2, both checks below
    // pass and preset 2 is applied.
    const bool defaultValid = defaultConfigIndex >= 0 && defaultConfigIndex < count;
    if (!defaultValid && index == defaultConfigIndex) {
        // Nothing (valid) was stored: the scene's own setting is at fault, not the store.
        Engine::Log::Error(
            "QualityManager: the default quality index {0} is outside the {1} presets; no preset "
            "is applied",
            defaultConfigIndex, count);
        return;
    }
    if (index < 0 || index >= count) {
        // Left over from a longer preset list, or a damaged store: the game
        // still starts, at the default preset.
        Engine::Log::Error(
            "QualityManager: stored quality index {0} is outside the {1} presets; using the default {2}",
            index, count, defaultConfigIndex);
        // With 3 presets, default 1 and stored 5, index becomes 1, and SetConfig then overwrites
        // the stored 5. With default 7 and stored 9, the fallback is outside the list too, so the
        // method ends without a preset.
        index = defaultConfigIndex;
        if (index < 0 || index >= count) {
            Engine::Log::Error(
                "QualityManager: the default quality index {0} is outside the {1} presets; no preset "
                "is applied",
                defaultConfigIndex, count);
            return;
        }
    }
    // currentConfigIndex starts at -1, so this first call cannot be taken for a repeat and does
    // reach the engine.
    SetConfig(index);
}

std::vector<std::string> QualityManager::GetAvailableConfigsLocalizationKeys() const {
    std::vector<std::string> keys;
    keys.reserve(configs.size());
    for (const auto& config : configs)
        keys.push_back(config ? config->TitleKey() : std::string());
    return keys;
}

void QualityManager::SetConfig(int index) {
    const int count = GetConfigsCount();
    // With an empty list count - 1 is -1, so every index is refused, 0 included.
    if (index < 0 || index > count - 1)
        throw std::out_of_range("QualityManager: quality index " + std::to_string(index) +
                                " is outside the " + std::to_string(count) + " presets");
    // Choosing the preset already in force saves nothing and raises no event.
    if (index == currentConfigIndex)
        return;
    // Set before the event goes out, so a listener that asks for the current index or far clip
    // plane gets the new preset's.
    currentConfigIndex = index;
    if (preferenceManager)
        preferenceManager->SaveValue<int>(OptionsKeysContainer::QualitySettingsIndexKey, index);
    ApplyConfigs(configs[static_cast<size_t>(index)].Get());
}

void QualityManager::ApplyConfigs(const QualityConfig* config) {
    if (!config) {
        Engine::Log::Error("QualityManager: quality preset {0} is none", currentConfigIndex);
        return;
    }
    // The engine level changes before the event, so listeners run with the new level already
    // requested.
    Engine::QualitySettings::SetQualityLevel(config->EngineQualityLevel(), true);
    Controller().RaiseEvent<QualityChangeEvent>(QualityChangeEventParametrs{});
}

float QualityManager::GetMaxFarClipPlane() const {
    // The range test must come first: it keeps -1 from being used as a subscript. An empty slot
    // counts as no preset and throws as well.
    if (currentConfigIndex < 0 || currentConfigIndex >= GetConfigsCount() ||
        !configs[static_cast<size_t>(currentConfigIndex)])
        throw std::out_of_range("QualityManager: no quality preset is in force");
    return configs[static_cast<size_t>(currentConfigIndex)]->FarClipPlane();
}

// Sole place that creates the controller; loadSceneManager is handed over on that first call only.
// Use this rather than eventController, which may still be null.
QualityManager::ChangeEventController& QualityManager::Controller() {
    if (!eventController)
        eventController = std::make_unique<ChangeEventController>(loadSceneManager, true);
    return *eventController;
}

void QualityManager::AddListenerByKey(Common::EventController::EventKey eventClass, const Listener& action,
                                      Common::EventController::EventContextType eventContextType) {
    Controller().AddListenerByKey(eventClass, action, eventContextType);
}

void QualityManager::RemoveListenerByKey(Common::EventController::EventKey eventClass, const Listener& action,
                                         Common::EventController::EventContextType eventContextType) {
    Controller().RemoveListenerByKey(eventClass, action, eventContextType);
}

// The post-resolve dependencies are the two managers PostResolved makes use of: the store for the
// index, the scene manager for the controller.
FF_TYPE(QualityManager, "Quorvane.Template.Global.Quality.QualityManager", Engine::Behaviour) {
    t.Implements<IQualityManager>()
        .Singleton()
        .PostResolveDependency<LoadScene::ILoadSceneManager, Preference::IPreferenceManager>()
        .Inject("preferenceManager", &QualityManager::preferenceManager)
        .Inject("loadSceneManager", &QualityManager::loadSceneManager)
        .Field("preloadShaders", &QualityManager::preloadShaders)
        .Field("defaultConfigIndex", &QualityManager::defaultConfigIndex)
        .Field("configs", &QualityManager::configs);
}

} // namespace Quorvane::Template::Global::Quality

/*
 * Declares the singleton that holds the preset list and tracks which entry is in force. Injected
 * managers and scene settings are filled in from outside, then PostResolved applies the first
 * preset; later changes go through SetConfig. Subscribers share one controller, owned here and
 * created on demand.
 */
#pragma once
#include "template/global/quality/IQualityManager.hpp"
#include "template/global/quality/QualityConfig.hpp"

#include "template/common/event_controller/EventController.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Quorvane::Template::Global::Quality {

class QualityManager : public Engine::Behaviour, public IQualityManager {
    FF_OBJECT(QualityManager)
public:
    using QualityChangeEvent = Quality::QualityChangeEvent;
    using QualityChangeEventParametrs = Quality::QualityChangeEventParametrs;
    using Listener = Common::EventController::Action<QualityChangeEventParametrs>;

    // Needs the injected pointers and scene settings in place. A null preferenceManager is
    // allowed: the default preset is used and nothing is saved.
    void PostResolved() override;

    int GetConfigsCount() const override { return static_cast<int>(configs.size()); }
    int GetCurrentConfigIndex() const override { return currentConfigIndex; }
    std::vector<std::string> GetAvailableConfigsLocalizationKeys() const override;
    void SetConfig(int index) override;
    float GetMaxFarClipPlane() const override;

    void AddListenerByKey(Common::EventController::EventKey eventClass, const Listener& action,
                          Common::EventController::EventContextType eventContextType) override;
    void RemoveListenerByKey(Common::EventController::EventKey eventClass, const Listener& action,
                             Common::EventController::EventContextType eventContextType) override;

    // Injected.
    Preference::IPreferenceManager* preferenceManager = nullptr;
    LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    // Scene settings.
    // Whether the renderer's shaders are compiled at start-up rather than at first use.
    bool preloadShaders = false;
    // Zero-based position in configs, so 1 means the second preset. Used when nothing is stored or
    // the stored index is out of range.
    int defaultConfigIndex = 1;
    // Lowest first.
    std::vector<Engine::Ref<QualityConfig>> configs;

private:
    using ChangeEventController =
        Common::EventController::EventController<QualityChangeEvent, QualityChangeEventParametrs>;
    // Beans started before this one may subscribe already; the controller
    // exists from the first use.
    ChangeEventController& Controller();
    // Expects currentConfigIndex to be updated already; a null preset is logged and raises no
    // event.
    void ApplyConfigs(const QualityConfig* config);

    // Position in configs, or -1 while no preset has been chosen.
    int currentConfigIndex = -1;
    // Limits the shader warm-up to once per object.
    bool shadersPreloaded = false;
    std::unique_ptr<ChangeEventController> eventController;
};

} // namespace Quorvane::Template::Global::Quality

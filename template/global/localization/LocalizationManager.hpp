#pragma once
#include "template/global/localization/ILocalizationManager.hpp"
#include "template/global/localization/LanguageParametrs.hpp"
#include "template/global/localization/LocalizationFileManager.hpp"

#include "template/common/event_controller/EventController.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quorvane::Template::Global::Localization {

// The application's language: its dictionary, its font and the change event.
class LocalizationManager : public Engine::Behaviour,
                            public ILocalizationManager,
                            public virtual Kestrin::Core::IPostResolved {
    FF_OBJECT(LocalizationManager)
public:
    using Listener = Common::EventController::Action<LanguageChangedEventParametrs>;
    using ChangeEventController =
        Common::EventController::EventController<LanguageChangedEvent, LanguageChangedEventParametrs>;

    LocalizationManager();
    ~LocalizationManager() override;

    void PostResolved() override;

    LanguageType GetCurrentLanguageType() const override { return currentLanguage; }
    void ChangeLanguage(LanguageType newLanguage) override;
    std::string Translate(const std::string& text) override;
    // Passes the current language to GetFontForLanguage, so both calls give the same font for that
    // language.
    Engine::Font* GetFontForCurrentLanguage() const override { return GetFontForLanguage(currentLanguage); }
    Engine::Font* GetFontForLanguage(LanguageType languageType) const override;
    std::vector<LanguageType> GetAvaibleLanguages() const override;
    std::string GetLanguageName(LanguageType languageType) const override;

    void AddListenerByKey(Common::EventController::EventKey eventClass, const Listener& action,
                          Common::EventController::EventContextType eventContextType) override;
    void RemoveListenerByKey(Common::EventController::EventKey eventClass, const Listener& action,
                             Common::EventController::EventContextType eventContextType) override;

    // Authoring aid: with WriteUnusedKeysInFiles set, adds the keys that were
    // asked for without a translation to every localization file.
    void WriteUnusedKeys();
    void OnApplicationQuit() override;

    // Keys asked for that had no translation, each once, in the order asked.
    const std::vector<std::string>& UnusedKeys() const { return unusedKeys; }
    // Dereferences the owned pointer, so a file manager must exist. The reference ends when
    // SetFileManager replaces the object.
    LocalizationFileManager& FileManager() { return *fileManager; }
    // Tests and tools point the authoring writes elsewhere before start-up.
    void SetFileManager(std::unique_ptr<LocalizationFileManager> manager) {
        // Takes ownership and destroys the former file manager here, so a null argument would
        // leave FileManager() nothing to dereference.
        fileManager = std::move(manager);
    }
    ChangeEventController& Controller();

    // Scene settings.
    std::vector<LanguageParametrs> SpecificParametrs;
    bool WriteUnusedKeysInFiles = false;
    // Injected.
    Preference::IPreferenceManager* preferenceManager = nullptr;
    // Both injected pointers are raw: this class does not own the managers behind them.
    LoadScene::ILoadSceneManager* loadSceneManager = nullptr;

    // The preference key of the chosen language.
    static constexpr const char* CurrentLanguageKey = "LocalizationCurrentLanguage";

private:
    std::map<LanguageType, std::string> languageNames;
    LocalizationFileManager::Dictionary translations;
    std::map<LanguageType, LanguageParametrs> typeToParametrs;
    std::vector<std::string> keysList;
    std::vector<std::string> unusedKeys;
    std::unique_ptr<LocalizationFileManager> fileManager;
    std::unique_ptr<ChangeEventController> eventController;
    LanguageType currentLanguage = LanguageType::None;
    Engine::Ref<Engine::Font> standartFont;
    // The fonts of the language table, each loaded when first asked for.
    Engine::Font* TableFont(LanguageType languageType) const;
    mutable std::map<LanguageType, Engine::Ref<Engine::Font>> tableFonts;
};

} // namespace Quorvane::Template::Global::Localization

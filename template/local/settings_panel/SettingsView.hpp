#pragma once
#include "template/common/panel_manager/ui/BaseUIController.hpp"
#include "template/common/panel_manager/ui/BaseView.hpp"
#include "template/common/panel_manager/ui/IBackButtonHandler.hpp"
#include "template/global/haptics/IHapticsManager.hpp"
#include "template/global/localization/ILocalizationManager.hpp"
#include "template/global/quality/IQualityManager.hpp"
#include "template/global/sound/ISoundManager.hpp"
#include "template/local/settings_panel/ISettingsView.hpp"

#include "engine/ui/Image.hpp"
#include "engine/ui/Widgets.hpp"

#include <vector>

namespace Quorvane::Template::Local::Menu {
class IMenuView;
}

namespace Quorvane::Template::Local::SettingsPanel {

// Sound and music volume, language and graphics quality; Back returns to the menu.
class SettingsView : public Common::PanelManager::UI::BaseView,
                     public ISettingsView,
                     public Common::PanelManager::UI::IBackButtonHandler {
    FF_OBJECT(SettingsView)
public:
    // Scene settings.
    Engine::Ref<Engine::Slider> soundSlider;
    Engine::Ref<Engine::Slider> musicSlider;
    Engine::Ref<Engine::Dropdown> languageDropdown;
    Engine::Ref<Engine::Dropdown> qualityDropdown;
    // The vibration switch: its track takes the on or off colour, its knob
    // sits at the right (on) or left (off) end.
    Engine::Ref<Engine::Image> vibrationTrack;
    Engine::Ref<Engine::RectTransform> vibrationKnob;
    Engine::Color vibrationOnColor{1.0f, 0.55f, 0.2f, 1};
    Engine::Color vibrationOffColor{0.72f, 0.75f, 0.84f, 1};

    Common::PanelManager::UI::IUIController* GetCurrentController() override;
    Common::PanelManager::UI::ViewType GetViewType() override {
        return Common::PanelManager::UI::ViewType::Content;
    }
    void InitQualitiesDropdown(const std::vector<std::string>& names, int currentIndex) override;
    void InitLanguagesDropdown(const std::vector<std::string>& names, int currentIndex) override;
    void SetLanguageFonts(const std::vector<Engine::Font*>& fonts) override;
    void SetStartValues(float soundVolume, float musicVolume) override;
    void SetVibration(bool on) override;
    bool VibrationShown() const { return vibrationShown; }

    // Bound to the sliders in the scene; the drop-down handlers are attached by InitDropdown.
    void SoundSliderValueChange(float value);
    void MusicSliderValueChange(float value);
    void LanguageDropdownValueChange(int index);
    void QualityDropdownValueChange(int index);
    void BackClick();
    void VibrationClick();
    // The back key does what Back does.
    bool OnBackButton() override;

    // Injected.
    ISettingsUIController* controller = nullptr;
    Menu::IMenuView* menuView = nullptr;

private:
    // Fills the list and selects `currentIndex` without reporting a change;
    // the change handler is attached once, on the first fill.
    void InitDropdown(Engine::Dropdown* dropdown, const std::vector<std::string>& names, int currentIndex,
                      void (SettingsView::*handler)(int), int& listener);

    int languageListener = 0;
    int qualityListener = 0;
    bool vibrationShown = true;
};

class SettingsUIController : public Common::PanelManager::UI::BaseUIController,
                             public ISettingsUIController,
                             public Kestrin::Core::IPostResolved {
    FF_OBJECT(SettingsUIController)
public:
    void PostResolved() override;
    void OnOpen() override;

    void SoundValueChanged(float value) override;
    void MusicValueChanged(float value) override;
    void LanguageChanged(int index) override;
    void QualityChanged(int index) override;
    void VibrationToggled() override;

    const std::vector<Global::Localization::LanguageType>& FilledLanguages() const { return filledLanguages; }

    // Injected.
    ISettingsView* view = nullptr;
    Global::Sound::ISoundManager* soundManager = nullptr;
    Global::Localization::ILocalizationManager* localizationManager = nullptr;
    Global::Quality::IQualityManager* qualityManager = nullptr;
    Global::Haptics::IHapticsManager* hapticsManager = nullptr;

private:
    // Both lists in the language in force.
    void FillDropdowns();
    void OnLanguageChanged(const Global::Localization::LanguageChangedEventParametrs&);

    std::vector<Global::Localization::LanguageType> filledLanguages;
};

} // namespace Quorvane::Template::Local::SettingsPanel

#pragma once
#include "template/common/panel_manager/ui/IUIController.hpp"
#include "template/common/panel_manager/ui/IView.hpp"

#include <string>
#include <vector>

namespace Engine {
class Font;
}

namespace Quorvane::Template::Local::SettingsPanel {

class ISettingsView : public virtual Common::PanelManager::UI::IView {
    FF_INTERFACE(ISettingsView)
public:
    virtual void InitQualitiesDropdown(const std::vector<std::string>& names, int currentIndex) = 0;
    virtual void InitLanguagesDropdown(const std::vector<std::string>& names, int currentIndex) = 0;
    // The font of each entry of the language list, in its order: every name
    // is written in its own script, which the font of the language in force
    // may not hold. Called after InitLanguagesDropdown.
    virtual void SetLanguageFonts(const std::vector<Engine::Font*>& fonts) = 0;
    virtual void SetStartValues(float soundVolume, float musicVolume) = 0;
    // Shows the vibration switch on or off.
    virtual void SetVibration(bool on) = 0;
};

class ISettingsUIController : public virtual Common::PanelManager::UI::IUIController {
    FF_INTERFACE(ISettingsUIController)
public:
    virtual void SoundValueChanged(float value) = 0;
    virtual void MusicValueChanged(float value) = 0;
    virtual void LanguageChanged(int index) = 0;
    virtual void QualityChanged(int index) = 0;
    // The vibration switch was tapped.
    virtual void VibrationToggled() = 0;
};

} // namespace Quorvane::Template::Local::SettingsPanel

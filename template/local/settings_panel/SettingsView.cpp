/*
 * Carries the player's sound, music, language, quality and vibration choices between the widgets
 * and the managers that hold them. A widget event goes through a view handler to the controller,
 * which calls the manager; values come back from the managers through the controller to the view's
 * setters. The drop-downs are filled once dependencies are resolved and again at a language
 * change, while volumes and vibration are read at each opening. A drop-down reports only an index,
 * so the controller keeps the order of languages it last filled in and reads the index against
 * that.
 */
#include "template/local/settings_panel/SettingsView.hpp"

#include "template/common/event_controller/Action.hpp"
#include "template/local/menu/IMenuView.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"

#include <algorithm>

namespace Quorvane::Template::Local::SettingsPanel {

using Common::EventController::Action;
using Common::EventController::EventContextType;
using Global::Localization::LanguageChangedEvent;
using Global::Localization::LanguageChangedEventParametrs;
using Global::Localization::LanguageType;

Common::PanelManager::UI::IUIController* SettingsView::GetCurrentController() {
    return controller;
}

// A drop-down not set in the scene is skipped. The handler is a member pointer so that both
// drop-downs share this code, and the listener reference lets each keep its own id.
void SettingsView::InitDropdown(Engine::Dropdown* dropdown, const std::vector<std::string>& names,
                                int currentIndex, void (SettingsView::*handler)(int), int& listener) {
    if (!dropdown)
        return;
    // The lists are refilled at a language change, so the old options go first: without this,
    // three languages filled twice would show six entries.
    dropdown->ClearOptions();
    dropdown->AddOptions(names);
    // The index comes from a manager, not from the player. A notifying set would send it back
    // through the controller as a choice, and for languages that would call ChangeLanguage while a
    // language change is still being handled.
    dropdown->SetValueWithoutNotify(currentIndex);
    // A translation can change the text while the index stays the same, so the shown text is
    // renewed explicitly.
    dropdown->RefreshShownValue();
    // Zero means that no handler is attached yet. Without this test each refill would add another
    // handler, and one pick would be reported several times.
    if (listener == 0)
        listener = dropdown->OnValueChanged.AddListener([this, handler](int i) { (this->*handler)(i); });
}

void SettingsView::InitQualitiesDropdown(const std::vector<std::string>& names, int currentIndex) {
    InitDropdown(qualityDropdown.Get(), names, currentIndex, &SettingsView::QualityDropdownValueChange,
                 qualityListener);
}

void SettingsView::InitLanguagesDropdown(const std::vector<std::string>& names, int currentIndex) {
    InitDropdown(languageDropdown.Get(), names, currentIndex, &SettingsView::LanguageDropdownValueChange,
                 languageListener);
}

void SettingsView::SetLanguageFonts(const std::vector<Engine::Font*>& fonts) {
    Engine::Dropdown* dropdown = languageDropdown.Get();
    if (!dropdown)
        return;
    // Font i belongs to option i, so the fonts must come in the same order as the names given to
    // InitLanguagesDropdown.
    dropdown->OptionFonts.clear();
    for (Engine::Font* font : fonts)
        dropdown->OptionFonts.emplace_back(font);
}

void SettingsView::SetStartValues(float soundVolume, float musicVolume) {
    if (Engine::Slider* s = soundSlider.Get())
        s->SetValue(soundVolume);
    if (Engine::Slider* m = musicSlider.Get())
        m->SetValue(musicVolume);
}

void SettingsView::SetVibration(bool on) {
    // Recorded before the widgets are looked at, so VibrationShown answers correctly even when the
    // track or the knob is not set.
    vibrationShown = on;
    if (Engine::Image* track = vibrationTrack.Get())
        track->Color = on ? vibrationOnColor : vibrationOffColor;
    if (Engine::RectTransform* knob = vibrationKnob.Get()) {
        // One point serves as both anchors and as the pivot. On gives (1, 0.5), which ties the
        // knob's right edge to the track's right end; off gives (0, 0.5) for the left. The
        // offset's sign then turns with the side, so 8 units lead inwards both times.
        const Engine::Vector2 end(on ? 1.0f : 0.0f, 0.5f);
        knob->SetAnchors(end, end);
        knob->SetPivot(end);
        // A little in from the track's end, as the knob's border is from its top.
        knob->SetAnchoredPosition(Engine::Vector2(on ? -8.0f : 8.0f, 0));
    }
}

// The switch is not flipped here: the controller works out the new state and calls back
// SetVibration.
void SettingsView::VibrationClick() {
    if (controller)
        controller->VibrationToggled();
}

void SettingsView::SoundSliderValueChange(float value) {
    if (controller)
        controller->SoundValueChanged(value);
}

void SettingsView::MusicSliderValueChange(float value) {
    if (controller)
        controller->MusicValueChanged(value);
}

// The index is passed on unchecked; the controller tests it against the languages it filled in.
void SettingsView::LanguageDropdownValueChange(int index) {
    if (controller)
        controller->LanguageChanged(index);
}

void SettingsView::QualityDropdownValueChange(int index) {
    if (controller)
        controller->QualityChanged(index);
}

void SettingsView::BackClick() {
    if (menuView)
        menuView->Open();
}

bool SettingsView::OnBackButton() {
    BackClick();
    // The result is true whether or not there was a menu view to open.
    return true;
}

// ---------------------------------------------------------------------------

void SettingsUIController::PostResolved() {
    // This fill needs the localization and quality managers, which is why the registration below
    // names both as post-resolve dependencies.
    FillDropdowns();
    // The names follow the language: the quality titles are translations and
    // the drop-downs show them in the language in force.
    if (localizationManager)
        localizationManager->AddListener<LanguageChangedEvent>(
            Action<LanguageChangedEventParametrs>::Bind<&SettingsUIController::OnLanguageChanged>(this),
            EventContextType::Scene);
}

// The event's data is not needed, as the fill asks the manager for the language in force.
void SettingsUIController::OnLanguageChanged(const LanguageChangedEventParametrs&) {
    FillDropdowns();
}

void SettingsUIController::FillDropdowns() {
    // With any of the three missing, both lists stay as they were.
    if (!view || !localizationManager || !qualityManager)
        return;
    // Kept as a member because LanguageChanged turns an index back into a language with it. Names
    // and fonts are built in this same order.
    filledLanguages = localizationManager->GetAvaibleLanguages();
    std::vector<std::string> names;
    names.reserve(filledLanguages.size());
    for (LanguageType l : filledLanguages)
        names.push_back(localizationManager->GetLanguageName(l));
    const LanguageType current = localizationManager->GetCurrentLanguageType();
    // The distance from the start is the index: the second of three languages gives 1. A current
    // language that is not offered shows entry 0, and since the selection is silent, the language
    // itself does not change.
    const auto at = std::find(filledLanguages.begin(), filledLanguages.end(), current);
    view->InitLanguagesDropdown(
        names, at == filledLanguages.end() ? 0 : static_cast<int>(at - filledLanguages.begin()));
    std::vector<Engine::Font*> fonts;
    fonts.reserve(filledLanguages.size());
    for (LanguageType l : filledLanguages)
        fonts.push_back(localizationManager->GetFontForLanguage(l));
    view->SetLanguageFonts(fonts);

    std::vector<std::string> qualities = qualityManager->GetAvailableConfigsLocalizationKeys();
    // Each key is replaced in place by its translation, so the order, and with it the meaning of
    // an index, stays that of the quality manager.
    for (std::string& q : qualities)
        q = localizationManager->Translate(q);
    view->InitQualitiesDropdown(qualities, qualityManager->GetCurrentConfigIndex());
}

void SettingsUIController::OnOpen() {
    BaseUIController::OnOpen();
    if (view && soundManager)
        view->SetStartValues(soundManager->GetSoundVolume(), soundManager->GetMusicVolume());
    if (view && hapticsManager)
        view->SetVibration(hapticsManager->IsVibrationEnabled());
}

void SettingsUIController::SoundValueChanged(float value) {
    if (soundManager)
        soundManager->SetSoundVolume(value);
}

void SettingsUIController::MusicValueChanged(float value) {
    if (soundManager)
        soundManager->SetMusicVolume(value);
}

void SettingsUIController::LanguageChanged(int index) {
    // Valid indices run from 0 to size - 1: with three languages, 3 is refused. Before the first
    // fill the list is empty and no index passes.
    if (index < 0 || static_cast<size_t>(index) >= filledLanguages.size()) {
        Engine::Log::Warning("{0}: language index {1} is outside the {2} languages offered; ignored",
                             GetGameObject()->GetName(), index, filledLanguages.size());
        return;
    }
    // Nothing is refilled here; the texts are renewed when the language event reaches
    // OnLanguageChanged.
    if (localizationManager)
        localizationManager->ChangeLanguage(filledLanguages[static_cast<size_t>(index)]);
}

void SettingsUIController::VibrationToggled() {
    if (!hapticsManager)
        return;
    // The new state is the opposite of what the manager holds, not of what the view shows, and it
    // is stored before it is shown.
    const bool on = !hapticsManager->IsVibrationEnabled();
    hapticsManager->SetVibrationEnabled(on);
    if (view)
        view->SetVibration(on);
    // Switched on: the player feels at once what it does.
    if (on)
        hapticsManager->Play(Global::Haptics::HapticType::Tick);
}

void SettingsUIController::QualityChanged(int index) {
    if (!qualityManager)
        return;
    // The limit is asked of the manager at each call, as no copy of the presets is kept here.
    if (index < 0 || index >= qualityManager->GetConfigsCount()) {
        Engine::Log::Warning("{0}: quality index {1} is outside the {2} presets; ignored",
                             GetGameObject()->GetName(), index, qualityManager->GetConfigsCount());
        return;
    }
    qualityManager->SetConfig(index);
}

// The strings are separate from the C++ names: renaming a member leaves its registered name as it
// was.
FF_TYPE(SettingsView, "Quorvane.Template.Local.SettingsPanel.SettingsView",
        Common::PanelManager::UI::BaseView) {
    t.Implements<ISettingsView, Common::PanelManager::UI::IBackButtonHandler>()
        .Field("soundSlider", &SettingsView::soundSlider)
        .Field("musicSlider", &SettingsView::musicSlider)
        .Field("languageDropdown", &SettingsView::languageDropdown)
        .Field("qualityDropdown", &SettingsView::qualityDropdown)
        .Field("vibrationTrack", &SettingsView::vibrationTrack)
        .Field("vibrationKnob", &SettingsView::vibrationKnob)
        .Field("vibrationOnColor", &SettingsView::vibrationOnColor)
        .Field("vibrationOffColor", &SettingsView::vibrationOffColor)
        .Inject("controller", &SettingsView::controller)
        .Inject("menuView", &SettingsView::menuView)
        .Method("SoundSliderValueChange", &SettingsView::SoundSliderValueChange)
        .Method("MusicSliderValueChange", &SettingsView::MusicSliderValueChange)
        .Method("LanguageDropdownValueChange", &SettingsView::LanguageDropdownValueChange)
        .Method("QualityDropdownValueChange", &SettingsView::QualityDropdownValueChange)
        .Method("BackClick", &SettingsView::BackClick)
        .Method("VibrationClick", &SettingsView::VibrationClick);
}

FF_TYPE(SettingsUIController, "Quorvane.Template.Local.SettingsPanel.SettingsUIController",
        Common::PanelManager::UI::BaseUIController) {
    // The sound and haptics managers are not among the post-resolve dependencies; they are first
    // used in OnOpen or on the player's input.
    t.Implements<ISettingsUIController, Kestrin::Core::IPostResolved>()
        .PostResolveDependency<Global::Localization::ILocalizationManager, Global::Quality::IQualityManager>()
        .Inject("view", &SettingsUIController::view)
        .Inject("soundManager", &SettingsUIController::soundManager)
        .Inject("localizationManager", &SettingsUIController::localizationManager)
        .Inject("qualityManager", &SettingsUIController::qualityManager)
        .Inject("hapticsManager", &SettingsUIController::hapticsManager);
}

} // namespace Quorvane::Template::Local::SettingsPanel

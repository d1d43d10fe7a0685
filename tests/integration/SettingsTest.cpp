/*
 * Drives the settings screen through its widgets and controller, then reads the effect back from
 * the global sound, localization and quality services. Taps on UI paths open and leave the screen,
 * and drop-down positions are worked out from the controller's own language list. One test carries
 * its choices over a restart and looks the services up afresh there, so that what it reads comes
 * from the new run. The other hands the controller indices outside the lists and counts the
 * warnings.
 */
#include "tests/integration/GameFixture.hpp"

#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"
#include "template/common/panel_manager/IPanelManager.hpp"
#include "template/global/localization/ILocalizationManager.hpp"
#include "template/global/quality/IQualityManager.hpp"
#include "template/global/sound/ISoundManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/menu/MenuView.hpp"
#include "template/local/settings_panel/SettingsView.hpp"

#include <algorithm>

using namespace Quorvane::Template;
using Global::Localization::LanguageType;

namespace {

// Looks the bean up on each call, so it can be used again after tw.Restart(), where a pointer kept
// from before must not be.
template <class T> T* Global() {
    return Kestrin::Core::GlobalContext::Instance().GetBean<T>();
}

class SettingsTest : public Testing::GameFixture {
protected:
    Local::SettingsPanel::SettingsView* View() { return Bean<Local::SettingsPanel::SettingsView>(); }
    Local::SettingsPanel::SettingsUIController* Controller() {
        return Bean<Local::SettingsPanel::SettingsUIController>();
    }
    // A language that is not in the list gives the list's size, one past the last entry, and not
    // -1: with three languages that is 3.
    int IndexOf(LanguageType l) {
        const auto& ls = Controller()->FilledLanguages();
        return static_cast<int>(std::find(ls.begin(), ls.end(), l) - ls.begin());
    }
};

// Volumes, language and quality set on the screen reach the services, the
// screen follows the language, and all of it is there again after a restart.
TEST_F(SettingsTest, ChoicesApplyAtOnceAndOutliveARestart) {
    const std::string englishPlay = TextOf("UI/Menu/StartButton/Label");
    ASSERT_TRUE(Tap("UI/Menu/SettingsButton"));
    auto* view = View();
    ASSERT_TRUE(view->IsActive());
    // The lists open on what is in force.
    auto* language = Global<Global::Localization::ILocalizationManager>();
    auto* quality = Global<Global::Quality::IQualityManager>();
    auto* sound = Global<Global::Sound::ISoundManager>();
    EXPECT_EQ(view->languageDropdown->GetValue(), IndexOf(language->GetCurrentLanguageType()));
    EXPECT_EQ(view->qualityDropdown->GetValue(), quality->GetCurrentConfigIndex());
    EXPECT_FLOAT_EQ(view->soundSlider->GetValue(), sound->GetSoundVolume());

    // Two different values, so that a mix-up of the two volumes would show.
    view->soundSlider->SetValue(0.3f);
    view->musicSlider->SetValue(0.8f);
    EXPECT_FLOAT_EQ(sound->GetSoundVolume(), 0.3f);
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 0.8f);

    view->languageDropdown->Choose(IndexOf(LanguageType::Ja));
    tw.Step(2);
    EXPECT_EQ(language->GetCurrentLanguageType(), LanguageType::Ja);
    EXPECT_EQ(TextOf("UI/Settings/Panel/Title"), language->Translate("Settings"));
    // The quality names follow the language too.
    EXPECT_EQ(view->qualityDropdown->Options.at(0), language->Translate("QualityLow"));
    // Without this the check above would also pass if Translate still gave the English text, as
    // both sides would then be "Low".
    EXPECT_NE(view->qualityDropdown->Options.at(0), "Low");
    EXPECT_EQ(view->languageDropdown->GetValue(), IndexOf(LanguageType::Ja));

    view->qualityDropdown->Choose(0);
    EXPECT_EQ(quality->GetCurrentConfigIndex(), 0);

    ASSERT_TRUE(Tap("UI/Settings/Panel/BackButton"));
    EXPECT_TRUE(Bean<Local::Menu::MenuView>()->IsActive());
    // The label was first read before the language changed, so the menu has to show the new
    // language when it comes back into view.
    EXPECT_NE(TextOf("UI/Menu/StartButton/Label"), englishPlay);

    tw.Restart();
    // The test framework runs SetUp once per test, so after the restart it is called by hand
    // before anything is looked up.
    SetUp();
    EXPECT_FLOAT_EQ(Global<Global::Sound::ISoundManager>()->GetSoundVolume(), 0.3f);
    EXPECT_FLOAT_EQ(Global<Global::Sound::ISoundManager>()->GetMusicVolume(), 0.8f);
    EXPECT_EQ(Global<Global::Localization::ILocalizationManager>()->GetCurrentLanguageType(),
              LanguageType::Ja);
    EXPECT_EQ(Global<Global::Quality::IQualityManager>()->GetCurrentConfigIndex(), 0);
    EXPECT_EQ(TextOf("UI/Menu/StartButton/Label"),
              Global<Global::Localization::ILocalizationManager>()->Translate("Start"));
}

// A drop-down index that is no entry (a list changed under it) is refused with a warning.
TEST_F(SettingsTest, AnIndexOutsideTheListsChangesNothing) {
    ASSERT_TRUE(Tap("UI/Menu/SettingsButton"));
    auto* language = Global<Global::Localization::ILocalizationManager>();
    auto* quality = Global<Global::Quality::IQualityManager>();
    const LanguageType before = language->GetCurrentLanguageType();
    const int preset = quality->GetCurrentConfigIndex();
    Controller()->LanguageChanged(99);
    Controller()->LanguageChanged(-1);
    // The count is the first index past the end: with three presets 0 to 2 are valid and 3 is
    // refused.
    Controller()->QualityChanged(quality->GetConfigsCount());
    EXPECT_EQ(language->GetCurrentLanguageType(), before);
    EXPECT_EQ(quality->GetCurrentConfigIndex(), preset);
    const auto warnings = tw.Log().Messages(Engine::LogLevel::Warning);
    // One warning for each of the three refused calls; warnings without "ignored" in them do not
    // count.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& m) { return m.find("ignored") != std::string::npos; }),
              3);
}

} // namespace

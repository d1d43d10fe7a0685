// What the game draws, in every language, with the settings screen's lists
// open: every character is in the font it is drawn with, and in the list of
// characters that font must keep (what a font is cut down to for a smaller
// download), so that neither shows an empty box.
#include "tests/integration/GameFixture.hpp"

#include "engine/core/world/World.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"
#include "template/global/localization/ILocalizationManager.hpp"
#include "template/global/localization/LocalizationFileManager.hpp"
#include "template/global/localization/LocalizedText.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/settings_panel/SettingsView.hpp"
#include "tools/localization/FontCharacters.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Quorvane::Template;
using Global::Localization::LanguageType;

std::string PathOf(Engine::GameObject* go) {
    std::string path = go->GetName();
    for (Engine::Transform* t = go->GetTransform()->GetParent(); t; t = t->GetParent())
        path = t->GetGameObject()->GetName() + "/" + path;
    return path;
}

std::string Hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

class DrawnCharactersTest : public Testing::GameFixture {
protected:
    // Every label of every loaded scene, hidden ones too.
    static std::vector<Engine::Text*> AllTexts() {
        Engine::World& w = Engine::World::Get();
        std::vector<Engine::Scene> scenes;
        for (int i = 0; i < w.SceneCount(); ++i)
            scenes.push_back(w.GetSceneAt(i));
        scenes.push_back(w.DontDestroyOnLoadScene());
        std::vector<Engine::Text*> texts;
        for (const Engine::Scene& scene : scenes)
            for (Engine::GameObject* root : scene.GetRootGameObjects())
                for (Engine::Text* t : root->GetComponentsInChildren<Engine::Text>(true))
                    texts.push_back(t);
        return texts;
    }

    // `value` drawn by the label `text` (its present text unless given).
    void Check(Engine::Text& text, const std::string* value = nullptr) {
        Engine::Font* font = text.ResolvedFont();
        const auto kept = fontCharacters.find(font->GetName());
        const std::string& shown = value ? *value : text.GetText();
        for (char32_t c : Engine::DecodeUtf8(shown)) {
            if (c == U'\n')
                continue;
            const std::string who = PathOf(text.GetGameObject()) + " \"" + shown + "\" " + Hex(c);
            if (!font->HasCharacter(c))
                problems.push_back(who + ": no glyph in " + font->GetName());
            else if (kept == fontCharacters.end() || kept->second.count(c) == 0)
                problems.push_back(who + ": not in the characters listed for " + font->GetName());
        }
    }

    std::map<std::string, std::set<char32_t>> fontCharacters =
        Tools::Localization::CharactersEachFontDraws(Testing::TestWorld::AssetsDir());
    std::vector<std::string> problems;
    const std::string generated = "-0123456789%";
};

TEST_F(DrawnCharactersTest, EveryCharacterIsInItsFontAndInItsFontsList) {
    ASSERT_TRUE(Tap("UI/Menu/SettingsButton"));
    auto* view = Bean<Local::SettingsPanel::SettingsView>();
    auto* controller = Bean<Local::SettingsPanel::SettingsUIController>();
    ASSERT_TRUE(view && controller && view->IsActive());
    auto* localization =
        Kestrin::Core::GlobalContext::Instance().GetBean<Global::Localization::ILocalizationManager>();

    for (LanguageType language : Global::Localization::LocalizationFileManager::AllLanguages()) {
        SCOPED_TRACE(Global::Localization::LanguageTypeName(language));
        // Chosen the way a player does: open the list, pick the entry.
        const auto& offered = controller->FilledLanguages();
        const auto at = std::find(offered.begin(), offered.end(), language);
        ASSERT_NE(at, offered.end());
        view->languageDropdown->Show();
        tw.Step(1);
        view->languageDropdown->Choose(static_cast<int>(at - offered.begin()));
        tw.Step(2);
        ASSERT_EQ(localization->GetCurrentLanguageType(), language);

        problems.clear();
        for (Engine::Dropdown* list : {view->languageDropdown.Get(), view->qualityDropdown.Get()}) {
            list->Show();
            tw.Step(1);
            ASSERT_NE(list->ListObject(), nullptr);
            for (Engine::Text* item : list->ListObject()->GetComponentsInChildren<Engine::Text>())
                Check(*item);
            list->Hide();
            tw.Step(1); // the list goes with the frame
        }
        // Every other label, as it shows in this language on whichever screen it is.
        for (Engine::Text* text : AllTexts()) {
            if (auto* label = text->GetComponent<Global::Localization::LocalizedText>())
                label->TranslateText();
            if (auto* font = text->GetComponent<Global::Localization::LocalizedFont>())
                font->ApplyFont();
            Check(*text);
            // What code writes into labels (coins, levels, percentages) may land in any of them.
            if (!text->GetComponent<Global::Localization::LocalizedText>())
                Check(*text, &generated);
        }
        std::string all;
        for (const std::string& p : problems)
            all += "\n  " + p;
        EXPECT_TRUE(problems.empty()) << problems.size() << " characters:" << all;
    }
}

} // namespace

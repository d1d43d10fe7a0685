// The localization files shipped in assets/ and the fonts the global scene
// gives each language: every language has every key, nothing is left
// untranslated, and no character of a translation is missing from the font
// it is drawn with.
#include "template/global/localization/LocalizationManager.hpp"
#include "template/global/quality/IQualityManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/ui/Font.hpp"

#include <set>
#include <string>
#include <vector>

namespace {

using namespace Quorvane::Template::Global::Localization;
using Quorvane::Template::Kestrin::Core::GlobalContext;

// Works on the manager of the loaded "Global" scene, with no menu or level. The tests use the
// concrete LocalizationManager, so a bean of another class stops them in SetUp.
class ShippedLocalizationTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(tw.LoadScene("Global"));
        // The cast gives null for a missing bean as well as for one of another class; the
        // assertion below then keeps the test body from running.
        manager =
            dynamic_cast<LocalizationManager*>(GlobalContext::Instance().GetBean<ILocalizationManager>());
        ASSERT_NE(manager, nullptr);
    }
    // Fills a new dictionary from the language's file, whatever language is current, and keeps
    // only the keys, so two languages can be compared without regard to order.
    std::set<std::string> Keys(LanguageType language) {
        LocalizationFileManager::Dictionary d;
        manager->FileManager().FillLanguageDictionary(language, d);
        std::set<std::string> keys;
        for (const auto& [key, translation] : d.Entries())
            keys.insert(key);
        return keys;
    }
    LocalizationManager* manager = nullptr;
};

TEST_F(ShippedLocalizationTest, TheGlobalSceneStartsInEnglishWithEveryLanguage) {
    EXPECT_EQ(tw.Log().Count(Engine::LogLevel::Error), 0u);
    EXPECT_EQ(manager->GetCurrentLanguageType(), LanguageType::En);
    EXPECT_EQ(manager->GetAvaibleLanguages(), LocalizationFileManager::AllLanguages());
    // The text differs from its key, so a lookup that merely handed the key back would fail here.
    EXPECT_EQ(manager->Translate("Start"), "Play");
}

TEST_F(ShippedLocalizationTest, EveryLanguageHasTheSameKeysAndTheKeysTheGameAsksFor) {
    const std::set<std::string> english = Keys(LanguageType::En);
    // The hint keys are listed by hand, while those of the quality presets come from the manager,
    // so a new preset is covered without a change here.
    std::vector<std::string> required = {"Hint1", "Hint2", "Hint3"};
    for (const std::string& key : GlobalContext::Instance()
                                      .GetBean<Quorvane::Template::Global::Quality::IQualityManager>()
                                      ->GetAvailableConfigsLocalizationKeys())
        required.push_back(key);
    // English alone is checked against the required keys; the loop below carries the result over
    // to the other languages.
    for (const std::string& key : required)
        EXPECT_EQ(english.count(key), 1u) << key;
    for (LanguageType language : LocalizationFileManager::AllLanguages()) {
        SCOPED_TRACE(LanguageTypeName(language));
        const std::set<std::string> keys = Keys(language);
        // Compared in both directions, since equal counts prove nothing: a file that lacks one key
        // and has a stray one is still the same size.
        for (const std::string& key : english)
            EXPECT_EQ(keys.count(key), 1u) << "missing " << key;
        for (const std::string& key : keys)
            EXPECT_EQ(english.count(key), 1u) << "not in English: " << key;
    }
}

TEST_F(ShippedLocalizationTest, EveryTranslationIsDrawnWithGlyphsOfItsLanguagesFont) {
    const std::set<std::string> keys = Keys(LanguageType::En);
    for (LanguageType language : LocalizationFileManager::AllLanguages()) {
        SCOPED_TRACE(LanguageTypeName(language));
        // Both the font and Translate follow the current language, so the switch comes first and
        // is asserted; otherwise the rest would test another language's texts.
        manager->ChangeLanguage(language);
        ASSERT_EQ(manager->GetCurrentLanguageType(), language);
        Engine::Font* font = manager->GetFontForCurrentLanguage();
        ASSERT_NE(font, nullptr);
        EXPECT_NE(font, Engine::Font::Default())
            << "every language has a font of its own in the language table";
        for (const std::string& key : keys) {
            const std::string text = manager->Translate(key);
            // The search finds nothing in an empty text and in one of blanks alone, so both count
            // as untranslated.
            EXPECT_FALSE(text.find_first_not_of(" \t\r\n") == std::string::npos)
                << key << " is not translated";
            for (char32_t c : Engine::DecodeUtf8(text)) {
                // A line break is not drawn, so the font needs no glyph for it.
                if (c == U'\n')
                    continue;
                EXPECT_NE(c, U'\uFFFD') << key << ": not UTF-8";
                EXPECT_TRUE(font->HasCharacter(c)) << key << ": U+" << std::hex << static_cast<uint32_t>(c);
            }
        }
        // The language's own name is no entry of the key set, so it is checked separately against
        // the same font.
        const std::string name = manager->GetLanguageName(language);
        for (char32_t c : Engine::DecodeUtf8(name))
            EXPECT_TRUE(font->HasCharacter(c)) << "language name: U+" << std::hex << static_cast<uint32_t>(c);
    }
    // Asked last, once each English key has been through Translate in each language.
    EXPECT_TRUE(manager->UnusedKeys().empty());
}

} // namespace

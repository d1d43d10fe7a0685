// The localization gallery scene: its labels are beans of the scene context,
// follow every language, and every translation fits the label it sits on.
#include "template/global/localization/LocalizationManager.hpp"
#include "template/global/localization/LocalizedText.hpp"
#include "template/kestrin/core/GlobalContext.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/ui/Font.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <vector>

namespace {

using namespace Quorvane::Template::Global::Localization;
using Quorvane::Template::Kestrin::Core::GlobalContext;

// Chinese and Japanese put no spaces between words: the text layout breaks
// their lines between any two ideographs or kana.
bool WrittenWithoutSpaces(const std::string& value) {
    for (char32_t c : Engine::DecodeUtf8(value))
        if (Engine::IsIdeographic(c))
            return true;
    return false;
}

TEST(LocalizationGalleryTest, EveryLabelFollowsEveryLanguageAndFitsItsRectangle) {
    Testing::TestWorld tw;
    ASSERT_TRUE(tw.LoadScene("LocalizationGallery"));
    tw.Step(3);
    ASSERT_EQ(tw.Log().Count(Engine::LogLevel::Error), 0u)
        << tw.Log().Messages(Engine::LogLevel::Error).front();
    auto* manager = GlobalContext::Instance().GetBean<ILocalizationManager>();
    ASSERT_NE(manager, nullptr);
    Engine::GameObject* canvas = tw.Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    const std::vector<LocalizedText*> labels = canvas->GetComponentsInChildren<LocalizedText>(true);
    ASSERT_EQ(labels.size(), 37u) << "one label per key of the gallery";

    for (LanguageType language : LocalizationFileManager::AllLanguages()) {
        SCOPED_TRACE(LanguageTypeName(language));
        manager->ChangeLanguage(language);
        ASSERT_EQ(manager->GetCurrentLanguageType(), language);
        for (LocalizedText* label : labels) {
            const std::string& key = label->GetKeyString();
            Engine::Text* text = label->GetComponent<Engine::Text>();
            EXPECT_EQ(label->GetText(), manager->Translate(key)) << key;
            EXPECT_FALSE(label->GetText().empty()) << key;
            EXPECT_EQ(text->Font.Get(), manager->GetFontForCurrentLanguage()) << key;
            const auto rect = text->GetRectTransform()->GetRect();
            const auto lines = text->LayoutLines(1);
            EXPECT_LE(text->PreferredHeight(), rect.height + 0.5f) << key << ": " << lines.size() << " lines";
            // A line that had to be cut inside a word means the label is too narrow.
            size_t words = 1;
            for (char c : label->GetText())
                words += c == ' ';
            if (!WrittenWithoutSpaces(label->GetText())) {
                EXPECT_LE(lines.size(), words) << key << " breaks inside a word";
            }
        }
    }
    EXPECT_TRUE(dynamic_cast<LocalizationManager*>(manager)->UnusedKeys().empty());
}

} // namespace

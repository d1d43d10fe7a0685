/*
 * Drives the localization manager through its public calls and checks the texts, fonts, events,
 * stored preference and log lines that result. SetUp ships the language files, a test may add
 * files or a stored preference, and Start then builds the manager, which picks its language during
 * post-resolve. Tests that set per-language fonts call Start(false), fill them in and post-resolve
 * the manager themselves. The label tests attach components to that manager and watch them follow
 * its language changes.
 */
#include "tests/template/global/localization/LocalizationFixture.hpp"

#include "template/global/localization/LocalizedText.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace LocalizationTesting;
using namespace Quorvane::Template::Global::Localization;
using Quorvane::Template::Common::EventController::EventContextType;
using Quorvane::Template::Global::LoadScene::UnloadSceneEvent;

// Both texts are compared with whole log messages, so their spelling has to stay the same as the
// manager's.
const std::string MissingFirst = "Not found treanslation for: 'Nope'.";
const std::string MissingSecond =
    "Set on true 'WriteUnusedKeysInFiles' on LocalizationManager if you want to add this key in localization "
    "files, when playmode will stop.";

// Ships En, Ru and Ja and leaves the others out, so Ko serves as a language without a file. Only
// English has more keys than Title, which lets a test see whether the old dictionary is really
// gone after a change.
class LocalizationManagerTest : public LocalizationTest {
protected:
    void SetUp() override {
        Ship(LanguageType::En,
             "Hello;Hallo\nWorld;Welt\nA;a\nB;b\nTwoLines;one\\ntwo\nCr;crlf\r\nTitle;Title\n");
        Ship(LanguageType::Ru, "Title;Заголовок\n");
        Ship(LanguageType::Ja, "Title;タイトル\n");
    }

    LanguageType Stored() const {
        // A language that was never stored makes the lookup throw, so the test fails instead of
        // comparing a default value.
        return std::get<LanguageType>(preferences.values.at(LocalizationManager::CurrentLanguageKey));
    }

    // A label with a LocalizedText, post-resolved as its context would.
    LocalizedText* Label(const std::string& key, bool inGlobalContext) {
        Engine::GameObject* go = Engine::GameObject::Create("Label " + key);
        go->AddComponent<Engine::Text>()->SetText(key);
        auto* localized = go->AddComponent<LocalizedText>();
        // These fields are set before PostResolved, in place of injection, because that call is
        // where the label translates itself and starts to listen.
        localized->inGlobalContext = inGlobalContext;
        localized->localizationManager = manager;
        localized->PostResolved();
        return localized;
    }
};

// The text is cut at each "~". Empty and space-only pieces are copied as they are, and every other
// piece is looked up as a key: "~Hello~ ~World~" has the pieces Hello, one space and World, giving
// "Hallo Welt". The escaped line break becomes a real one here and the trailing carriage return is
// dropped. A piece that begins with a tab is looked up whole and not found.
TEST_F(LocalizationManagerTest, TranslateJoinsThePiecesOfAText) {
    Start();
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {"Hello", "Hallo"},
        {"~Hello~ ~World~", "Hallo Welt"},
        {"A~~B", "ab"},
        {"A~ ~B", "a b"},
        {"~A~   ~B~", "a   b"},
        {"TwoLines", "one\ntwo"},
        {"Cr", "crlf"},
        {"", ""},
        {"~~", ""},
        {"  ", "  "},
        {"hello", ""}, // lookups are case-sensitive
        {"\tA", ""},   // a tab is not a space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(manager->Translate(c.text), c.expected);
    }
}

TEST_F(LocalizationManagerTest, AMissingKeyIsLoggedTwiceEachTimeAndListedOnce) {
    Start();
    tw->Log().Clear();
    EXPECT_EQ(manager->Translate("Nope"), "");
    EXPECT_EQ(manager->Translate("~Hello~ ~Nope~"), "Hallo ");
    EXPECT_EQ(manager->Translate("Nope~Other"), "");
    // Four lookups miss, Nope three times and Other once, and each writes two messages, hence
    // eight. The list of unused keys takes each key once, in the order of its first miss.
    EXPECT_EQ(tw->Log().Count(Engine::LogLevel::Info), 8u);
    EXPECT_TRUE(tw->Log().Contains(Engine::LogLevel::Info, MissingFirst));
    EXPECT_TRUE(tw->Log().Contains(Engine::LogLevel::Info, MissingSecond));
    EXPECT_EQ(manager->UnusedKeys(), (std::vector<std::string>{"Nope", "Other"}));

    tw->Log().Clear();
    EXPECT_EQ(manager->Translate(""), "");
    EXPECT_EQ(manager->Translate(" "), " ");
    EXPECT_EQ(tw->Log().Count(Engine::LogLevel::Info), 0u) << "an empty or blank text asks for no key";
}

TEST_F(LocalizationManagerTest, AFirstStartIsEnglishAndStoresIt) {
    Start();
    EXPECT_EQ(manager->GetCurrentLanguageType(), LanguageType::En);
    EXPECT_EQ(Stored(), LanguageType::En);
    // The listener was added before start-up, so choosing the first language counts as one change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(manager->GetAvaibleLanguages(),
              (std::vector<LanguageType>{LanguageType::En, LanguageType::Ru, LanguageType::Ja}));
}

TEST_F(LocalizationManagerTest, AStoredLanguageIsLoadedAtStartUp) {
    // Has to be stored before Start, since the manager reads its language while it is being
    // post-resolved.
    preferences.values[LocalizationManager::CurrentLanguageKey] = BoxedValue(LanguageType::Ru);
    Start();
    EXPECT_EQ(manager->GetCurrentLanguageType(), LanguageType::Ru);
    EXPECT_EQ(manager->Translate("Title"), "Заголовок");
}

TEST_F(LocalizationManagerTest, ChangeLanguageRaisesTheEventAndSavesTheChoice) {
    Start();
    const int savesBefore = preferences.saves;
    manager->ChangeLanguage(LanguageType::Ru);
    // One change comes from start-up and one from this call. Choosing Russian a second time must
    // add neither an event nor a save.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Stored(), LanguageType::Ru);
    EXPECT_EQ(preferences.saves, savesBefore + 1);
    EXPECT_EQ(manager->Translate("Title"), "Заголовок");
    EXPECT_EQ(manager->Translate("Hello"), "") << "the English dictionary is gone";

    manager->ChangeLanguage(LanguageType::Ru);
    EXPECT_EQ(changes, 2) << "the language in force again changes nothing";
    EXPECT_EQ(preferences.saves, savesBefore + 1);
}

// A failed change has to leave all state as it was: the language, its dictionary, the event count
// and the stored choice. Starting from Russian rather than English shows that the previous
// language is kept and not the default one.
TEST_F(LocalizationManagerTest, ALanguageWithoutAFileKeepsThePreviousOne) {
    Start();
    manager->ChangeLanguage(LanguageType::Ru);
    const int savesBefore = preferences.saves;
    tw->Log().Clear();
    manager->ChangeLanguage(LanguageType::Ko);
    EXPECT_TRUE(tw->Log().ContainsSubstring(Engine::LogLevel::Error, "Localization file for 'Ko' not find"));
    EXPECT_TRUE(tw->Log().ContainsSubstring(Engine::LogLevel::Error, "KoLocalizationFile.csv"));
    EXPECT_EQ(manager->GetCurrentLanguageType(), LanguageType::Ru);
    EXPECT_EQ(manager->Translate("Title"), "Заголовок");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(preferences.saves, savesBefore);
    EXPECT_EQ(Stored(), LanguageType::Ru);
}

// At start-up there is no previous language to keep, so a stored choice without a file ends in
// English with its dictionary loaded.
TEST_F(LocalizationManagerTest, AStoredLanguageWhoseFileWentAwayFallsBackToEnglish) {
    preferences.values[LocalizationManager::CurrentLanguageKey] = BoxedValue(LanguageType::Ko);
    Start();
    EXPECT_EQ(manager->GetCurrentLanguageType(), LanguageType::En);
    EXPECT_EQ(manager->Translate("Hello"), "Hallo");
}

TEST_F(LocalizationManagerTest, AFileWithADuplicateKeyIsRefusedWhole) {
    // Adds a German file to those of SetUp. Its first Title line is valid by itself, but it must
    // not be used either: after the refusal Title still has its English translation.
    Ship(LanguageType::De, "Title;Titel\nTitle;Nochmal\n");
    Start();
    tw->Log().Clear();
    manager->ChangeLanguage(LanguageType::De);
    EXPECT_TRUE(tw->Log().ContainsSubstring(Engine::LogLevel::Error, "Found duplicate key: 'Title.'"));
    EXPECT_TRUE(tw->Log().ContainsSubstring(Engine::LogLevel::Error, "DeLocalizationFile"));
    EXPECT_EQ(manager->GetCurrentLanguageType(), LanguageType::En);
    EXPECT_EQ(manager->Translate("Title"), "Title");
}

TEST_F(LocalizationManagerTest, FontsComeFromTheSceneElseTheLanguageTableElseTheDefault) {
    // The parameters have to be filled in before PostResolved, so the fixture is told to leave
    // that call to the test.
    Start(false);
    auto* dejavu = Engine::AssetDatabase::Load<Engine::Font>("DejaVuSans.ttf");
    auto* cjk = Engine::AssetDatabase::Load<Engine::Font>("WenQuanYiMicroHei.ttc");
    ASSERT_TRUE(dejavu && cjk && Engine::Font::Default());
    // Covers each level of the choice. Ru has a scene font that differs from its table font, so
    // the scene must win; De is listed with an unset font and falls to the table; Ja is not listed
    // and also uses the table; None is in neither and gets the default.
    manager->SpecificParametrs = {{LanguageType::Ru, Engine::Ref<Engine::Font>(cjk)},
                                  {LanguageType::De, Engine::Ref<Engine::Font>()}};
    manager->PostResolved();
    EXPECT_EQ(manager->GetFontForLanguage(LanguageType::Ru), cjk) << "the scene's choice wins";
    EXPECT_EQ(manager->GetFontForLanguage(LanguageType::De), dejavu) << "a scene font that is not set";
    EXPECT_EQ(manager->GetFontForLanguage(LanguageType::Ja), cjk) << "a language the scene leaves out";
    EXPECT_EQ(manager->GetFontForLanguage(LanguageType::None), Engine::Font::Default());
    EXPECT_EQ(manager->GetFontForCurrentLanguage(), dejavu);
    manager->ChangeLanguage(LanguageType::Ja);
    EXPECT_EQ(manager->GetFontForCurrentLanguage(), cjk);
}

TEST_F(LocalizationManagerTest, ATableFontThatIsNotShippedIsReportedOnceAndTheDefaultDraws) {
    Start();
    // Removes only the link in the test's own assets folder, and does so before the Japanese font
    // is first asked for.
    std::filesystem::remove(assets.Path() / "fonts" / "WenQuanYiMicroHei.ttc");
    tw->Log().Clear();
    EXPECT_EQ(manager->GetFontForLanguage(LanguageType::Ja), Engine::Font::Default());
    EXPECT_EQ(manager->GetFontForLanguage(LanguageType::Ja), Engine::Font::Default());
    const auto errors = tw->Log().Messages(Engine::LogLevel::Error);
    // Counts only the errors that name this font and language, so unrelated errors do not disturb
    // the result. Two requests must leave exactly one, because labels may ask for the font again
    // and again.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& m) {
                                return m.find("'WenQuanYiMicroHei.ttc' of 'Ja'") != std::string::npos;
                            }),
              1)
        << (errors.empty() ? "no error" : errors.front());
}

// The second entry for Ru makes the choice ambiguous, and post-resolving has to throw.
// Start(false) keeps that throw inside the expectation below instead of in the fixture.
TEST_F(LocalizationManagerTest, TwoParametersForOneLanguageStopTheStartUp) {
    Start(false);
    manager->SpecificParametrs = {{LanguageType::Ru, {}}, {LanguageType::Ru, {}}};
    EXPECT_THROW(manager->PostResolved(), std::invalid_argument);
}

TEST_F(LocalizationManagerTest, LanguageNamesComeFromTheTableAndNoLanguageHasNoName) {
    Start();
    for (const LanguageInfo& language : Languages)
        EXPECT_EQ(manager->GetLanguageName(language.Type), language.NativeName);
    EXPECT_EQ(manager->GetLanguageName(LanguageType::Zh), "简体中文") << "the script its translations use";
    // No language in force (no file could be read) and a value no member has: shown as nothing.
    EXPECT_EQ(manager->GetLanguageName(LanguageType::None), "");
    // A cast can yield a value that no enumerator has, so the name lookup must cope with a miss.
    EXPECT_EQ(manager->GetLanguageName(static_cast<LanguageType>(42)), "");
}

TEST_F(LocalizationManagerTest, LabelsFollowTheLanguageWithItsFont) {
    Start(false);
    auto* cjk = Engine::AssetDatabase::Load<Engine::Font>("WenQuanYiMicroHei.ttc");
    manager->SpecificParametrs = {{LanguageType::Ja, Engine::Ref<Engine::Font>(cjk)}};
    manager->PostResolved();
    // Created after the manager is ready, so it shows English at once without waiting for an
    // event.
    LocalizedText* label = Label("Title", false);
    EXPECT_EQ(label->GetText(), "Title");
    manager->ChangeLanguage(LanguageType::Ja);
    EXPECT_EQ(label->GetText(), "タイトル");
    EXPECT_EQ(label->GetComponent<Engine::Text>()->Font.Get(), cjk);
    manager->ChangeLanguage(LanguageType::Ru);
    EXPECT_EQ(label->GetText(), "Заголовок");
    // Ru is not among the scene parameters, so the label must go back to the table's font and not
    // keep the one set for Japanese.
    EXPECT_EQ(label->GetComponent<Engine::Text>()->Font.Get(),
              Engine::AssetDatabase::Load<Engine::Font>("DejaVuSans.ttf"));

    // An empty label stays empty, without a word in the log.
    tw->Log().Clear();
    LocalizedText* empty = Label("", false);
    EXPECT_EQ(empty->GetText(), "");
    EXPECT_EQ(tw->Log().Count(Engine::LogLevel::Info), 0u);
}

// The two labels differ only in inGlobalContext. Both follow the first change; after the unload
// event only the global one does, since a scene label that stayed subscribed would be called after
// its scene is gone.
TEST_F(LocalizationManagerTest, SceneLabelsAreDroppedAtASceneUnloadAndGlobalLabelsFollow) {
    Start();
    LocalizedText* sceneLabel = Label("Title", false);
    LocalizedText* globalLabel = Label("Title", true);
    auto* fontOnly = Engine::GameObject::Create("Number");
    // The text "12" is not a key, so translating it would give an empty string. Finding it
    // unchanged at the end proves that this component touches the font only.
    fontOnly->AddComponent<Engine::Text>()->SetText("12");
    auto* localizedFont = fontOnly->AddComponent<LocalizedFont>();
    localizedFont->localizationManager = manager;
    localizedFont->PostResolved();

    manager->ChangeLanguage(LanguageType::Ru);
    EXPECT_EQ(sceneLabel->GetText(), "Заголовок");
    EXPECT_EQ(globalLabel->GetText(), "Заголовок");

    // Raises the event by hand with no real unload, so the scene label still exists afterwards and
    // its frozen text can be read.
    loadScene->EventControllerOf().RaiseEvent<UnloadSceneEvent>({});
    manager->ChangeLanguage(LanguageType::Ja);
    EXPECT_EQ(sceneLabel->GetText(), "Заголовок") << "a scene label no longer listens";
    EXPECT_EQ(globalLabel->GetText(), "タイトル");
    EXPECT_EQ(fontOnly->GetComponent<Engine::Text>()->GetText(), "12")
        << "LocalizedFont leaves the text alone";
}

// With the switch off the call writes nothing but keeps the collected keys, so once it is on,
// quitting can still write them. Every language's file gets both keys with empty translations, not
// only the one in force.
TEST_F(LocalizationManagerTest, UnusedKeysAreWrittenOnlyWhenAsked) {
    Start();
    manager->Translate("~Nope~ ~Other~");
    manager->WriteUnusedKeys();
    EXPECT_TRUE(saved.Read("EnLocalizationFile.csv").empty()) << "WriteUnusedKeysInFiles is off";
    manager->WriteUnusedKeysInFiles = true;
    manager->OnApplicationQuit();
    for (LanguageType language : LocalizationFileManager::AllLanguages())
        EXPECT_EQ(saved.Read(LocalizationFileManager::FileName(language)), "Nope;\nOther;\n");
}

} // namespace

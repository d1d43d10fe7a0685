// tools/localization on a checkout of its own: what it lists, what it writes
// and that a wrong request writes nothing.
#include "tools/localization/LocalizationTool.hpp"

#include "tools/localization/FontCharacters.hpp"

#include <gtest/gtest.h>

#include "template/global/localization/LocalizationFileManager.hpp"
#include "tests/support/TempDir.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The codes of the language table.
const std::vector<std::string> Languages = [] {
    // Taken from the tool's own table, so a language added there is covered by these tests without
    // a change here.
    std::vector<std::string> codes;
    for (const auto& language : Quorvane::Template::Global::Localization::Languages)
        codes.emplace_back(language.Code);
    return codes;
}();

// "set KEY" with LANG=TEXT for every language, then `more`.
std::vector<std::string> SetInEvery(const std::string& key, const std::string& text,
                                    std::vector<std::string> more = {}) {
    // The extra arguments come last, so {"En=Again"} gives a request that names En a second time
    // after a complete set.
    std::vector<std::string> request = {"set", key};
    for (const std::string& l : Languages)
        request.push_back(l + "=" + text);
    request.insert(request.end(), more.begin(), more.end());
    return request;
}

// Each test gets a fresh temporary checkout with a small set of assets and one file per language.
// Run calls the tool in this process and leaves its output in out and err.
class LocalizationToolTest : public ::testing::Test {
protected:
    // The assets use the keys Title, Subtitle, Play and QualityLow, while each file holds Title
    // and Old. So three keys are missing everywhere and Old is unused. The text "12" stands under
    // a LocalizedFont and is not a key.
    void SetUp() override {
        Write("assets/scenes/Menu.json", R"({"objects": [
          {"name": "Canvas", "children": [
            {"name": "Title", "components": [
              {"type": "Engine.Text", "Text": "~Title~ ~Subtitle~"},
              {"type": "Quorvane.Template.Global.Localization.LocalizedText"}]},
            {"name": "Count", "components": [
              {"type": "Engine.Text", "Text": "12"},
              {"type": "Quorvane.Template.Global.Localization.LocalizedFont"}]}]}]})");
        // The short type names are deliberate: the scene above uses full names, and both spellings
        // have to be recognised.
        Write("assets/prefabs/Button.json", R"({"object": {"name": "Button", "components": [
              {"type": "Text", "Text": "Play"}, {"type": "LocalizedText"}]}})");
        Write("assets/data/QualityLow.json",
              R"({"type": "Quorvane.Template.Global.Quality.QualityConfig", "titleKey": "QualityLow"})");
        for (const std::string& l : Languages)
            Write("assets/localization/" + l + "LocalizationFile.csv", "Title;T-" + l + "\nOld;old\n");
    }
    void Write(const std::string& relative, const std::string& text) { temp.Write(relative, text); }
    std::string File(const std::string& language) {
        return temp.Read("assets/localization/" + language + "LocalizationFile.csv");
    }
    int Run(std::vector<std::string> args) {
        // argv points into the strings of args, so args must not change once the pointers are
        // taken. Both streams are emptied first, so that a test sees the output of its latest call
        // only.
        args.insert(args.begin(), {"localization", "--repository", root.string()});
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        out.str("");
        err.str("");
        return Tools::Localization::Run(static_cast<int>(argv.size()), argv.data(), out, err);
    }

    // Declared before root, because members are initialised in this order and root is read from
    // temp.
    Testing::TempDir temp{"ff_tool"};
    const fs::path root = temp.Path();
    std::ostringstream out, err;
};

TEST_F(LocalizationToolTest, TheKeysOfLocalizedLabelsAndQualityTitlesAreFound) {
    EXPECT_EQ(Tools::Localization::KeysUsedByAssets(root / "assets"),
              (std::set<std::string>{"Play", "QualityLow", "Subtitle", "Title"}));
    // A file that cannot be parsed must stop the command and be named in the message; skipping it
    // would make its keys look unused.
    Write("assets/scenes/Broken.json", "{ not json");
    EXPECT_EQ(Run({"missing"}), 1);
    EXPECT_NE(err.str().find("Broken.json"), std::string::npos) << err.str();
}

TEST_F(LocalizationToolTest, ListingWritesNothing) {
    ASSERT_EQ(Run({"missing"}), 0) << err.str();
    EXPECT_NE(out.str().find("EnLocalizationFile.csv: Subtitle"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("JaLocalizationFile.csv: QualityLow"), std::string::npos);
    ASSERT_EQ(Run({"unused"}), 0);
    // The whole output is compared, so a used key such as Title in the list would fail here too.
    EXPECT_EQ(out.str(), "Old\n");
    ASSERT_EQ(Run({"unused", "--keep", "Old"}), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(File("Ru"), "Title;T-Ru\nOld;old\n");
}

TEST_F(LocalizationToolTest, AddRemoveAndSetKeepTheFilesInStep) {
    // Hint1 is used by no asset and is added because it is named. The new rows follow the old ones
    // in sorted order, each with an empty translation.
    ASSERT_EQ(Run({"add-missing", "Hint1"}), 0) << err.str();
    EXPECT_EQ(File("De"), "Title;T-De\nOld;old\nHint1;\nPlay;\nQualityLow;\nSubtitle;\n");

    // Each language gets a different text, so a translation written to the wrong file would show.
    std::vector<std::string> set = {"set", "Play"};
    for (const std::string& l : Languages)
        set.push_back(l + "=Play " + l);
    ASSERT_EQ(Run(set), 0) << err.str();
    EXPECT_EQ(File("Ko"), "Title;T-Ko\nOld;old\nHint1;\nPlay;Play Ko\nQualityLow;\nSubtitle;\n");

    // Old goes because no asset uses it; Hint1 is just as unused and stays only through --keep.
    ASSERT_EQ(Run({"remove-unused", "--keep", "Hint1"}), 0) << err.str();
    for (const std::string& l : Languages)
        EXPECT_EQ(File(l), "Title;T-" + l + "\nHint1;\nPlay;Play " + l + "\nQualityLow;\nSubtitle;\n") << l;
}

TEST_F(LocalizationToolTest, AWrongRequestIsRefusedBeforeAnyFileIsWritten) {
    // In order: languages left out, En given twice, an unknown language code, and the column
    // separator ';' in the key and then in a text.
    const std::vector<std::vector<std::string>> requests = {
        {"set", "Play", "En=Play", "Es=Jugar"},
        SetInEvery("Play", "a", {"En=Again"}),
        {"set", "Play", "Xx=Play"},
        SetInEvery("Pl;ay", "a"),
        SetInEvery("Play", "a;b"),
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request[1] + " " + request[2]);
        EXPECT_EQ(Run(request), 1);
        EXPECT_FALSE(err.str().empty());
        // Every file is compared, since a request refused halfway would leave some languages
        // changed and others not.
        for (const std::string& l : Languages)
            EXPECT_EQ(File(l), "Title;T-" + l + "\nOld;old\n") << l;
    }
    // Exit code 2 is for a command the tool does not know; 1 is for a known command that could not
    // be carried out.
    EXPECT_EQ(Run({"frobnicate"}), 2) << "an unknown command is a usage error";
    fs::remove_all(root / "assets/localization");
    EXPECT_EQ(Run({"add-missing"}), 1);
    EXPECT_FALSE(fs::exists(root / "assets/localization")) << "no folder is made anywhere";
}

// Each text counts for the font it is drawn with: a language's translations
// and name for its font (the scene's choice over the table's), a label's own
// text for its font or, under a LocalizedFont, for every language's, a
// drop-down's options for its caption's; keys are never drawn.
TEST_F(LocalizationToolTest, FontCharactersFollowTheFontEachTextIsDrawnWith) {
    using Tools::Localization::CharactersEachFontDraws;
    // The scene gives Japanese a font of its own, which must win over the one in the language
    // table.
    Write("assets/scenes/Global.json", R"({"objects": [{"name": "Localization", "components": [
          {"type": "Quorvane.Template.Global.Localization.LocalizationManager",
           "SpecificParametrs": [{"LanguageType": "Ja", "LanguageFont": "@Kana.ttf"}]}]}]})");
    // Plain has no localization component and keeps its Greek font. The caption UI/List/Label also
    // names that font but carries a LocalizedFont, so the option "é" belongs to the languages'
    // fonts.
    Write("assets/scenes/Settings.json", R"({"objects": [{"name": "UI", "children": [
          {"name": "Plain", "components": [{"type": "Engine.Text", "Text": "Ωx", "Font": "@Greek.ttf"}]},
          {"name": "List", "components": [
            {"type": "Engine.Dropdown", "Options": ["é"], "CaptionText": "UI/List/Label"}],
           "children": [{"name": "Label", "components": [
             {"type": "Engine.Text", "Font": "@Greek.ttf"}, {"type": "LocalizedFont"}]}]}]}]})");
    // The translation holds a backslash and an n as two characters, while the row ends in a real
    // carriage return and line feed.
    Write("assets/localization/JaLocalizationFile.csv", "Title;タ\\nイ\r\n");
    const auto fonts = CharactersEachFontDraws(root / "assets");

    // False when the font is not in the result at all, so a negative check also passes for a font
    // that is missing altogether.
    auto holds = [&](const std::string& font, const std::u32string& characters) {
        auto it = fonts.find(font);
        if (it == fonts.end())
            return false;
        for (char32_t c : characters)
            if (!it->second.count(c))
                return false;
        return true;
    };
    // The kana come from the translation, 日本語 from the language's own name, é from the drop-down
    // and % from the characters added to every font.
    EXPECT_TRUE(holds("Kana.ttf", U"タイ日本語é12%"));
    EXPECT_FALSE(holds("Kana.ttf", U"n") || holds("Kana.ttf", U"\\") || holds("Kana.ttf", U"\r"))
        << "a line break written as backslash and n, or a carriage return, draws nothing";
    EXPECT_FALSE(holds("WenQuanYiMicroHei.ttc", U"タ")) << "the scene's font replaces the table's";
    EXPECT_TRUE(holds("Greek.ttf", U"Ωx0123456789-%"));
    EXPECT_FALSE(holds("Greek.ttf", U"é")) << "the caption is drawn in the language's font";
    EXPECT_TRUE(holds("DejaVuSans.ttf", U"T-EnglishéРусский12"));
    EXPECT_FALSE(holds("DejaVuSans.ttf", U"b")) << "the key Subtitle is not drawn";
    // No label in these assets falls back to the built-in font, so it holds printable ASCII and
    // nothing more.
    EXPECT_EQ(Tools::Localization::UnicodeRanges(fonts.at("Arial.ttf")), "U+0020-007E");

    ASSERT_EQ(Run({"font-characters", "--assets", (root / "assets").string()}), 0) << err.str();
    // Ω is U+03A9 and x is U+0078; the rest are the generated percent sign, minus and digits, with
    // the digits joined into one range.
    EXPECT_NE(out.str().find("Greek.ttf U+0025,U+002D,U+0030-0039,U+0078,U+03A9\n"), std::string::npos)
        << out.str();
}

// The shipped assets ask only for keys every shipped file has.
TEST(ShippedAssetsTest, EveryKeyTheAssetsUseIsInEveryLocalizationFile) {
    const char* env = std::getenv("FF_ASSETS");
    ASSERT_TRUE(env && *env) << "the suite runs with FF_ASSETS set to the build's assets folder";
    const fs::path assets(env);
    const std::set<std::string> used = Tools::Localization::KeysUsedByAssets(assets);
    // Guards against a wrong folder: with no keys found, the loops below would pass without
    // checking anything.
    EXPECT_GT(used.size(), 30u);
    for (const std::string& language : Languages) {
        SCOPED_TRACE(language);
        std::ifstream in(assets / "localization" / (language + "LocalizationFile.csv"), std::ios::binary);
        ASSERT_TRUE(in);
        std::ostringstream text;
        text << in.rdbuf();
        const auto dict =
            Quorvane::Template::Global::Localization::LocalizationFileManager::ParseCSVToDict(text.str());
        // EXPECT and not ASSERT, so that one run reports every missing key of every language.
        for (const std::string& key : used)
            EXPECT_TRUE(dict.Contains(key)) << key << ": add it with tools/localization/localization.sh";
    }
}

} // namespace

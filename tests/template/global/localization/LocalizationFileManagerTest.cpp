/*
 * Checks the semicolon-separated text format of the translations and the file manager that reads
 * and writes it. The plain tests call the static parser, writer and UTF-8 helpers on strings; the
 * fixture tests run against two temporary folders. Language files put into the assets folder
 * before Start are what the running manager reads, while the authoring operations read and write
 * the saved folder, and the two do not mix. A recurring rule is that a refused operation changes
 * nothing, neither the dictionary being filled nor the files.
 */
#include "tests/template/global/localization/LocalizationFixture.hpp"

#include "template/global/localization/LocalizationFileManager.hpp"
#include "template/global/localization/LocalizationUtils.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace LocalizationTesting;
using namespace Quorvane::Template::Global::Localization;
using Dictionary = LocalizationFileManager::Dictionary;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the entries into a vector, so a comparison covers their order as well as their content.
Pairs PairsOf(const Dictionary& d) {
    return Pairs(d.Entries().begin(), d.Entries().end());
}

// Goes through Add and not through the parser, which lets a test build keys and translations that
// the file format could not hold.
Dictionary DictOf(const Pairs& pairs) {
    Dictionary d;
    for (const auto& [k, v] : pairs)
        d.Add(k, v);
    return d;
}

// Only the first two fields of a line count: "Quit;Quitter;extra" gives Quit and Quitter, and
// "Title" with no semicolon gives an empty translation. A line made of spaces, with or without a
// carriage return, is skipped, but a tab counts as text and becomes a key.
TEST(LocalizationCsvTest, LinesBecomePairsInFileOrder) {
    struct Case {
        const char* name;
        std::string text;
        Pairs expected;
    };
    const std::vector<Case> cases = {
        {"fields after a second ';' and a line without ';'",
         "Play;Jouer\n\nQuit;Quitter;extra\nTitle",
         {{"Play", "Jouer"}, {"Quit", "Quitter"}, {"Title", ""}}},
        {"blank lines of spaces", "  \nA;a\n   \nB;b\n", {{"A", "a"}, {"B", "b"}}},
        {"Windows line ends: translations keep their carriage return, blank lines stay blank",
         "A;a\r\n\r\n  \r\nB;b\r\n\r\n",
         {{"A", "a\r"}, {"B", "b\r"}}},
        {"a leading byte-order mark",
         "\xEF\xBB\xBF"
         "A;a\n",
         {{"A", "a"}}},
        {"nothing is trimmed", " A ; a \n", {{" A ", " a "}}},
        {"an empty file", "", {}},
        {"the escaped line break stays as written", "T;one\\ntwo\n", {{"T", "one\\ntwo"}}},
        {"a tab line is not blank", "\t\n", {{"\t", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PairsOf(LocalizationFileManager::ParseCSVToDict(c.text)), c.expected);
    }
}

// The full stop inside the quotes is part of the message and not of the key. In the second text
// both lines are "A;a" with Windows line ends; the carriage return falls in the translation, so
// the keys still collide.
TEST(LocalizationCsvTest, ADuplicateKeyRejectsTheWholeFile) {
    for (const std::string text : {"A;a\nB;b\nA;again\n", "A;a\r\nA;a\r\n"}) {
        SCOPED_TRACE(text);
        try {
            LocalizationFileManager::ParseCSVToDict(text);
            // Reached only if the parser did not throw, which would otherwise pass without notice.
            ADD_FAILURE() << "a duplicate was accepted";
        } catch (const LocalizationFileException& e) {
            EXPECT_STREQ(e.what(), "Found duplicate key: 'A.'");
        }
    }
}

TEST(LocalizationCsvTest, WritingAndReadingBackGivesTheSameTextInFileOrder) {
    // The keys are deliberately unsorted, so a dictionary that ordered its entries would fail the
    // comparison. "Empty;" shows that the semicolon is written even without a translation, and the
    // doubled backslash is a literal backslash and n, which passes through both ways unchanged.
    const std::string text = "Zebra;Zèbre\nApple;Pomme\nEmpty;\nMulti;line one\\nline two\nЯ;я\n";
    const Dictionary d = LocalizationFileManager::ParseCSVToDict(text);
    EXPECT_EQ(LocalizationFileManager::ParseDictToCSV(d), text);
    EXPECT_EQ(LocalizationFileManager::ParseDictToCSV(Dictionary{}), "");
    EXPECT_EQ(LocalizationFileManager::ParseDictToCSV(DictOf({{"Last", "x"}})), "Last;x\n");
}

// Writing turns a real line feed into a backslash and an n, but parsing does not turn it back, so
// this round trip ends with the escaped form. The line break returns only when the manager
// translates the key.
TEST(LocalizationCsvTest, ALineFeedInATranslationIsWrittenEscaped) {
    const std::string text = LocalizationFileManager::ParseDictToCSV(DictOf({{"T", "one\ntwo"}, {"U", "u"}}));
    EXPECT_EQ(text, "T;one\\ntwo\nU;u\n");
    EXPECT_EQ(PairsOf(LocalizationFileManager::ParseCSVToDict(text)),
              (Pairs{{"T", "one\\ntwo"}, {"U", "u"}}));
}

// A semicolon or line feed in a key, or a blank key, would read back as something else, so the
// writer throws and names the entry. In the last case the first pair is fine, which shows that the
// message picks out the key at fault.
TEST(LocalizationCsvTest, WhatTheFormatCannotHoldIsRefusedByName) {
    struct Case {
        Pairs pairs;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{"A;B", "x"}}, "Localization key 'A;B' holds a ';'"},
        {{{"A\nB", "x"}}, "Localization key 'A\\x0AB' holds a line feed"},
        {{{"", "x"}}, "Localization key '' is empty or only spaces"},
        {{{"  ", "x"}}, "Localization key '  ' is empty or only spaces"},
        {{{"Ok", "fine"}, {"Semi", "a;b"}}, "Translation of 'Semi' holds a ';'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            LocalizationFileManager::ParseDictToCSV(DictOf(c.pairs));
            ADD_FAILURE() << "written anyway";
        } catch (const LocalizationFileException& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// Gives the tests the manager's own file manager, which Start points at the saved folder, plus
// helpers that read and write that folder directly, so results are checked without going through
// the code under test.
class LocalizationFilesTest : public LocalizationTest {
protected:
    LocalizationFileManager& Files() { return manager->FileManager(); }
    // A file that was never written reads as empty, which is how the authoring test checks that
    // start-up writes nothing.
    std::string Saved(LanguageType language) {
        return saved.Read(LocalizationFileManager::FileName(language));
    }
    void SaveAll(const std::string& text) {
        for (LanguageType language : LocalizationFileManager::AllLanguages())
            saved.Write(LocalizationFileManager::FileName(language), text);
    }
    // Makes a distinct text for each language, for example "b-Ja" from the prefix "b-", so a
    // translation written to the wrong file would be seen. The map covers every language, as the
    // operation that takes it demands.
    std::map<LanguageType, std::string> TranslationsOf(const std::string& prefix) {
        std::map<LanguageType, std::string> out;
        for (LanguageType language : LocalizationFileManager::AllLanguages())
            out[language] = prefix + LanguageTypeName(language);
        return out;
    }
};

// Only En and Fr are shipped, so only they are listed. The same dictionary is then used for Ko,
// which must throw before touching the entries already loaded for Fr.
TEST_F(LocalizationFilesTest, OnlyLanguagesWithAResourceAreAvailable) {
    Ship(LanguageType::En, "A;a\n");
    Ship(LanguageType::Fr, "A;à\n");
    Start();
    EXPECT_EQ(Files().AvaibleLanguages(), (std::vector<LanguageType>{LanguageType::En, LanguageType::Fr}));
    Dictionary d;
    Files().FillLanguageDictionary(LanguageType::Fr, d);
    EXPECT_EQ(PairsOf(d), (Pairs{{"A", "à"}}));
    try {
        Files().FillLanguageDictionary(LanguageType::Ko, d);
        ADD_FAILURE() << "Ko has no file";
    } catch (const LocalizationFileException& e) {
        EXPECT_STREQ(e.what(), "Localization file for 'Ko' not find");
    }
    EXPECT_EQ(PairsOf(d), (Pairs{{"A", "à"}})) << "a failed fill leaves the dictionary alone";
}

// The parser keeps the carriage return at the end of each translation, yet "~Title~ ~Start~" must
// come out as "Title Play", so it has to be gone by the time a text is translated.
TEST_F(LocalizationFilesTest, AWindowsFileIsReadAtStartUp) {
    Ship(LanguageType::En, "\xEF\xBB\xBF"
                           "Title;Title\r\n\r\nStart;Play\r\n\r\n");
    Start();
    EXPECT_EQ(manager->GetCurrentLanguageType(), LanguageType::En);
    EXPECT_EQ(manager->Translate("~Title~ ~Start~"), "Title Play");
}

// An empty expected text marks a case that is already valid and must stay as it is. A sequence
// that begins correctly and is cut short counts as one piece, so E6 97 before a semicolon gives
// one replacement. In E0 80 AF the second byte can never follow the first, so each of the three
// bytes is replaced on its own.
TEST(LocalizationUtf8Test, EachMalformedPieceBecomesOneReplacementCharacter) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {"every script of the shipped files", "Ab ñ Ж 中文 한국어 日本語 \xF0\x9F\x98\x80", ""},
        {"a stray continuation byte", "a\x80 z", "a" + R + " z"},
        {"a byte that never starts anything", "a\xFFz\xC1", "a" + R + "z" + R},
        {"a sequence cut by the next character", "\xE6\x97;", R + ";"},
        {"a sequence cut by the end", "ok\xF0\x9F\x98", "ok" + R},
        {"an overlong slash", "\xC0\xAF", R + R},
        {"an overlong three-byte form", "\xE0\x80\xAF", R + R + R},
        {"a surrogate", "\xED\xA0\x80", R + R + R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        const bool valid = c.expected.empty();
        EXPECT_EQ(LocalizationUtils::IsValidUtf8(c.text), valid);
        // The text is repaired in place, and the return value tells whether anything had to
        // change.
        EXPECT_EQ(LocalizationUtils::ReplaceInvalidUtf8(text), !valid);
        EXPECT_EQ(text, valid ? c.text : c.expected);
        EXPECT_TRUE(LocalizationUtils::IsValidUtf8(text));
    }
}

TEST_F(LocalizationFilesTest, BytesThatAreNotUtf8AreReportedOnceAndShownAsTheReplacementCharacter) {
    Ship(LanguageType::En, "Title;Title\n");
    Ship(LanguageType::De, "Title;Ti\xFFtel\nStart;Los\n\nCut;Schlu\xC3\nKey\x80;x\n");
    Start();
    tw->Log().Clear();
    manager->ChangeLanguage(LanguageType::De);
    ASSERT_EQ(manager->GetCurrentLanguageType(), LanguageType::De);
    EXPECT_EQ(manager->Translate("Title"), "Ti\xEF\xBF\xBDtel");
    EXPECT_EQ(manager->Translate("Start"), "Los");
    EXPECT_EQ(manager->Translate("Cut"), "Schlu\xEF\xBF\xBD");
    // Keys are repaired too, so this entry can only be found under its replaced name.
    EXPECT_EQ(manager->Translate("Key\xEF\xBF\xBD"), "x");
    const auto warnings = tw->Log().Messages(Engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(
        warnings.front(),
        "DeLocalizationFile.csv line 1: not valid UTF-8 (also line 4, 5); the bad bytes are shown as U+FFFD");

    tw->Log().Clear();
    manager->ChangeLanguage(LanguageType::En);
    EXPECT_EQ(tw->Log().Count(Engine::LogLevel::Warning), 0u) << "a valid file is read without a word";
}

TEST_F(LocalizationFilesTest, AuthoringOperationsReadWhatTheyWrote) {
    Ship(LanguageType::En, "Shipped;only in the resources\n");
    Start();
    // Nothing is written until asked.
    EXPECT_TRUE(Saved(LanguageType::En).empty());

    // The two calls overlap on B. Keys already in a file keep their place and new ones are added
    // at the end with an empty translation, giving A, B, C. The shipped key does not appear,
    // because the saved files are not seeded from the assets.
    Files().RefreshLocalizationFiles({"A", "B"});
    Files().RefreshLocalizationFiles({"B", "C"});
    for (LanguageType language : LocalizationFileManager::AllLanguages())
        EXPECT_EQ(Saved(language), "A;\nB;\nC;\n") << LanguageTypeName(language);

    // B exists and is updated where it stands, while D is new and goes to the end. Its line feed
    // is stored in escaped form, which keeps the entry on one line.
    Files().RefreshKeyWithTranslationInAllFiles("B", TranslationsOf("b-"));
    Files().RefreshKeyWithTranslationInAllFiles("D", TranslationsOf("two\nlines "));
    EXPECT_EQ(Saved(LanguageType::Ja), "A;\nB;b-Ja\nC;\nD;two\\nlines Ja\n");

    // The list names the keys to keep, not those to remove: A and C go because they are absent
    // from it. The survivors stay in file order rather than list order, and "Unknown" creates no
    // entry.
    Files().RemoveUnusedKeys({"D", "B", "Unknown"});
    EXPECT_EQ(Saved(LanguageType::Ru), "B;b-Ru\nD;two\\nlines Ru\n");
    EXPECT_EQ(Saved(LanguageType::En), "B;b-En\nD;two\\nlines En\n");

    // Replaces the whole file, so the earlier B and D entries are gone from it.
    Files().SaveDictAsLocalizationFile(LanguageType::De, DictOf({{"X", "x"}}));
    EXPECT_EQ(Saved(LanguageType::De), "X;x\n");
}

// Each request here is wrong in one way: a language missing from the map, a translation with a
// semicolon, a key with a semicolon, and a bad key after a good one. All input has to be checked
// before the first write, or some languages would gain a key that others lack.
TEST_F(LocalizationFilesTest, AWrongRequestRewritesNoFile) {
    Start();
    SaveAll("Keep;this\n");
    auto partial = TranslationsOf("t");
    partial.erase(LanguageType::Ja);
    EXPECT_THROW(Files().RefreshKeyWithTranslationInAllFiles("New", partial), LocalizationFileException);
    auto semicolon = TranslationsOf("t");
    semicolon[LanguageType::Ko] = "a;b";
    EXPECT_THROW(Files().RefreshKeyWithTranslationInAllFiles("New", semicolon), LocalizationFileException);
    EXPECT_THROW(Files().RefreshKeyWithTranslationInAllFiles("Bad;Key", TranslationsOf("t")),
                 LocalizationFileException);
    EXPECT_THROW(Files().RefreshLocalizationFiles({"Fine", "Bad\nKey"}), LocalizationFileException);

    // One broken file stops the whole operation before anything is written.
    saved.Write(LocalizationFileManager::FileName(LanguageType::Ru), "Keep;this\nKeep;twice\n");
    try {
        Files().RefreshLocalizationFiles({"Added"});
        ADD_FAILURE() << "a duplicate in the Russian file went unnoticed";
    } catch (const LocalizationFileException& e) {
        // The error has to name both the file and the duplicate, since the operation goes through
        // all languages and the key alone would not show which file to mend.
        EXPECT_NE(std::string(e.what()).find("RuLocalizationFile.csv"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Found duplicate key: 'Keep.'"), std::string::npos) << e.what();
    }
    for (LanguageType language : LocalizationFileManager::AllLanguages()) {
        // The Russian file was just overwritten with the broken text, so it cannot match. The
        // other files must still hold their first content after all five refused requests.
        if (language == LanguageType::Ru)
            continue;
        EXPECT_EQ(Saved(language), "Keep;this\n") << LanguageTypeName(language);
    }
}

// A manager made without a folder points into the repository itself, so this test only looks at
// paths and writes nothing. The other tests pass a temporary folder for that reason.
TEST_F(LocalizationFilesTest, TheDefaultSaveFolderIsTheRepositorysLocalizationFolder) {
    const LocalizationFileManager files;
    EXPECT_EQ(files.SaveFolder().filename(), "localization");
    EXPECT_EQ(files.SaveFolder().parent_path().filename(), "assets");
    EXPECT_TRUE(std::filesystem::exists(files.SavedFilePath(LanguageType::En)));
}

} // namespace

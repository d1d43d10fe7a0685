/*
 * Loads, parses, writes and edits the semicolon-separated translation files, one per language. For
 * display, InitLocalizationFiles keeps the raw text of each language resource it finds, and
 * FillLanguageDictionary parses one of them on demand, so it has to run second. The editing
 * methods work on the save folder instead: they read every language from disk, change the
 * dictionaries in memory and hand them all to WriteAll, leaving the held texts alone. Both paths
 * share ParseCSVToDict, and bad content is reported by LocalizationFileException.
 */
#include "template/global/localization/LocalizationFileManager.hpp"

#include "template/global/localization/LocalizationUtils.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/util/Log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace Quorvane::Template::Global::Localization {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A key that reads back as something else, or not at all, is refused by name.
void CheckKey(const std::string& key) {
    if (key.empty() || LocalizationUtils::StringIsWhiteSpaces(key))
        throw LocalizationFileException("Localization key " + Engine::Quote(key) +
                                        " is empty or only spaces");
    // With key "a;b" and translation "c", the written line "a;b;c" would read back as key "a" with
    // translation "b".
    if (key.find(';') != std::string::npos)
        throw LocalizationFileException("Localization key " + Engine::Quote(key) + " holds a ';'");
    if (key.find('\n') != std::string::npos)
        throw LocalizationFileException("Localization key " + Engine::Quote(key) + " holds a line feed");
}

// Only the separator is refused here, because it would cut the translation short on reading. A
// line feed is allowed: ParseDictToCSV writes it in escaped form.
void CheckTranslation(const std::string& key, const std::string& translation) {
    if (translation.find(';') != std::string::npos)
        throw LocalizationFileException("Translation of " + Engine::Quote(key) + " holds a ';'");
}

// The numbers (from 1) of the lines of `text` that are not valid UTF-8, and in
// `repaired` the text with their bad bytes replaced; nothing when it is valid.
std::vector<size_t> RepairUtf8(const std::string& text, std::string& repaired) {
    std::vector<size_t> badLines;
    if (LocalizationUtils::IsValidUtf8(text))
        return badLines;
    size_t start = 0;
    // The text is repaired line by line so that each bad line can be numbered. When the text ends
    // in a line feed, one last empty piece is visited, which adds nothing to the result.
    for (size_t line = 1; start <= text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        if (LocalizationUtils::ReplaceInvalidUtf8(piece))
            badLines.push_back(line);
        repaired += piece;
        if (end < text.size())
            repaired += '\n';
        start = end + 1;
    }
    return badLines;
}

} // namespace

// ---------------------------------------------------------------------------
bool LocalizationFileManager::Dictionary::Add(const std::string& key, std::string translation) {
    // The index stores the position the new entry is about to take, so the size is read before the
    // append. A key already present leaves both containers unchanged.
    if (!index.emplace(key, entries.size()).second)
        return false;
    entries.emplace_back(key, std::move(translation));
    return true;
}

// An existing key keeps its place in the order and only its translation changes; a new key goes to
// the end. Written files therefore keep their line order across edits.
void LocalizationFileManager::Dictionary::Set(const std::string& key, std::string translation) {
    if (auto it = index.find(key); it != index.end()) {
        entries[it->second].second = std::move(translation);
        return;
    }
    Add(key, std::move(translation));
}

// The pointer leads into entries, so it must not be kept across a call that adds to or clears the
// dictionary.
const std::string* LocalizationFileManager::Dictionary::Find(const std::string& key) const {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &entries[it->second].second;
}

void LocalizationFileManager::Dictionary::Clear() {
    entries.clear();
    index.clear();
}

void LocalizationFileManager::Dictionary::Reserve(size_t count) {
    entries.reserve(count);
    index.reserve(count);
}

// Both members have to change hands together, as the positions in index have meaning only for
// their own entries.
void LocalizationFileManager::Dictionary::Swap(Dictionary& other) noexcept {
    entries.swap(other.entries);
    index.swap(other.index);
}

// Needed after entries have been removed or moved, when the stored positions no longer fit: with
// a, b, c and b taken out, c moves from position 2 to 1.
void LocalizationFileManager::Dictionary::Reindex() {
    index.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        index.emplace(entries[i].first, i);
}

// ---------------------------------------------------------------------------
LocalizationFileManager::LocalizationFileManager()
    : LocalizationFileManager(fs::path(FF_LOCALIZATION_SAVE_FOLDER)) {}

LocalizationFileManager::LocalizationFileManager(fs::path saveFolder_) : saveFolder(std::move(saveFolder_)) {}

// Follows the table's order, ascending by value and without None. The list is built on the first
// call and lives until the program ends, so the reference can be kept.
const std::vector<LanguageType>& LocalizationFileManager::AllLanguages() {
    static const std::vector<LanguageType> all = [] {
        std::vector<LanguageType> out;
        for (const LanguageInfo& language : Languages)
            out.push_back(language.Type);
        return out;
    }();
    return all;
}

// The resource is asked for without its extension: Ru gives "RuLocalizationFile", while FileName
// adds ".csv" for use on disk.
std::string LocalizationFileManager::ResourceName(LanguageType languageType) {
    return LanguageTypeName(languageType) + std::string(LocalizationFilePrefix);
}

std::string LocalizationFileManager::FileName(LanguageType languageType) {
    return ResourceName(languageType) + std::string(LocalizationFileExtension);
}

// Lists just the languages whose text was loaded, in the order of loading; empty before
// InitLocalizationFiles has run.
std::vector<LanguageType> LocalizationFileManager::AvaibleLanguages() const {
    std::vector<LanguageType> out;
    out.reserve(files.size());
    for (const auto& [language, text] : files)
        out.push_back(language);
    return out;
}

// May be called again: a language already held keeps its text, and the others are tried once more.
// A language without a resource is passed over without an error.
void LocalizationFileManager::InitLocalizationFiles() {
    for (LanguageType language : AllLanguages()) {
        bool known = false;
        for (const auto& [l, text] : files)
            known = known || l == language;
        if (known)
            continue;
        if (auto text = LoadLocalizationFile(language))
            files.emplace_back(language, std::move(*text));
    }
}

// Merges into dictForFill instead of replacing it: keys found in the file overwrite, other keys
// stay. Parsing goes to a separate dictionary first, so a file that fails to parse leaves the
// caller's dictionary untouched.
void LocalizationFileManager::FillLanguageDictionary(LanguageType languageType,
                                                     Dictionary& dictForFill) const {
    for (const auto& [language, text] : files) {
        if (language != languageType)
            continue;
        // Bytes that are not UTF-8 would reach the screen as garbage: they are
        // drawn as the replacement character, and the file is named so that it
        // is mended before a player sees it.
        std::string repaired;
        const std::vector<size_t> badLines = RepairUtf8(text, repaired);
        Dictionary parsed;
        try {
            parsed = ParseCSVToDict(badLines.empty() ? std::string_view(text) : std::string_view(repaired));
        } catch (const LocalizationFileException& e) {
            throw LocalizationFileException(FileName(languageType) + ": " + e.what());
        }
        if (!badLines.empty()) {
            std::string also;
            for (size_t i = 1; i < badLines.size(); ++i)
                also.append(i == 1 ? " (also line " : ", ").append(std::to_string(badLines[i]));
            if (!also.empty())
                also += ")";
            Engine::Log::Warning("{0} line {1}: not valid UTF-8{2}; the bad bytes are shown as U+FFFD",
                                 FileName(languageType), badLines.front(), also);
        }
        // An upper bound, since a key present in both dictionaries is counted twice.
        dictForFill.Reserve(dictForFill.Size() + parsed.Size());
        for (const auto& [key, translation] : parsed.Entries())
            dictForFill.Set(key, translation);
        return;
    }
    // Reached when no text is held for the language.
    throw LocalizationFileException("Localization file for '" + LanguageTypeName(languageType) +
                                    "' not find");
}

LocalizationFileManager::Dictionary LocalizationFileManager::ParseCSVToDict(std::string_view text) {
    Dictionary dict;
    // substr stops at the end of the text, so a text shorter than the mark, even an empty one, is
    // compared without harm.
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        text.remove_prefix(ByteOrderMark.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Moved on before the blank-line check, whose continue would otherwise read the same line
        // forever.
        start = end + 1;
        // A file saved with Windows line ends has a carriage return on every
        // blank line: such a line is still blank.
        std::string_view bare = line;
        if (!bare.empty() && bare.back() == '\r')
            bare.remove_suffix(1);
        if (LocalizationUtils::StringIsWhiteSpaces(bare))
            continue;
        // "Hello;Hola;note" gives key "Hello" and translation "Hola"; everything from the second
        // semicolon on is dropped. A line with no semicolon is all key, with an empty translation.
        const size_t first = line.find(';');
        std::string key(line.substr(0, first));
        std::string translation;
        if (first != std::string_view::npos) {
            const size_t second = line.find(';', first + 1);
            translation = std::string(line.substr(
                first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
        }
        // One repeated key rejects the whole text. The message lacks the file's name, which
        // FillLanguageDictionary and ReadSaved put in front.
        if (!dict.Add(key, std::move(translation)))
            throw LocalizationFileException(fmt::format("Found duplicate key: '{0}.'", key));
    }
    return dict;
}

std::string LocalizationFileManager::ParseDictToCSV(const Dictionary& dictionary) {
    std::string out;
    for (const auto& [key, translation] : dictionary.Entries()) {
        CheckKey(key);
        // Reading skips a byte-order mark at the start of the file: the first key cannot begin with one.
        if (out.empty() && key.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0)
            throw LocalizationFileException("Localization key '" + key.substr(ByteOrderMark.size()) +
                                            "' starts with a byte-order mark");
        CheckTranslation(key, translation);
        out += key;
        out += ';';
        // A raw line feed would start a new entry on reading. It becomes a backslash and an n,
        // which ParseCSVToDict leaves as they are; the line break comes back only when the text is
        // translated.
        for (char c : translation) {
            if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        out += '\n';
    }
    return out;
}

std::optional<std::string> LocalizationFileManager::LoadLocalizationFile(LanguageType languageType) const {
    return Engine::Resources::LoadText(ResourceName(languageType));
}

fs::path LocalizationFileManager::SavedFilePath(LanguageType languageType) const {
    return saveFolder / FileName(languageType);
}

void LocalizationFileManager::SaveLocalizationFile(LanguageType languageType, const std::string& text) {
    const fs::path path = SavedFilePath(languageType);
    std::error_code ec;
    // The result is not checked here: if the folder is missing, opening the stream below fails and
    // the exception comes from there.
    fs::create_directories(saveFolder, ec);
    // Written beside and renamed over, so that a failed write leaves the old file whole.
    const fs::path temp = path.string() + ".tmp";
    {
        // The enclosing block closes the stream before the rename, since some platforms refuse to
        // rename an open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Pushes buffered bytes out now, so that a write error such as a full disk shows in the
        // check that follows.
        out.flush();
        if (!out)
            throw LocalizationFileException("Cannot write the localization file '" + temp.string() + "'");
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw LocalizationFileException("Cannot replace the localization file '" + path.string() + "'");
    }
}

LocalizationFileManager::Dictionary LocalizationFileManager::ReadSaved(LanguageType languageType) const {
    const fs::path path = SavedFilePath(languageType);
    std::ifstream in(path, std::ios::binary);
    // A missing file counts as an empty dictionary, which lets the editing methods create the file
    // of a newly added language.
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return ParseCSVToDict(text.str());
    } catch (const LocalizationFileException& e) {
        throw LocalizationFileException(path.string() + ": " + e.what());
    }
}

// All texts are produced before the first save, so a key or translation refused by ParseDictToCSV
// throws while every file is still as it was.
void LocalizationFileManager::WriteAll(const std::vector<std::pair<LanguageType, Dictionary>>& dictionaries) {
    std::vector<std::string> texts;
    texts.reserve(dictionaries.size());
    for (const auto& [language, dict] : dictionaries)
        texts.push_back(ParseDictToCSV(dict));
    for (size_t i = 0; i < dictionaries.size(); ++i)
        SaveLocalizationFile(dictionaries[i].first, texts[i]);
}

void LocalizationFileManager::SaveDictAsLocalizationFile(LanguageType languageType,
                                                         const Dictionary& dictionary) {
    SaveLocalizationFile(languageType, ParseDictToCSV(dictionary));
}

// Adds the missing keys with an empty translation, ready to be filled in. Existing translations
// stay, as do keys absent from allKeys; removing those is the work of RemoveUnusedKeys. With
// "Hello;Hola" saved and the keys Hello and Bye, the file gains the line "Bye;".
void LocalizationFileManager::RefreshLocalizationFiles(const std::vector<std::string>& allKeys) {
    for (const std::string& key : allKeys)
        CheckKey(key);
    std::vector<std::pair<LanguageType, Dictionary>> all;
    for (LanguageType language : AllLanguages()) {
        Dictionary dict = ReadSaved(language);
        for (const std::string& key : allKeys)
            if (!dict.Contains(key))
                dict.Add(key, std::string());
        all.emplace_back(language, std::move(dict));
    }
    WriteAll(all);
}

// Only takes keys away: a used key that a file lacks is not added. An empty usedKeys matches
// nothing, so no entry is kept in any language.
void LocalizationFileManager::RemoveUnusedKeys(const std::vector<std::string>& usedKeys) {
    std::unordered_map<std::string, bool> used;
    // Repeated keys are harmless, as just the presence of a key is looked at later, not its value.
    for (const std::string& key : usedKeys)
        used.emplace(key, true);
    std::vector<std::pair<LanguageType, Dictionary>> all;
    for (LanguageType language : AllLanguages()) {
        Dictionary dict = ReadSaved(language);
        dict.Retain([&](const std::string& key) { return used.count(key) != 0; });
        all.emplace_back(language, std::move(dict));
    }
    WriteAll(all);
}

void LocalizationFileManager::RefreshKeyWithTranslationInAllFiles(
    const std::string& key, const std::map<LanguageType, std::string>& translations) {
    CheckKey(key);
    // Every language is checked before any file is touched, so a short map
    // never leaves the files half updated.
    for (LanguageType language : AllLanguages()) {
        // The walk goes over the table's languages, so an extra entry in the map, such as one for
        // None, is ignored.
        auto it = translations.find(language);
        if (it == translations.end())
            throw LocalizationFileException("No translation of " + Engine::Quote(key) + " for '" +
                                            LanguageTypeName(language) + "'");
        CheckTranslation(key, it->second);
    }
    std::vector<std::pair<LanguageType, Dictionary>> all;
    for (LanguageType language : AllLanguages()) {
        Dictionary dict = ReadSaved(language);
        // Adds the key where it is new and replaces its translation elsewhere. The lookup with at
        // cannot throw, since the loop above found every language in the map.
        dict.Set(key, translations.at(language));
        all.emplace_back(language, std::move(dict));
    }
    WriteAll(all);
}

} // namespace Quorvane::Template::Global::Localization

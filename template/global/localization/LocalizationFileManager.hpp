#pragma once
#include "template/global/localization/LanguageType.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quorvane::Template::Global::Localization {

// A localization file that cannot be used (missing, a duplicate key), or a
// write that would break the file format.
class LocalizationFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The localization files: one per language, "EnLocalizationFile.csv", each
// line "key;translation" (a line break in a translation written as backslash
// and n). At run time they are read from the read-only resources; the
// authoring operations rewrite the files of the repository's assets folder.
class LocalizationFileManager {
public:
    static constexpr std::string_view LocalizationFilePrefix = "LocalizationFile";
    static constexpr std::string_view LocalizationFileExtension = ".csv";
    // Where the template's own project layout keeps the files. This repository
    // keeps them in assets/localization/, which is what SaveFolder() is.
    static constexpr std::string_view LocalizationFilesSavePath =
        "Assets/Quorvane/Template/Global/Localization/Resources/";

    // Key -> translation in file order; keys added later go to the end.
    class Dictionary {
    public:
        using Entry = std::pair<std::string, std::string>;
        // False (and nothing changed) when the key is present.
        bool Add(const std::string& key, std::string translation);
        // Replaces the translation in place, or appends the key.
        void Set(const std::string& key, std::string translation);
        const std::string* Find(const std::string& key) const;
        bool Contains(const std::string& key) const { return index.count(key) != 0; }
        // Keeps only the keys for which `keep` is true, in their order.
        template <class Keep> void Retain(Keep keep) {
            std::vector<Entry> kept;
            for (Entry& e : entries)
                if (keep(e.first))
                    kept.push_back(std::move(e));
            entries = std::move(kept);
            Reindex();
        }
        void Clear();
        void Reserve(size_t count);
        size_t Size() const { return entries.size(); }
        bool Empty() const { return entries.empty(); }
        const std::vector<Entry>& Entries() const { return entries; }
        void Swap(Dictionary& other) noexcept;

    private:
        void Reindex();
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> index;
    };

    // Authoring writes go to `saveFolder`; the default is the repository's
    // assets/localization folder.
    LocalizationFileManager();
    explicit LocalizationFileManager(std::filesystem::path saveFolder);

    // Every language but None, ascending by value.
    static const std::vector<LanguageType>& AllLanguages();
    // "EnLocalizationFile": the resource name of the language's file.
    static std::string ResourceName(LanguageType languageType);
    // "EnLocalizationFile.csv".
    static std::string FileName(LanguageType languageType);

    // The languages whose file was found, in the order found.
    std::vector<LanguageType> AvaibleLanguages() const;
    // Loads the file of every language not found yet from the resources.
    void InitLocalizationFiles();
    // Adds every pair of the language's file to `dictForFill`. Throws
    // LocalizationFileException when the language has no file or the file a
    // duplicate key; `dictForFill` is then left as it was. Bytes that are not
    // UTF-8 become U+FFFD, with one warning naming the file and its lines.
    void FillLanguageDictionary(LanguageType languageType, Dictionary& dictForFill) const;

    // Authoring operations. Each one reads every language's file from the save
    // folder (a missing file is empty), checks everything, and only then
    // rewrites the files; a bad key, translation or file throws
    // LocalizationFileException before anything is written.
    void SaveDictAsLocalizationFile(LanguageType languageType, const Dictionary& dictionary);
    // Adds the keys a file lacks, with empty translations.
    void RefreshLocalizationFiles(const std::vector<std::string>& allKeys);
    // Removes the keys not listed; the rest keep their order.
    void RemoveUnusedKeys(const std::vector<std::string>& usedKeys);
    // Sets the key in every file; every language must have a translation.
    void RefreshKeyWithTranslationInAllFiles(const std::string& key,
                                             const std::map<LanguageType, std::string>& translations);

    // The file format. Parsing skips a leading byte-order mark and blank lines
    // (empty or all spaces once one trailing carriage return is removed), and
    // throws on a duplicate key. Writing turns line feeds of translations into
    // backslash and n and throws on a key or translation the format cannot hold.
    static Dictionary ParseCSVToDict(std::string_view text);
    static std::string ParseDictToCSV(const Dictionary& dictionary);

    // The language's file among the resources; none when absent.
    std::optional<std::string> LoadLocalizationFile(LanguageType languageType) const;
    // Writes the language's file in the save folder (replaced whole, never half written).
    void SaveLocalizationFile(LanguageType languageType, const std::string& text);
    // The file the authoring operations read and write for the language.
    std::filesystem::path SavedFilePath(LanguageType languageType) const;
    const std::filesystem::path& SaveFolder() const { return saveFolder; }
    // The language's file in the save folder, parsed; empty when absent.
    // Throws LocalizationFileException naming the file when it cannot be used.
    Dictionary ReadSaved(LanguageType languageType) const;

private:
    // Writes every dictionary, after serialising all of them.
    void WriteAll(const std::vector<std::pair<LanguageType, Dictionary>>& dictionaries);

    std::vector<std::pair<LanguageType, std::string>> files;
    std::filesystem::path saveFolder;
};

} // namespace Quorvane::Template::Global::Localization

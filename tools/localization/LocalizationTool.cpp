/*
 * Compares the keys that the assets' labels ask for with the language files, and lists or updates
 * what differs. Run parses the command line and answers font-characters straight away; the other
 * subcommands first check the localization folder and gather the used keys through
 * KeysUsedByAssets, which walks each object tree with CollectObject. That set is then compared
 * with each language's file for a listing, or handed to LocalizationFileManager for a change.
 * Helpers report trouble by throwing, which Run turns into one line on err and status 1, while
 * usage errors give status 2.
 */
#include "tools/localization/LocalizationTool.hpp"

#include "tools/localization/FontCharacters.hpp"

#include "template/global/localization/LocalizationFileManager.hpp"
#include "template/global/localization/LocalizationUtils.hpp"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Tools::Localization {

namespace fs = std::filesystem;
using nlohmann::json;
using Quorvane::Template::Global::Localization::LanguageType;
using Quorvane::Template::Global::Localization::LanguageTypeName;
using Quorvane::Template::Global::Localization::LocalizationFileException;
using Quorvane::Template::Global::Localization::LocalizationFileManager;
using Quorvane::Template::Global::Localization::LocalizationUtils;
using Quorvane::Template::Global::Localization::TryParseLanguageType;

namespace {

// Accepts a component written with either its full name or the part after the last dot, so
// "Engine.Text" and "Text" both match "Engine.Text". A missing or non-string type counts as no
// match, not as an error.
bool IsType(const json& component, const std::string& fullName) {
    if (!component.is_object() || !component.contains("type") || !component["type"].is_string())
        return false;
    const std::string type = component["type"].get<std::string>();
    const size_t dot = fullName.rfind('.');
    // For a name without a dot, rfind gives npos and npos + 1 wraps to 0, so the whole name is
    // compared.
    return type == fullName || type == fullName.substr(dot + 1);
}

// Adds the keys of one object and, by recursion, of its descendants. Parts with an unexpected JSON
// shape are skipped without an error.
void CollectObject(const json& object, std::set<std::string>& keys) {
    if (!object.is_object())
        return;
    if (object.contains("components") && object["components"].is_array()) {
        const json& components = object["components"];
        bool localized = false;
        // A pass of its own, because the LocalizedText may stand after the Text in the array; a
        // single pass would miss the label's keys in that order.
        for (const json& c : components)
            localized = localized || IsType(c, "Quorvane.Template.Global.Localization.LocalizedText");
        if (localized)
            for (const json& c : components)
                if (IsType(c, "Engine.Text") && c.contains("Text") && c["Text"].is_string()) {
                    // One label can yield several keys, since its text is split into pieces; the
                    // set drops those already found in other labels.
                    std::vector<std::string> pieces;
                    LocalizationUtils::SpliTextOnKeys(c["Text"].get<std::string>(), true, pieces);
                    keys.insert(pieces.begin(), pieces.end());
                }
    }
    // Children are visited even when this object has no components or no LocalizedText.
    if (object.contains("children") && object["children"].is_array())
        for (const json& child : object["children"])
            CollectObject(child, keys);
}

// The language files of the repository, checked to be there.
fs::path LocalizationFolder(const fs::path& repository) {
    // A relative repository path is resolved against the current working directory.
    const fs::path folder = repository / "assets" / "localization";
    if (!fs::is_directory(folder))
        throw std::runtime_error("'" + folder.string() +
                                 "' is not a folder: --repository must name the root of a "
                                 "checkout");
    return folder;
}

// "En, Es, ...": the codes of the language table, for messages.
std::string LanguageCodes() {
    std::string out;
    for (const auto& language : Quorvane::Template::Global::Localization::Languages)
        out.append(out.empty() ? "" : ", ").append(language.Code);
    return out;
}

// A std::set iterates in ascending order, so the vector comes out sorted and without duplicates
// and needs no sort call.
std::vector<std::string> Sorted(const std::set<std::string>& keys) {
    return std::vector<std::string>(keys.begin(), keys.end());
}

} // namespace

std::set<std::string> KeysUsedByAssets(const fs::path& assets) {
    std::set<std::string> keys;
    std::vector<fs::path> files;
    // Throws a filesystem_error when the folder does not exist. The extension match is
    // case-sensitive: "a.JSON" is passed over.
    for (const auto& entry : fs::recursive_directory_iterator(assets))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the same broken file the one reported on each
    // run when several are invalid.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        // With exceptions turned off, a syntax error comes back as a discarded value, so the error
        // thrown below can name the file. An empty file ends there too.
        json doc = json::parse(in, nullptr, false);
        if (doc.is_discarded())
            throw std::runtime_error("'" + file.string() + "' is not valid JSON");
        // Valid JSON with an array or a plain value at the top holds nothing looked for here.
        if (!doc.is_object())
            continue;
        // A document may hold a list of root objects under "objects", a single root under
        // "object", or both; each is walked the same way.
        if (doc.contains("objects") && doc["objects"].is_array())
            for (const json& object : doc["objects"])
                CollectObject(object, keys);
        if (doc.contains("object"))
            CollectObject(doc["object"], keys);
        if (IsType(doc, "Quorvane.Template.Global.Quality.QualityConfig") && doc.contains("titleKey") &&
            doc["titleKey"].is_string())
            keys.insert(doc["titleKey"].get<std::string>());
    }
    return keys;
}

namespace {

// The characters the assets draw with each font, one line per font.
void ListFontCharacters(const fs::path& assets, std::ostream& out) {
    if (!fs::is_directory(assets / "scenes"))
        throw std::runtime_error("'" + assets.string() + "' is not an assets folder (no scenes/)");
    // The whole map is computed before the first line is written, so a file that cannot be read
    // leaves no partial list. Lines come out ordered by font name.
    for (const auto& [font, characters] : CharactersEachFontDraws(assets))
        out << font << " " << UnicodeRanges(characters) << "\n";
}

// The keys the assets use that a language's file lacks, as "FILE: KEY".
void ListMissing(const LocalizationFileManager& files, const std::set<std::string>& used, std::ostream& out) {
    for (LanguageType language : LocalizationFileManager::AllLanguages()) {
        const auto dict = files.ReadSaved(language);
        for (const std::string& key : used)
            if (!dict.Contains(key))
                out << LocalizationFileManager::FileName(language) << ": " << key << "\n";
    }
}

// The keys of any file that are not kept, once each.
void ListUnused(const LocalizationFileManager& files, const std::set<std::string>& kept, std::ostream& out) {
    // Gathered over all languages before printing, so a key present in several files is listed
    // once, in sorted order.
    std::set<std::string> listed;
    for (LanguageType language : LocalizationFileManager::AllLanguages()) {
        const auto dict = files.ReadSaved(language);
        for (const auto& [key, translation] : dict.Entries())
            if (!kept.count(key))
                listed.insert(key);
    }
    for (const std::string& key : listed)
        out << key << "\n";
}

// "LANG=TEXT" items, one per language.
std::map<LanguageType, std::string> ParseTranslations(const std::vector<std::string>& items) {
    std::map<LanguageType, std::string> translations;
    for (const std::string& item : items) {
        // Only the first '=' separates, so the text may contain more: "En=a=b" sets "a=b", and
        // "En=" gives an empty translation.
        const size_t eq = item.find('=');
        LanguageType language = LanguageType::None;
        if (eq == std::string::npos || !TryParseLanguageType(item.substr(0, eq), language) ||
            language == LanguageType::None)
            throw std::runtime_error("'" + item + "' is not LANG=TEXT with LANG one of " + LanguageCodes());
        // emplace does not overwrite, so a repeated language is an error and not a silent win for
        // the last one.
        if (!translations.emplace(language, item.substr(eq + 1)).second)
            throw std::runtime_error("two translations for '" + LanguageTypeName(language) + "'");
    }
    return translations;
}

} // namespace

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Keeps the localization files of the repository (assets/localization/) in step with the keys "
        "the scenes, object templates and data assets use. Only 'add-missing', 'remove-unused' and 'set' "
        "write, and only there."};
    // Exactly one subcommand must be given, so one branch of the chain below applies.
    app.require_subcommand(1);
    std::string repository = FF_REPOSITORY_DIR;
    app.add_option("--repository", repository,
                   "Root of the checkout whose files are kept (default: this one)");

    auto* missing =
        app.add_subcommand("missing", "List the keys the assets use that a language's file lacks");
    // Bound to --keep of both unused and remove-unused; they can share it because only one
    // subcommand runs. The options hold references to these locals, which must therefore outlive
    // the parse.
    std::vector<std::string> keepKeys;
    auto* unused = app.add_subcommand("unused", "List the keys of the files that no asset uses");
    unused->add_option("--keep", keepKeys, "Keys used by code, not by assets");
    std::vector<std::string> extraKeys;
    auto* addMissing = app.add_subcommand(
        "add-missing", "Add the keys the assets use, and KEY..., to every file (empty translation)");
    addMissing->add_option("keys", extraKeys, "More keys to add (keys that code asks for)");
    auto* removeUnused = app.add_subcommand(
        "remove-unused", "Remove from every file the keys that no asset uses and that are not kept");
    removeUnused->add_option("--keep", keepKeys, "Keys used by code, not by assets");
    std::string setKey;
    std::vector<std::string> setTranslations;
    auto* set = app.add_subcommand("set", "Set one key's translation in every language's file");
    set->add_option("key", setKey, "The key")->required();
    set->add_option("translations", setTranslations, "One LANG=TEXT per language: En=Play Es=Jugar ...")
        ->required();

    std::string assetsFolder;
    auto* fontCharacters = app.add_subcommand(
        "font-characters",
        "List, one line per font, the characters the assets draw with it: FONT U+0020-007E,...");
    fontCharacters->add_option("--assets", assetsFolder,
                               "The assets folder to read (default: the checkout's assets/)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help is a success; any other usage error is status 2, as the game's own flags.
        return app.exit(e, out, err) == 0 ? 0 : 2;
    }

    try {
        const fs::path root(repository);
        // Handled before the localization folder is checked, so --assets can name a folder outside
        // a checkout.
        if (fontCharacters->parsed()) {
            ListFontCharacters(assetsFolder.empty() ? root / "assets" : fs::path(assetsFolder), out);
            return 0;
        }
        LocalizationFileManager files(LocalizationFolder(root));
        // Scanned before any write: an invalid asset file stops the command here, before
        // remove-unused could drop keys on the strength of an incomplete set. This holds for set
        // as well, though it does not use the result.
        const std::set<std::string> used = KeysUsedByAssets(root / "assets");

        if (missing->parsed()) {
            ListMissing(files, used, out);
        } else if (unused->parsed()) {
            std::set<std::string> kept(used);
            kept.insert(keepKeys.begin(), keepKeys.end());
            ListUnused(files, kept, out);
        } else if (addMissing->parsed()) {
            std::set<std::string> keys(used);
            keys.insert(extraKeys.begin(), extraKeys.end());
            files.RefreshLocalizationFiles(Sorted(keys));
            // Counts the union: 10 used keys and 2 extra ones, of which 1 is already used, give
            // 11.
            out << "Every file of '" << files.SaveFolder().string() << "' has the " << keys.size()
                << " keys\n";
        } else if (removeUnused->parsed()) {
            std::set<std::string> kept(used);
            kept.insert(keepKeys.begin(), keepKeys.end());
            // The list passed names the keys that stay, not those to remove.
            files.RemoveUnusedKeys(Sorted(kept));
            out << "Every file of '" << files.SaveFolder().string() << "' keeps only used keys\n";
        } else if (set->parsed()) {
            // Every item is parsed before the files are touched, so one bad LANG=TEXT changes
            // nothing.
            const std::map<LanguageType, std::string> translations = ParseTranslations(setTranslations);
            files.RefreshKeyWithTranslationInAllFiles(setKey, translations);
            out << "Set '" << setKey << "' in " << translations.size() << " files\n";
        }
    } catch (const std::exception& e) {
        err << "localization: " << e.what() << "\n";
        return 1;
    }
    // Listing missing or unused keys is still status 0; a script must look at the output to tell
    // whether there were any.
    return 0;
}

} // namespace Tools::Localization

/*
 * Works out which characters each font has to draw, judged from the asset files and the
 * localization files. All JSON documents are read first, because a scene can change the font of a
 * language and that must be known before any label is looked at. Then each language adds its name
 * and translations to its font, and a FileWalk per document adds the texts of labels and
 * drop-downs. Characters that code writes at run time go into every font at the end. UnicodeRanges
 * turns one such set into text.
 */
#include "tools/localization/FontCharacters.hpp"

#include "template/global/localization/LanguageType.hpp"
#include "template/global/localization/LocalizationFileManager.hpp"

#include "engine/ui/Font.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Tools::Localization {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace Quorvane::Template::Global::Localization;

namespace {

// The font labels that name none are drawn with (Engine::Font::Default).
constexpr const char* BuiltInFont = "Arial.ttf";
// What code writes into labels besides the assets' texts: counts, levels and
// percentages.
constexpr const char* GeneratedCharacters = "0123456789-%";

using Characters = std::set<char32_t>;
using FontMap = std::map<std::string, Characters>;

// Accepts the full name or its last part: for "Engine.Text" both "Engine.Text" and "Text" match.
// Anything that is not an object with a string type is simply no match, so callers may pass any
// JSON value.
bool IsType(const json& component, const std::string& fullName) {
    if (!component.is_object() || !component.contains("type") || !component["type"].is_string())
        return false;
    const std::string type = component["type"].get<std::string>();
    return type == fullName || type == fullName.substr(fullName.rfind('.') + 1);
}

// A missing field, a field of another kind and a value that is no object all give an empty string,
// so callers need no checks of their own.
std::string StringField(const json& object, const char* field) {
    auto it = object.find(field);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "@DejaVuSans.ttf" -> "DejaVuSans.ttf"; empty when no asset is named.
std::string AssetName(const std::string& reference) {
    // A lone "@" names nothing, and neither does a name without the "@".
    return reference.size() > 1 && reference[0] == '@' ? reference.substr(1) : std::string();
}

// Adds the characters a label shows for `text`: line breaks and carriage
// returns are not drawn, and "\n" written as two characters is a line break.
void AddDrawn(const std::string& text, Characters& into) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips both characters of the pair, so neither the backslash nor the n is counted. A
        // backslash at the very end, or before another letter, is kept as drawn text. Going byte
        // by byte is fine in UTF-8, where no byte of a longer character equals an ASCII one.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            ++i;
            continue;
        }
        shown += text[i];
    }
    for (char32_t c : Engine::DecodeUtf8(shown))
        if (c != U'\n' && c != U'\r' && c != U'\t')
            into.insert(c);
}

json ReadJson(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("'" + file.string() + "' cannot be read");
    // With exceptions turned off a syntax error gives a discarded value, which lets the message
    // below name the file.
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded())
        throw std::runtime_error("'" + file.string() + "' is not valid JSON");
    return doc;
}

std::vector<fs::path> JsonFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    // A folder that does not exist counts as empty, so assets without prefabs, for example, are
    // still accepted.
    if (!fs::is_directory(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    // Directory order is unspecified. Sorting keeps the result stable when two scenes set a font
    // for the same language, as the later one wins.
    std::sort(files.begin(), files.end());
    return files;
}

// The labels and drop-downs of one scene or object template file.
class FileWalk {
public:
    // Both arguments are kept as references and have to outlive the walk; fonts is filled in
    // place.
    FileWalk(const std::vector<std::string>& languageFonts, FontMap& fonts)
        : languageFonts(languageFonts), fonts(fonts) {}

    // Builds the path from the names above the object, such as "UI/List/Label", because a
    // drop-down refers to its caption by that path.
    void Object(const json& object, const std::string& parent) {
        if (!object.is_object())
            return;
        const std::string path = (parent.empty() ? "" : parent + "/") + StringField(object, "name");
        if (auto it = object.find("components"); it != object.end() && it->is_array())
            Components(*it, path);
        if (auto it = object.find("children"); it != object.end() && it->is_array())
            for (const json& child : *it)
                Object(child, path);
    }

    // Drop-down options go to their caption's fonts, known once the whole file is walked.
    void Finish() {
        // Call once, after the last Object of the file: a drop-down's components are visited
        // before its children, so its caption is usually not known yet when its options are read.
        // A caption that is empty or matches no label falls back to the built-in font.
        for (const auto& [caption, options] : dropdowns) {
            auto it = labelFonts.find(caption);
            const std::vector<std::string> targets =
                it != labelFonts.end() ? it->second : std::vector<std::string>{BuiltInFont};
            for (const std::string& font : targets)
                for (const std::string& option : options)
                    AddDrawn(option, fonts[font]);
        }
    }

private:
    void Components(const json& components, const std::string& path) {
        // Needs a pass of its own, since the localizing component may stand after the text it
        // applies to.
        bool localizedText = false, localizedFont = false;
        for (const json& c : components) {
            localizedText = localizedText || IsType(c, "Quorvane.Template.Global.Localization.LocalizedText");
            localizedFont = localizedFont || IsType(c, "Quorvane.Template.Global.Localization.LocalizedFont");
        }
        for (const json& c : components) {
            if (IsType(c, "Engine.Text")) {
                std::string font = AssetName(StringField(c, "Font"));
                if (font.empty())
                    font = BuiltInFont;
                // A localized label can appear in any language, so it counts for every language's
                // font and the font it names itself is ignored.
                const std::vector<std::string> drawnWith =
                    localizedText || localizedFont ? languageFonts : std::vector<std::string>{font};
                labelFonts[path] = drawnWith;
                // Creates the entry even when the label has no text, so that the font still
                // receives the generated characters.
                for (const std::string& f : drawnWith)
                    fonts[f];
                // A LocalizedText label shows translations, not its own text (the keys).
                if (!localizedText)
                    for (const std::string& f : drawnWith)
                        AddDrawn(StringField(c, "Text"), fonts[f]);
            } else if (IsType(c, "Engine.Dropdown")) {
                std::vector<std::string> options;
                if (auto it = c.find("Options"); it != c.end() && it->is_array())
                    for (const json& o : *it)
                        if (o.is_string())
                            options.push_back(o.get<std::string>());
                dropdowns.emplace_back(StringField(c, "CaptionText"), std::move(options));
            }
        }
    }

    const std::vector<std::string>& languageFonts;
    FontMap& fonts;
    // Label path to the fonts it is drawn with. If two labels share a path, the later one replaces
    // the earlier.
    std::map<std::string, std::vector<std::string>> labelFonts;
    // Caption path and options of each drop-down, held back until Finish.
    std::vector<std::pair<std::string, std::vector<std::string>>> dropdowns;
};

// The font of each language: its row of the table, unless a scene's
// LocalizationManager sets one in SpecificParametrs.
std::map<LanguageType, std::string> LanguageFonts(const std::vector<json>& docs) {
    std::map<LanguageType, std::string> out;
    // A language without a font in the table gets no entry here; the caller then uses the built-in
    // font.
    for (const LanguageInfo& language : Languages)
        if (!language.Font.empty())
            out[language.Type] = std::string(language.Font);
    // A stack of pointers into docs, which must stay unchanged while the search runs. Only
    // documents with an "objects" array are searched.
    std::vector<const json*> pending;
    for (const json& doc : docs)
        if (doc.is_object())
            if (auto it = doc.find("objects"); it != doc.end() && it->is_array())
                for (const json& object : *it)
                    pending.push_back(&object);
    while (!pending.empty()) {
        // Refers to the JSON value and not to the stack's slot, so pushing children below cannot
        // invalidate it.
        const json& object = *pending.back();
        pending.pop_back();
        if (!object.is_object())
            continue;
        if (auto it = object.find("children"); it != object.end() && it->is_array())
            for (const json& child : *it)
                pending.push_back(&child);
        auto components = object.find("components");
        if (components == object.end() || !components->is_array())
            continue;
        for (const json& c : *components) {
            if (!IsType(c, "Quorvane.Template.Global.Localization.LocalizationManager"))
                continue;
            auto parametrs = c.find("SpecificParametrs");
            if (parametrs == c.end() || !parametrs->is_array())
                continue;
            for (const json& p : *parametrs) {
                LanguageType language = LanguageType::None;
                const std::string font = AssetName(StringField(p, "LanguageFont"));
                // An unknown language or an entry without a font leaves the earlier choice in
                // place.
                if (TryParseLanguageType(StringField(p, "LanguageType"), language) && !font.empty())
                    out[language] = font;
            }
        }
    }
    return out;
}

} // namespace

FontMap CharactersEachFontDraws(const fs::path& assets) {
    std::vector<json> docs;
    for (const char* folder : {"scenes", "prefabs", "data"})
        for (const fs::path& file : JsonFiles(assets / folder))
            docs.push_back(ReadJson(file));

    FontMap fonts;
    const std::map<LanguageType, std::string> languageFont = LanguageFonts(docs);
    std::vector<std::string> distinctLanguageFonts;
    for (const LanguageInfo& language : Languages) {
        auto font = languageFont.find(language.Type);
        const std::string name = font != languageFont.end() ? font->second : std::string(BuiltInFont);
        // Languages often share a font. Listing it once keeps the walks from adding the same label
        // text to it again for each language.
        if (std::find(distinctLanguageFonts.begin(), distinctLanguageFonts.end(), name) ==
            distinctLanguageFonts.end())
            distinctLanguageFonts.push_back(name);
        // The reference stays valid while other fonts are added, because a std::map does not move
        // its elements. The native name is added before the file is looked for, so it counts even
        // for a language without one.
        Characters& drawn = fonts[name];
        AddDrawn(std::string(language.NativeName), drawn);
        const fs::path file = assets / "localization" / LocalizationFileManager::FileName(language.Type);
        std::ifstream in(file, std::ios::binary);
        if (!in)
            continue; // a language without a file is not offered
        std::ostringstream text;
        text << in.rdbuf();
        try {
            const LocalizationFileManager::Dictionary dict =
                LocalizationFileManager::ParseCSVToDict(text.str());
            for (const auto& [key, translation] : dict.Entries())
                AddDrawn(translation, drawn);
        } catch (const LocalizationFileException& e) {
            // Thrown again with the path, as the parser sees only the text and cannot tell which
            // file is wrong.
            throw std::runtime_error("'" + file.string() + "': " + e.what());
        }
    }

    // Collected over all documents and added only after the loop, when every font has its entry;
    // the app name in a late file thus reaches the fonts found earlier.
    std::string generated = GeneratedCharacters;
    for (const json& doc : docs) {
        if (IsType(doc, "Quorvane.Template.Global.Ads.AppInfo"))
            generated += StringField(doc, "appName");
        if (!doc.is_object())
            continue;
        // One walk per document, so that equal paths in two files are not mixed up.
        FileWalk walk(distinctLanguageFonts, fonts);
        if (auto it = doc.find("objects"); it != doc.end() && it->is_array())
            for (const json& object : *it)
                walk.Object(object, "");
        if (auto it = doc.find("object"); it != doc.end())
            walk.Object(*it, "");
        walk.Finish();
    }

    for (auto& [font, drawn] : fonts)
        AddDrawn(generated, drawn);
    // Added even if no label uses this font; it then holds printable ASCII, 0x20 to 0x7E, and
    // nothing else.
    Characters& builtIn = fonts[BuiltInFont];
    for (char32_t c = 0x20; c < 0x7F; ++c)
        builtIn.insert(c);
    return fonts;
}

// Relies on the set being sorted, so that neighbours follow each other. The characters %, - and 0
// to 9 give "U+0025,U+002D,U+0030-0039"; an empty set gives an empty string.
std::string UnicodeRanges(const std::set<char32_t>& characters) {
    std::string out;
    char buffer[32];
    for (auto it = characters.begin(); it != characters.end();) {
        const char32_t first = *it;
        char32_t last = first;
        // Moves the outer iterator past the whole run, which is why the for statement above has no
        // step of its own.
        for (++it; it != characters.end() && *it == last + 1; ++it)
            last = *it;
        if (first == last)
            std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(first));
        else
            std::snprintf(buffer, sizeof buffer, "U+%04X-%04X", static_cast<unsigned>(first),
                          static_cast<unsigned>(last));
        if (!out.empty())
            out += ',';
        out += buffer;
    }
    return out;
}

} // namespace Tools::Localization

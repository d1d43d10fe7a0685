/*
 * Keeps the chosen language's dictionary in memory, turns key texts into translated ones and tells
 * listeners when the language changes. Start-up indexes the scene's font settings, loads the files
 * and then switches to the stored language. A switch fills a new dictionary, swaps it in, raises
 * the event and saves the choice, so labels that translate again during the event see the new
 * state. Keys without a translation are collected along the way and can be written to the
 * localization files on quitting.
 */
#include "template/global/localization/LocalizationManager.hpp"

#include "template/global/localization/LocalizationUtils.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/util/Log.hpp"

#include <algorithm>
#include <stdexcept>

namespace Quorvane::Template::Global::Localization {

LocalizationManager::LocalizationManager() : fileManager(std::make_unique<LocalizationFileManager>()) {
    for (const LanguageInfo& language : Languages)
        languageNames.emplace(language.Type, std::string(language.NativeName));
}

LocalizationManager::~LocalizationManager() = default;

// The files must be loaded before ChangeLanguage, which fills its dictionary from them. Clearing
// typeToParametrs first keeps a repeated call from mistaking its own earlier entries for
// duplicates.
void LocalizationManager::PostResolved() {
    typeToParametrs.clear();
    for (const LanguageParametrs& parametrs : SpecificParametrs)
        if (!typeToParametrs.emplace(parametrs.LanguageType, parametrs).second)
            throw std::invalid_argument(
                "LocalizationManager: two SpecificParametrs entries for the language '" +
                LanguageTypeName(parametrs.LanguageType) + "'");
    fileManager->InitLocalizationFiles();
    Controller();
    standartFont = Engine::Ref<Engine::Font>(Engine::Font::Default());
    // ChangeLanguage returns at once for the language in force, so starting from None makes it
    // really load the stored one.
    currentLanguage = LanguageType::None;
    LanguageType stored = LanguageType::En;
    if (preferenceManager)
        stored = preferenceManager->LoadValue<LanguageType>(CurrentLanguageKey, LanguageType::En);
    // On failure this leaves currentLanguage at None, which is what the check below looks for. A
    // stored En is not tried twice, since the second attempt would read the same loaded files. A
    // successful fallback also saves En as the preference.
    ChangeLanguage(stored);
    // A stored language whose file went away must not leave the game without text.
    if (currentLanguage == LanguageType::None && stored != LanguageType::En)
        ChangeLanguage(LanguageType::En);
}

void LocalizationManager::ChangeLanguage(LanguageType newLanguage) {
    if (newLanguage == currentLanguage)
        return;
    // Filled aside first: a language that cannot be read keeps the one in
    // force, with its dictionary, instead of blanking every label.
    LocalizationFileManager::Dictionary fresh;
    // Only file errors are handled here; another exception passes to the caller, with the language
    // and dictionary still unchanged.
    try {
        fileManager->FillLanguageDictionary(newLanguage, fresh);
    } catch (const LocalizationFileException& e) {
        Engine::Log::Error("{0} ({1}); '{2}' stays in force", e.what(),
                           LocalizationFileManager::FileName(newLanguage), LanguageTypeName(currentLanguage));
        return;
    }
    // Language and dictionary both change before the event, because listeners call Translate and
    // GetFontForCurrentLanguage while it is raised. After the swap `fresh` holds the old
    // dictionary and frees it on return.
    currentLanguage = newLanguage;
    translations.Swap(fresh);
    Controller().RaiseEvent<LanguageChangedEvent>(LanguageChangedEventParametrs{});
    if (preferenceManager)
        preferenceManager->SaveValue<LanguageType>(CurrentLanguageKey, currentLanguage);
}

// Splits the text into keys, joins their translations without the separators, then decodes line
// breaks. With "hp" as "Health" and "max" as "full", "hp~ ~max" gives "Health full". A key without
// a translation adds nothing to the result. `keysList` is shared scratch space, overwritten by
// each call.
std::string LocalizationManager::Translate(const std::string& text) {
    keysList.clear();
    LocalizationUtils::SpliTextOnKeys(text, false, keysList);
    std::string joined;
    for (const std::string& piece : keysList) {
        // Pieces made only of spaces are text, not keys: they are copied as they stand, which lets
        // authors put gaps between translations.
        if (LocalizationUtils::StringIsWhiteSpaces(piece)) {
            joined += piece;
            continue;
        }
        if (const std::string* translation = translations.Find(piece)) {
            joined += *translation;
            continue;
        }
        Engine::Log::Info("Not found treanslation for: '" + Engine::Excerpt(piece, 200) + "'.");
        Engine::Log::Info(
            "Set on true 'WriteUnusedKeysInFiles' on LocalizationManager if you want to add this key in "
            "localization files, when playmode will stop.");
        // The search keeps each key once and in the order asked, while the messages above are
        // logged on every miss.
        if (std::find(unusedKeys.begin(), unusedKeys.end(), piece) == unusedKeys.end())
            unusedKeys.push_back(piece);
    }
    // Turns the two characters backslash and n into one line feed and drops carriage returns, so
    // the four characters a, backslash, n, b become three. The bounds check leaves a backslash at
    // the very end as it is, and one before another character is copied too.
    std::string result;
    result.reserve(joined.size());
    for (size_t i = 0; i < joined.size(); ++i) {
        const char c = joined[i];
        if (c == '\r')
            continue;
        if (c == '\\' && i + 1 < joined.size() && joined[i + 1] == 'n') {
            result += '\n';
            ++i;
            continue;
        }
        result += c;
    }
    return result;
}

// Tries the scene's own font for the language, then the language table's, then the default kept at
// start-up, and last asks the engine again. An entry whose font reference is empty falls through
// to the next step.
Engine::Font* LocalizationManager::GetFontForLanguage(LanguageType languageType) const {
    if (auto it = typeToParametrs.find(languageType); it != typeToParametrs.end())
        if (Engine::Font* font = it->second.LanguageFont.Get())
            return font;
    if (Engine::Font* font = TableFont(languageType))
        return font;
    if (Engine::Font* font = standartFont.Get())
        return font;
    return Engine::Font::Default();
}

Engine::Font* LocalizationManager::TableFont(LanguageType languageType) const {
    const LanguageInfo* language = FindLanguage(languageType);
    if (!language || language->Font.empty())
        return nullptr;
    // Loaded on first use: a player who never picks a language never loads its font.
    auto [it, first] = tableFonts.try_emplace(languageType);
    // True only for the first request of a language. A failed load leaves an empty reference in
    // the map, so neither the load nor the error message is repeated.
    if (first) {
        const std::string name(language->Font);
        it->second = Engine::Ref<Engine::Font>(Engine::AssetDatabase::Load<Engine::Font>(name));
        if (!it->second.Get())
            Engine::Log::Error(
                "LocalizationManager: the font '{0}' of '{1}' is not among the assets; its texts "
                "use the built-in font",
                name, language->Code);
    }
    return it->second.Get();
}

// The file manager lists languages in the order found; sorting by enum value gives callers a
// stable order.
std::vector<LanguageType> LocalizationManager::GetAvaibleLanguages() const {
    std::vector<LanguageType> languages = fileManager->AvaibleLanguages();
    std::sort(languages.begin(), languages.end());
    return languages;
}

std::string LocalizationManager::GetLanguageName(LanguageType languageType) const {
    // Every caller shows the name (a list entry, a label): a language without
    // one, such as None while no file could be read, shows its code or nothing
    // instead of stopping the game.
    if (auto it = languageNames.find(languageType); it != languageNames.end() && !it->second.empty())
        return it->second;
    if (languageType == LanguageType::None)
        return {};
    return LanguageTypeName(languageType);
}

// With no keys collected it returns early, so the files are not rewritten for nothing. A file
// error is logged and goes no further, which lets quitting carry on.
void LocalizationManager::WriteUnusedKeys() {
    if (!WriteUnusedKeysInFiles || unusedKeys.empty())
        return;
    try {
        fileManager->RefreshLocalizationFiles(unusedKeys);
        Engine::Log::Info("LocalizationManager: added {0} keys to the localization files in '{1}'",
                          unusedKeys.size(), fileManager->SaveFolder().string());
    } catch (const LocalizationFileException& e) {
        Engine::Log::Error("LocalizationManager: the unused keys were not written: {0}", e.what());
    }
}

void LocalizationManager::OnApplicationQuit() {
    WriteUnusedKeys();
}

// Creates the controller on the first call, whether that comes from a subscriber or from
// PostResolved, and returns the same one afterwards. It is built with the loadSceneManager held at
// that moment.
LocalizationManager::ChangeEventController& LocalizationManager::Controller() {
    // Beans started before this one may subscribe already.
    if (!eventController)
        eventController = std::make_unique<ChangeEventController>(loadSceneManager, true);
    return *eventController;
}

void LocalizationManager::AddListenerByKey(Common::EventController::EventKey eventClass,
                                           const Listener& action,
                                           Common::EventController::EventContextType eventContextType) {
    Controller().AddListenerByKey(eventClass, action, eventContextType);
}

void LocalizationManager::RemoveListenerByKey(Common::EventController::EventKey eventClass,
                                              const Listener& action,
                                              Common::EventController::EventContextType eventContextType) {
    Controller().RemoveListenerByKey(eventClass, action, eventContextType);
}

FF_STRUCT_TYPE(LanguageParametrs, "Quorvane.Template.Global.Localization.LanguageParametrs") {
    t.Field("LanguageType", &LanguageParametrs::LanguageType)
        .Field("LanguageFont", &LanguageParametrs::LanguageFont);
}

// PostResolved needs both managers: one to read the stored language, the other to build the event
// controller.
FF_TYPE(LocalizationManager, "Quorvane.Template.Global.Localization.LocalizationManager", Engine::Behaviour) {
    t.Implements<ILocalizationManager, Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<Preference::IPreferenceManager, LoadScene::ILoadSceneManager>()
        .Inject("preferenceManager", &LocalizationManager::preferenceManager)
        .Inject("loadSceneManager", &LocalizationManager::loadSceneManager)
        .Field("SpecificParametrs", &LocalizationManager::SpecificParametrs)
        .Field("WriteUnusedKeysInFiles", &LocalizationManager::WriteUnusedKeysInFiles);
}

} // namespace Quorvane::Template::Global::Localization

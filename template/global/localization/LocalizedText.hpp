#pragma once
#include "template/global/localization/ILocalizationManager.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace Quorvane::Template::Global::Localization {

// Put next to a text label whose authored text is a key (or keys joined by
// "~"): the label shows the translation, in the language's font, and follows
// every language change. A bean: it starts when its context post-resolves it.
class LocalizedText : public Engine::Behaviour, public virtual Kestrin::Core::IPostResolved {
    FF_OBJECT(LocalizedText)
public:
    void PostResolved() override;
    // Label text := translation of the key, label font := the language's font.
    void TranslateText();
    // The label's current (translated) text.
    std::string GetText() const;
    // The key text the label translates.
    const std::string& GetKeyString() const { return keyString; }
    // Shows another key from now on (a label whose meaning changes with the game state).
    void SetKeyString(const std::string& key);

    // Scene setting: labels of the global scene keep their subscription across scene loads.
    bool inGlobalContext = false;
    // Injected.
    ILocalizationManager* localizationManager = nullptr;

private:
    void OnLanguageChanged(const LanguageChangedEventParametrs&);
    Engine::Ref<Engine::Text> uiText;
    std::string keyString;
    bool keyTaken = false;
};

// Only sets the label's font to the language's font (for labels whose text is
// written by code, such as numbers), and follows every language change.
class LocalizedFont : public Engine::Behaviour, public virtual Kestrin::Core::IPostResolved {
    FF_OBJECT(LocalizedFont)
public:
    void PostResolved() override;
    void ApplyFont();

    bool inGlobalContext = false;
    ILocalizationManager* localizationManager = nullptr;

private:
    void OnLanguageChanged(const LanguageChangedEventParametrs&);
    Engine::Ref<Engine::Text> uiText;
};

} // namespace Quorvane::Template::Global::Localization

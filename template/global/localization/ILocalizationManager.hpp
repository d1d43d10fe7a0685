#pragma once
#include "template/global/localization/LanguageChangedEvent.hpp"
#include "template/global/localization/LanguageType.hpp"

#include "template/common/event_controller/IEventController.hpp"
#include "template/kestrin/core/IBean.hpp"

#include <string>
#include <vector>

namespace Engine {
class Font;
}

namespace Quorvane::Template::Global::Localization {

// The language in force, the translation of texts made of keys, the font of
// each language, and the language-changed event.
class ILocalizationManager
    : public virtual Kestrin::Core::IBean,
      public Common::EventController::IEventController<LanguageChangedEvent, LanguageChangedEventParametrs> {
    FF_INTERFACE(ILocalizationManager)
public:
    virtual LanguageType GetCurrentLanguageType() const = 0;
    // Switches, announces and stores the language. A language whose file is
    // missing or broken is refused with an error in the log; the previous
    // language stays in force.
    virtual void ChangeLanguage(LanguageType newLanguage) = 0;
    // A text is keys separated by "~" ("~Hello~ ~World~"); pieces made only of
    // spaces are kept, a key without translation gives nothing. "\n" written
    // as backslash and n becomes a line break.
    virtual std::string Translate(const std::string& text) = 0;
    virtual Engine::Font* GetFontForCurrentLanguage() const = 0;
    // The font configured for the language in the scene (SpecificParametrs),
    // else the font of its row in the language table, else the built-in font.
    virtual Engine::Font* GetFontForLanguage(LanguageType languageType) const = 0;
    // The languages whose file was found at start, in ascending order of value.
    virtual std::vector<LanguageType> GetAvaibleLanguages() const = 0;
    // The language's name in its own script; for a language without one its
    // code, and for None (no language could be read) the empty string.
    virtual std::string GetLanguageName(LanguageType languageType) const = 0;
};

} // namespace Quorvane::Template::Global::Localization

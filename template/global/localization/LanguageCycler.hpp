#pragma once
#include "template/global/localization/ILocalizationManager.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/Text.hpp"

#include <vector>

namespace Quorvane::Template::Global::Localization {

// For galleries of localized screens: shows every available language in
// turn, SecondsPerLanguage of unscaled time each, starting with the first, so
// that a screenshot taken after k x SecondsPerLanguage (plus a little) shows
// the k-th language. NameLabel, when set, shows the language's own name.
// The language chosen last is stored like any other choice.
class LanguageCycler : public Engine::Behaviour, public virtual Kestrin::Core::IPostResolved {
    FF_OBJECT(LanguageCycler)
public:
    void PostResolved() override;
    void Update() override;

    float SecondsPerLanguage = 1;
    Engine::Ref<Engine::Text> NameLabel;
    ILocalizationManager* localizationManager = nullptr;

private:
    void Show(size_t index);
    std::vector<LanguageType> languages;
    float elapsed = 0;
    size_t shown = static_cast<size_t>(-1);
};

} // namespace Quorvane::Template::Global::Localization

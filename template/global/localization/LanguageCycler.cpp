/*
 * Walks through the available languages on unscaled time. PostResolved takes the list once and
 * shows its first entry; from then on Update turns the accumulated time into an index, and Show
 * switches the manager only when that index differs from the one on display.
 */
#include "template/global/localization/LanguageCycler.hpp"

#include "engine/core/time/Time.hpp"

#include <cmath>

namespace Quorvane::Template::Global::Localization {

void LanguageCycler::PostResolved() {
    if (!localizationManager)
        return;
    languages = localizationManager->GetAvaibleLanguages();
    elapsed = 0;
    Show(0);
}

void LanguageCycler::Update() {
    if (!localizationManager || languages.empty())
        return;
    elapsed += Engine::Time::UnscaledDeltaTime();
    const float step = SecondsPerLanguage > 0 ? SecondsPerLanguage : 1;
    // Three languages at 2 seconds each, 7 seconds in: floor(3.5) = 3 and 3 % 3 = 0, the first
    // language again. The empty check above keeps the divisor from being zero.
    Show(static_cast<size_t>(std::floor(elapsed / step)) % languages.size());
}

void LanguageCycler::Show(size_t index) {
    if (index >= languages.size() || index == shown)
        return;
    shown = index;
    localizationManager->ChangeLanguage(languages[index]);
    if (Engine::Text* label = NameLabel.Get()) {
        // Read back from the manager, since ChangeLanguage may refuse and keep the previous
        // language.
        const LanguageType current = localizationManager->GetCurrentLanguageType();
        label->SetText(localizationManager->GetLanguageName(current));
        label->Font = Engine::Ref<Engine::Font>(localizationManager->GetFontForCurrentLanguage());
    }
}

FF_TYPE(LanguageCycler, "Quorvane.Template.Global.Localization.LanguageCycler", Engine::Behaviour) {
    t.Implements<Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<ILocalizationManager>()
        .Inject("localizationManager", &LanguageCycler::localizationManager)
        .Field("SecondsPerLanguage", &LanguageCycler::SecondsPerLanguage)
        .Field("NameLabel", &LanguageCycler::NameLabel);
}

} // namespace Quorvane::Template::Global::Localization

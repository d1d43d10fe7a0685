/*
 * Two components that keep a text label in step with the current language, one setting both text
 * and font, the other the font alone. Each finds its label when post-resolved, applies the
 * language once and then subscribes to the change event, whose handler repeats the same step.
 * Without a label or a localization manager they stay idle.
 */
#include "template/global/localization/LocalizedText.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"

namespace Quorvane::Template::Global::Localization {

using Common::EventController::Action;
using Common::EventController::EventContextType;

namespace {

Engine::Text* LabelOf(Engine::Behaviour& component, const char* what) {
    Engine::Text* text = component.GetComponent<Engine::Text>();
    if (!text)
        Engine::Log::Error("{0} on '{1}' needs a text label on the same object", what,
                           component.GetGameObject() ? component.GetGameObject()->GetName() : std::string());
    return text;
}

} // namespace

// The key is read from the label before the first translation overwrites it. `keyTaken` keeps a
// later call from taking translated text for the key, and protects a key already given through
// SetKeyString.
void LocalizedText::PostResolved() {
    uiText = Engine::Ref<Engine::Text>(LabelOf(*this, "LocalizedText"));
    if (!uiText || !localizationManager)
        return;
    if (!keyTaken) {
        keyString = uiText->GetText();
        keyTaken = true;
    }
    // Applied once directly, because the manager may have raised its start-up event before this
    // label subscribed.
    TranslateText();
    localizationManager->AddListener<LanguageChangedEvent>(
        Action<LanguageChangedEventParametrs>::Bind<&LocalizedText::OnLanguageChanged>(this),
        inGlobalContext ? EventContextType::Global : EventContextType::Scene);
}

// Does nothing until the label is found, so SetKeyString may come before PostResolved: the key is
// stored and shown later.
void LocalizedText::TranslateText() {
    Engine::Text* text = uiText.Get();
    if (!text || !localizationManager)
        return;
    text->SetText(localizationManager->Translate(keyString));
    text->Font = Engine::Ref<Engine::Font>(localizationManager->GetFontForCurrentLanguage());
}

std::string LocalizedText::GetText() const {
    const Engine::Text* text = uiText.Get();
    return text ? text->GetText() : std::string();
}

void LocalizedText::SetKeyString(const std::string& key) {
    keyString = key;
    keyTaken = true;
    TranslateText();
}

// The event data is not needed: the manager already holds the new language and dictionary when it
// raises the event.
void LocalizedText::OnLanguageChanged(const LanguageChangedEventParametrs&) {
    TranslateText();
}

// The label's text is left alone, so there is no key to capture here.
void LocalizedFont::PostResolved() {
    uiText = Engine::Ref<Engine::Text>(LabelOf(*this, "LocalizedFont"));
    if (!uiText || !localizationManager)
        return;
    ApplyFont();
    localizationManager->AddListener<LanguageChangedEvent>(
        Action<LanguageChangedEventParametrs>::Bind<&LocalizedFont::OnLanguageChanged>(this),
        inGlobalContext ? EventContextType::Global : EventContextType::Scene);
}

void LocalizedFont::ApplyFont() {
    if (Engine::Text* text = uiText.Get(); text && localizationManager)
        text->Font = Engine::Ref<Engine::Font>(localizationManager->GetFontForCurrentLanguage());
}

void LocalizedFont::OnLanguageChanged(const LanguageChangedEventParametrs&) {
    ApplyFont();
}

// PostResolved translates at once, from the dictionary that the manager fills in its own
// PostResolved, hence the declared dependency.
FF_TYPE(LocalizedText, "Quorvane.Template.Global.Localization.LocalizedText", Engine::Behaviour) {
    t.Implements<Kestrin::Core::IPostResolved>()
        .PostResolveDependency<ILocalizationManager>()
        .Inject("localizationManager", &LocalizedText::localizationManager)
        .Field("inGlobalContext", &LocalizedText::inGlobalContext);
}

FF_TYPE(LocalizedFont, "Quorvane.Template.Global.Localization.LocalizedFont", Engine::Behaviour) {
    t.Implements<Kestrin::Core::IPostResolved>()
        .PostResolveDependency<ILocalizationManager>()
        .Inject("localizationManager", &LocalizedFont::localizationManager)
        .Field("inGlobalContext", &LocalizedFont::inGlobalContext);
}

} // namespace Quorvane::Template::Global::Localization

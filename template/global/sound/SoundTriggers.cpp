/*
 * Connects button, pointer and slider events to the global sound manager. Each component looks the
 * manager up once in Start and keeps the pointer, and its handler does nothing while that is null.
 * Button and pointer sounds go out as UI one-shots, while slider changes start full playbacks.
 */
#include "template/global/sound/SoundTriggers.hpp"

#include "template/kestrin/core/GlobalContext.hpp"
#include "template/kestrin/core/KestrinException.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"

namespace Quorvane::Template::Global::Sound {

ISoundManager* FindGlobalSoundManager(const Engine::Component& asker) {
    // A thrown KestrinException and a null bean both lead to the warning and a null result.
    try {
        if (ISoundManager* m = Kestrin::Core::GlobalContext::Instance().GetBean<ISoundManager>())
            return m;
    } catch (const Kestrin::Core::KestrinException&) {
    }
    Engine::Log::Warning("{0} found no sound manager in the global context; it stays silent",
                         asker.ToString());
    return nullptr;
}

void ButtonClickSound::Start() {
    soundManager = FindGlobalSoundManager(*this);
    button = GetComponent<Engine::Button>();
    if (Engine::Button* b = button.Get())
        listenerId = b->OnClick.AddListener([this] { PlaySound(); });
}

// The listener captures this, so it has to be removed before the component goes away.
void ButtonClickSound::OnDestroy() {
    if (Engine::Button* b = button.Get())
        b->OnClick.RemoveListener(listenerId);
}

void ButtonClickSound::PlaySound() {
    if (soundManager)
        soundManager->PlayOneShotUI(sound);
}

void PointerDownSound::Start() {
    soundManager = FindGlobalSoundManager(*this);
}

void PointerDownSound::OnPointerDown(Engine::PointerEventData&) {
    if (soundManager)
        soundManager->PlayOneShotUI(Sound);
}

void OnSliderValueChangeSound::Start() {
    soundManager = FindGlobalSoundManager(*this);
}

// Paired with OnDisable, so switching the component off and on leaves one listener, not two. A
// change may arrive before Start has found the manager, hence the null check in onValueChange.
void OnSliderValueChangeSound::OnEnable() {
    slider = GetComponent<Engine::Slider>();
    if (Engine::Slider* s = slider.Get())
        listenerId = s->OnValueChanged.AddListener([this](float v) { onValueChange(v); });
}

void OnSliderValueChangeSound::OnDisable() {
    if (Engine::Slider* s = slider.Get())
        s->OnValueChanged.RemoveListener(listenerId);
    listenerId = 0;
}

void OnSliderValueChangeSound::onValueChange(float) {
    if (soundManager)
        soundManager->Play(Sound, 0.0f);
}

FF_TYPE(ButtonClickSound, "Quorvane.Template.Global.Sound.ButtonClickSound", Engine::Behaviour) {
    t.Field("sound", &ButtonClickSound::sound);
}

FF_TYPE(PointerDownSound, "Quorvane.Template.Global.Sound.PointerDownSound", Engine::Behaviour) {
    t.Implements<Engine::IPointerDownHandler>().Field("Sound", &PointerDownSound::Sound);
}

FF_TYPE(OnSliderValueChangeSound, "Quorvane.Template.Global.Sound.OnSliderValueChangeSound",
        Engine::Behaviour) {
    t.Field("Sound", &OnSliderValueChangeSound::Sound);
}

} // namespace Quorvane::Template::Global::Sound

#pragma once
// Components that play a sound when a UI widget is used. They are not beans:
// each looks the sound manager up in the global context on its first frame.
#include "template/global/sound/ISoundManager.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Widgets.hpp"

#include <string>

namespace Quorvane::Template::Global::Sound {

// The global sound manager, or none (with one warning) when there is no
// global context or it holds no sound manager: the widget then stays silent.
ISoundManager* FindGlobalSoundManager(const Engine::Component& asker);

// Plays `sound` as a UI one-shot on every click of the button on its object.
class ButtonClickSound : public Engine::Behaviour {
    FF_OBJECT(ButtonClickSound)
public:
    std::string sound = "UI/ButtonClick";
    void PlaySound();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    ISoundManager* soundManager = nullptr;
    Engine::Ref<Engine::Button> button;
    int listenerId = 0;
};

// Plays `Sound` as a UI one-shot on every pointer-down on its object.
class PointerDownSound : public Engine::Behaviour, public Engine::IPointerDownHandler {
    FF_OBJECT(PointerDownSound)
public:
    std::string Sound = "UI/ButtonClick";
    void OnPointerDown(Engine::PointerEventData& eventData) override;

protected:
    void Start() override;

private:
    ISoundManager* soundManager = nullptr;
};

// Plays `Sound` as a full playback (pooled, channel limited) on every value
// change of the slider on its object, once the sound manager has been found.
class OnSliderValueChangeSound : public Engine::Behaviour {
    FF_OBJECT(OnSliderValueChangeSound)
public:
    std::string Sound = "UI/ButtonClick";
    void onValueChange(float value);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    ISoundManager* soundManager = nullptr;
    Engine::Ref<Engine::Slider> slider;
    int listenerId = 0;
};

} // namespace Quorvane::Template::Global::Sound

/*
 * Keeps a slider and an input channel at the same value, whichever of them changes. Moving the
 * slider raises the channel, and a change on the channel moves the slider. Both directions share
 * one flag that stops a change from coming back as a new one.
 */
#include "template/common/input/additional_components/InputSlider.hpp"

#include <cmath>

namespace Quorvane::Template::Common::Input::AdditionalComponents {

void InputSlider::PostResolved() {
    Engine::Slider* s = slider.Get();
    if (s) {
        // A repeated call replaces the earlier listener, so one move of the slider is not handled
        // twice.
        if (sliderListener)
            s->OnValueChanged.RemoveListener(sliderListener);
        sliderListener = s->OnValueChanged.AddListener([this](float v) { OnSliderChanged(v); });
        applying = true;
        s->SetValue(currentValue);
        applying = false;
    }
    if (inputManager && inputType != InputType::None) {
        inputAction = InputAction(this, &InputSlider::OnInputChanged);
        inputManager->SubscribeToInputEvent(inputType, inputAction, false);
    }
}

void InputSlider::OnDestroy() {
    // The listener captures this control, so it must not stay on a slider that lives longer.
    if (Engine::Slider* s = slider.Get(); s && sliderListener)
        s->OnValueChanged.RemoveListener(sliderListener);
    sliderListener = 0;
}

void InputSlider::OnSliderChanged(float value) {
    if (applying)
        return; // the control moved the slider itself to follow the channel
    currentValue = value;
    applying = true;
    RaiseInput(inputType, value);
    applying = false;
}

void InputSlider::OnInputChanged(float value) {
    if (applying)
        return; // the channel's echo of this slider's own raise
    // Differences up to 0.01 are dropped: from 0.5, a value of 0.505 changes nothing, but 0.53
    // moves the slider.
    if (std::fabs(currentValue - value) <= 0.01f)
        return;
    currentValue = value;
    if (Engine::Slider* s = slider.Get()) {
        applying = true;
        s->SetValue(value);
        applying = false;
    }
}

FF_TYPE(InputSlider, "Quorvane.Template.Common.Input.AdditionalComponents.InputSlider", InputCaller) {
    t.Implements<Kestrin::Core::IPostResolved>()
        .Field("slider", &InputSlider::slider)
        .Field("inputType", &InputSlider::inputType);
}

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

/*
 * Measures how fast two fingers close in or part and raises that on one channel in every Update.
 * Pointer events only set whether the pad is pressed; the distances come from the global touch
 * list. Disabling clears the state and raises zero.
 */
#include "template/common/input/additional_components/PinchPad.hpp"

#include "engine/input/Input.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

void PinchPad::OnPointerDown(Engine::PointerEventData& eventData) {
    (void)eventData;
    touching = true;
}

void PinchPad::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
    touching = false;
}

void PinchPad::ResetToDefaultState() {
    touching = false;
    deltaMagnitudeDiff = 0;
    RaiseInput(inputType, 0.0f);
}

void PinchPad::OnDisable() {
    ResetToDefaultState();
}

void PinchPad::Update() {
    // Stays zero without a press or with any other number of touches, so the value ends with the
    // pinch.
    float value = 0;
    if (touching && Engine::Input::TouchCount() == 2) {
        const Engine::Touch t0 = Engine::Input::GetTouch(0);
        const Engine::Touch t1 = Engine::Input::GetTouch(1);
        // Taking each finger's delta from its position gives last frame's distance, so none has to
        // be stored: 200 pixels before and 180 now give 20.
        const float previous =
            glm::length((t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition));
        const float current = glm::length(t0.position - t1.position);
        value = previous - current; // positive while the fingers close in
    }
    deltaMagnitudeDiff = value;
    // Raised every frame; the channel swallows repeats.
    RaiseInput(inputType, value);
}

FF_TYPE(PinchPad, "Quorvane.Template.Common.Input.AdditionalComponents.PinchPad", InputCaller) {
    t.Implements<Engine::IPointerDownHandler, Engine::IPointerUpHandler>().Field("inputType",
                                                                                 &PinchPad::inputType);
}

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

#include "template/common/input/additional_components/InputButton.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

void InputButton::RaisePressed(bool pressed) {
    if (Sensitivity != 0)
        RaiseInput(Type, pressed ? 1.0f : 0.0f);
    else
        RaiseInput(Type, pressed);
}

void InputButton::OnPointerDown(Engine::PointerEventData& eventData) {
    pointerEventData = eventData;
    RaisePressed(true);
}

void InputButton::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
    // Without RaiseOnUp the channel keeps the pressed value on purpose: a
    // later press is a repeat and is swallowed until something else changes
    // the channel.
    if (RaiseOnUp)
        RaisePressed(false);
    pointerEventData.reset();
}

void InputButton::ResetToDefaultState() {
    if (pointerEventData) {
        Engine::PointerEventData data = *pointerEventData;
        OnPointerUp(data);
    }
}

void InputButton::OnDisable() {
    ResetToDefaultState();
}

FF_TYPE(InputButton, "Quorvane.Template.Common.Input.AdditionalComponents.InputButton", InputCaller) {
    t.Implements<Engine::IPointerDownHandler, Engine::IPointerUpHandler>()
        .Field("Type", &InputButton::Type)
        .Field("RaiseOnUp", &InputButton::RaiseOnUp);
}

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

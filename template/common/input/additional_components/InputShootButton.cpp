/*
 * Forwards a button's press and release to an optional touch pad, so one finger both fires and
 * aims. The base button handles each event first; then the press reaches the pad as a drag, which
 * captures the pointer, and the release as the drag's end.
 */
#include "template/common/input/additional_components/InputShootButton.hpp"

#include "template/common/input/additional_components/InputTouchPad.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

void InputShootButton::OnPointerDown(Engine::PointerEventData& eventData) {
    InputButton::OnPointerDown(eventData);
    if (InputTouchPad* pad = TouchPad.Get())
        pad->OnDrag(eventData);
}

void InputShootButton::OnPointerUp(Engine::PointerEventData& eventData) {
    InputButton::OnPointerUp(eventData);
    if (InputTouchPad* pad = TouchPad.Get())
        pad->OnEndDrag(eventData);
}

FF_TYPE(InputShootButton, "Quorvane.Template.Common.Input.AdditionalComponents.InputShootButton",
        InputButton) {
    t.Field("TouchPad", &InputShootButton::TouchPad);
}

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

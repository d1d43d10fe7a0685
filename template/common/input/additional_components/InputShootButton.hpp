#pragma once
#include "template/common/input/additional_components/InputButton.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

class InputTouchPad;

// A button whose finger also steers a touch pad: the press starts a drag on
// the pad and the release ends it.
class InputShootButton : public InputButton {
    FF_OBJECT(InputShootButton)
public:
    InputShootButton() { RaiseOnUp = true; }

    Engine::Ref<InputTouchPad> TouchPad;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
};

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

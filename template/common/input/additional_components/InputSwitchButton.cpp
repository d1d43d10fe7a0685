/*
 * Shows one of two pictures to match an on/off status that callers set from outside. The status
 * starts as off, but the pictures keep their initial visibility until the first SetEnable; either
 * picture may be missing.
 */
#include "template/common/input/additional_components/InputSwitchButton.hpp"

#include "engine/core/object/GameObject.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

void InputSwitchButton::SetEnable(bool isEnable) {
    status = isEnable;
    if (Engine::Image* on = enable.Get())
        on->GetGameObject()->SetActive(status);
    if (Engine::Image* off = disable.Get())
        off->GetGameObject()->SetActive(!status);
}

FF_TYPE(InputSwitchButton, "Quorvane.Template.Common.Input.AdditionalComponents.InputSwitchButton",
        InputButton) {
    t.Field("enable", &InputSwitchButton::enable).Field("disable", &InputSwitchButton::disable);
}

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

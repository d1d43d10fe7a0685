#include "template/common/input/additional_components/InputSwitchButton.hpp"

#include "engine/core/GameObject.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

void InputSwitchButton::SetEnable(bool isEnable) {
    status = isEnable;
    if (Engine::Image* on = enable.Get())
        on->GetGameObject()->SetActive(status);
    if (Engine::Image* off = disable.Get())
        off->GetGameObject()->SetActive(!status);
}

// Type registrations last, where the formatter cannot run them into the code after them.
// clang-format off
FF_TYPE(InputSwitchButton, "Quorvane.Template.Common.Input.AdditionalComponents.InputSwitchButton", InputButton)
    .Field("enable", &InputSwitchButton::enable)
    .Field("disable", &InputSwitchButton::disable)
FF_END
// clang-format on

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

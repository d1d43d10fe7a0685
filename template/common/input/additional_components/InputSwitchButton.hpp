#pragma once
#include "template/common/input/additional_components/InputButton.hpp"

#include "engine/ui/Image.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

// A button with an on and an off picture; it raises only as a button.
class InputSwitchButton : public InputButton {
    FF_OBJECT(InputSwitchButton)
public:
    Engine::Ref<Engine::Image> enable;
    Engine::Ref<Engine::Image> disable;

    // Shows `enable` exactly when on and `disable` exactly when off.
    void SetEnable(bool isEnable);
    bool GetStatus() const { return status; }

private:
    bool status = false;
};

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

#pragma once
#include "template/common/input/additional_components/InputCaller.hpp"

#include "engine/ui/Widgets.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

// Binds a slider widget and a channel both ways.
class InputSlider : public InputCaller, public Kestrin::Core::IPostResolved {
    FF_OBJECT(InputSlider)
public:
    Engine::Ref<Engine::Slider> slider;
    InputType inputType = InputType::None;

    void PostResolved() override;
    float CurrentValue() const { return currentValue; }

protected:
    void OnDestroy() override;

private:
    void OnSliderChanged(float value);
    void OnInputChanged(float value);

    float currentValue = 0;
    int sliderListener = 0;
    // Set while the control itself moves the slider or raises: the channel's
    // echo of the control's own (scaled) raise must not move the slider
    // again, or a sensitivity other than 1 would walk the slider away from
    // the player's value.
    bool applying = false;
    InputAction inputAction;
};

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

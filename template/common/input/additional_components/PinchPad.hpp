#pragma once
#include "template/common/input/additional_components/InputCaller.hpp"

#include "engine/ui/EventSystem.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

// While pressed and exactly two fingers are down, raises every frame how
// much closer the fingers came (pixels per frame; negative while they part).
class PinchPad : public InputCaller, public Engine::IPointerDownHandler, public Engine::IPointerUpHandler {
    FF_OBJECT(PinchPad)
public:
    InputType inputType = InputType::None;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void ResetToDefaultState() override;
    float DeltaMagnitudeDiff() const { return deltaMagnitudeDiff; }
    bool IsTouching() const { return touching; }

protected:
    void Update() override;
    void OnDisable() override;

private:
    bool touching = false;
    float deltaMagnitudeDiff = 0;
};

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

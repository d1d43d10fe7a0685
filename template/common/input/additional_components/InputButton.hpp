#pragma once
#include "template/common/input/additional_components/InputCaller.hpp"

#include "engine/ui/EventSystem.hpp"

#include <optional>

namespace Quorvane::Template::Common::Input::AdditionalComponents {

// Raises 1 (or Sensitivity) on press and, with RaiseOnUp, 0 on release. With
// RaiseOnUp false the channel stays at the pressed value, so later presses
// are swallowed as repeats until something else changes the channel.
class InputButton : public InputCaller, public Engine::IPointerDownHandler, public Engine::IPointerUpHandler {
    FF_OBJECT(InputButton)
public:
    InputType Type = InputType::None;
    bool RaiseOnUp = false;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void ResetToDefaultState() override;
    bool DisableInStandaloneInputs() override { return false; }
    bool IsPressed() const { return pointerEventData.has_value(); }

protected:
    void OnDisable() override;
    void RaisePressed(bool pressed);
    // The pointer that pressed it.
    std::optional<Engine::PointerEventData> pointerEventData;
};

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

#pragma once
#include "template/common/input/additional_components/InputCaller.hpp"
#include "template/global/preference/IPreferenceManager.hpp"

#include "engine/ui/EventSystem.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

// Relative dragging: every frame a captured finger's movement over the
// larger screen side is raised, negated, on the two axis channels.
class InputTouchPad : public InputCaller,
                      public Engine::IInitializePotentialDragHandler,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerUpHandler,
                      public Engine::IDragHandler,
                      public Engine::IEndDragHandler {
    FF_OBJECT(InputTouchPad)
public:
    InputType HorizontalType = InputType::Horizontal;
    InputType VecrticalType = InputType::Vertical;
    InputType downAndUpInputType = InputType::None;
    bool activeInStandalone = false;

    void OnInitializePotentialDrag(Engine::PointerEventData& eventData) override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;
    void ResetToDefaultState() override;
    bool DisableInStandaloneInputs() override { return !activeInStandalone; }

    bool HasCapturedPointer() const { return captured; }
    float MaxScreenSide() const { return maxScreenSide; }

protected:
    void Awake() override;
    void OnDisable() override;
    void Update() override;

private:
    // Where the captured pointer is now: the event system's live state, else its last drag.
    Engine::Vector2 CurrentPosition() const;

    Global::Preference::IPreferenceManager* preferenceManager = nullptr; // injected, not used
    bool captured = false;
    int pointerId = 0;
    Engine::Vector2 lastDragPosition{0};
    Engine::Vector3 lastPosition{0};
    float maxScreenSide = 1;
};

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

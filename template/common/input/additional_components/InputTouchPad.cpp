/*
 * Turns the movement of one finger into two axis values, frame by frame. The first drag event
 * captures its pointer; from then on Update compares the pointer's position with that of the frame
 * before and raises the difference as a share of the larger screen side. The end of that pointer's
 * drag, or disabling, frees the pad and raises zero. Press and release can also raise 1 and 0 on a
 * separate channel.
 */
#include "template/common/input/additional_components/InputTouchPad.hpp"

#include "engine/render/Screen.hpp"
#include "engine/ui/UiSystem.hpp"

#include <algorithm>

namespace Quorvane::Template::Common::Input::AdditionalComponents {

void InputTouchPad::Awake() {
    maxScreenSide = static_cast<float>(std::max(Engine::Screen::Width(), Engine::Screen::Height()));
    // Keeps the division in Update valid when the screen reports no size.
    if (maxScreenSide <= 0)
        maxScreenSide = 1;
}

void InputTouchPad::OnInitializePotentialDrag(Engine::PointerEventData& eventData) {
    // The drag starts with the first movement.
    eventData.useDragThreshold = false;
}

void InputTouchPad::OnPointerDown(Engine::PointerEventData& eventData) {
    (void)eventData;
    if (downAndUpInputType != InputType::None)
        RaiseInput(downAndUpInputType, 1.0f);
}

void InputTouchPad::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
    if (downAndUpInputType != InputType::None)
        RaiseInput(downAndUpInputType, 0.0f);
}

void InputTouchPad::OnDrag(Engine::PointerEventData& eventData) {
    if (!captured) {
        captured = true;
        pointerId = eventData.pointerId;
        // Starting from the pointer's own position means the first Update measures only movement
        // since the capture, not a jump from an older drag.
        lastPosition = Engine::Vector3(eventData.position, 0);
    }
    // Drags of other pointers are ignored while one is captured.
    if (eventData.pointerId == pointerId)
        lastDragPosition = eventData.position;
}

void InputTouchPad::OnEndDrag(Engine::PointerEventData& eventData) {
    // Another finger's end of drag must not free the pad while the captured one is still down.
    if (captured && eventData.pointerId == pointerId)
        ResetToDefaultState();
}

void InputTouchPad::ResetToDefaultState() {
    captured = false;
    RaiseInput(HorizontalType, 0.0f);
    RaiseInput(VecrticalType, 0.0f);
}

void InputTouchPad::OnDisable() {
    ResetToDefaultState();
}

Engine::Vector2 InputTouchPad::CurrentPosition() const {
    if (Engine::World::Current())
        if (Engine::UiSystem* ui = Engine::World::Get().FindSystem<Engine::UiSystem>()) {
            const auto& pointers = ui->Router().Pointers();
            if (auto it = pointers.find(pointerId); it != pointers.end())
                return it->second.position;
        }
    return lastDragPosition;
}

void InputTouchPad::Update() {
    if (!captured)
        return;
    const Engine::Vector3 current(CurrentPosition(), 0);
    // On a 2000 by 1000 screen, a finger that moves 100 pixels right gives 100 / 2000 = 0.05,
    // raised as -0.05.
    const Engine::Vector3 delta = (current - lastPosition) / maxScreenSide;
    // Without this step, a finger at rest would go on raising its old movement; with it the
    // difference falls to zero.
    lastPosition = current;
    // Moving the finger right or up gives negative values.
    RaiseInput(HorizontalType, -delta.x);
    RaiseInput(VecrticalType, -delta.y);
}

FF_TYPE(InputTouchPad, "Quorvane.Template.Common.Input.AdditionalComponents.InputTouchPad", InputCaller) {
    t.Implements<Engine::IInitializePotentialDragHandler, Engine::IPointerDownHandler,
                 Engine::IPointerUpHandler, Engine::IDragHandler, Engine::IEndDragHandler>()
        .Field("HorizontalType", &InputTouchPad::HorizontalType)
        .Field("VecrticalType", &InputTouchPad::VecrticalType)
        .Field("downAndUpInputType", &InputTouchPad::downAndUpInputType)
        .Field("activeInStandalone", &InputTouchPad::activeInStandalone)
        .Inject("preferenceManager", &InputTouchPad::preferenceManager);
}

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

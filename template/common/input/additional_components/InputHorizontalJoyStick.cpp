/*
 * Turns a pointer held on a base image into a single axis value from -1 to 1 and slides a thumb
 * image along to show it. Presses and drags take the same path: the screen point becomes a point
 * in the base's space, its x is limited to the range, and the quotient is raised on one channel.
 * Release, end of drag and disabling all lead to the reset, which puts the thumb back and raises
 * zero.
 */
#include "template/common/input/additional_components/InputHorizontalJoyStick.hpp"

#include "engine/core/object/GameObject.hpp"

#include <algorithm>

namespace Quorvane::Template::Common::Input::AdditionalComponents {

void InputHorizontalJoyStick::PostResolved() {
    resolved = true;
    Engine::Image* thumb = Thumb.Get();
    Engine::Image* base = Base.Get();
    thumbRectTransform = thumb ? thumb->GetGameObject()->GetRectTransform() : nullptr;
    baseRectTransform = base ? base->GetGameObject()->GetRectTransform() : nullptr;
    // This rest position is what the reset returns to, so it has to be read before a drag moves
    // the thumb.
    if (Engine::RectTransform* rt = thumbRectTransform.Get())
        thumbStartPosition = Engine::Vector2(rt->GetLocalPosition());
}

void InputHorizontalJoyStick::Resolve() {
    // Covers a pointer event or OnDisable that arrives before PostResolved has run; the flag keeps
    // later calls from reading a moved thumb as the rest position.
    if (!resolved)
        PostResolved();
}

Engine::Vector2 InputHorizontalJoyStick::ThumbPosition() const {
    Engine::RectTransform* rt = thumbRectTransform.Get();
    return rt ? Engine::Vector2(rt->GetLocalPosition()) : Engine::Vector2(0);
}

void InputHorizontalJoyStick::UpdateFromPointer(const Engine::PointerEventData& eventData) {
    Resolve();
    Engine::RectTransform* thumb = thumbRectTransform.Get();
    Engine::RectTransform* base = baseRectTransform.Get();
    // The range is a divisor below and the bound of the clamp, which needs its low end not above
    // its high end.
    if (!thumb || !base || MovementRange <= 0)
        return;
    Engine::Vector2 local(0);
    // A point that cannot be mapped leaves both the thumb and the last raised value as they were.
    if (!Engine::ScreenPointToLocalPoint(*base, eventData.position, eventData.pressEventCamera, local))
        return;
    const float x = std::clamp(local.x, -MovementRange, MovementRange);
    // Only x counts: the thumb stays on the base's axis while dragged.
    thumb->SetLocalPosition(Engine::Vector3(x, 0, 0));
    // With a range of 50, a pointer at x = 80 is held at 50 and gives 1, while x = -25 gives -0.5,
    // or 0.5 under InvertX.
    const float value = x / MovementRange;
    RaiseInput(Horizontal, InvertX ? -value : value);
}

void InputHorizontalJoyStick::OnPointerDown(Engine::PointerEventData& eventData) {
    UpdateFromPointer(eventData);
}

void InputHorizontalJoyStick::OnDrag(Engine::PointerEventData& eventData) {
    UpdateFromPointer(eventData);
}

void InputHorizontalJoyStick::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
    ResetToDefaultState();
}

void InputHorizontalJoyStick::OnEndDrag(Engine::PointerEventData& eventData) {
    (void)eventData;
    ResetToDefaultState();
}

void InputHorizontalJoyStick::OnDisable() {
    ResetToDefaultState();
}

void InputHorizontalJoyStick::ResetToDefaultState() {
    Resolve();
    if (Engine::RectTransform* thumb = thumbRectTransform.Get())
        thumb->SetLocalPosition(Engine::Vector3(thumbStartPosition, thumb->GetLocalPosition().z));
    // Raised even without a thumb, so the channel does not keep the last deflection.
    RaiseInput(Horizontal, 0.0f);
}

FF_TYPE(InputHorizontalJoyStick,
        "Quorvane.Template.Common.Input.AdditionalComponents.InputHorizontalJoyStick", InputCaller) {
    t.Implements<Kestrin::Core::IPostResolved, Engine::IPointerDownHandler, Engine::IPointerUpHandler,
                 Engine::IDragHandler, Engine::IEndDragHandler>()
        .Field("Base", &InputHorizontalJoyStick::Base)
        .Field("Thumb", &InputHorizontalJoyStick::Thumb)
        .Field("Horizontal", &InputHorizontalJoyStick::Horizontal)
        .Field("InvertX", &InputHorizontalJoyStick::InvertX)
        .Field("MovementRange", &InputHorizontalJoyStick::MovementRange);
}

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

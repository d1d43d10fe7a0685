/*
 * Turns a pointer held on a thumb image into two axis values, each from -1 to 1, and moves the
 * thumb within a circle to show them. Presses and drags share one update, which maps the pointer
 * into the space of the thumb's parent, shortens the offset to the range and raises both axes.
 * Release, end of drag and disabling share the reset, which restores the thumb and raises zero on
 * both channels.
 */
#include "template/common/input/additional_components/InputJoyStick.hpp"

#include "engine/core/object/GameObject.hpp"

#include <algorithm>

namespace Quorvane::Template::Common::Input::AdditionalComponents {

Engine::RectTransform* InputJoyStick::ThumbRect() {
    // Both the update and the reset fetch the thumb through here, so either may run before
    // PostResolved and still have the rest position recorded first.
    if (!resolved)
        PostResolved();
    return thumbRectTransform.Get();
}

void InputJoyStick::PostResolved() {
    resolved = true;
    Engine::Image* thumb = Thumb.Get();
    thumbRectTransform = thumb ? thumb->GetGameObject()->GetRectTransform() : nullptr;
    if (Engine::RectTransform* rt = thumbRectTransform.Get())
        thumbStartPosition = Engine::Vector2(rt->GetLocalPosition());
}

// Does not resolve, being const: the result is (0, 0) until the thumb's transform has been looked
// up.
Engine::Vector2 InputJoyStick::ThumbPosition() const {
    Engine::RectTransform* rt = thumbRectTransform.Get();
    return rt ? Engine::Vector2(rt->GetLocalPosition()) : Engine::Vector2(0);
}

void InputJoyStick::UpdateFromPointer(const Engine::PointerEventData& eventData) {
    Engine::RectTransform* thumb = ThumbRect();
    // A range of zero or less would break the divisions and the clamp bounds below.
    if (!thumb || MovementRange <= 0)
        return;
    // The thumb goes where the pointer is, in its parent's space (one unit
    // is one pixel on an unscaled screen-space canvas)...
    Engine::Vector2 local = Engine::Vector2(thumb->GetLocalPosition());
    // Under a parent that is no RectTransform, local keeps the thumb's present position and the
    // axes are computed from that.
    if (auto* parent = dynamic_cast<Engine::RectTransform*>(thumb->GetParent()))
        Engine::ScreenPointToLocalPoint(*parent, eventData.position, eventData.pressEventCamera, local);
    // ...but no further than MovementRange from the centre, keeping the direction.
    const float length = glm::length(local);
    // With a range of 50, a pointer at (60, 80) is 100 away and is scaled by 0.5 to (30, 40),
    // which raises 0.6 and 0.8. The test also keeps a zero length out of the division.
    if (length > MovementRange)
        local *= MovementRange / length;
    thumb->SetLocalPosition(Engine::Vector3(local, thumb->GetLocalPosition().z));
    // The scaled vector can exceed the range by a rounding error; the clamp keeps the raised value
    // within -1 to 1.
    const float x = std::clamp(local.x, -MovementRange, MovementRange) / MovementRange;
    const float y = std::clamp(local.y, -MovementRange, MovementRange) / MovementRange;
    RaiseInput(Horizontal, InvertX ? -x : x);
    RaiseInput(Verticle, InvertY ? -y : y);
}

void InputJoyStick::OnPointerDown(Engine::PointerEventData& eventData) {
    UpdateFromPointer(eventData);
}

void InputJoyStick::OnDrag(Engine::PointerEventData& eventData) {
    UpdateFromPointer(eventData);
}

void InputJoyStick::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
    ResetToDefaultState();
}

void InputJoyStick::OnEndDrag(Engine::PointerEventData& eventData) {
    (void)eventData;
    ResetToDefaultState();
}

void InputJoyStick::OnDisable() {
    ResetToDefaultState();
}

void InputJoyStick::ResetToDefaultState() {
    if (Engine::RectTransform* thumb = ThumbRect())
        thumb->SetLocalPosition(Engine::Vector3(thumbStartPosition, thumb->GetLocalPosition().z));
    RaiseInput(Horizontal, 0.0f);
    RaiseInput(Verticle, 0.0f);
}

FF_TYPE(InputJoyStick, "Quorvane.Template.Common.Input.AdditionalComponents.InputJoyStick", InputCaller) {
    t.Implements<Kestrin::Core::IPostResolved, Engine::IPointerDownHandler, Engine::IPointerUpHandler,
                 Engine::IDragHandler, Engine::IEndDragHandler>()
        .Field("Base", &InputJoyStick::Base)
        .Field("Thumb", &InputJoyStick::Thumb)
        .Field("Horizontal", &InputJoyStick::Horizontal)
        .Field("Verticle", &InputJoyStick::Verticle)
        .Field("InvertX", &InputJoyStick::InvertX)
        .Field("InvertY", &InputJoyStick::InvertY)
        .Field("MovementRange", &InputJoyStick::MovementRange);
}

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

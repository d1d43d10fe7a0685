/*
 * Turns the pad's raised values into read-out numbers and a marker position, one axis per call.
 * The scaled value is stored first, so the read-out works without a marker.
 */
#include "app/gallery/GalleryTouchPad.hpp"

#include <algorithm>

namespace App::Gallery {

void GalleryTouchPad::RaiseInput(InputType type, float value) {
    // Other input types are dropped, and while silenced the last values and the marker stay as
    // they are.
    if (type == InputType::None || Silenced() || (type != HorizontalType && type != VecrticalType))
        return;
    const bool horizontal = type == HorizontalType;
    (horizontal ? last.x : last.y) = Sensitivity * value;
    Engine::RectTransform* marker = Marker.Get();
    auto* pad = GetGameObject()->GetRectTransform();
    if (!marker || !pad)
        return;
    // The pad raises minus the finger's movement over the screen's longer side:
    // undone, the marker moves with the finger, in the canvas's units.
    const Engine::RectTransform::Rect own = pad->GetRect(), onScreen = pad->GetWorldRect();
    const float canvasPerPixel = onScreen.width > 0 ? own.width / onScreen.width : 1.0f;
    // With a longer side of 960 pixels and 2 canvas units per pixel, a value of -0.05 moves the
    // marker by 96.
    const float moved = -value * MaxScreenSide() * canvasPerPixel;
    const Engine::RectTransform::Rect dot = marker->GetRect();
    if (horizontal) {
        // A pad 200 wide with a dot 40 wide leaves 80 either way, so the dot's edge stops at the
        // pad's.
        const float room = std::max(0.0f, (own.width - dot.width) * 0.5f);
        offset.x = std::clamp(offset.x + moved, -room, room);
    } else {
        const float room = std::max(0.0f, (own.height - dot.height) * 0.5f);
        offset.y = std::clamp(offset.y + moved, -room, room);
    }
    marker->SetAnchoredPosition(offset);
}

FF_TYPE(GalleryTouchPad, "App.Gallery.GalleryTouchPad",
        Quorvane::Template::Common::Input::AdditionalComponents::InputTouchPad) {
    t.Field("Marker", &GalleryTouchPad::Marker);
}

} // namespace App::Gallery

#pragma once
#include "template/common/input/additional_components/InputTouchPad.hpp"

#include "engine/core/object/Transform.hpp"

namespace App::Gallery {

// The gallery's touch pad: the template's touch pad (its capture, its deltas
// every frame, the finger the Fire button hands it) whose values move a marker
// on the pad and are shown on a read-out line of their own, instead of going
// into the input channels. The gallery has five channels for its seven
// controls: streaming into the axes the joystick holds, the pad wrote them
// back to 0 every frame while Fire steered it.
class GalleryTouchPad : public Quorvane::Template::Common::Input::AdditionalComponents::InputTouchPad {
    FF_OBJECT(GalleryTouchPad)
public:
    using InputType = Quorvane::Template::Common::Input::InputType;

    Engine::Ref<Engine::RectTransform> Marker; // follows the finger's way over the pad

    using InputTouchPad::RaiseInput;
    void RaiseInput(InputType type, float value) override;
    // What the pad raised on its last frame, per axis (Sensitivity applied).
    Engine::Vector2 LastValues() const { return last; }
    // The finger's way since the pad's start, in the pad's own units, within the pad.
    Engine::Vector2 MarkerOffset() const { return offset; }

private:
    Engine::Vector2 last{0};
    Engine::Vector2 offset{0};
};

} // namespace App::Gallery

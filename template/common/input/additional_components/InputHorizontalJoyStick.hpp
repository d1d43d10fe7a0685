/*
 * Declares an on-screen control that reports pointer movement along x as one input value, caching
 * its transforms on first use.
 */
#pragma once
#include "template/common/input/additional_components/InputCaller.hpp"

#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

// A stick along x only: the thumb slides on the base's axis up to
// MovementRange either way.
class InputHorizontalJoyStick : public InputCaller,
                                public Kestrin::Core::IPostResolved,
                                public Engine::IPointerDownHandler,
                                public Engine::IPointerUpHandler,
                                public Engine::IDragHandler,
                                public Engine::IEndDragHandler {
    FF_OBJECT(InputHorizontalJoyStick)
public:
    // Pointer positions are converted into this image's local space; without it presses and drags
    // do nothing.
    Engine::Ref<Engine::Image> Base;
    Engine::Ref<Engine::Image> Thumb;
    // None makes the stick raise nothing, though the thumb still moves.
    InputType Horizontal = InputType::Horizontal;
    bool InvertX = false;
    // Largest x offset of the thumb and the divisor that scales it to [-1, 1]; at 0 or below,
    // presses and drags are ignored.
    float MovementRange = 100;

    void PostResolved() override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;
    void ResetToDefaultState() override;
    Engine::Vector2 ThumbPosition() const;

protected:
    void OnDisable() override;

private:
    void UpdateFromPointer(const Engine::PointerEventData& eventData);
    void Resolve();

    Engine::Ref<Engine::RectTransform> thumbRectTransform;
    Engine::Ref<Engine::RectTransform> baseRectTransform;
    // Where a reset returns the thumb; x and y only, z keeps its value at that moment.
    Engine::Vector2 thumbStartPosition{0};
    bool resolved = false;
};

} // namespace Quorvane::Template::Common::Input::AdditionalComponents

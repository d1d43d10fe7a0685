#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/render/Camera.hpp"

namespace Game {

// Turns the primary pointer into a steering direction: the unit vector from
// where the finger came down to where it is now, or zero while nothing is held.
class TouchController : public Engine::Behaviour {
    FF_OBJECT(TouchController)
public:
    Engine::Ref<Engine::Camera> camera;
    bool isMoveblePlayer = true;

    // Unit drag direction in screen axes (x right, y up), or zero.
    Engine::Vector2 DirectionMove{0};

    bool IsDrag() const { return isDrag; }
    const Engine::Vector2& MousePointStart() const { return mousePointStart; }
    const Engine::Vector2& MousePointEnd() const { return mousePointEnd; }

    // Reads the pointer of this frame. Every frame does it once; a physics
    // step may do it again before it moves her, so the step that follows the
    // finger's move already steers. Reading twice in a frame changes nothing.
    void Sample();

protected:
    void Update() override;

private:
    bool isDrag = false;
    Engine::Vector2 mousePointStart{0};
    Engine::Vector2 mousePointEnd{0};
    float deep = 10;
};

} // namespace Game

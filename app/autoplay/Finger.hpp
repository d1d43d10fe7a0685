#pragma once
#include "engine/core/util/Math.hpp"

namespace App::Autoplay {

// The bots' one finger on the screen: every press, move and release goes
// through the engine's input queue, as a touch would, in screen pixels from
// the lower left corner.
class Finger {
public:
    // A press in this frame and its release in the next (Settle releases it).
    void Tap(const Engine::Vector2& at);
    // Releases a tap of the frame before; true when there was one (that frame is spent on it).
    bool Settle();

    void Press(const Engine::Vector2& at);
    void MoveTo(const Engine::Vector2& at);
    void Release();

    bool IsDown() const { return down; }
    // Where the press came down, and where the finger is now.
    const Engine::Vector2& PressedAt() const { return pressedAt; }
    const Engine::Vector2& At() const { return at; }

private:
    bool down = false;
    bool tapping = false;
    Engine::Vector2 pressedAt{0};
    Engine::Vector2 at{0};
};

} // namespace App::Autoplay

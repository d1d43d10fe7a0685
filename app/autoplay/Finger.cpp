/*
 * Turns a bot's gestures into mouse events; the down flag keeps moves and releases from being sent
 * without a press.
 */
#include "app/autoplay/Finger.hpp"

#include "engine/input/Input.hpp"

namespace App::Autoplay {

void Finger::Tap(const Engine::Vector2& p) {
    Press(p);
    tapping = true;
}

bool Finger::Settle() {
    if (!tapping)
        return false;
    // Cleared so that the next call returns false and the bot can act again.
    tapping = false;
    Release();
    return true;
}

void Finger::Press(const Engine::Vector2& p) {
    Engine::InputSystem::Get().MouseMove(p);
    Engine::InputSystem::Get().MouseDown(p);
    down = true;
    pressedAt = p;
    at = p;
}

void Finger::MoveTo(const Engine::Vector2& p) {
    if (!down)
        return;
    Engine::InputSystem::Get().MouseMove(p);
    at = p;
}

void Finger::Release() {
    // Lifts at the last position sent.
    if (down)
        Engine::InputSystem::Get().MouseUp(at);
    down = false;
}

} // namespace App::Autoplay

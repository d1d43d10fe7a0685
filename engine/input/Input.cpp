/*
 * Answers polling calls about mouse, touches and keys from a state that changes once per frame.
 * Reports and due script entries wait in a queue; OnFrameBegin clears the last frame's edges, then
 * applies the queue in order through Apply. The static Input methods read the current world's
 * InputSystem and change nothing. The first finger down also drives the pointer and button 0
 * unless a mouse event came earlier in that frame, and fingerHoldsButton records which of the two
 * pressed the button.
 */
#include "engine/input/Input.hpp"

#include <algorithm>

namespace Engine {

namespace {

// Null when there is no current world or it has no InputSystem; the readers below then answer
// false, zero or empty. Polling never creates the system, unlike InputSystem::Get.
const InputSystem::State* CurrentState() {
    World* w = World::Current();
    if (!w)
        return nullptr;
    InputSystem* s = w->FindSystem<InputSystem>();
    return s ? &s->GetState() : nullptr;
}

bool Has(const std::vector<int>& v, int k) {
    return std::find(v.begin(), v.end(), k) != v.end();
}

// Keeps an edge list free of duplicates when a key goes down, up and down again within one frame.
void AddOnce(std::vector<int>& v, int k) {
    if (!Has(v, k))
        v.push_back(k);
}

} // namespace

// The range check must come before the index, since the state holds three buttons; another number
// reads as not pressed.
bool Input::GetMouseButton(int b) {
    const auto* s = CurrentState();
    return s && b >= 0 && b < 3 && s->buttons[b];
}
bool Input::GetMouseButtonDown(int b) {
    const auto* s = CurrentState();
    return s && b >= 0 && b < 3 && s->down[b];
}
bool Input::GetMouseButtonUp(int b) {
    const auto* s = CurrentState();
    return s && b >= 0 && b < 3 && s->up[b];
}
Vector2 Input::MousePosition() {
    const auto* s = CurrentState();
    return s ? s->mousePosition : Vector2(0);
}
Vector2 Input::MouseDelta() {
    const auto* s = CurrentState();
    return s ? s->mouseDelta : Vector2(0);
}
Vector2 Input::MousePressPosition(int b) {
    const auto* s = CurrentState();
    return s && b >= 0 && b < 3 ? s->pressPosition[b] : Vector2(0);
}
int Input::TouchCount() {
    const auto* s = CurrentState();
    return s ? static_cast<int>(s->touches.size()) : 0;
}
// An index out of range gives a default Touch, which has finger id 0 and phase Began, so
// TouchCount decides whether an index is real.
Touch Input::GetTouch(int index) {
    const auto* s = CurrentState();
    if (!s || index < 0 || index >= static_cast<int>(s->touches.size()))
        return Touch{};
    return s->touches[static_cast<size_t>(index)];
}
std::vector<Touch> Input::Touches() {
    const auto* s = CurrentState();
    return s ? s->touches : std::vector<Touch>{};
}
bool Input::GetKey(KeyCode k) {
    const auto* s = CurrentState();
    return s && Has(s->keysHeld, static_cast<int>(k));
}
bool Input::GetKeyDown(KeyCode k) {
    const auto* s = CurrentState();
    return s && Has(s->keysDown, static_cast<int>(k));
}
bool Input::GetKeyUp(KeyCode k) {
    const auto* s = CurrentState();
    return s && Has(s->keysUp, static_cast<int>(k));
}

// ---------------------------------------------------------------------------
void InputSystem::Queue(const InputEvent& e) {
    queue.push_back(e);
}

void InputSystem::OnFrameBegin() {
    // Last frame's edges and finished touches go.
    for (int i = 0; i < 3; ++i)
        state.down[i] = state.up[i] = false;
    state.mouseDelta = Vector2(0);
    state.keysDown.clear();
    state.keysUp.clear();
    state.touches.erase(std::remove_if(state.touches.begin(), state.touches.end(),
                                       [](const Touch& t) {
                                           return t.phase == TouchPhase::Ended ||
                                                  t.phase == TouchPhase::Canceled;
                                       }),
                        state.touches.end());
    // Erasing shifts the later touches, so the index is rebuilt: with fingers 4, 7 and 9 down and
    // 7 finished, finger 9 moves from index 2 to 1.
    activeTouches.clear();
    for (size_t i = 0; i < state.touches.size(); ++i) {
        Touch& t = state.touches[i];
        // A finger that stays down without an event this frame reads as Stationary; a TouchMove
        // applied below turns it into Moved.
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0);
        t.beganThisFrame = false;
        activeTouches[t.fingerId] = i;
    }

    // Counted before the comparison, so an entry for frame 1 runs in the first frame after
    // loading. The cursor only moves forward, which needs the script sorted by frame.
    ++scriptFrame;
    while (scriptCursor < script.size() && script[scriptCursor].frame <= scriptFrame) {
        const Scripted& s = script[scriptCursor++];
        if (s.quit) {
            if (World* w = World::Current())
                w->RequestQuit();
        } else
            queue.push_back(s.event);
    }

    bool realMouse = false;
    std::vector<InputEvent> events;
    // The queue is emptied before the loop, so an event the observer queues waits for the next
    // frame and cannot disturb the iteration.
    events.swap(queue);
    for (const InputEvent& e : events) {
        if (observer)
            observer(e);
        // The observer has already seen the event, even one that Apply ignores, such as a second
        // KeyDown for a held key.
        Apply(e, realMouse);
    }
}

// The pointer leads into state.touches and holds only until a touch is added or removed there.
Touch* InputSystem::FindActiveTouch(int fingerId) {
    auto it = activeTouches.find(fingerId);
    return it == activeTouches.end() ? nullptr : &state.touches[it->second];
}

void InputSystem::Apply(const InputEvent& e, bool& realMouse) {
    using T = InputEvent::Type;
    switch (e.type) {
    case T::MouseDown:
    case T::MouseUp:
    case T::MouseMove:
        // Counts from this event on: touches applied earlier in the same frame have already moved
        // the pointer.
        realMouse = true;
        ApplyMouse(e);
        break;
    case T::TouchDown:
        ApplyTouchDown(e, realMouse);
        break;
    case T::TouchMove:
        if (Touch* t = FindActiveTouch(e.id)) {
            // Movement adds up over the frame: x going 100, 110, 125 gives a delta of 25.
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            // Began outlasts moves in the same frame, so a poller still sees the finger come down.
            if (t->phase != TouchPhase::Began)
                t->phase = TouchPhase::Moved;
            if (e.id == state.primaryFinger && !realMouse)
                MoveMouse(e.position);
        }
        break;
    case T::TouchUp:
    case T::TouchCancel:
        ApplyTouchEnd(e, realMouse);
        break;
    case T::KeyDown:
        // Repeated downs for a held key make no new edge. A key pressed and released within one
        // frame ends up in both keysDown and keysUp but not in keysHeld.
        if (!Has(state.keysHeld, e.id)) {
            state.keysHeld.push_back(e.id);
            AddOnce(state.keysDown, e.id);
        }
        break;
    case T::KeyUp:
        if (Has(state.keysHeld, e.id)) {
            state.keysHeld.erase(std::remove(state.keysHeld.begin(), state.keysHeld.end(), e.id),
                                 state.keysHeld.end());
            AddOnce(state.keysUp, e.id);
        }
        break;
    }
}

void InputSystem::MoveMouse(Vector2 p) {
    state.mouseDelta += p - state.mousePosition;
    state.mousePosition = p;
}

void InputSystem::ApplyMouse(const InputEvent& e) {
    MoveMouse(e.position);
    if (e.type == InputEvent::Type::MouseDown && e.id >= 0 && e.id < 3) {
        state.buttons[e.id] = true;
        state.down[e.id] = true;
        state.pressPosition[e.id] = e.position;
        // The mouse now owns button 0, so lifting the primary finger will not release it.
        if (e.id == 0)
            fingerHoldsButton = false;
    } else if (e.type == InputEvent::Type::MouseUp) {
        if (e.id == 0)
            fingerHoldsButton = false;
        // An up without a matching press leaves no edge.
        if (e.id >= 0 && e.id < 3 && state.buttons[e.id]) {
            state.buttons[e.id] = false;
            state.up[e.id] = true;
        }
    }
}

void InputSystem::ApplyTouchDown(const InputEvent& e, bool realMouse) {
    if (Touch* t = FindActiveTouch(e.id)) {
        // A repeated down for a finger that is down: treat it as a move.
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        return;
    }
    Touch t;
    t.fingerId = e.id;
    t.position = e.position;
    t.phase = TouchPhase::Began;
    t.beganThisFrame = true;
    // Taken before push_back, when the size is the index the new touch will get.
    activeTouches[e.id] = state.touches.size();
    state.touches.push_back(t);
    if (state.primaryFinger >= 0)
        return;
    // The first finger down stands in for mouse button 0, unless a real mouse is in use.
    state.primaryFinger = e.id;
    // The finger becomes primary even when this is skipped, but then it does not hold the button
    // and its lift leaves the button alone.
    if (!realMouse && !state.buttons[0]) {
        MoveMouse(e.position);
        state.buttons[0] = true;
        state.down[0] = true;
        state.pressPosition[0] = e.position;
        fingerHoldsButton = true;
    }
}

void InputSystem::ApplyTouchEnd(const InputEvent& e, bool realMouse) {
    Touch* t = FindActiveTouch(e.id);
    if (!t)
        return;
    t->deltaPosition += e.position - t->position;
    t->position = e.position;
    t->phase = e.type == InputEvent::Type::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
    // The touch stays in state.touches as Ended or Canceled until the next frame begins. Only its
    // index goes, so the same finger id can come down again this frame as a new touch.
    activeTouches.erase(e.id);
    if (e.id != state.primaryFinger)
        return;
    // Fingers already down do not take over; the next one to come down becomes primary.
    state.primaryFinger = -1;
    if (!realMouse)
        MoveMouse(e.position);
    if (fingerHoldsButton && state.buttons[0]) {
        state.buttons[0] = false;
        state.up[0] = true;
    }
    fingerHoldsButton = false;
}

} // namespace Engine

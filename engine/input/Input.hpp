#pragma once
#include "engine/core/util/Math.hpp"
#include "engine/core/world/World.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

// Keys the game reads. The phone's back key arrives as Escape.
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow,
    RightArrow,
    LeftArrow,
    LeftShift = 304,
    LeftControl = 306,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen. Positions are pixels from the lower left corner.
struct Touch {
    int fingerId = 0;
    Vector2 position{0};
    Vector2 deltaPosition{0}; // movement during this frame
    TouchPhase phase = TouchPhase::Began;
    // Set for the frame the finger came down, even when it also lifted in it.
    bool beganThisFrame = false;
};

// What the platform (or a test, or a replayed script) reports.
struct InputEvent {
    enum class Type {
        MouseDown,
        MouseUp,
        MouseMove,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        KeyDown,
        KeyUp
    };
    Type type = Type::MouseMove;
    int id = 0;          // mouse button, finger id or key code
    Vector2 position{0}; // pixels from the lower left corner
};

// Per-frame input state of the current world, read by polling. Events queued
// during a frame take effect at the start of the next one, so "down this
// frame" means: reported since the previous frame.
class Input {
public:
    // Button 0 is the primary pointer: the left mouse button, or the first finger.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 MousePosition();
    static Vector2 MouseDelta();
    // Where button `button` last went down. A press and its first move can be
    // reported in the same frame; this tells the two apart.
    static Vector2 MousePressPosition(int button);

    static int TouchCount();
    static Touch GetTouch(int index);
    static std::vector<Touch> Touches();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
};

// The engine system behind Input: applies queued events at the start of each
// frame and replays input scripts.
class InputSystem : public EngineSystem {
public:
    int Order() const override { return -1000; }
    void OnFrameBegin() override;

    void Queue(const InputEvent& e);
    // Told of every event as it takes effect, at the start of the frame it counts
    // in (a recorded run keeps them); empty to stop.
    void SetObserver(std::function<void(const InputEvent&)> observer) {
        this->observer = std::move(observer);
    }
    // Shorthands for tests and the headless host.
    void MouseDown(Vector2 p, int button = 0) { Queue({InputEvent::Type::MouseDown, button, p}); }
    void MouseMove(Vector2 p) { Queue({InputEvent::Type::MouseMove, 0, p}); }
    void MouseUp(Vector2 p, int button = 0) { Queue({InputEvent::Type::MouseUp, button, p}); }
    void TouchDown(int finger, Vector2 p) { Queue({InputEvent::Type::TouchDown, finger, p}); }
    void TouchMove(int finger, Vector2 p) { Queue({InputEvent::Type::TouchMove, finger, p}); }
    void TouchUp(int finger, Vector2 p) { Queue({InputEvent::Type::TouchUp, finger, p}); }
    void KeyDown(KeyCode k) { Queue({InputEvent::Type::KeyDown, static_cast<int>(k), {}}); }
    void KeyUp(KeyCode k) { Queue({InputEvent::Type::KeyUp, static_cast<int>(k), {}}); }

    // An input script: one event per line, "<frame> <event> <args>", frames
    // counted from the first frame after loading (1 = the next frame).
    //   12 mouse_down 270 480      (optional button after the position)
    //   13 mouse_move 280 480
    //   14 mouse_up 280 480
    //   20 touch_down 0 100 200    (finger id, then the position)
    //   21 touch_move 0 110 200
    //   22 touch_up 0 110 200
    //   30 key_down Escape         (a key name or code)
    //   31 key_up Escape
    //   40 quit                    (asks the world to stop)
    // Two-finger gestures (fingers GestureFingers, down on the given frame,
    // moving in a straight line over N frames, lifting on the frame after):
    //   50 two_finger 200 480 340 480 240 480 300 480 20   (two starts, two ends, N)
    //   80 pinch 270 480 300 100 20  (centre, start and end distance apart on x, N)
    // Positions are pixels from the lower left corner; '#' starts a comment.
    // Returns false, with `error` naming the line, when the script is malformed.
    bool LoadScript(const std::string& text, std::string& error);
    static constexpr int GestureFingers[2] = {10, 11};
    // About four and a half hours at 60 frames per second.
    static constexpr int64_t MaxScriptFrame = 1000000;
    static constexpr double MaxCoordinate = 1000000;
    bool LoadScriptFile(const std::filesystem::path& file, std::string& error);
    bool ScriptFinished() const { return scriptCursor >= script.size(); }

    // The state read by Input.
    struct State {
        bool buttons[3] = {false, false, false};
        bool down[3] = {false, false, false};
        bool up[3] = {false, false, false};
        Vector2 mousePosition{0};
        Vector2 mouseDelta{0};
        Vector2 pressPosition[3] = {Vector2(0), Vector2(0), Vector2(0)};
        std::vector<Touch> touches;
        std::vector<int> keysHeld, keysDown, keysUp;
        int primaryFinger = -1; // the finger that stands in for mouse button 0
    };
    const State& GetState() const { return state; }

    static InputSystem& Get() { return World::Get().GetOrAddSystem<InputSystem>(); }
    static bool ParseKey(const std::string& name, KeyCode& out);

private:
    // `realMouse`: a mouse event came this frame, so fingers leave the pointer alone.
    void Apply(const InputEvent& e, bool& realMouse);
    void MoveMouse(Vector2 p);
    void ApplyMouse(const InputEvent& e);
    void ApplyTouchDown(const InputEvent& e, bool realMouse);
    void ApplyTouchEnd(const InputEvent& e, bool realMouse);
    struct Scripted {
        int64_t frame;
        InputEvent event;
        bool quit = false;
    };
    // Adds what one line of a script holds to `parsed`; false with `problem` set when it is malformed.
    static bool ReadScriptLine(std::string line, std::vector<Scripted>& parsed, std::string& problem);
    static void AddGesture(int64_t frame, const Vector2 (&from)[2], const Vector2 (&to)[2], int frames,
                           std::vector<Scripted>& parsed);
    Touch* FindActiveTouch(int fingerId);
    State state;
    // Finger id -> index in state.touches of its touch while it is down, so a
    // frame with thousands of touches is not a quadratic search.
    std::unordered_map<int, size_t> activeTouches;
    // Button 0 was pressed by the primary finger (not by the mouse), so that
    // finger's lift releases it and nothing else does.
    bool fingerHoldsButton = false;
    std::vector<InputEvent> queue;
    std::function<void(const InputEvent&)> observer;
    std::vector<Scripted> script;
    size_t scriptCursor = 0;
    int64_t scriptFrame = 0;
};

} // namespace Engine

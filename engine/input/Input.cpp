#include "engine/input/Input.hpp"

#include "engine/core/asset/FileRead.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Strings.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace Engine {

namespace {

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

void AddOnce(std::vector<int>& v, int k) {
    if (!Has(v, k))
        v.push_back(k);
}

} // namespace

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
int Input::TouchCount() {
    const auto* s = CurrentState();
    return s ? static_cast<int>(s->touches.size()) : 0;
}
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
    activeTouches.clear();
    for (size_t i = 0; i < state.touches.size(); ++i) {
        Touch& t = state.touches[i];
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0);
        t.beganThisFrame = false;
        activeTouches[t.fingerId] = i;
    }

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
    events.swap(queue);
    for (const InputEvent& e : events) {
        if (observer)
            observer(e);
        Apply(e, realMouse);
    }
}

Touch* InputSystem::FindActiveTouch(int fingerId) {
    auto it = activeTouches.find(fingerId);
    return it == activeTouches.end() ? nullptr : &state.touches[it->second];
}

void InputSystem::Apply(const InputEvent& e, bool& realMouse) {
    using T = InputEvent::Type;
    auto find = [&](int id) { return FindActiveTouch(id); };
    auto moveMouse = [&](Vector2 p) {
        state.mouseDelta += p - state.mousePosition;
        state.mousePosition = p;
    };
    switch (e.type) {
    case T::MouseDown:
        realMouse = true;
        moveMouse(e.position);
        if (e.id >= 0 && e.id < 3) {
            state.buttons[e.id] = true;
            state.down[e.id] = true;
            if (e.id == 0)
                fingerHoldsButton = false;
        }
        break;
    case T::MouseUp:
        realMouse = true;
        moveMouse(e.position);
        if (e.id == 0)
            fingerHoldsButton = false;
        if (e.id >= 0 && e.id < 3 && state.buttons[e.id]) {
            state.buttons[e.id] = false;
            state.up[e.id] = true;
        }
        break;
    case T::MouseMove:
        realMouse = true;
        moveMouse(e.position);
        break;
    case T::TouchDown: {
        if (Touch* t = find(e.id)) {
            // A repeated down for a finger that is down: treat it as a move.
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            break;
        }
        Touch t;
        t.fingerId = e.id;
        t.position = e.position;
        t.phase = TouchPhase::Began;
        t.beganThisFrame = true;
        activeTouches[e.id] = state.touches.size();
        state.touches.push_back(t);
        if (state.primaryFinger < 0) {
            state.primaryFinger = e.id;
            if (!realMouse && !state.buttons[0]) {
                moveMouse(e.position);
                state.buttons[0] = true;
                state.down[0] = true;
                fingerHoldsButton = true;
            }
        }
        break;
    }
    case T::TouchMove:
        if (Touch* t = find(e.id)) {
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            if (t->phase != TouchPhase::Began)
                t->phase = TouchPhase::Moved;
            if (e.id == state.primaryFinger && !realMouse)
                moveMouse(e.position);
        }
        break;
    case T::TouchUp:
    case T::TouchCancel:
        if (Touch* t = find(e.id)) {
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            t->phase = e.type == T::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
            activeTouches.erase(e.id);
            if (e.id == state.primaryFinger) {
                state.primaryFinger = -1;
                if (!realMouse)
                    moveMouse(e.position);
                if (fingerHoldsButton && state.buttons[0]) {
                    state.buttons[0] = false;
                    state.up[0] = true;
                }
                fingerHoldsButton = false;
            }
        }
        break;
    case T::KeyDown:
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

bool InputSystem::ParseKey(const std::string& name, KeyCode& out) {
    const std::string n = Lower(name);
    static const std::pair<const char*, KeyCode> names[] = {
        {"escape", KeyCode::Escape},
        {"back", KeyCode::Escape},
        {"space", KeyCode::Space},
        {"return", KeyCode::Return},
        {"enter", KeyCode::Return},
        {"backspace", KeyCode::Backspace},
        {"tab", KeyCode::Tab},
        {"delete", KeyCode::Delete},
        {"up", KeyCode::UpArrow},
        {"down", KeyCode::DownArrow},
        {"left", KeyCode::LeftArrow},
        {"right", KeyCode::RightArrow},
        {"uparrow", KeyCode::UpArrow},
        {"downarrow", KeyCode::DownArrow},
        {"leftarrow", KeyCode::LeftArrow},
        {"rightarrow", KeyCode::RightArrow},
        {"leftshift", KeyCode::LeftShift},
        {"leftcontrol", KeyCode::LeftControl},
    };
    for (const auto& [k, v] : names)
        if (n == k) {
            out = v;
            return true;
        }
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') {
        out = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (n[0] - 'a'));
        return true;
    }
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') {
        out = static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (n[0] - '0'));
        return true;
    }
    if (!n.empty() &&
        std::all_of(n.begin(), n.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
        n.size() < 6) {
        out = static_cast<KeyCode>(std::stoi(n));
        return true;
    }
    return false;
}

bool InputSystem::LoadScript(const std::string& text, std::string& error) {
    std::vector<Scripted> parsed;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // Editors may start a UTF-8 file with a byte-order mark.
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        // Scripts are text: a NUL would end a number early where a C string is
        // read, and other control bytes are a damaged or forged file. A tab
        // separates like a space, and a CR may end a line written on Windows.
        for (size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool allowed = c == '\t' || (c == '\r' && i + 1 == line.size());
            if ((c < 0x20 && !allowed) || c == 0x7F)
                return fail(fmt::format("a control byte (\\x{0:02X}) at column {1}; a script is plain text",
                                        static_cast<unsigned>(c), i + 1));
        }
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::string frameText;
        if (!(ls >> frameText))
            continue;
        int64_t frame = 0;
        try {
            size_t used = 0;
            frame = std::stoll(frameText, &used);
            if (used != frameText.size() || frame < 1)
                return fail("the frame number '" + Excerpt(frameText) +
                            "' is not a whole number of at least 1");
        } catch (...) {
            return fail("the frame number '" + Excerpt(frameText) + "' is not a whole number of at least 1");
        }
        // A headless replay runs until its last event: a frame far away would run for ever.
        if (frame > MaxScriptFrame)
            return fail(fmt::format("the frame number {0} is beyond the last frame a script may name ({1})",
                                    frameText, MaxScriptFrame));
        std::string kind;
        if (!(ls >> kind))
            return fail("an event name is missing");
        kind = Lower(kind);
        Scripted s{frame, {}, false};
        std::string positionError;
        auto readCoordinate = [&](float& out) {
            std::string text;
            if (!(ls >> text))
                return false;
            char* end = nullptr;
            errno = 0;
            const double v = std::strtod(text.c_str(), &end);
            if (*end || text.empty() || !std::isfinite(v) || std::fabs(v) > MaxCoordinate) {
                positionError = fmt::format("'{0}' is not a position coordinate (a number from -{1} to {1})",
                                            Excerpt(text), static_cast<int>(MaxCoordinate));
                return false;
            }
            out = static_cast<float>(v);
            return true;
        };
        auto readPos = [&](Vector2& p) { return readCoordinate(p.x) && readCoordinate(p.y); };
        auto positionFail = [&](const std::string& what) {
            return fail(positionError.empty() ? what : positionError);
        };
        using T = InputEvent::Type;
        if (kind == "mouse_down" || kind == "mouse_up" || kind == "mouse_move") {
            s.event.type = kind == "mouse_down" ? T::MouseDown
                           : kind == "mouse_up" ? T::MouseUp
                                                : T::MouseMove;
            if (!readPos(s.event.position))
                return positionFail(fmt::format("'{}' needs a position x y", Excerpt(kind)));
            std::string buttonText;
            if (ls >> buttonText) {
                const bool digits =
                    buttonText.size() < 6 &&
                    std::all_of(buttonText.begin() + (buttonText[0] == '-'), buttonText.end(),
                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
                if (!digits || buttonText == "-")
                    return fail("unexpected '" + Excerpt(buttonText) + "'");
                const int button = std::stoi(buttonText);
                if (button < 0 || button > 2)
                    return fail("mouse button " + std::to_string(button) + " does not exist (0, 1 or 2)");
                s.event.id = button;
            }
        } else if (kind == "touch_down" || kind == "touch_move" || kind == "touch_up" ||
                   kind == "touch_cancel") {
            s.event.type = kind == "touch_down"   ? T::TouchDown
                           : kind == "touch_move" ? T::TouchMove
                           : kind == "touch_up"   ? T::TouchUp
                                                  : T::TouchCancel;
            if (!(ls >> s.event.id) || !readPos(s.event.position))
                return positionFail(Quote(kind) + " needs a finger id and a position x y");
        } else if (kind == "key_down" || kind == "key_up") {
            s.event.type = kind == "key_down" ? T::KeyDown : T::KeyUp;
            std::string key;
            KeyCode code;
            if (!(ls >> key) || !ParseKey(key, code))
                return fail(Quote(kind) + " needs a known key name");
            s.event.id = static_cast<int>(code);
        } else if (kind == "two_finger" || kind == "pinch") {
            // Two fingers down at once, moving in a straight line each, then lifting.
            Vector2 from0, from1, to0, to1;
            float steps = 0;
            if (kind == "two_finger") {
                if (!readPos(from0) || !readPos(from1) || !readPos(to0) || !readPos(to1) || !(ls >> steps))
                    return fail(
                        "'two_finger' needs two start positions, two end positions and a frame count");
            } else {
                Vector2 centre;
                float fromDistance = 0, toDistance = 0;
                if (!readPos(centre) || !(ls >> fromDistance >> toDistance >> steps))
                    return fail("'pinch' needs a centre x y, a start and an end distance and a frame count");
                if (fromDistance < 0 || toDistance < 0)
                    return fail("'pinch' distances cannot be negative");
                const Vector2 half(0.5f, 0);
                from0 = centre - half * fromDistance, from1 = centre + half * fromDistance;
                to0 = centre - half * toDistance, to1 = centre + half * toDistance;
            }
            if (steps < 1 || steps > 100000 || steps != std::floor(steps))
                return fail(Quote(kind) + " needs a whole frame count between 1 and 100000");
            std::string extra;
            if (ls >> extra)
                return fail("unexpected " + Quote(extra));
            const int n = static_cast<int>(steps);
            if (frame > std::numeric_limits<int64_t>::max() - n - 1)
                return fail(Quote(kind) + " would end after the last frame there is");
            auto add = [&](int64_t at, InputEvent::Type type, int finger, Vector2 p) {
                parsed.push_back(Scripted{at, InputEvent{type, finger, p}, false});
            };
            add(frame, T::TouchDown, GestureFingers[0], from0);
            add(frame, T::TouchDown, GestureFingers[1], from1);
            for (int i = 1; i <= n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n);
                add(frame + i, T::TouchMove, GestureFingers[0], from0 + (to0 - from0) * t);
                add(frame + i, T::TouchMove, GestureFingers[1], from1 + (to1 - from1) * t);
            }
            add(frame + n + 1, T::TouchUp, GestureFingers[0], to0);
            add(frame + n + 1, T::TouchUp, GestureFingers[1], to1);
            continue;
        } else if (kind == "quit") {
            s.quit = true;
        } else {
            return fail("unknown event '" + Excerpt(kind) + "'");
        }
        std::string extra;
        if (ls >> extra)
            return fail("unexpected '" + Excerpt(extra) + "'");
        parsed.push_back(s);
    }
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Scripted& a, const Scripted& b) { return a.frame < b.frame; });
    script = std::move(parsed);
    scriptCursor = 0;
    scriptFrame = 0;
    return true;
}

bool InputSystem::LoadScriptFile(const std::filesystem::path& file, std::string& error) {
    // A folder must not pass for an empty script, nor /dev/zero read until memory runs out.
    std::string text, readError;
    if (!ReadFileLimited(file, FileLimits::InputScript, text, readError)) {
        error = "cannot read the input script: " + readError;
        return false;
    }
    std::string inner;
    if (!LoadScript(text, inner)) {
        error = file.string() + ": " + inner;
        return false;
    }
    return true;
}

} // namespace Engine

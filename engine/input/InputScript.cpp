// The input script reader: recorded or written pointer, touch and key events
// at frame numbers, refused line by line with the reason when malformed.
#include "engine/input/Input.hpp"

#include "engine/core/asset/FileRead.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Strings.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace Engine {

// Tries the name table, then a single letter or digit, then a numeric key code, ignoring case. The
// order matters: "7" is the key Alpha7 (code 55), while "07" is code 7. `out` is left untouched
// when nothing matches.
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
    // Letters have consecutive codes from A = 97, so "c" gives 97 + 2 = 99.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') {
        out = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (n[0] - 'a'));
        return true;
    }
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') {
        out = static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (n[0] - '0'));
        return true;
    }
    // At most five digits, so std::stoi cannot overflow. The code need not be one of the named
    // enumerators.
    if (!n.empty() &&
        std::all_of(n.begin(), n.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
        n.size() < 6) {
        out = static_cast<KeyCode>(std::stoi(n));
        return true;
    }
    return false;
}

namespace {

// The words of one script line after its frame number, read in turn.
class ScriptLine {
public:
    // Words are split at whitespace and consumed in order, so the readers below must ask for them
    // in the order the script line has them.
    explicit ScriptLine(const std::string& text) : in(text) {}
    std::istream& Stream() { return in; }
    bool Word(std::string& out) { return bool(in >> out); }
    // A coordinate within MaxCoordinate. A word that is none is named in
    // PositionProblem; a missing word leaves the caller to say what was expected.
    bool Coordinate(float& out) {
        // Read as a whole word first, so "12abc" is refused as one bad coordinate instead of
        // giving 12 and leaving "abc" for the next read.
        std::string text;
        if (!(in >> text))
            return false;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(text.c_str(), &end);
        // `*end` is nonzero when characters follow the number. The finite check refuses "inf",
        // "nan" and numbers too large for a double.
        if (*end || text.empty() || !std::isfinite(v) || std::fabs(v) > InputSystem::MaxCoordinate) {
            positionProblem = fmt::format("'{0}' is not a position coordinate (a number from -{1} to {1})",
                                          Excerpt(text), static_cast<int>(InputSystem::MaxCoordinate));
            return false;
        }
        out = static_cast<float>(v);
        return true;
    }
    // Stops at the first coordinate that fails, so the problem kept is that of x when x is wrong.
    bool Position(Vector2& p) { return Coordinate(p.x) && Coordinate(p.y); }
    // Fails with the position's own problem when there is one, else with `what`.
    bool PositionFail(const std::string& what, std::string& problem) const {
        problem = positionProblem.empty() ? what : positionProblem;
        return false;
    }

private:
    std::istringstream in;
    // Stays empty when a word is missing, which is how PositionFail tells a missing coordinate
    // from a malformed one.
    std::string positionProblem;
};

// Scripts are text: a NUL would end a number early where a C string is read,
// and other control bytes are a damaged or forged file. A tab separates like
// a space, and a CR may end a line written on Windows. Empty when clean.
std::string ControlByteProblem(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // Unsigned, so the bytes of UTF-8 text from 0x80 up do not turn negative and count as
        // control bytes.
        const auto c = static_cast<unsigned char>(line[i]);
        // A CR passes only as the last byte of the line; one in the middle is reported with its
        // column, counted from 1.
        const bool allowed = c == '\t' || (c == '\r' && i + 1 == line.size());
        if ((c < 0x20 && !allowed) || c == 0x7F)
            return fmt::format("a control byte (\\x{0:02X}) at column {1}; a script is plain text",
                               static_cast<unsigned>(c), i + 1);
    }
    return "";
}

bool ReadFrame(const std::string& text, int64_t& frame, std::string& problem) {
    const std::string wrong = "the frame number '" + Excerpt(text) + "' is not a whole number of at least 1";
    try {
        size_t used = 0;
        frame = std::stoll(text, &used);
        // std::stoll stops at the first character that is no digit, so `used` exposes trailing
        // text: "1.5" gives 1 with one character used. Text without a number, or beyond 64 bits,
        // throws and ends in the catch below.
        if (used != text.size() || frame < 1) {
            problem = wrong;
            return false;
        }
    } catch (...) {
        problem = wrong;
        return false;
    }
    // A headless replay runs until its last event: a frame far away would run for ever.
    if (frame > InputSystem::MaxScriptFrame) {
        problem = fmt::format("the frame number {0} is beyond the last frame a script may name ({1})", text,
                              InputSystem::MaxScriptFrame);
        return false;
    }
    return true;
}

using EventType = InputEvent::Type;

bool IsMouse(const std::string& kind) {
    return kind == "mouse_down" || kind == "mouse_up" || kind == "mouse_move";
}
bool IsTouch(const std::string& kind) {
    return kind == "touch_down" || kind == "touch_move" || kind == "touch_up" || kind == "touch_cancel";
}

// "mouse_down x y [button]" and the others of the mouse.
bool ReadMouse(ScriptLine& line, const std::string& kind, InputEvent& e, std::string& problem) {
    e.type = kind == "mouse_down" ? EventType::MouseDown
             : kind == "mouse_up" ? EventType::MouseUp
                                  : EventType::MouseMove;
    if (!line.Position(e.position))
        return line.PositionFail(fmt::format("'{}' needs a position x y", Excerpt(kind)), problem);
    std::string buttonText;
    // The button is optional; without it `id` keeps its default 0, the primary button.
    if (!line.Word(buttonText))
        return true;
    // A leading minus is skipped here so that "-1" reaches the range check and gets the message
    // about a button that does not exist. The length limit keeps std::stoi in range.
    const bool digits = buttonText.size() < 6 &&
                        std::all_of(buttonText.begin() + (buttonText[0] == '-'), buttonText.end(),
                                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    // A lone "-" has no characters left to test, which all_of accepts, so it is refused by name.
    if (!digits || buttonText == "-") {
        problem = "unexpected '" + Excerpt(buttonText) + "'";
        return false;
    }
    const int button = std::stoi(buttonText);
    if (button < 0 || button > 2) {
        problem = "mouse button " + std::to_string(button) + " does not exist (0, 1 or 2)";
        return false;
    }
    e.id = button;
    return true;
}

// "touch_down finger x y" and the others of a finger.
bool ReadTouch(ScriptLine& line, const std::string& kind, InputEvent& e, std::string& problem) {
    e.type = kind == "touch_down"   ? EventType::TouchDown
             : kind == "touch_move" ? EventType::TouchMove
             : kind == "touch_up"   ? EventType::TouchUp
                                    : EventType::TouchCancel;
    // When the finger id cannot be read, no position was tried and the general message is used; a
    // malformed coordinate is named instead.
    if (!(line.Stream() >> e.id) || !line.Position(e.position))
        return line.PositionFail(Quote(kind) + " needs a finger id and a position x y", problem);
    return true;
}

bool ReadKey(ScriptLine& line, const std::string& kind, InputEvent& e, std::string& problem) {
    e.type = kind == "key_down" ? EventType::KeyDown : EventType::KeyUp;
    std::string key;
    KeyCode code;
    // `code` is only set when ParseKey succeeds, so it must not be read on the failing path.
    if (!line.Word(key) || !InputSystem::ParseKey(key, code)) {
        problem = Quote(kind) + " needs a known key name";
        return false;
    }
    e.id = static_cast<int>(code);
    return true;
}

// Two fingers down at once, moving in a straight line each over `frames`
// frames, then lifting.
struct Gesture {
    // Index 0 and 1 match the entries of GestureFingers: finger i goes from from[i] to to[i].
    Vector2 from[2], to[2];
    int frames = 0;
};

// "two_finger" (two starts, two ends, frames) or "pinch" (centre, start and
// end distance, frames) starting at `frame`.
bool ReadGesture(ScriptLine& line, const std::string& kind, int64_t frame, Gesture& g, std::string& problem) {
    // Read as a float so that "2.5" arrives whole and is refused below. Whole numbers up to the
    // limit of 100000 are exact in a float.
    float steps = 0;
    if (kind == "two_finger") {
        if (!line.Position(g.from[0]) || !line.Position(g.from[1]) || !line.Position(g.to[0]) ||
            !line.Position(g.to[1]) || !(line.Stream() >> steps)) {
            problem = "'two_finger' needs two start positions, two end positions and a frame count";
            return false;
        }
    } else {
        Vector2 centre;
        float fromDistance = 0, toDistance = 0;
        if (!line.Position(centre) || !(line.Stream() >> fromDistance >> toDistance >> steps)) {
            problem = "'pinch' needs a centre x y, a start and an end distance and a frame count";
            return false;
        }
        if (fromDistance < 0 || toDistance < 0) {
            problem = "'pinch' distances cannot be negative";
            return false;
        }
        // Half the distance to either side of the centre, on x only. "pinch 270 480 300 100 20"
        // starts the fingers at x 120 and 420 and ends them at 220 and 320, both at y 480.
        const Vector2 half(0.5f, 0);
        g.from[0] = centre - half * fromDistance, g.from[1] = centre + half * fromDistance;
        g.to[0] = centre - half * toDistance, g.to[1] = centre + half * toDistance;
    }
    // The lower limit also protects AddGesture, which divides by the frame count.
    if (steps < 1 || steps > 100000 || steps != std::floor(steps)) {
        problem = Quote(kind) + " needs a whole frame count between 1 and 100000";
        return false;
    }
    // Checked here because ReadScriptLine returns right after a gesture and does not reach its own
    // test for extra words.
    std::string extra;
    if (line.Word(extra)) {
        problem = "unexpected " + Quote(extra);
        return false;
    }
    g.frames = static_cast<int>(steps);
    // The fingers lift on frame + frames + 1. Subtracting from the maximum tests that sum without
    // overflowing it.
    if (frame > std::numeric_limits<int64_t>::max() - g.frames - 1) {
        problem = Quote(kind) + " would end after the last frame there is";
        return false;
    }
    return true;
}

// The pointer or key event a line names, read after its name.
bool ReadEvent(ScriptLine& line, const std::string& kind, InputEvent& e, std::string& problem) {
    // Expects `kind` in lower case, as ReadScriptLine passes it; the comparisons are exact.
    if (IsMouse(kind))
        return ReadMouse(line, kind, e, problem);
    if (IsTouch(kind))
        return ReadTouch(line, kind, e, problem);
    if (kind == "key_down" || kind == "key_up")
        return ReadKey(line, kind, e, problem);
    problem = "unknown event '" + Excerpt(kind) + "'";
    return false;
}

} // namespace

// Parses into a local list and replaces the running script only once each line has been accepted,
// so a malformed script leaves the old one and its progress as they were. `error` is written only
// on failure.
bool InputSystem::LoadScript(const std::string& text, std::string& error) {
    std::vector<Scripted> parsed;
    std::istringstream in(text);
    std::string line, problem;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        // Editors may start a UTF-8 file with a byte-order mark.
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        if (!ReadScriptLine(line, parsed, problem)) {
            error = "line " + std::to_string(lineNo) + ": " + problem;
            return false;
        }
    }
    // OnFrameBegin walks the script with one forward cursor and needs ascending frames, but lines
    // may come in another order and a gesture spans many frames: one at frame 50 over 20 frames
    // overlaps a line for frame 55. The sort is stable so that events of the same frame keep the
    // order they were written in, such as a press before its move.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Scripted& a, const Scripted& b) { return a.frame < b.frame; });
    script = std::move(parsed);
    // Both restart together, so frame numbers count from this load even when a script was already
    // running.
    scriptCursor = 0;
    scriptFrame = 0;
    return true;
}

// Takes the line by value because the comment is cut off in place. Events are added to `parsed`
// only after the whole line has been checked, so a refused line adds none.
bool InputSystem::ReadScriptLine(std::string line, std::vector<Scripted>& parsed, std::string& problem) {
    // Done before the comment is cut, so control bytes inside comments are refused too.
    problem = ControlByteProblem(line);
    if (!problem.empty())
        return false;
    if (auto hash = line.find('#'); hash != std::string::npos)
        line.resize(hash);
    ScriptLine words(line);
    std::string frameText, kind;
    if (!words.Word(frameText))
        return true; // blank, or a comment
    int64_t frame = 0;
    if (!ReadFrame(frameText, frame, problem))
        return false;
    if (!words.Word(kind)) {
        problem = "an event name is missing";
        return false;
    }
    // Event names may be written in any case; the readers and the tests below compare with
    // lower-case names.
    kind = Lower(kind);
    Scripted s{frame, {}, false};
    if (kind == "two_finger" || kind == "pinch") {
        Gesture g;
        if (!ReadGesture(words, kind, frame, g, problem))
            return false;
        AddGesture(frame, g.from, g.to, g.frames, parsed);
        return true;
    }
    // A quit entry keeps a default event that is never queued, since OnFrameBegin looks at `quit`
    // first.
    if (kind == "quit")
        s.quit = true;
    else if (!ReadEvent(words, kind, s.event, problem))
        return false;
    // Words left over mean a mistyped line, such as a second button or a position after a key
    // name, and are refused instead of ignored.
    std::string extra;
    if (words.Word(extra)) {
        problem = "unexpected '" + Excerpt(extra) + "'";
        return false;
    }
    parsed.push_back(s);
    return true;
}

// Spreads a gesture over frames + 2 frames: both fingers down on the first, one move each on the
// following ones, both up on the last. At frame 50 over 20 frames, the downs fall on 50, the moves
// on 51 to 70 and the lifts on 71.
void InputSystem::AddGesture(int64_t frame, const Vector2 (&from)[2], const Vector2 (&to)[2], int frames,
                             std::vector<Scripted>& parsed) {
    auto add = [&](int64_t at, InputEvent::Type type, int finger, Vector2 p) {
        parsed.push_back(Scripted{at, InputEvent{type, finger, p}, false});
    };
    // This finger goes first, so with no other finger down it becomes the primary one and stands
    // in for mouse button 0.
    add(frame, EventType::TouchDown, GestureFingers[0], from[0]);
    add(frame, EventType::TouchDown, GestureFingers[1], from[1]);
    for (int i = 1; i <= frames; ++i) {
        // Each position is worked out from the start, so rounding does not build up, and t is
        // exactly 1 on the last move. From x 200 to 240 over 20 frames, step 10 has t = 0.5 and x
        // = 220.
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        add(frame + i, EventType::TouchMove, GestureFingers[0], from[0] + (to[0] - from[0]) * t);
        add(frame + i, EventType::TouchMove, GestureFingers[1], from[1] + (to[1] - from[1]) * t);
    }
    // Lifting in a frame of its own lets the last move be seen as Moved; in the same frame Ended
    // would replace that phase.
    add(frame + frames + 1, EventType::TouchUp, GestureFingers[0], to[0]);
    add(frame + frames + 1, EventType::TouchUp, GestureFingers[1], to[1]);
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

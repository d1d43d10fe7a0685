/*
 * Turns a File into replay text and back. Write emits the header, the stored values, the result,
 * frame count and hash, then the steps; Read takes them in that same order, so a change to one
 * side needs the matching change in the other. A Reader hands out one line at a time as words, and
 * its range-checked getters throw Damaged through Fail. Read catches what is thrown and turns it
 * into false and a message. The frame count must be read before the steps, because it bounds their
 * frame numbers.
 */
#include "app/replay/ReplayFile.hpp"

#include "engine/core/asset/FileRead.hpp"
#include "engine/core/util/Log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace App::Replay {

namespace {

using Engine::InputEvent;
using Type = InputEvent::Type;

struct EventName {
    Type type;
    const char* name;
};
// Used in both directions: NameOf looks up the word to write, ReadStep the type to read. Renaming
// a word here makes existing recordings that hold it unreadable.
constexpr EventName EventNames[] = {
    {Type::MouseDown, "mouse_down"},     {Type::MouseUp, "mouse_up"},     {Type::MouseMove, "mouse_move"},
    {Type::TouchDown, "touch_down"},     {Type::TouchMove, "touch_move"}, {Type::TouchUp, "touch_up"},
    {Type::TouchCancel, "touch_cancel"}, {Type::KeyDown, "key_down"},     {Type::KeyUp, "key_up"},
};

// Outside text in a message: quoted, control bytes escaped, long text cut.
std::string Quote(const std::string& text) {
    std::string out(1, '\'');
    out += Engine::Excerpt(text, 120);
    out += '\'';
    return out;
}

const char* NameOf(Type t) {
    for (const EventName& e : EventNames)
        if (e.type == t)
            return e.name;
    // A type left out of EventNames is written as "?", which ReadStep then refuses as not a step.
    return "?";
}

// Nine significant digits bring every float back bit for bit.
std::string Float(float v) {
    return fmt::format("{:.9g}", v);
}

// The inverse of Reader::Unquote. Line breaks are escaped, so a value stays on its one line
// whatever it holds; byte 0x01 becomes \x01, while bytes from 0x80 up pass unchanged, which keeps
// UTF-8 text readable.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and wrongly pass the "below
        // 0x20" test.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"')
            out += {'\\', c};
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7f)
            out += fmt::format("\\x{:02x}", u);
        else
            out += c;
    }
    return out + "\"";
}

// Gives one step without its line break. The order of the values is the one ReadStep expects for
// the same word, and floats go through Float so that playback gets the exact bits: 1/60 is written
// as 0.0166666675.
std::string StepLine(const Step& s) {
    const std::string frame = std::to_string(s.frame) + " ";
    switch (s.kind) {
    case Step::Kind::FrameTime:
        return frame + "dt " + Float(s.dt);
    case Step::Kind::Pause:
        return frame + "pause " + (s.paused ? "1" : "0");
    case Step::Kind::Seed:
        return frame + "seed " + std::to_string(s.seed);
    case Step::Kind::Screen:
        return frame + fmt::format("screen {} {} {}", s.width, s.height, Float(s.dpi));
    case Step::Kind::Input:
        break;
    }
    const InputEvent& e = s.input;
    std::string line = frame + NameOf(e.type);
    if (e.type == Type::KeyDown || e.type == Type::KeyUp)
        return line + " " + std::to_string(e.id);
    const std::string at = Float(e.position.x) + " " + Float(e.position.y);
    if (e.type == Type::MouseMove)
        return line + " " + at;
    if (e.type == Type::MouseDown || e.type == Type::MouseUp)
        return line + " " + at + " " + std::to_string(e.id);
    // Touch events put the finger before the position, unlike the mouse events above, whose button
    // comes last.
    return line + " " + std::to_string(e.id) + " " + at;
}

// A failed read: the message names the file and the line.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the file's lines one by one, each split into words (a quoted word may hold spaces).
class Reader {
public:
    Reader(const std::string& text, const std::string& label) : in(text), label(label) {}

    // The next line's words; false at the end of the text.
    bool Next() {
        // An empty line is still a line: it gives true with no words, so callers check Count or
        // the first word themselves.
        std::string line;
        if (!std::getline(in, line))
            return false;
        // Counted only once a line was really read, so a failure at the end of the text names the
        // last line there was.
        ++lineNumber;
        words.clear();
        Split(line);
        return true;
    }
    // Moves to the next line and demands `key` followed by exactly `count` values, which then
    // stand at indexes 1 to `count`.
    void Expect(const char* key, size_t count) {
        if (!Next())
            Fail(fmt::format("ends before its \"{}\" line", key));
        if (words.empty() || words[0] != key)
            Fail(fmt::format("\"{}\" expected, found {}", key, Quote(words.empty() ? "" : words[0])));
        if (words.size() != count + 1)
            Fail(fmt::format("\"{}\" takes {} value{}", key, count, count == 1 ? "" : "s"));
    }
    [[noreturn]] void Fail(const std::string& what) const {
        // The line number is still 0 when the text is empty, and is then shown as 1.
        throw Damaged(
            fmt::format("replay {} is damaged: line {}: {}", Quote(label), std::max(lineNumber, 1), what));
    }

    // Word `i` as a decimal number within lo and hi, both included; anything else ends the read
    // through Fail.
    int64_t Integer(size_t i, int64_t lo, int64_t hi) const {
        const std::string& w = words.at(i);
        // strtoll reports overflow through errno but never clears it, so an old ERANGE would
        // refuse a good number.
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(w.c_str(), &end, 10);
        // strtoll stops quietly at the first odd character, so "12x" is caught by *end. It also
        // skips leading blanks and takes a plus sign, which the test of the first character rules
        // out.
        if (w.empty() || *end || errno == ERANGE || v < lo || v > hi ||
            !(std::isdigit(Byte(w[0])) || w[0] == '-'))
            Fail(fmt::format("{} is not a whole number from {} to {}", Quote(w), lo, hi));
        return v;
    }
    uint64_t Unsigned(size_t i) const {
        const std::string& w = words.at(i);
        errno = 0;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(w.c_str(), &end, 10);
        // The first character must be a digit because strtoull accepts "-1" and wraps it round to
        // 18446744073709551615.
        if (w.empty() || *end || errno == ERANGE || !std::isdigit(Byte(w[0])))
            Fail(fmt::format("{} is not a whole number from 0 to 18446744073709551615", Quote(w)));
        return v;
    }
    double Number(size_t i, double lo, double hi) const {
        const std::string& w = words.at(i);
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        // A NaN would slip through both range comparisons, since each is false for it; isfinite
        // stops it, along with the infinity that strtod returns on overflow.
        if (w.empty() || *end || std::isspace(Byte(w[0])) || !std::isfinite(v) || v < lo || v > hi)
            Fail(fmt::format("{} is not a number from {} to {}", Quote(w), lo, hi));
        return v;
    }
    // An index past the line's words throws std::out_of_range, which Read reports as damage too.
    const std::string& Word(size_t i) const { return words.at(i); }
    size_t Count() const { return words.size(); }
    const std::string& Label() const { return label; }

private:
    static unsigned char Byte(char c) { return static_cast<unsigned char>(c); }
    // Cuts at spaces and at quotes, so ab"c d" gives the two words ab and c d. A tab or a carriage
    // return outside quotes is refused, and with it a file with CRLF line ends.
    void Split(const std::string& line) {
        size_t i = 0;
        while (i < line.size()) {
            const unsigned char c = Byte(line[i]);
            if (c == ' ') {
                ++i;
                continue;
            }
            if (c == '"') {
                // Unquote adds the word itself, even an empty one, so "" counts as a value. It
                // returns the index just after the closing quote.
                i = Unquote(line, i + 1);
                continue;
            }
            size_t end = i;
            for (; end < line.size() && line[end] != ' ' && line[end] != '"'; ++end)
                if (Byte(line[end]) < 0x20 || Byte(line[end]) == 0x7f)
                    Fail(fmt::format("a control byte 0x{:02x} outside quotes", Byte(line[end])));
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    // Starts just after the opening quote and undoes the escapes of Quoted. Raw control bytes are
    // refused, as Quoted never writes them.
    size_t Unquote(const std::string& line, size_t i) {
        std::string word;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                words.push_back(word);
                return i + 1;
            }
            if (Byte(c) < 0x20 || Byte(c) == 0x7f)
                Fail(fmt::format("a control byte 0x{:02x} inside quotes", Byte(c)));
            if (c != '\\') {
                word += c;
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as a missing
            // closing quote.
            if (++i >= line.size())
                break;
            const char e = line[i];
            if (e == 'n' || e == 'r' || e == 't')
                word += e == 'n' ? '\n' : e == 'r' ? '\r' : '\t';
            else if (e == '\\' || e == '"')
                word += e;
            else if (e == 'x' && i + 2 < line.size() && std::isxdigit(Byte(line[i + 1])) &&
                     std::isxdigit(Byte(line[i + 2]))) {
                // Both digits were checked above, so \x41 gives the byte 0x41. The index moves to
                // the last digit and the loop steps past it.
                word += static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else
                Fail("a bad escape in a quoted text");
        }
        Fail("a quoted text without its closing quote");
    }

    std::istringstream in;
    std::string label;
    int lineNumber = 0;
    // Replaced by each Next, so a reference from Word holds only until the next line is read; the
    // callers finish with theirs before calling Expect or Next again.
    std::vector<std::string> words;
};

void ReadHeader(Reader& r, File& f) {
    if (!r.Next() || r.Count() != 2 || r.Word(0) != "freefall-replay")
        r.Fail("not a replay (it does not start with \"freefall-replay\")");
    f.version = static_cast<int>(r.Integer(1, 0, 1'000'000));
    // Checked before any other line, since another version may lay out the rest differently. It is
    // thrown directly, not through Fail, because such a file is not damaged.
    if (f.version != Version)
        throw Damaged(
            fmt::format("replay {} is from another version of the game: replay version {}, and this "
                        "game plays version {}",
                        Quote(r.Label()), f.version, Version));
    r.Expect("seed", 1);
    f.seed = r.Unsigned(1);
    r.Expect("size", 1);
    const std::string& size = r.Word(1);
    const size_t x = size.find('x');
    int w = 0, h = 0;
    // sscanf would accept "540x960px" or "0540x960"; comparing with the size written out again
    // lets only the exact form through.
    if (x == std::string::npos || std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 ||
        w > 8192 || h > 8192 || size != std::to_string(w) + "x" + std::to_string(h))
        r.Fail(fmt::format("{} is not a size WxH from 16 to 8192", Quote(size)));
    f.width = w;
    f.height = h;
    r.Expect("network", 1);
    if (r.Word(1) != "online" && r.Word(1) != "offline")
        r.Fail("the network is \"online\" or \"offline\"");
    f.online = r.Word(1) == "online";
    r.Expect("ads", 4);
    f.adsFill = r.Number(1, 0, 1);
    f.adsLatency = r.Number(2, 0, 600);
    f.adsSeed = r.Unsigned(3);
    f.adsVideoSeconds = r.Number(4, 0, 3600);
}

// Reads the announced number of entries and refuses any other form. Integers are held to the range
// of int, because Player::Prepare hands them on as int.
void ReadStore(Reader& r, File& f) {
    r.Expect("store", 1);
    const auto count = static_cast<size_t>(r.Integer(1, 0, static_cast<int64_t>(MaxStoreEntries)));
    f.store.clear();
    for (size_t i = 0; i < count; ++i) {
        if (!r.Next())
            r.Fail("ends inside its stored values");
        if (r.Count() != 3 || (r.Word(0) != "int" && r.Word(0) != "string"))
            r.Fail("a stored value is: int \"key\" number, or string \"key\" \"text\"");
        // Each key must be greater than the one before, which catches disorder and repeats in one
        // test: for two equal keys "less than" is false.
        if (!f.store.empty() && !(f.store.back().key < r.Word(1)))
            r.Fail(fmt::format("the stored key {} is out of order or repeated", Quote(r.Word(1))));
        // The value starts as the text of the word, and an "int" line then replaces it with the
        // parsed number.
        Engine::KeyValueStore::Entry e{r.Word(1), r.Word(2)};
        if (r.Word(0) == "int")
            e.value = r.Integer(2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        f.store.push_back(std::move(e));
    }
}

void ReadEnd(Reader& r, File& f) {
    r.Expect("result", 1);
    f.result = r.Word(1);
    r.Expect("frames", 1);
    // At least 1, so a recording has a last frame for the player to take its hash at.
    f.frames = r.Integer(1, 1, MaxFrames);
    r.Expect("hash", 1);
    const std::string& h = r.Word(1);
    // Write pads the hash to 16 lower-case digits. With the form checked here, strtoull below can
    // neither overflow nor stop early.
    if (h.size() != 16 || h.find_first_not_of("0123456789abcdef") != std::string::npos)
        r.Fail(fmt::format("{} is not a hash of 16 hexadecimal digits", Quote(h)));
    f.hash = std::strtoull(h.c_str(), nullptr, 16);
}

// Parses the current line: word 0 is the frame, word 1 the kind, and the values start at index 2.
// Thus "98 mouse_up 280 131 0" has five words, of which `takes` expects three to be values.
Step ReadStep(const Reader& r, int64_t frames) {
    Step s;
    if (r.Count() < 2)
        r.Fail("a step is: frame, what, values");
    // Bounded by the recording's last frame: the run stops there, so a later step could never be
    // played.
    s.frame = r.Integer(0, 1, frames);
    const std::string& what = r.Word(1);
    auto takes = [&](size_t n) {
        if (r.Count() != n + 2)
            r.Fail(fmt::format("\"{}\" takes {} value{}", what, n, n == 1 ? "" : "s"));
    };
    constexpr double Far = Engine::InputSystem::MaxCoordinate;
    if (what == "dt") {
        takes(1);
        s.kind = Step::Kind::FrameTime;
        s.dt = static_cast<float>(r.Number(2, 0, 10));
    } else if (what == "pause") {
        takes(1);
        s.kind = Step::Kind::Pause;
        s.paused = r.Integer(2, 0, 1) == 1;
    } else if (what == "seed") {
        takes(1);
        s.kind = Step::Kind::Seed;
        s.seed = r.Unsigned(2);
    } else if (what == "screen") {
        takes(3);
        s.kind = Step::Kind::Screen;
        s.width = static_cast<int>(r.Integer(2, 1, 16384));
        s.height = static_cast<int>(r.Integer(3, 1, 16384));
        s.dpi = static_cast<float>(r.Number(4, 0, 10000));
    } else {
        // The word is none of the four special kinds, so it must be an event name; s.kind keeps
        // its default, Input. Fail does not return, so `e` is set once the check below is passed.
        const EventName* e = nullptr;
        for (const EventName& n : EventNames)
            if (what == n.name)
                e = &n;
        if (!e)
            r.Fail(fmt::format("{} is not a step", Quote(what)));
        s.input.type = e->type;
        if (e->type == Type::KeyDown || e->type == Type::KeyUp) {
            takes(1);
            s.input.id = static_cast<int>(r.Integer(2, 0, 100000));
        } else if (e->type == Type::MouseMove) {
            takes(2);
            s.input.position = {r.Number(2, -Far, Far), r.Number(3, -Far, Far)};
        } else if (e->type == Type::MouseDown || e->type == Type::MouseUp) {
            takes(3);
            s.input.position = {r.Number(2, -Far, Far), r.Number(3, -Far, Far)};
            s.input.id = static_cast<int>(r.Integer(4, 0, 2));
        } else {
            takes(3);
            s.input.id = static_cast<int>(r.Integer(2, 0, 1000));
            s.input.position = {r.Number(3, -Far, Far), r.Number(4, -Far, Far)};
        }
    }
    return s;
}

} // namespace

std::string Write(const File& f) {
    // The ad settings are doubles, and 17 significant digits bring a double back exactly, as nine
    // do for a float.
    std::string out = fmt::format("freefall-replay {}\nseed {}\nsize {}x{}\nnetwork {}\nads {} {} {} {}\n",
                                  f.version, f.seed, f.width, f.height, f.online ? "online" : "offline",
                                  fmt::format("{:.17g}", f.adsFill), fmt::format("{:.17g}", f.adsLatency),
                                  f.adsSeed, fmt::format("{:.17g}", f.adsVideoSeconds));
    out += fmt::format("store {}\n", f.store.size());
    for (const auto& e : f.store) {
        if (const auto* i = std::get_if<int64_t>(&e.value))
            out += "int " + Quoted(e.key) + " " + std::to_string(*i) + "\n";
        else
            out += "string " + Quoted(e.key) + " " + Quoted(std::get<std::string>(e.value)) + "\n";
    }
    out += "result " + Quoted(f.result) + "\n";
    // The hash is padded with zeros, so 255 becomes 00000000000000ff; ReadEnd refuses a shorter
    // one.
    out += fmt::format("frames {}\nhash {:016x}\nsteps {}\n", f.frames, f.hash, f.steps.size());
    for (const Step& s : f.steps)
        out += StepLine(s) + "\n";
    return out;
}

bool Read(const std::string& text, const std::string& label, File& out, std::string& error) {
    try {
        Reader r(text, label);
        // Filled on the side and moved to `out` only after the last check, so a failed read leaves
        // the caller's File as it was.
        File f;
        ReadHeader(r, f);
        ReadStore(r, f);
        ReadEnd(r, f);
        r.Expect("steps", 1);
        const auto count = static_cast<size_t>(r.Integer(1, 0, static_cast<int64_t>(MaxSteps)));
        // The count comes from the file and may be far too large, so the memory set aside up front
        // is capped; the vector grows beyond that as steps are really read.
        f.steps.reserve(std::min<size_t>(count, 100'000));
        for (size_t i = 0; i < count; ++i) {
            if (!r.Next())
                r.Fail(fmt::format("ends after {} of its {} steps", i, count));
            f.steps.push_back(ReadStep(r, f.frames));
            // Equal frames are fine, as several steps may share a frame. Player::BeforeFrame walks
            // the steps once from front to back and relies on this order.
            if (i > 0 && f.steps[i].frame < f.steps[i - 1].frame)
                r.Fail("the steps' frames go backwards");
        }
        // A line break after the last step, or an empty line following it, is accepted.
        if (r.Next() && r.Count() > 0)
            r.Fail("text after the last step");
        out = std::move(f);
        return true;
    } catch (const Damaged& e) {
        error = e.what();
    } catch (const std::exception& e) {
        // Standard exceptions carry no file name of their own, so it is added here; a Damaged
        // message already has it.
        error = fmt::format("replay {} is damaged: {}", Quote(label), e.what());
    }
    return false;
}

// The path serves as the label, so messages about damage name the file.
bool ReadFile(const std::string& path, File& out, std::string& error) {
    std::string text;
    if (!Engine::ReadFileLimited(path, MaxBytes, text, error)) {
        error = "cannot read the replay: " + error;
        return false;
    }
    return Read(text, path, out, error);
}

} // namespace App::Replay

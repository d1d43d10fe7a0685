/*
 * Sends each message to the live captures and, if it reaches the threshold, to a console logger on
 * stderr. One LogState, built on first use, holds the logger, the threshold and the list of
 * captures, which add and remove themselves as they are created and destroyed. Excerpt and Quote
 * prepare outside text for a message by escaping whatever could break or imitate a log line;
 * callers apply them before writing.
 */
#include "engine/core/util/Log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Engine {

namespace {

struct LogState {
    // Guards captures only; level and debugBuild are atomic and are read without it.
    std::mutex mutex;
    std::vector<LogCapture*> captures;
    std::shared_ptr<spdlog::logger> console;
    std::atomic<int> level{static_cast<int>(LogLevel::Info)};
#ifdef NDEBUG
    std::atomic<bool> debugBuild{false};
#else
    std::atomic<bool> debugBuild{true};
#endif
    LogState() {
        // Log lines go to stderr: stdout carries the program's own output.
        console = spdlog::stderr_color_mt("freefall");
        console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        // The logger itself lets everything through, so the threshold in Write is the one that
        // decides. spdlog's default of info would drop debug lines.
        console->set_level(spdlog::level::trace);
    }
};

LogState& State() {
    // A function-local static is built once, on first use and thread-safely, so logging works even
    // from other static initialisers.
    static LogState s;
    return s;
}

spdlog::level::level_enum ToSpd(LogLevel l) {
    switch (l) {
    case LogLevel::Debug:
        return spdlog::level::debug;
    case LogLevel::Info:
        return spdlog::level::info;
    case LogLevel::Warning:
        return spdlog::level::warn;
    case LogLevel::Error:
        return spdlog::level::err;
    default:
        return spdlog::level::off;
    }
}

} // namespace

namespace {
// The length of the UTF-8 sequence at `at` when it is well formed (shortest
// form, no surrogate, at most U+10FFFF), else 0.
size_t Utf8Length(std::string_view text, size_t at, uint32_t& codePoint) {
    const auto b0 = static_cast<unsigned char>(text[at]);
    size_t n = 0;
    uint32_t min = 0;
    // C0 and C1 could only start overlong forms, F5 and up would pass U+10FFFF, and 80 to BF are
    // continuation bytes, so none of them is a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2, min = 0x80, codePoint = b0 & 0x1Fu;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        n = 3, min = 0x800, codePoint = b0 & 0x0Fu;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        n = 4, min = 0x10000, codePoint = b0 & 0x07u;
    else
        return 0;
    // A sequence cut off by the end of the text is malformed, and this also keeps the loop below
    // inside the text.
    if (at + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        codePoint = codePoint << 6 | (b & 0x3Fu);
    }
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return n;
}
} // namespace

std::string Excerpt(std::string_view text, size_t maxBytes) {
    std::string out;
    size_t i = 0;
    auto escapeBytes = [&](size_t from, size_t count) {
        // The cast to unsigned char comes first, or a byte such as E9 could be sign-extended and
        // print as FFFFFFE9.
        for (size_t k = from; k < from + count; ++k)
            out += fmt::format("\\x{:02X}", static_cast<unsigned>(static_cast<unsigned char>(text[k])));
    };
    // The limit counts escaped output and is tested before each character, so no character or
    // escape is split but the result can run over: at 59 of 60 bytes, a line separator still adds
    // its 12 characters.
    while (i < text.size() && out.size() < maxBytes) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // A line feed becomes \x0A. Backslashes are escaped too, so text that already contains
            // a literal \x0A shows as \\x0A and stays distinct.
            if (c < 0x20 || c == 0x7F)
                escapeBytes(i, 1);
            else if (c == '\\' || c == '\'' || c == '"')
                out += '\\', out += static_cast<char>(c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        uint32_t codePoint = 0;
        const size_t n = Utf8Length(text, i, codePoint);
        // Bytes that are not UTF-8, the C1 controls and the line and paragraph
        // separators are shown by their bytes: they could end or disguise a line.
        if (n == 0)
            escapeBytes(i, 1), ++i;
        else if ((codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029)
            escapeBytes(i, n), i += n;
        else
            out.append(text.substr(i, n)), i += n;
    }
    if (i < text.size())
        out += "...";
    return out;
}

std::string Quote(std::string_view text, size_t maxBytes) {
    // Appended, not added up with operator+, which GCC 12 warns about wrongly here.
    std::string out = "'";
    // Quotes inside are escaped, so it's becomes 'it\'s'. The limit does not count the outer
    // quotes.
    out += Excerpt(text, maxBytes);
    out += '\'';
    return out;
}

void Log::Write(LogLevel level, const std::string& message) {
    LogState& s = State();
    {
        // Held while the captures are filled, so none can be destroyed in the middle of Add. The
        // order is this mutex, then the capture's own; taking them the other way round could
        // deadlock.
        std::lock_guard<std::mutex> lock(s.mutex);
        for (LogCapture* c : s.captures)
            c->Add(level, message);
    }
    // Captures were filled above, so this threshold affects the console alone.
    if (static_cast<int>(level) >= s.level.load())
        s.console->log(ToSpd(level), message);
}

void Log::SetLevel(LogLevel level) {
    State().level = static_cast<int>(level);
}
LogLevel Log::GetLevel() {
    return static_cast<LogLevel>(State().level.load());
}

bool Log::ParseLevel(const std::string& text, LogLevel& out) {
    std::string t = text;
    // Works on a lowered copy, so case does not matter; an unknown name leaves out untouched.
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (t == "debug" || t == "trace")
        out = LogLevel::Debug;
    else if (t == "info")
        out = LogLevel::Info;
    else if (t == "warning" || t == "warn")
        out = LogLevel::Warning;
    else if (t == "error")
        out = LogLevel::Error;
    else if (t == "off" || t == "none")
        out = LogLevel::Off;
    else
        return false;
    return true;
}

bool Log::IsDebugBuild() {
    return State().debugBuild.load();
}
void Log::SetDebugBuild(bool on) {
    State().debugBuild = on;
}

LogCapture::LogCapture() {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Once this returns, Write can no longer reach the capture.
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

void LogCapture::Add(LogLevel level, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back({level, message});
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy made under the lock, so later messages do not change what the caller holds.
    return entries;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    for (auto& e : entries)
        if (e.level == level)
            out.push_back(e.message);
    return out;
}

bool LogCapture::Contains(LogLevel level, const std::string& message) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& e : entries)
        if (e.level == level && e.message == message)
            return true;
    return false;
}

bool LogCapture::ContainsSubstring(LogLevel level, const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& e : entries)
        if (e.level == level && e.message.find(part) != std::string::npos)
            return true;
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard<std::mutex> lock(mutex);
    size_t n = 0;
    for (auto& e : entries)
        n += e.level == level;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    // The capture stays registered and goes on collecting.
    entries.clear();
}

} // namespace Engine

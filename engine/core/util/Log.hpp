#pragma once
#include <fmt/format.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// The engine's log: three levels the game uses (info, warning, error), plus
// debug for engine chatter. Messages use "{0}"-style numbered placeholders.
class Log {
public:
    static void Write(LogLevel level, const std::string& message);

    template <class... A> static void Info(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A> static void Warning(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A> static void Error(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A> static void Debug(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
    }
    static void Info(const std::string& m) { Write(LogLevel::Info, m); }
    static void Warning(const std::string& m) { Write(LogLevel::Warning, m); }
    static void Error(const std::string& m) { Write(LogLevel::Error, m); }

    // Console threshold; captured messages are kept whatever the threshold.
    static void SetLevel(LogLevel level);
    static LogLevel GetLevel();
    // Parses "debug", "info", "warning"/"warn", "error", "off"; false when unknown.
    static bool ParseLevel(const std::string& text, LogLevel& out);

    // The engine's debug-build flag: on in debug builds, settable for tests.
    static bool IsDebugBuild();
    static void SetDebugBuild(bool on);
};

// Outside text (a file's token, a stored value, a package name) as a log
// message may show it: in single quotes, with control bytes (CR and LF, NUL,
// escape and the C1 controls), bytes that are not UTF-8 and the line
// separators written as \xNN, and quotes and backslashes escaped with a
// backslash, so that it can neither end the line, forge another, nor pass for
// the message around it. Text beyond `maxBytes` is cut with "...".
std::string Quote(std::string_view text, size_t maxBytes = 60);
// The same escaped text without the quotes, for a message that frames it itself.
std::string Excerpt(std::string_view text, size_t maxBytes = 60);

struct LogEntry {
    LogLevel level;
    std::string message;
};

// Collects every message written while it lives; tests read it. Thread safe.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Messages(LogLevel level) const;
    bool Contains(LogLevel level, const std::string& message) const;
    bool ContainsSubstring(LogLevel level, const std::string& part) const;
    size_t Count(LogLevel level) const;
    void Clear();

private:
    friend class Log;
    void Add(LogLevel level, const std::string& message);
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

} // namespace Engine

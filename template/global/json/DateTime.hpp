#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvane::Template::Global::Json {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

// A date and time of day: 100-nanosecond ticks since 0001-01-01 00:00:00 and
// whether the wall-clock reading is local, UTC or of unspecified zone.
class DateTime {
public:
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerDay = TicksPerSecond * 86'400;

    DateTime() = default;
    DateTime(int64_t ticks_, DateTimeKind kind_ = DateTimeKind::Unspecified) : ticks(ticks_), kind(kind_) {}
    // `fractionTicks`: ticks below the second (0 to 9,999,999).
    static DateTime FromParts(int year, int month, int day, int hour, int minute, int second,
                              int64_t fractionTicks = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime Now();
    static DateTime UtcNow();
    static DateTime MinValue() { return DateTime(0); }
    static DateTime MaxValue() { return DateTime(3'155'378'975'999'999'999LL); }

    int64_t Ticks() const { return ticks; }
    DateTimeKind Kind() const { return kind; }
    DateTime AddTicks(int64_t t) const { return DateTime(ticks + t, kind); }
    DateTime AddSeconds(double s) const { return AddTicks(static_cast<int64_t>(s * TicksPerSecond)); }
    DateTime AddDays(double d) const { return AddTicks(static_cast<int64_t>(d * TicksPerDay)); }
    // The same instant as UTC (local readings use the system's zone).
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;

    // ISO 8601 with seven fractional digits and the zone: "+hh:mm" for local
    // readings, "Z" for UTC, nothing when unspecified.
    std::string ToIso8601() const;
    // Reads that form (one to seven fractional digits, or none). A reading with
    // an offset becomes local time of this system, "Z" becomes UTC.
    static bool TryParseIso8601(std::string_view text, DateTime& out);

    // Equal readings of the same kind.
    bool operator==(const DateTime& o) const { return ticks == o.ticks && kind == o.kind; }
    bool operator!=(const DateTime& o) const { return !(*this == o); }
    bool operator<(const DateTime& o) const { return ticks < o.ticks; }
    bool operator<=(const DateTime& o) const { return ticks <= o.ticks; }
    bool operator>(const DateTime& o) const { return ticks > o.ticks; }
    bool operator>=(const DateTime& o) const { return ticks >= o.ticks; }

private:
    int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
};

} // namespace Quorvane::Template::Global::Json

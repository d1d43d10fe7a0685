/*
 * Converts between tick counts, calendar dates, the system's local time and ISO 8601 text. A tick
 * is 100 nanoseconds, counted from 1 January of year 1, while the calendar helpers and the system
 * clock count from 1970; UnixEpochTicks joins the two scales. Local conversions ask the system for
 * the zone's offset at a given instant. Parsing checks the fields itself before it builds a value,
 * since FromParts does not.
 */
#include "template/global/json/DateTime.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <ctime>
#include <time.h>

namespace Quorvane::Template::Global::Json {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: 29 February 2024 becomes day 365
    // of year 2023.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 days lie between 1 March of year 0 and 1 January
    // 1970.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, through the same March-based years.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing. The last day of an era, 146096,
    // becomes 145999 and gives year 399; undivided by them it would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March, so 10 and 11 are January and February, which belong to the next calendar
    // year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

const int64_t UnixEpochTicks = -DaysFromCivil(1, 1, 1) * DateTime::TicksPerDay;

int64_t FloorDiv(int64_t a, int64_t b) {
    // Plain division rounds towards zero; times before the epoch must round down, so -1 by 10
    // gives -1 and not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The system zone's offset from UTC, in seconds, at a UTC instant.
int64_t OffsetAtUtc(int64_t unixSeconds) {
    const time_t t = static_cast<time_t>(unixSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return 0;
    // Whole minutes: historic local mean times have odd seconds that the stored form cannot carry.
    return (tm.tm_gmtoff / 60) * 60;
}

// The offset that applies to a local wall-clock reading.
int64_t OffsetAtLocal(int64_t localUnixSeconds) {
    // The first lookup treats the local reading as if it were UTC, which can land on the wrong
    // side of a zone change. If the offset goes from +1 to +2 hours at 01:00 UTC, local 01:30
    // first yields +2; the second lookup, at 23:30 UTC, yields the right +1.
    const int64_t guess = OffsetAtUtc(localUnixSeconds);
    return OffsetAtUtc(localUnixSeconds - guess);
}

int64_t UnixSeconds(int64_t ticks) {
    return FloorDiv(ticks - UnixEpochTicks, DateTime::TicksPerSecond);
}

int64_t NowUtcTicks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return UnixEpochTicks + static_cast<int64_t>(ts.tv_sec) * DateTime::TicksPerSecond + ts.tv_nsec / 100;
}

// Accepts exactly n decimal digits, with no sign or space. On failure out may already have been
// changed.
bool Digits(std::string_view s, size_t at, size_t n, int& out) {
    if (at + n > s.size())
        return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

} // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                             int64_t fractionTicks, DateTimeKind kind) {
    // Day 0 is 1 January of year 1. The parts must already form a valid date, as nothing is
    // checked here.
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                         DaysFromCivil(1, 1, 1);
    return DateTime(
        days * TicksPerDay + (hour * 3600LL + minute * 60LL + second) * TicksPerSecond + fractionTicks, kind);
}

DateTime DateTime::UtcNow() {
    return DateTime(NowUtcTicks(), DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    const int64_t utc = NowUtcTicks();
    return DateTime(utc + OffsetAtUtc(UnixSeconds(utc)) * TicksPerSecond, DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    // Every kind other than Utc is read as local wall-clock time; ToLocalTime likewise reads every
    // kind other than Local as UTC.
    if (kind == DateTimeKind::Utc)
        return *this;
    return DateTime(ticks - OffsetAtLocal(UnixSeconds(ticks)) * TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind == DateTimeKind::Local)
        return *this;
    return DateTime(ticks + OffsetAtUtc(UnixSeconds(ticks)) * TicksPerSecond, DateTimeKind::Local);
}

std::string DateTime::ToIso8601() const {
    const int64_t days = FloorDiv(ticks, TicksPerDay);
    const int64_t inDay = ticks - days * TicksPerDay;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days + DaysFromCivil(1, 1, 1), y, m, d);
    const int64_t secs = inDay / TicksPerSecond;
    // The remainder below one second is already in ticks, so it fills exactly seven decimals.
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}", y, m, d, secs / 3600,
                                   secs / 60 % 60, secs % 60, inDay % TicksPerSecond);
    if (kind == DateTimeKind::Utc) {
        text += 'Z';
    } else if (kind == DateTimeKind::Local) {
        const int64_t offset = OffsetAtLocal(UnixSeconds(ticks));
        // The sign is written separately: -12600 seconds becomes -03:30. Text of neither kind gets
        // no suffix.
        const int64_t a = offset < 0 ? -offset : offset;
        text += fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    }
    return text;
}

bool DateTime::TryParseIso8601(std::string_view s, DateTime& out) {
    int year, month, day, hour, minute, second;
    // The length test comes before the direct indexing; 19 characters reach the end of the
    // seconds. Nothing is written to out unless the whole text is accepted.
    if (!Digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, month) || s[7] != '-' ||
        !Digits(s, 8, 2, day) || s[10] != 'T' || !Digits(s, 11, 2, hour) || s[13] != ':' ||
        !Digits(s, 14, 2, minute) || s[16] != ':' || !Digits(s, 17, 2, second))
        return false;
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return false;
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > monthDays[month - 1] + (month == 2 && leap))
        return false;
    size_t at = 19;
    int64_t fraction = 0;
    if (at < s.size() && s[at] == '.') {
        ++at;
        int digits = 0;
        // An eighth digit is left unread and then matches no suffix below, so the text is refused.
        while (at < s.size() && s[at] >= '0' && s[at] <= '9' && digits < 7) {
            fraction = fraction * 10 + (s[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0)
            return false;
        // Scales short fractions to ticks: .5 is read as 5 and becomes 5000000.
        for (int i = digits; i < 7; ++i)
            fraction *= 10;
    }
    const DateTime wall = FromParts(year, month, day, hour, minute, second, fraction);
    if (at == s.size()) {
        out = wall;
        return true;
    }
    if (s[at] == 'Z' && at + 1 == s.size()) {
        out = DateTime(wall.Ticks(), DateTimeKind::Utc);
        return true;
    }
    int oh, om;
    if ((s[at] == '+' || s[at] == '-') && at + 6 == s.size() && Digits(s, at + 1, 2, oh) &&
        s[at + 3] == ':' && Digits(s, at + 4, 2, om) && oh <= 14 && om <= 59) {
        const int64_t offset = (oh * 3600LL + om * 60LL) * (s[at] == '-' ? -1 : 1);
        // The written offset only fixes the instant and is not kept: 12:00+02:00 is 10:00 UTC,
        // returned in the system's own zone.
        out = DateTime(wall.Ticks() - offset * TicksPerSecond, DateTimeKind::Utc).ToLocalTime();
        return true;
    }
    return false;
}

} // namespace Quorvane::Template::Global::Json

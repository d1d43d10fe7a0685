/*
 * Pins the exact text in which boxed values are stored and what reading that text gives back. A
 * value is written as an object with its content under $content and its type name under $type, and
 * reading picks the conversion by that name. Text that is not JSON throws, valid JSON that fits no
 * known value reads as null, and a typed read of another type gives an empty result. The DateTime
 * tests cover parsing and tick counts without the serializer.
 */
#include "template/global/json/JSONSerializer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

using namespace Quorvane::Template::Global::Json;
using Quorvane::Template::Global::Localization::LanguageType;

namespace {

// Fixes the system zone for the test, so local readings print a known offset.
class ZoneScope {
public:
    // In a POSIX TZ string the number is what must be added to local time to get UTC, so its sign
    // is the reverse of the printed offset: "XYZ-3" prints as +03:00 and "ABC+2" as -02:00. The
    // setting holds for the whole process.
    explicit ZoneScope(const char* tz) {
        // The old value is copied because the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (const char* old = std::getenv("TZ"))
            saved = old, hadOld = true;
        setenv("TZ", tz, 1);
        // Makes the C library take up the changed variable for later local time conversions.
        tzset();
    }
    ~ZoneScope() {
        // An unset TZ and an empty one mean different things, so the flag records which it was
        // instead of testing the saved text.
        if (hadOld)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved;
    bool hadOld = false;
};

class JSONSerializerTest : public ::testing::Test {
protected:
    JSONSerializer serializer;
};

TEST_F(JSONSerializerTest, StoredTextOfEveryTypeIsExact) {
    // Must be in place before the cases are built and written, since the Local date among them is
    // expected with the offset +03:00.
    ZoneScope zone("XYZ-3"); // three hours east of UTC
    struct Case {
        BoxedValue value;
        const char* text;
    };
    // Floats are written with at most seven significant digits, and whole ones keep ".0". 1234567
    // still fits in plain form, while 123456789 needs nine digits and becomes 1.234568e+08; small
    // values such as 0.000012345 also take an exponent. Dates carry seven fraction digits, so 60
    // units print as .0000060. The ending follows the kind: Z for Utc, an offset for Local,
    // nothing for Unspecified.
    const Case cases[] = {
        {BoxedValue{}, "null"},
        {Box(true), R"({"$content":true,"$type":"Boolean"})"},
        {Box(false), R"({"$content":false,"$type":"Boolean"})"},
        {Box(int32_t{-42}), R"({"$content":-42,"$type":"Int32"})"},
        {Box(int32_t{2147483647}), R"({"$content":2147483647,"$type":"Int32"})"},
        {Box(0.25f), R"({"$content":0.25,"$type":"Float32"})"},
        {Box(1.0f), R"({"$content":1.0,"$type":"Float32"})"},
        {Box(-0.0f), R"({"$content":-0.0,"$type":"Float32"})"},
        {Box(0.1f), R"({"$content":0.1,"$type":"Float32"})"},
        {Box(1234567.0f), R"({"$content":1234567.0,"$type":"Float32"})"},
        {Box(123456789.0f), R"({"$content":1.234568e+08,"$type":"Float32"})"},
        {Box(0.000012345f), R"({"$content":1.2345e-05,"$type":"Float32"})"},
        {Box(3.14159274f), R"({"$content":3.141593,"$type":"Float32"})"},
        {Box(DateTime::FromParts(2026, 12, 23, 17, 5, 9, 1234567, DateTimeKind::Utc)),
         R"({"$content":"2026-12-23T17:05:09.1234567Z","$type":"DateTime"})"},
        {Box(DateTime::FromParts(2026, 1, 2, 3, 4, 5, 60, DateTimeKind::Local)),
         R"({"$content":"2026-01-02T03:04:05.0000060+03:00","$type":"DateTime"})"},
        {Box(DateTime::FromParts(1999, 12, 31, 23, 59, 59, 9999999)),
         R"({"$content":"1999-12-31T23:59:59.9999999","$type":"DateTime"})"},
        {Box(DateTime::MinValue()), R"({"$content":"0001-01-01T00:00:00.0000000","$type":"DateTime"})"},
        {Box(LanguageType::Ru),
         R"({"$content":"Ru","$type":"Quorvane.Template.Global.Localization.LanguageType"})"},
        {Box(StringList{"MusicVolume", "with \"quote\"", "back\\slash", "line\nbreak", "Язык"}),
         R"({"$content":["MusicVolume","with \"quote\"","back\\slash","line\nbreak","Язык"],"$type":"StringList"})"},
        {Box(StringList{}), R"({"$content":[],"$type":"StringList"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(serializer.Serialize(c.value), c.text);
        const BoxedValue read = serializer.Deserialize(c.text);
        if (const float* f = std::get_if<float>(&c.value)) {
            // Seven significant digits: close, though not always the same float.
            ASSERT_TRUE(std::holds_alternative<float>(read));
            // Rounding to seven digits shifts a value by at most about 5e-7 of its size, so a
            // relative limit of 1e-6 is enough. For 123456789 that allows about 123, while the
            // text 1.234568e+08 is off by only about 8.
            EXPECT_NEAR(std::get<float>(read), *f, std::abs(*f) * 1e-6f);
        } else {
            EXPECT_EQ(read, c.value) << "reads back as written";
        }
    }
}

TEST_F(JSONSerializerTest, LocalTimesReadInAnotherZoneKeepTheInstant) {
    std::string text;
    DateTime written;
    {
        // This inner scope ends before the next zone is set, so each zone restores the setting it
        // found.
        ZoneScope zone("XYZ-3");
        written = DateTime::FromParts(2026, 6, 1, 12, 0, 0, 0, DateTimeKind::Local);
        text = serializer.Serialize(Box(written));
    }
    ZoneScope zone("ABC+2"); // two hours west of UTC
    const auto read = serializer.Deserialize<DateTime>(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Kind(), DateTimeKind::Local);
    // 12:00 at +03:00 is 09:00 UTC, which is 07:00 at -02:00. The clock reading changes with the
    // zone, the instant does not.
    EXPECT_EQ(read->ToIso8601(), "2026-06-01T07:00:00.0000000-02:00");
}

TEST_F(JSONSerializerTest, TextThatIsNotJsonThrows) {
    // The last text is a complete object followed by one brace too many, so trailing characters
    // have to be refused as well.
    for (const char* bad : {"", "{", "{\"$content\":1,", "not json", "{\"$content\":1}}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(serializer.Deserialize(bad), std::invalid_argument);
    }
}

TEST_F(JSONSerializerTest, ValidJsonThatIsNoKnownValueReadsAsNull) {
    // The cases cover values that are no object, a missing member, an unknown type name and
    // content that does not fit its type. Nothing is converted to make it fit: 1.5 is not rounded,
    // "1" is not parsed as a number, and 4294967296, which is 2 to the power 32, must not wrap
    // round to 0. A single wrong element voids a whole list.
    const char* cases[] = {
        "null",
        "5",
        R"("text")",
        R"({"$content":1})",
        R"({"$type":"Int32"})",
        R"({"$content":1,"$type":"Unknown.Type"})",
        R"({"$content":"1","$type":"Int32"})",
        R"({"$content":1.5,"$type":"Int32"})",
        R"({"$content":4294967296,"$type":"Int32"})",
        R"({"$content":1,"$type":"Boolean"})",
        R"({"$content":"0.5","$type":"Float32"})",
        R"({"$content":"2026-02-30T00:00:00.0000000","$type":"DateTime"})",
        R"({"$content":"yesterday","$type":"DateTime"})",
        R"({"$content":"Klingon","$type":"Quorvane.Template.Global.Localization.LanguageType"})",
        R"({"$content":["a",1],"$type":"StringList"})",
        R"({"$content":1,"$type":7})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(IsNull(serializer.Deserialize(text)));
    }
}

TEST_F(JSONSerializerTest, TypedReadGivesNoneForAnotherType) {
    EXPECT_EQ(serializer.Deserialize<StringList>(R"({"$content":["a","b"],"$type":"StringList"})"),
              (StringList{"a", "b"}));
    EXPECT_FALSE(serializer.Deserialize<StringList>(R"({"$content":true,"$type":"Boolean"})"));
    // A stored null gives the same empty result as a type mismatch, so a caller of the typed read
    // cannot tell the two apart.
    EXPECT_FALSE(serializer.Deserialize<StringList>("null"));
    // Member order of a hand-edited entry does not matter when reading.
    EXPECT_EQ(serializer.Deserialize<int32_t>(R"({ "$type" : "Int32", "$content" : 7 })"), 7);
}

TEST_F(JSONSerializerTest, NonFiniteFloatsAndUnnamedLanguagesAreNotWrittenAsValues) {
    // JSON has no notation for infinity or NaN. The whole entry becomes null, not an object with
    // null content, so it reads back as the null value.
    EXPECT_EQ(serializer.Serialize(Box(std::numeric_limits<float>::infinity())), "null");
    EXPECT_EQ(serializer.Serialize(Box(std::numeric_limits<float>::quiet_NaN())), "null");
    // Languages are stored by name and the value 7 has none, so there is nothing to write and the
    // call throws.
    EXPECT_THROW(serializer.Serialize(Box(static_cast<LanguageType>(7))), std::invalid_argument);
}

TEST(DateTime, ReadingAcceptsShorterFractionsAndRejectsMalformedText) {
    DateTime d;
    ASSERT_TRUE(DateTime::TryParseIso8601("2024-02-29T10:20:30.5Z", d));
    // The fraction is read as a decimal part and not as a count: .5 is half a second, or 5000000
    // units of 100 nanoseconds.
    EXPECT_EQ(d, DateTime::FromParts(2024, 2, 29, 10, 20, 30, 5000000, DateTimeKind::Utc));
    ASSERT_TRUE(DateTime::TryParseIso8601("2024-02-29T10:20:30", d));
    EXPECT_EQ(d.Kind(), DateTimeKind::Unspecified);
    // In order: no leap day in 2023, month 13, a space in place of T, hour 24, a point without
    // digits, a one-digit offset hour, and text after the Z.
    for (const char* bad :
         {"2023-02-29T00:00:00", "2024-13-01T00:00:00", "2024-01-01 00:00:00", "2024-01-01T24:00:00",
          "2024-01-01T00:00:00.", "2024-01-01T00:00:00+1:00", "2024-01-01T00:00:00Zjunk"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DateTime::TryParseIso8601(bad, d));
    }
}

TEST(DateTime, TicksCountFromYearOne) {
    EXPECT_EQ(DateTime::FromParts(1, 1, 2, 0, 0, 0).Ticks(), DateTime::TicksPerDay);
    // 719162 days lie between the start of year 1 and 1970; times 864000000000 ticks a day this
    // gives the number below.
    EXPECT_EQ(DateTime::FromParts(1970, 1, 1, 0, 0, 0).Ticks(), 621355968000000000LL);
    EXPECT_EQ(DateTime::MaxValue().ToIso8601(), "9999-12-31T23:59:59.9999999");
    const DateTime utc = DateTime::UtcNow();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(utc.ToLocalTime().ToUniversalTime(), utc);
    EXPECT_EQ(utc.AddDays(7) > utc, true);
}

} // namespace

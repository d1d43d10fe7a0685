/*
 * Checks that a replay's text form loses nothing and that damaged text is refused. Sample builds
 * one fixed File that both tests share: the round trip writes it, reads it back and compares the
 * two, while the parameterised suite swaps one piece of the same text and expects Read to fail
 * with a message naming the file and the fault. The damage table searches for literal pieces of
 * the written sample and expects fixed line numbers, so a change to Sample or to the text format
 * has to be carried into that table.
 */
#include "app/replay/ReplayFile.hpp"

#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace App::Replay;
using ::testing::HasSubstr;

// Sets no kind, so the step keeps the one a new Step starts with.
Step Input(int64_t frame, Engine::InputEvent::Type type, int id, float x, float y) {
    Step s;
    s.frame = frame;
    s.input = {type, id, {x, y}};
    return s;
}

File Sample() {
    using T = Engine::InputEvent::Type;
    File f;
    // The largest value 64 bits hold. The damage table adds one to it, giving
    // 18446744073709551616, to check that overflow is refused and not wrapped to 0.
    f.seed = 18446744073709551615ull;
    f.width = 720;
    f.height = 1280;
    f.online = false;
    f.adsFill = 0.3;
    // A third has no finite binary or decimal form, so it compares equal after reading only if
    // enough digits were written.
    f.adsLatency = 1.0 / 3.0;
    f.adsSeed = 9;
    f.adsVideoSeconds = 12.5;
    // Keys and texts a player's store may hold: quotes, line breaks, control bytes, UTF-8.
    f.store = {{"Language", std::string("Chinese")},
               {"Money", int64_t{-12}},
               {"note \"a\"\nb", std::string("tab\there\x01 \xe7\xae\x80")},
               {"volume", int64_t{2147483647}}};
    f.result = "level 3 won, 2 coins, frame 90, 1.500 s";
    // Equals the frame of the last step below. A step may lie on this frame but not past it, which
    // the damage table checks with frame 91.
    f.frames = 90;
    // The leading zero matters: the text must hold 16 digits, so the writer has to pad the number.
    f.hash = 0x0123456789abcdefull;
    Step screen;
    screen.kind = Step::Kind::Screen;
    screen.width = 720;
    screen.height = 1280;
    screen.dpi = 401.5f;
    f.steps.push_back(screen);
    Step dt;
    dt.frame = 2;
    dt.kind = Step::Kind::FrameTime;
    dt.dt = 0.0171234567f; // not a short decimal: must come back bit for bit
    f.steps.push_back(dt);
    f.steps.push_back(Input(2, T::MouseDown, 0, 270.123456f, 138.5f));
    f.steps.push_back(Input(3, T::MouseMove, 0, -1.0e-7f, 959.999f));
    // In the text x comes first, "4 mouse_up 1 2 2", whereas a touch puts its id first, as in "5
    // touch_move 11 5 6".
    f.steps.push_back(Input(4, T::MouseUp, 2, 1, 2));
    f.steps.push_back(Input(5, T::TouchDown, 11, 3, 4));
    // Shares frame 5 with the step before it: equal frames are allowed, and only a lower frame
    // than the previous step's is refused.
    f.steps.push_back(Input(5, T::TouchMove, 11, 5, 6));
    f.steps.push_back(Input(6, T::TouchCancel, 11, 5, 6));
    f.steps.push_back(Input(7, T::KeyDown, 27, 0, 0));
    f.steps.push_back(Input(7, T::KeyUp, 27, 0, 0));
    Step pause;
    pause.frame = 8;
    pause.kind = Step::Kind::Pause;
    pause.paused = true;
    f.steps.push_back(pause);
    Step seed;
    seed.frame = 90;
    seed.kind = Step::Kind::Seed;
    seed.seed = 8;
    f.steps.push_back(seed);
    return f;
}

// Compares the bytes because == would take 0.0 and -0.0 for the same value.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ReplayFile, WritesAndReadsBackEveryStepAndValueExactly) {
    const File f = Sample();
    const std::string text = Write(f);
    File back;
    std::string error;
    ASSERT_TRUE(Read(text, "sample.replay", back, error)) << error << "\n" << text;
    // Also covers fields not compared one by one below, such as the size and the fill rate: a
    // value lost in reading would change the second text.
    EXPECT_EQ(Write(back), text);
    EXPECT_EQ(back.seed, f.seed);
    EXPECT_EQ(back.online, false);
    EXPECT_EQ(back.adsLatency, f.adsLatency);
    EXPECT_EQ(back.hash, f.hash);
    EXPECT_EQ(back.result, f.result);
    // Stops the test on a size difference, since the loop below indexes both stores with one
    // counter.
    ASSERT_EQ(back.store.size(), f.store.size());
    for (size_t i = 0; i < f.store.size(); ++i) {
        EXPECT_EQ(back.store[i].key, f.store[i].key);
        EXPECT_EQ(back.store[i].value, f.store[i].value);
    }
    ASSERT_EQ(back.steps.size(), f.steps.size());
    for (size_t i = 0; i < f.steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step &a = f.steps[i], &b = back.steps[i];
        EXPECT_EQ(b.frame, a.frame);
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.input.type, a.input.type);
        EXPECT_EQ(b.input.id, a.input.id);
        EXPECT_TRUE(SameBits(b.input.position.x, a.input.position.x));
        EXPECT_TRUE(SameBits(b.input.position.y, a.input.position.y));
        EXPECT_TRUE(SameBits(b.dt, a.dt));
        EXPECT_TRUE(SameBits(b.dpi, a.dpi));
        EXPECT_EQ(b.paused, a.paused);
        EXPECT_EQ(b.seed, a.seed);
    }
}

// One way to spoil the sample. The first occurrence of the searched text is replaced, so that text
// must be specific enough to hit the intended line.
struct Damage {
    const char* label;
    const char* from; // replaced in the sample's text
    // A view with its own length, so that the replacement can hold a NUL byte. In "frames 9\0000"
    // the escape takes three octal digits and the last 0 is a plain character: 8 + 1 + 1 gives the
    // length 10.
    std::string_view to;
    const char* message;
};

class DamagedReplay : public ::testing::TestWithParam<Damage> {};

// Each damage is refused with the file's name, the line, and what is wrong;
// nothing of a damaged file is taken.
TEST_P(DamagedReplay, IsRefusedNamingTheFileAndTheLine) {
    const Damage& d = GetParam();
    std::string text = Write(Sample());
    const size_t at = text.find(d.from);
    // Fails with the searched text when the sample no longer contains it; replace would otherwise
    // throw on npos.
    ASSERT_NE(at, std::string::npos) << d.from;
    text.replace(at, std::strlen(d.from), std::string(d.to));
    File out;
    // A marker value: it must still be there after the refusal, which shows that Read did not
    // store the seed it had already parsed.
    out.seed = 42;
    std::string error;
    EXPECT_FALSE(Read(text, "runs/level.replay", out, error));
    EXPECT_THAT(error, HasSubstr("'runs/level.replay'"));
    EXPECT_THAT(error, HasSubstr(d.message));
    EXPECT_EQ(out.seed, 42u);
}

INSTANTIATE_TEST_SUITE_P(
    Replay, DamagedReplay,
    ::testing::Values(
        Damage{"not a replay", "freefall-replay 1", "freefall-save 1", "line 1: not a replay"},
        Damage{"another version", "freefall-replay 1", "freefall-replay 2",
               "is from another version of the game: replay version 2, and this game plays version 1"},
        Damage{"a word for the seed", "seed 18446744073709551615", "seed many",
               "line 2: 'many' is not a whole"},
        Damage{"a seed too large", "seed 18446744073709551615", "seed 18446744073709551616", "line 2:"},
        Damage{"a size out of range", "size 720x1280", "size 720x9000", "line 3: '720x9000' is not a size"},
        Damage{"an unknown network", "network offline", "network maybe", "line 4:"},
        Damage{"a fill rate over one", "ads 0.29999999999999999", "ads 1.5", "line 5: '1.5' is not a number"},
        Damage{"a missing store line", "store 4\n", "", "line 6: \"store\" expected"},
        Damage{"stored keys out of order", "string \"Language\"", "string \"zz\"",
               "out of order or repeated"},
        Damage{"a stored integer too large", "2147483647", "2147483648", "is not a whole number"},
        Damage{"an unclosed quote", "1.500 s\"", "1.500 s", "without its closing quote"},
        Damage{"a bad escape", "note \\\"a\\\"", "note \\q", "a bad escape"},
        Damage{"a NUL in a line", "frames 90", std::string_view("frames 9\0000", 10),
               "line 12: a control byte 0x00"},
        Damage{"a control byte", "hash ", "hash\x01 ", "a control byte 0x01"},
        Damage{"a short hash", "0123456789abcdef", "0123", "is not a hash of 16 hexadecimal digits"},
        Damage{"fewer steps than said", "90 seed 8\n", "", "ends after 11 of its 12 steps"},
        Damage{"a step past the last frame", "90 seed 8", "91 seed 8",
               "'91' is not a whole number from 1 to 90"},
        Damage{"frames going backwards", "3 mouse_move", "1 mouse_move", "the steps' frames go backwards"},
        Damage{"an unknown step", "7 key_up 27", "7 key_press 27", "'key_press' is not a step"},
        Damage{"a step missing a value", "4 mouse_up 1 2 2", "4 mouse_up 1 2", "\"mouse_up\" takes 3 values"},
        Damage{"a coordinate out of range", "5 touch_move 11 5 6", "5 touch_move 11 5e9 6",
               "'5e9' is not a number"},
        Damage{"a NaN frame time", "2 dt ", "2 dt nan\n2 dt ", "'nan' is not a number"},
        Damage{"text after the steps", "90 seed 8\n", "90 seed 8\nextra\n", "text after the last step"}),
    [](const ::testing::TestParamInfo<Damage>& i) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so "not a replay" becomes "not_a_replay". Two labels differing only in
        // punctuation would collide.
        std::string n = i.param.label;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

} // namespace

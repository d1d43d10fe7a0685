/*
 * Starts the game executable as a child process and checks its exit status and what it prints. A
 * table of bad arguments feeds one parameterised test that expects a refusal with a given message,
 * and two single tests check that good arguments run to the end. Each run goes through the same
 * helper, which sets the child's environment and its time limit.
 */
#include "tests/support/RunCommand.hpp"

#include <gmock/gmock.h>

#include <string>

namespace {

using Outcome = Testing::CommandOutcome; // output: stdout and stderr

// The shell splits args at spaces, so "--headless --seconds nan" arrives as three arguments. The
// dummy driver needs no sound device. A child that hangs is ended after 120 seconds with status
// 124, which no test here expects, so it fails instead of blocking the suite.
Outcome RunFreefall(const std::string& args) {
    // GL drivers leak on purpose at exit; the child's leak report is not this suite's business.
    return Testing::RunCommand("ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy timeout 120 " +
                               std::string(FF_FREEFALL_EXE) + " " + args + " 2>&1");
}

// The label becomes part of the test's name, and the message need only be a part of the output.
struct BadArgument {
    const char* label;
    const char* args;
    int status;
    const char* message;
};

class CommandLine : public ::testing::TestWithParam<BadArgument> {};

TEST_P(CommandLine, RefusesBadInputByNameWithoutRunningForEver) {
    const BadArgument& c = GetParam();
    const Outcome o = RunFreefall(c.args);
    EXPECT_EQ(o.status, c.status) << o.output;
    EXPECT_THAT(o.output, ::testing::HasSubstr(c.message));
    // The full-disk row gets as far as writing its image, so the failure must not be followed by a
    // report of success.
    EXPECT_THAT(o.output, ::testing::Not(::testing::HasSubstr("Screenshot written")));
}

// Status 2 goes with refused input, and 1 with the image that cannot be written. The seed
// 99999999999999999999 has 20 digits, as many as the largest allowed one, so counting digits would
// not catch it. The rows with /dev/zero and / give input without a practical end, which must be
// cut off by a limit rather than read through.
INSTANTIATE_TEST_SUITE_P(
    App, CommandLine,
    ::testing::Values(
        BadArgument{"seconds nan", "--headless --seconds nan", 2,
                    "--seconds: 'nan' is out of range (0 to 1e+07)"},
        BadArgument{"seconds infinite", "--headless --seconds inf", 2, "--seconds: 'inf' is out of range"},
        BadArgument{"seconds word", "--headless --seconds soon", 2, "--seconds: 'soon' is not a number"},
        BadArgument{"frames word", "--headless --frames abc", 2, "--frames: 'abc' is not a whole number"},
        BadArgument{"frames too many", "--headless --frames 2000000000", 2,
                    "--frames: '2000000000' is out of range (0 to 1073741824)"},
        BadArgument{"negative seed", "--headless --frames 1 --seed -1", 2,
                    "--seed: '-1' is not a seed (a whole number from 0 to 18446744073709551615)"},
        BadArgument{"seed of 20 digits", "--headless --frames 1 --seed 99999999999999999999", 2,
                    "--seed: '99999999999999999999' is out of range"},
        BadArgument{"unknown bot", "--headless --autoplay --bot robot", 2,
                    "--bot: 'robot' is not a bot (expert, human or idle)"},
        BadArgument{"bot without autoplay", "--headless --frames 1 --bot human", 2,
                    "--bot goes with --autoplay"},
        BadArgument{"idle bot and another", "--headless --autoplay --idle-bot --bot human", 2,
                    "--bot excludes --idle-bot"},
        BadArgument{"level zero", "--headless --autoplay --level 0", 2,
                    "--level: '0' is out of range (1 to 1000000)"},
        BadArgument{"level word", "--headless --autoplay --level ten", 2,
                    "--level: 'ten' is not a whole number"},
        BadArgument{"level without autoplay", "--headless --frames 1 --level 3", 2,
                    "--level goes with --autoplay"},
        BadArgument{"input that never ends", "--headless --input /dev/zero", 2,
                    "cannot read the input script: '/dev/zero' is larger than 8 MB"},
        BadArgument{"screenshot on a full disk", "--screenshot /dev/full --frames 1", 1,
                    "Cannot write the image '/dev/full': No space left on device"},
        BadArgument{"the whole disk as assets", "--headless --frames 1 --assets /", 2,
                    "holds more than 20000 files and folders"}),
    [](const ::testing::TestParamInfo<BadArgument>& i) {
        // Test names may hold only letters, digits and underscores, so "seconds nan" becomes
        // "seconds_nan". Labels must still differ after this, as names may not repeat. The cast is
        // needed because isalnum is undefined for negative char values.
        std::string n = i.param.label;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(CommandLineRuns, GoodArgumentsRunTheGameAndSeedsUpToTheLargestAreTaken) {
    // The seed is 2^64 - 1, the largest that fits in 64 unsigned bits. A quarter of a second at 60
    // frames a second makes the 15 frames expected below.
    const Outcome o = RunFreefall("--headless --seconds 0.25 --seed 18446744073709551615");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_THAT(o.output, ::testing::HasSubstr("frames run: 15"));
}

TEST(CommandLineRuns, TheDemoSceneHasACamera) {
    // Writing the image to /dev/null leaves no file behind.
    const Outcome o = RunFreefall("--scene Demo --screenshot /dev/null --frames 2");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_THAT(o.output, ::testing::Not(::testing::HasSubstr("No enabled camera")));
}

} // namespace

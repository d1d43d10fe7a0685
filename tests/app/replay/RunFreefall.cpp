/*
 * Builds the shell command lines for the game and hands them to RunCommand. RunGame and RunReplay
 * add their own options and quote the paths, and both end in Run, which sets the environment, the
 * time limit and the log level.
 */
#include "tests/app/replay/RunFreefall.hpp"

#include "tests/support/TempDir.hpp"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace Testing::Freefall {

std::string TempFolder() {
    // mkdtemp writes the chosen name over the six X's in place, so the same string is returned. On
    // failure the result is empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "ff-replay-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

namespace {

RunOutcome Run(const std::string& args) {
    // GL drivers leak on purpose at exit; the child's leak report is not this suite's business.
    return RunCommand("ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen timeout 300 " +
                      std::string(FF_FREEFALL_EXE) + " --log-level error " + args + " 2>&1");
}

} // namespace

RunOutcome RunReplay(const std::string& file, const std::string& args) {
    return Run("--replay '" + file + "' " + args);
}

RunOutcome RunGame(const std::string& args, const std::string& dataDir) {
    if (!dataDir.empty())
        return Run("--data-dir '" + dataDir + "' " + args);
    const TempDir own("ff-replay");
    return Run("--data-dir '" + own.Path().string() + "' " + args);
}

// Each kept line gets a line break, even a last one that had none.
std::string WithoutWallClock(const std::string& output) {
    std::istringstream in(output);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("frames per second (wall clock):", 0) != 0)
            kept += line + "\n";
    return kept;
}

} // namespace Testing::Freefall

#include "tests/app/replay/RunFreefall.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <sys/wait.h>

namespace Testing::Freefall {

std::string TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ff-replay-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

namespace {

RunOutcome Run(const std::string& args) {
    // GL drivers leak on purpose at exit; the child's leak report is not this suite's business.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "
                                "timeout 300 " +
                                std::string(FF_FREEFALL_EXE) + " --log-level error " + args + " 2>&1";
    RunOutcome o;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            o.output.append(buffer.data(), n);
        const int raw = ::pclose(pipe);
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return o;
}

} // namespace

RunOutcome RunReplay(const std::string& file, const std::string& args) {
    return Run("--replay '" + file + "' " + args);
}

RunOutcome RunGame(const std::string& args, const std::string& dataDir) {
    const std::string own = dataDir.empty() ? TempFolder() : std::string();
    const RunOutcome o = Run("--data-dir '" + (dataDir.empty() ? own : dataDir) + "' " + args);
    if (!own.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(own, ec);
    }
    return o;
}

std::string WithoutWallClock(const std::string& output) {
    std::istringstream in(output);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("frames per second (wall clock):", 0) != 0)
            kept += line + "\n";
    return kept;
}

} // namespace Testing::Freefall

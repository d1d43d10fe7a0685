#pragma once
// Runs the freefall executable as a child process, each run in a data folder
// of its own, so stored values of one run never reach another.
#include "tests/support/RunCommand.hpp"

#include <string>

namespace Testing::Freefall {

using RunOutcome = CommandOutcome; // output: stdout and stderr

// `args` after the executable's name; a `--data-dir` of its own is added
// unless `dataDir` names one.
RunOutcome RunGame(const std::string& args, const std::string& dataDir = "");
// `--replay file` and `args` (a replay takes no data folder: it makes its own).
RunOutcome RunReplay(const std::string& file, const std::string& args = "--headless");
// The output without the wall-clock frame rate line, which no two runs share.
std::string WithoutWallClock(const std::string& output);
// A fresh folder under the system's temporary folder.
std::string TempFolder();

} // namespace Testing::Freefall

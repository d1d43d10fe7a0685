#pragma once
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace Tools::Localization {

// The keys the scenes, object templates and data assets under `assets` ask
// for: the texts of labels with a LocalizedText (split at "~", without the
// pieces made of spaces) and the title keys of the quality presets.
// Throws std::runtime_error naming a file that is not valid JSON.
std::set<std::string> KeysUsedByAssets(const std::filesystem::path& assets);

// The command line of tools/localization; returns the exit status.
int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace Tools::Localization

// Every seed input and every input that once crashed a reader, run through its
// fuzz target in the normal suite: a reader that breaks again fails here.
#include "tests/fuzz/FuzzTargets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Collects the regular files in the target's folder of the given kind, leaving out names that
// begin with a dot.
std::vector<fs::path> InputsOf(std::string_view target, const char* kind) {
    std::vector<fs::path> out;
    const fs::path dir = fs::path(FF_FUZZ_DATA) / kind / std::string(target);
    // With an error code, a missing folder gives an empty range instead of an exception, so a
    // target without kept crash inputs is fine.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            out.push_back(e.path());
    // Directory order is unspecified; sorting makes each run take the inputs in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

class Replay : public ::testing::TestWithParam<FuzzTargets::Target> {};

TEST_P(Replay, SeedsAndKeptCrashInputsAreReadOrRefused) {
    const FuzzTargets::Target& target = GetParam();
    const std::vector<fs::path> seeds = InputsOf(target.name, "corpus");
    // Without this check, a missing or misnamed seed folder would let the test pass having run
    // nothing.
    EXPECT_FALSE(seeds.empty()) << "every target has seeds";
    std::vector<fs::path> inputs = seeds;
    for (const fs::path& p : InputsOf(target.name, "regressions"))
        inputs.push_back(p);
    for (const fs::path& p : inputs) {
        SCOPED_TRACE(p.string());
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, Replay, ::testing::ValuesIn(FuzzTargets::All()),
                         [](const ::testing::TestParamInfo<FuzzTargets::Target>& info) {
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so "object-template" becomes "object_template".
                             std::string name(info.param.name);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace

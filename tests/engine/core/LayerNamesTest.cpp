// A project's layer names are its data: the world reads them when it starts.
#include "engine/core/object/LayerNames.hpp"
#include "engine/core/object/GameObject.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Opens two worlds one after the other on different data. The names are reached through static
// functions, so the second world shows whether anything of the first remains.
TEST(LayerNamesTest, TheShippedDataNamesTheGamesLayersAndAnotherProjectHasOnlyTheEngines) {
    {
        Testing::TestWorld tw;
        EXPECT_EQ(Layers::NameToLayer("Player"), 8);
        EXPECT_EQ(Layers::NameToLayer("Coin"), 9);
        EXPECT_EQ(Layers::NameToLayer("Obstacle"), 10);
        EXPECT_EQ(Layers::NameToLayer("UI"), 5);
    }
    // A project of its own, with other names: none of the game's is left over.
    const fs::path folder = fs::path(::testing::TempDir()) / ("ff_layer_names_" + std::to_string(::getpid()));
    // The process id in the folder's name keeps test processes that run at the same time apart.
    fs::create_directories(folder / "data");
    std::ofstream(folder / "data" / "Layers.json") << R"({ "type": "Engine.LayerNames",
        "Names": [ { "Layer": 12, "Name": "Bird" } ] })";
    {
        Testing::TestWorld tw(folder);
        EXPECT_EQ(Layers::NameToLayer("Bird"), 12);
        EXPECT_EQ(Layers::NameToLayer("Coin"), -1);
        // The name of layer 0 is there although this project's file doesn't list it.
        EXPECT_EQ(Layers::NameToLayer("Default"), 0);
        EXPECT_EQ(Layers::LayerToName(8), "");
    }
    std::error_code ec;
    // With an error code the removal doesn't throw, so a failed cleanup doesn't fail the test.
    fs::remove_all(folder, ec);
}

TEST(LayerNamesTest, BrokenEntriesAreReportedAndLeftOut) {
    Testing::TestWorld tw;
    LayerNames names;
    names.SetName("Layers");
    // Layers 8 and 13 are accepted. Refused are 40 and -1 as out of range, 11 for its empty name
    // and 12 for repeating "Player", which makes the four errors counted below.
    names.Names = {{8, "Player"}, {40, "Far"}, {-1, "Below"}, {11, ""}, {12, "Player"}, {13, "Bird"}};
    names.Apply();
    EXPECT_EQ(Layers::NameToLayer("Player"), 8);
    EXPECT_EQ(Layers::NameToLayer("Bird"), 13);
    EXPECT_EQ(Layers::NameToLayer("Far"), -1);
    EXPECT_EQ(Layers::NameToLayer("Below"), -1);
    EXPECT_EQ(Layers::LayerToName(11), "");
    EXPECT_EQ(Layers::LayerToName(12), "");
    EXPECT_EQ(Layers::NameToLayer("Coin"), -1) << "the data applied replaces the names before it";
    EXPECT_EQ(tw.Log().Count(LogLevel::Error), 4);
}

} // namespace

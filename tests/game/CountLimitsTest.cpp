#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

using namespace Engine;

namespace {

// A count read from a scene is bounded: a typo of 50,000,000 clouds must fail
// the load by name instead of building clouds for ever.
TEST(CountLimits, ACloudCountBeyondItsRangeFailsTheSceneByName) {
    Testing::TestWorld tw;
    EXPECT_FALSE(tw.LoadSceneText(
        "Sky",
        R"({"objects": [{"name": "Clouds", "components": [{"type": "Game.DynamicCloud", "CloudCount": 50000000}]}]})"));
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error,
                                           "scene 'Sky': object 'Clouds', field 'DynamicCloud.CloudCount': "
                                           "50000000 is out of range (from 0 to 1000)"));
}

} // namespace

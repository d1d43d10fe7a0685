/*
 * Checks a map that can hold several values under one key, with the oldest value in front and the
 * later ones in an overflow list. The fixture starts each of its tests from the same four entries:
 * a, b and c under "k", and x under "other". From there the tests follow lookups, removal, indexer
 * writes and adding through a held handle. A separate test at the end converts stored base
 * pointers to a derived type.
 */
#include "template/kestrin/core/MultiMap.hpp"

#include <gmock/gmock.h>

#include <string>

using Quorvane::Template::Kestrin::Core::MultiMap;
using Quorvane::Template::Kestrin::Core::NotImplementedException;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class MultiMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.Add("k", "a");
        map.Add("k", "b");
        map.Add({"k", "c"});
        map.Add("other", "x");
    }
    MultiMap<std::string, std::string> map;
};

TEST_F(MultiMapTest, KeepsTheFirstValueInFrontAndTheOthersInOrder) {
    std::string v;
    ASSERT_TRUE(map.TryGetValue("k", v));
    EXPECT_EQ(v, "a");
    const auto& readOnly = map;
    EXPECT_EQ(readOnly["k"], "a");
    EXPECT_THAT(map.ValuesByKey("k"), ElementsAre("a", "b", "c"));
    EXPECT_EQ(map.ValuesCount("k"), 3);
    EXPECT_EQ(map.ValuesCount("other"), 1);
    EXPECT_EQ(map.ValuesCount("none"), 0);
    // Whole-map views see one entry per key: four stored values give a count of 2, and Values()
    // lists just the front ones, a and x.
    EXPECT_EQ(map.Count(), 2u);
    EXPECT_THAT(map.Keys(), ElementsAre("k", "other"));
    EXPECT_THAT(map.Values(), ElementsAre("a", "x"));
    EXPECT_THAT(map.ValuesByKey("none"), IsEmpty());
    EXPECT_FALSE(map.TryGetValue("none", v));
    EXPECT_THROW((void)readOnly["none"], std::out_of_range);
}

TEST_F(MultiMapTest, RemovesNewestFirstAndKeepsAnEmptiedOverflowList) {
    EXPECT_TRUE(map.Remove("k"));
    EXPECT_THAT(map.ValuesByKey("k"), ElementsAre("a", "b"));
    // The pair's value plays no part: "anything" was not stored, yet the newest value, "b", is
    // removed.
    EXPECT_TRUE(map.Remove(std::make_pair(std::string("k"), std::string("anything"))));
    EXPECT_THAT(map.ValuesByKey("k"), ElementsAre("a"));
    EXPECT_TRUE(map.ContainsKey("k"));
    // With the overflow list empty, this removal takes the front value "a" and the key goes with
    // it.
    EXPECT_TRUE(map.Remove("k"));
    EXPECT_FALSE(map.ContainsKey("k"));
    EXPECT_THAT(map.ValuesByKey("k"), IsEmpty());
    // The emptied overflow list still counts for one.
    EXPECT_EQ(map.ValuesCount("k"), 1);
    EXPECT_FALSE(map.Remove("k"));
    EXPECT_EQ(map.Count(), 1u);
}

TEST_F(MultiMapTest, IndexerWriteReplacesOnlyTheFirstValue) {
    map["k"] = "z";
    EXPECT_THAT(map.ValuesByKey("k"), ElementsAre("z", "b", "c"));
    map["new"] = "n";
    EXPECT_EQ(map.ValuesCount("new"), 1);
    const std::string read = map["new"];
    EXPECT_EQ(read, "n");
}

TEST_F(MultiMapTest, ContainsLooksAtEveryValueOfTheKey) {
    EXPECT_TRUE(map.Contains({"k", "a"}));
    EXPECT_TRUE(map.Contains({"k", "b"}));
    EXPECT_FALSE(map.Contains({"k", "x"}));
    EXPECT_FALSE(map.Contains({"none", "a"}));
}

TEST_F(MultiMapTest, SameValueTwiceIsStoredTwiceAndClearEmptiesBothMaps) {
    map.Add("k", "a");
    EXPECT_THAT(map.ValuesByKey("k"), ElementsAre("a", "b", "c", "a"));
    EXPECT_FALSE(map.IsReadOnly());
    EXPECT_THROW(map.CopyTo(nullptr, 0), NotImplementedException);
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.ValuesCount("k"), 0);
}

// A key's handle adds after the key's earlier values, through any growth of the map.
TEST_F(MultiMapTest, AKeysHandleAddsInOrderWhileOtherKeysArrive) {
    auto held = map.AddAndHold("held", "1");
    EXPECT_EQ(map.ValuesCount("held"), 1);
    for (int i = 0; i < 200; ++i)
        map.Add("key" + std::to_string(i), "v");
    map.Add(held, "2");
    map.Add("held", "3");
    map.Add(held, "4");
    EXPECT_THAT(map.ValuesByKey("held"), ElementsAre("1", "2", "3", "4"));
    EXPECT_EQ(map.ValuesCount("held"), 4);
    // A handle taken on a key that already has values adds after them.
    auto k = map.AddAndHold("k", "d");
    map.Add(k, "e");
    EXPECT_THAT(map.ValuesByKey("k"), ElementsAre("a", "b", "c", "d", "e"));
    // "k", "other", "held" and the 200 loop keys make 203; the extra values under a key do not
    // count.
    EXPECT_EQ(map.Count(), 203u);
}

struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};
struct Other : Base {};

TEST(MultiMapConversion, GenericValuesByKeyConvertsEachValueAndFailsOnAWrongOne) {
    Derived d1, d2;
    Other o;
    MultiMap<int, Base*> m;
    m.Add(1, &d1);
    // A null pointer has no type to mismatch, so it converts to null and keeps its place; only the
    // Other object makes the conversion throw.
    m.Add(1, nullptr);
    m.Add(1, &d2);
    EXPECT_THAT(m.ValuesByKey<Derived*>(1), ElementsAre(&d1, nullptr, &d2));
    m.Add(1, &o);
    EXPECT_THROW(m.ValuesByKey<Derived*>(1), std::bad_cast);
}

} // namespace

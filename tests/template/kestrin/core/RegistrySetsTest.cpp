// The sets the start-up tells beans and objects apart with.
#include "template/kestrin/core/AddressSet.hpp"
#include "template/kestrin/core/OrderedMap.hpp"

#include <gmock/gmock.h>

#include <memory>
#include <vector>

using Quorvane::Template::Kestrin::Core::AddressSet;
using Quorvane::Template::Kestrin::Core::OrderedSet;
using ::testing::ElementsAre;

namespace {

struct Thing {
    char bytes[40];
};

// Objects side by side (neighbours one object apart share a block), one by one on
// the heap, and far apart in memory: each is new once, found afterwards, and no
// other object is found.
TEST(AddressSetTest, EveryObjectIsNewOnceWhereverItLies) {
    std::vector<Thing> packed(5000);
    std::vector<std::unique_ptr<Thing>> loose;
    for (int i = 0; i < 3000; ++i)
        loose.push_back(std::make_unique<Thing>());
    std::vector<const Thing*> all;
    for (const Thing& t : packed)
        all.push_back(&t);
    for (const auto& t : loose)
        all.push_back(t.get());
    static Thing farAway[2];
    all.push_back(&farAway[0]);
    // Every other one first, so that blocks are made out of order.
    AddressSet<Thing> set;
    for (size_t i = 0; i < all.size(); i += 2)
        EXPECT_TRUE(set.Insert(all[i]));
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(set.Contains(all[i]), i % 2 == 0) << i;
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(set.Insert(all[i]), i % 2 == 1) << i;
    for (const Thing* t : all)
        ASSERT_TRUE(set.Contains(t));
    EXPECT_FALSE(set.Contains(&farAway[1]));
    EXPECT_FALSE(AddressSet<Thing>().Contains(&packed[0]));
}

// Members appended unchecked are found once the set is asked; the index follows a
// truncation; ContainsAmongFirst looks only at the leading members.
TEST(OrderedSetTest, AppendedMembersAreFoundAndTruncationForgetsTheRest) {
    std::vector<int> values(100);
    OrderedSet<int*> set;
    EXPECT_TRUE(set.Add(&values[0]));
    EXPECT_FALSE(set.Add(&values[0]));
    for (size_t i = 1; i < values.size(); ++i)
        set.Append(&values[i]);
    EXPECT_EQ(set.Size(), 100u);
    for (int& v : values)
        EXPECT_TRUE(set.Contains(&v));
    EXPECT_FALSE(set.Add(&values[57]));
    for (size_t n : {size_t{1}, size_t{5}, size_t{40}})
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(set.ContainsAmongFirst(n, &values[i]), i < n) << n << " " << i;
    set.Truncate(3);
    EXPECT_THAT(set.Items(), ElementsAre(&values[0], &values[1], &values[2]));
    EXPECT_TRUE(set.Contains(&values[2]));
    EXPECT_FALSE(set.Contains(&values[3]));
    EXPECT_TRUE(set.Add(&values[50]));
    EXPECT_FALSE(set.Add(&values[50]));
    EXPECT_EQ(set.Items().back(), &values[50]);
}

} // namespace

/*
 * Checks the ranges and the repeatability of the random generator. Its static calls draw from one
 * shared state, so each test seeds it first and does not depend on what ran before.
 */
#include "engine/core/util/Random.hpp"

#include <gtest/gtest.h>

#include <set>

using Engine::Random;

namespace {

TEST(RandomTest, SameSeedSameSequence) {
    Random::InitState(7);
    std::vector<float> a;
    for (int i = 0; i < 20; ++i)
        a.push_back(Random::Range(-3.0f, 3.0f));
    // Seeding again rewinds the sequence, so the draws must match exactly.
    Random::InitState(7);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random::Range(-3.0f, 3.0f), a[static_cast<size_t>(i)]);
}

TEST(RandomTest, RangesAndPointsStayInsideTheirBounds) {
    Random::InitState(99);
    std::set<int> ints;
    for (int i = 0; i < 5000; ++i) {
        const float f = Random::Range(0.1f, 2.0f);
        ASSERT_GE(f, 0.1f);
        ASSERT_LE(f, 2.0f);
        const int n = Random::Range(0, 4);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 4) << "the integer maximum is excluded";
        ints.insert(n);
        ASSERT_NEAR(glm::length(Random::OnUnitSphere()), 1.0f, 1e-5f);
        ASSERT_LE(glm::length(Random::InsideUnitSphere()), 1.0f + 1e-5f);
        ASSERT_NEAR(glm::length(Random::Rotation()), 1.0f, 1e-5f);
    }
    // Four distinct values mean that 0, 1, 2 and 3 all came up.
    EXPECT_EQ(ints.size(), 4u);
    // With equal bounds the integer maximum is returned after all.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

} // namespace

#include "engine/core/object/Recycler.hpp"
#include "engine/core/util/AsanPoison.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace Engine;

namespace {

// Sizes that share a block size are served by one another's freed blocks;
// other sizes and blocks above the largest kept size are not.
TEST(Recycler, AFreedBlockServesTheNextAllocationOfItsSizeOnly) {
    struct Case {
        std::size_t freed, asked;
        bool reused;
    };
    const Case cases[] = {
        {40, 40, true},
        {40, 33, true},
        {40, 48, true},
        {40, 49, false},
        {40, 16, false},
        {1, 16, true},
        {Recycler::MaxBlock, Recycler::MaxBlock - 15, true},
    };
    for (const Case& c : cases) {
        void* p = Recycler::Allocate(c.freed);
        Recycler::Free(p, c.freed);
        void* q = Recycler::Allocate(c.asked);
        EXPECT_EQ(q == p, c.reused) << c.freed << " freed, " << c.asked << " asked";
        Recycler::Free(q, c.asked);
        // Leave nothing of this case on top of the shelves for the next one.
        void* drain = Recycler::Allocate(c.freed);
        ::operator delete(drain);
    }
    // Large blocks go back to the heap: nothing kept grows.
    const std::size_t kept = Recycler::KeptBlocks();
    Recycler::Free(Recycler::Allocate(Recycler::MaxBlock + 1), Recycler::MaxBlock + 1);
    EXPECT_EQ(Recycler::KeptBlocks(), kept);
}

TEST(Recycler, OnlyAShortageGoesToTheHeap) {
    void* blocks[8];
    for (void*& b : blocks)
        b = Recycler::Allocate(200);
    for (void* b : blocks)
        Recycler::Free(b, 200);
    const std::size_t before = Recycler::HeapAllocations();
    for (void*& b : blocks)
        b = Recycler::Allocate(200);
    EXPECT_EQ(Recycler::HeapAllocations(), before);
    void* more = Recycler::Allocate(200);
    EXPECT_EQ(Recycler::HeapAllocations(), before + 1);
    Recycler::Free(more, 200);
    for (void* b : blocks)
        Recycler::Free(b, 200);
}

// Blocks may be freed on another thread than the one that took them: each
// thread keeps what it freed and gives it back to the heap when it ends (the
// leak checker sees the rest).
TEST(Recycler, BlocksCrossThreadsAndGoBackWhenAThreadEnds) {
    void* mine = Recycler::Allocate(64);
    void* theirs = nullptr;
    std::size_t keptThere = 0;
    std::thread([&] {
        Recycler::Free(mine, 64);
        keptThere = Recycler::KeptBlocks();
        theirs = Recycler::Allocate(96);
    }).join();
    EXPECT_EQ(keptThere, 1u);
    Recycler::Free(theirs, 96);
}

TEST(Recycler, ATextTakesTheRoomOfAFreedOne) {
    std::string gone(40, 'x');
    const char* room = gone.data();
    Recycler::KeepText(gone);
    EXPECT_TRUE(gone.empty());
    std::string name;
    Recycler::AssignText(name, "A name longer than fits in place");
    EXPECT_EQ(name, "A name longer than fits in place");
    EXPECT_EQ(name.data(), room);
    // Short texts and texts that fit need no room from elsewhere.
    std::string small;
    Recycler::AssignText(small, "short");
    EXPECT_EQ(small, "short");
    Recycler::AssignText(name, "Another long name, still in that room");
    EXPECT_EQ(name.data(), room);
}

#ifdef FF_ASAN
// A kept block is out of bounds for the program until it is handed out again,
// so a use after free still shows under the address sanitizer.
TEST(Recycler, AKeptBlockIsPoisonedUntilHandedOutAgain) {
    auto* p = static_cast<char*>(Recycler::Allocate(80));
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    Recycler::Free(p, 80);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 79));
    auto* q = static_cast<char*>(Recycler::Allocate(80));
    ASSERT_EQ(q, p);
    EXPECT_FALSE(__asan_address_is_poisoned(q));
    EXPECT_FALSE(__asan_address_is_poisoned(q + 79));
    Recycler::Free(q, 80);

    std::string gone(40, 'x');
    const char* room = gone.data();
    Recycler::KeepText(gone);
    EXPECT_TRUE(__asan_address_is_poisoned(room));
    std::string name;
    Recycler::AssignText(name, std::string(35, 'y'));
    EXPECT_FALSE(__asan_address_is_poisoned(name.data()));
}
#endif

} // namespace

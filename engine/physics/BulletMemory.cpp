// The physics library's memory: blocks it frees are kept by size and handed
// out again, so that the pairs, contact algorithms and broadphase nodes it
// makes and drops as bodies come near and part cost no heap allocation once
// the busiest moment so far has been seen. Installed when this module is
// loaded, before the library allocates anything.
#include "engine/physics/detail/BulletMemory.hpp"

#include "engine/core/util/AsanPoison.hpp"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

// A kept block is poisoned until handed out again, all but its link to the
// next kept block (which the leak checker must still see): a use after free in
// the physics library still shows under the address sanitizer.

namespace Engine::PhysicsDetail {

namespace {

// Every block starts with a header of this size, which keeps the payload
// aligned to 16 bytes (malloc's alignment) and says where the block belongs.
constexpr size_t kHeader = 16;
// Sizes up to this are kept for reuse, in classes of 16-byte steps up to 256
// and of powers of two above.
constexpr size_t kLargestKept = 16384;
constexpr int kSmallClasses = 16;           // 16 .. 256
constexpr int kClasses = kSmallClasses + 6; // 512 .. 16384
constexpr uint32_t kNotKept = 0xffffffffu;

struct Header {
    uint32_t sizeClass; // kNotKept: a block of its own, freed at once
    uint32_t offset;    // from the start of the malloc'd block to this header
    uint64_t unused;
};
static_assert(sizeof(Header) == kHeader);

struct FreeBlock {
    FreeBlock* next;
};

struct Pools {
    std::mutex lock;
    FreeBlock* free[kClasses] = {};
    size_t kept = 0;   // blocks on the free lists
    size_t issued = 0; // blocks malloc'd for the classes
};

Pools& ThePools() {
    // Never destroyed: the library may free blocks while other statics go away.
    static Pools* pools = new Pools();
    return *pools;
}

int ClassOf(size_t size) {
    if (size <= 256)
        return size == 0 ? 0 : static_cast<int>((size - 1) / 16);
    int c = kSmallClasses;
    for (size_t s = 512; s < size; s <<= 1)
        ++c;
    return c;
}

size_t ClassSize(int c) {
    return c < kSmallClasses ? static_cast<size_t>(c + 1) * 16 : size_t(512) << (c - kSmallClasses);
}

void* Allocate(size_t size, int alignment) {
    if (alignment <= 16 && size <= kLargestKept) {
        const int c = ClassOf(size);
        Pools& p = ThePools();
        {
            std::lock_guard<std::mutex> hold(p.lock);
            if (FreeBlock* b = p.free[c]) {
                FF_UNPOISON(b + 1, ClassSize(c) - sizeof(FreeBlock));
                p.free[c] = b->next;
                --p.kept;
                return b;
            }
            ++p.issued;
        }
        auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + ClassSize(c)));
        if (!raw)
            return nullptr;
        auto* h = reinterpret_cast<Header*>(raw);
        h->sizeClass = static_cast<uint32_t>(c);
        h->offset = 0;
        return raw + kHeader;
    }
    // Large or over-aligned: a block of its own.
    const size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
    auto* raw = static_cast<unsigned char*>(std::malloc(size + align + kHeader));
    if (!raw)
        return nullptr;
    uintptr_t at = reinterpret_cast<uintptr_t>(raw) + kHeader;
    at = (at + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
    auto* h = reinterpret_cast<Header*>(at - kHeader);
    h->sizeClass = kNotKept;
    h->offset = static_cast<uint32_t>(reinterpret_cast<unsigned char*>(h) - raw);
    return reinterpret_cast<void*>(at);
}

void Release(void* memory) {
    if (!memory)
        return;
    auto* h = reinterpret_cast<Header*>(static_cast<unsigned char*>(memory) - kHeader);
    if (h->sizeClass == kNotKept) {
        std::free(reinterpret_cast<unsigned char*>(h) - h->offset);
        return;
    }
    // The header stays as it is: the block keeps its class while it waits.
    auto* b = static_cast<FreeBlock*>(memory);
    Pools& p = ThePools();
    std::lock_guard<std::mutex> hold(p.lock);
    b->next = p.free[h->sizeClass];
    p.free[h->sizeClass] = b;
    FF_POISON(b + 1, ClassSize(static_cast<int>(h->sizeClass)) - sizeof(FreeBlock));
    ++p.kept;
}

void* AlignedAllocate(size_t size, int alignment) {
    return Allocate(size, alignment);
}

void* PlainAllocate(size_t size) {
    return Allocate(size, 16);
}

struct Installer {
    Installer() {
        btAlignedAllocSetCustomAligned(&AlignedAllocate, &Release);
        btAlignedAllocSetCustom(&PlainAllocate, &Release);
    }
};
const Installer installed;

} // namespace

BulletMemoryStats BulletMemory() {
    Pools& p = ThePools();
    std::lock_guard<std::mutex> hold(p.lock);
    return BulletMemoryStats{p.issued, p.kept};
}

void* BulletAllocate(size_t size, int alignment) {
    return btAlignedAlloc(size, alignment);
}

void BulletFree(void* memory) {
    btAlignedFree(memory);
}

} // namespace Engine::PhysicsDetail

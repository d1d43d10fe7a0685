#pragma once
// Internal to the physics module: the physics library's allocator, which keeps
// the blocks it frees for reuse (BulletMemory.cpp).
#include <cstddef>

namespace Engine::PhysicsDetail {

struct BulletMemoryStats {
    size_t issued = 0; // blocks taken from the heap for reuse, ever
    size_t kept = 0;   // of those, waiting to be handed out again
};

BulletMemoryStats BulletMemory();

// The physics library's own allocation calls (tests).
void* BulletAllocate(size_t size, int alignment);
void BulletFree(void* memory);

} // namespace Engine::PhysicsDetail

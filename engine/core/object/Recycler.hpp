#pragma once
// Small blocks of memory kept for reuse, by size: the engine's objects,
// components, handles and the lists inside them are made and freed again and
// again (a clone thrown and destroyed every second), and taking their memory
// back from what was freed keeps steady frames from going to the heap.
//
// Every block is its own allocation of the global operator new, so a block may
// be freed on any thread: each thread keeps the blocks it freed for its own
// next allocations, and gives them back to the heap when it ends. A thread
// keeps at most 256 KiB (and 2048 blocks) of each size.
//
// With the address sanitizer, a kept block is poisoned until it is handed out
// again: a use after free still shows.
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

namespace Engine::Recycler {

// Sizes up to this are kept; larger blocks come from the heap each time.
inline constexpr std::size_t MaxBlock = 1024;
// Alignment of every block.
inline constexpr std::size_t Alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* Allocate(std::size_t n);
// `n` is the size given to Allocate.
void Free(void* p, std::size_t n) noexcept;

// Texts (object names) too long to be held in place: the room of a freed one
// is kept, by the same rules, and given to the next one that needs as much.
// KeepText takes `s`'s room (s reads empty after); AssignText sets `into` to
// `text`, in kept room when its own is too small.
void KeepText(std::string& s) noexcept;
void AssignText(std::string& into, std::string_view text);

// Blocks kept by the calling thread, and how many allocations it has had to
// take from the heap (for tests and diagnostics).
std::size_t KeptBlocks() noexcept;
std::size_t HeapAllocations() noexcept;

// A standard allocator drawing on the recycler, for the lists and maps inside
// engine objects.
template <class T> struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U> Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if constexpr (alignof(T) > Alignment)
            return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
        else
            return static_cast<T*>(Allocate(count * sizeof(T)));
    }
    void deallocate(T* p, std::size_t count) noexcept {
        if constexpr (alignof(T) > Alignment)
            ::operator delete(p, count * sizeof(T), std::align_val_t(alignof(T)));
        else
            Free(p, count * sizeof(T));
    }
    template <class U> bool operator==(const Allocator<U>&) const noexcept { return true; }
};

} // namespace Engine::Recycler

// Class-level allocation through the recycler, for a class made and freed
// often (and its derived classes: the size of the most derived one is used).
#define FF_RECYCLED_MEMORY                                                                                   \
    static void* operator new(std::size_t n) {                                                               \
        return ::Engine::Recycler::Allocate(n);                                                              \
    }                                                                                                        \
    static void operator delete(void* p, std::size_t n) noexcept {                                           \
        ::Engine::Recycler::Free(p, n);                                                                      \
    }                                                                                                        \
    static void* operator new(std::size_t n, std::align_val_t a) {                                           \
        return ::operator new(n, a);                                                                         \
    }                                                                                                        \
    static void operator delete(void* p, std::size_t n, std::align_val_t a) noexcept {                       \
        ::operator delete(p, n, a);                                                                          \
    }                                                                                                        \
    static void* operator new(std::size_t, void* at) noexcept {                                              \
        return at;                                                                                           \
    }                                                                                                        \
    static void operator delete(void*, void*) noexcept {}

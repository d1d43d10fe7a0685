#include "engine/core/object/Recycler.hpp"

#include "engine/core/util/AsanPoison.hpp"

#include <array>
#include <cstdint>

namespace Engine::Recycler {

namespace {

constexpr std::size_t Granule = 16;
constexpr std::size_t Classes = MaxBlock / Granule;
// Blocks kept per size, per thread: up to 256 KiB of each size, at most 2048.
constexpr std::size_t KeepOf(std::size_t c) {
    const std::size_t byBytes = (256u << 10) / ((c + 1) * Granule);
    return byBytes < 2048 ? byBytes : 2048;
}

std::size_t ClassOf(std::size_t n) {
    return n == 0 ? 0 : (n - 1) / Granule;
}

// Each size's kept blocks, in an array of fixed room, so that keeping a block
// never allocates; the room itself is taken on first use.
struct Shelf {
    void** blocks = nullptr;
    std::size_t count = 0;
};

// Trivially destructible, so that it stays readable while the thread ends
// (objects freed by other thread-local or static destructors go to the heap).
struct Shelves {
    std::array<Shelf, Classes> shelf;
    std::size_t heapAllocations = 0;
    bool closed = false;
    // Kept texts, in fixed room as the blocks are.
    std::string* texts = nullptr;
    std::size_t textCount = 0;
};

constexpr std::size_t KeepTexts = 512;
// What a string holds without room of its own.
const std::size_t InPlace = std::string().capacity();

thread_local Shelves shelves;

// Gives the kept blocks back when the thread ends.
struct Closer {
    ~Closer() {
        for (std::size_t c = 0; c < Classes; ++c) {
            Shelf& s = shelves.shelf[c];
            for (std::size_t i = 0; i < s.count; ++i) {
                FF_UNPOISON(s.blocks[i], (c + 1) * Granule);
                ::operator delete(s.blocks[i]);
            }
            ::operator delete(s.blocks);
            s = Shelf{};
        }
        for (std::size_t i = 0; i < shelves.textCount; ++i) {
            std::string& t = shelves.texts[i];
            FF_UNPOISON(t.data(), t.capacity() + 1);
        }
        delete[] shelves.texts;
        shelves.texts = nullptr;
        shelves.textCount = 0;
        shelves.closed = true;
    }
    bool armed = false;
};

thread_local Closer closer;

} // namespace

void* Allocate(std::size_t n) {
    if (n > MaxBlock || shelves.closed)
        return ::operator new(n);
    const std::size_t c = ClassOf(n);
    Shelf& s = shelves.shelf[c];
    if (s.count > 0) {
        void* p = s.blocks[--s.count];
        FF_UNPOISON(p, (c + 1) * Granule);
        return p;
    }
    ++shelves.heapAllocations;
    return ::operator new((c + 1) * Granule);
}

void Free(void* p, std::size_t n) noexcept {
    if (!p)
        return;
    if (n > MaxBlock || shelves.closed) {
        ::operator delete(p);
        return;
    }
    const std::size_t c = ClassOf(n);
    Shelf& s = shelves.shelf[c];
    if (!s.blocks) {
        closer.armed = true; // its destructor runs at the thread's end
        s.blocks = static_cast<void**>(::operator new(sizeof(void*) * KeepOf(c), std::nothrow));
        if (!s.blocks) {
            ::operator delete(p);
            return;
        }
    }
    if (s.count == KeepOf(c)) {
        ::operator delete(p);
        return;
    }
    FF_POISON(p, (c + 1) * Granule);
    s.blocks[s.count++] = p;
}

void KeepText(std::string& s) noexcept {
    if (s.capacity() <= InPlace || shelves.closed)
        return;
    if (!shelves.texts) {
        closer.armed = true;
        shelves.texts = new (std::nothrow) std::string[KeepTexts];
        if (!shelves.texts)
            return;
    }
    if (shelves.textCount == KeepTexts)
        return;
    std::string& slot = shelves.texts[shelves.textCount++];
    slot.swap(s);
    s.clear();
    slot.clear();
    FF_POISON(slot.data(), slot.capacity() + 1);
}

void AssignText(std::string& into, std::string_view text) {
    if (text.size() > into.capacity() && !shelves.closed) {
        // The smallest kept room that holds it.
        std::size_t best = shelves.textCount;
        for (std::size_t i = 0; i < shelves.textCount; ++i) {
            const std::size_t room = shelves.texts[i].capacity();
            if (room >= text.size() && (best == shelves.textCount || room < shelves.texts[best].capacity()))
                best = i;
        }
        if (best != shelves.textCount) {
            std::string& slot = shelves.texts[best];
            FF_UNPOISON(slot.data(), slot.capacity() + 1);
            into.swap(slot);
            // The room `into` had (if any of its own) takes the slot's place.
            if (slot.capacity() > InPlace) {
                slot.clear();
                FF_POISON(slot.data(), slot.capacity() + 1);
            } else {
                slot.swap(shelves.texts[--shelves.textCount]);
            }
        }
    }
    into.assign(text.data(), text.size());
}

std::size_t KeptBlocks() noexcept {
    std::size_t n = 0;
    for (const Shelf& s : shelves.shelf)
        n += s.count;
    return n;
}

std::size_t HeapAllocations() noexcept {
    return shelves.heapAllocations;
}

} // namespace Engine::Recycler

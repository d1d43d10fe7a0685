#pragma once
// A set of objects for walks over many objects, most of them made one after the
// other. The set is a bitmap with one bit per object-sized step of the address
// space (two distinct objects of T are at least sizeof(T) apart, so they never
// share a bit), kept in blocks of 512 steps that a small open-addressed table
// finds by block number. Objects made together share a block, and a walk in
// making order stays in one block for many objects instead of hashing into a
// large table at random; scattered objects cost a block each.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {

template <class T> class AddressSet {
public:
    // True when `p` was not a member.
    bool Insert(const T* p) {
        const uint64_t step = Step(p);
        uint32_t block = Find(step >> BlockShift);
        if (block == Free)
            block = Make(step >> BlockShift);
        uint64_t& word = words[size_t{block} * BlockWords + (step & BlockMask) / 64];
        const uint64_t bit = uint64_t{1} << (step % 64);
        if (word & bit)
            return false;
        word |= bit;
        return true;
    }
    bool Contains(const T* p) const {
        const uint64_t step = Step(p);
        const uint32_t block = Find(step >> BlockShift);
        return block != Free &&
               ((words[size_t{block} * BlockWords + (step & BlockMask) / 64] >> (step % 64)) & 1);
    }

private:
    static constexpr unsigned BlockShift = 9;
    static constexpr uint64_t BlockMask = (uint64_t{1} << BlockShift) - 1;
    static constexpr size_t BlockWords = (size_t{1} << BlockShift) / 64;
    static constexpr uint32_t Free = UINT32_MAX;

    static uint64_t Step(const T* p) { return reinterpret_cast<uintptr_t>(p) / sizeof(T); }

    // The block of that number, or Free.
    uint32_t Find(uint64_t number) const {
        if (lastBlock != Free && lastNumber == number)
            return lastBlock;
        if (table.empty())
            return Free;
        for (size_t i = Home(number); table[i].block != Free; i = (i + 1) & (table.size() - 1))
            if (table[i].number == number) {
                lastNumber = number;
                lastBlock = table[i].block;
                return lastBlock;
            }
        return Free;
    }
    // A new, empty block of that number (Find answered Free).
    uint32_t Make(uint64_t number) {
        if ((used + 1) * 2 > table.size())
            Grow();
        const auto block = static_cast<uint32_t>(words.size() / BlockWords);
        words.resize(words.size() + BlockWords, 0);
        size_t i = Home(number);
        while (table[i].block != Free)
            i = (i + 1) & (table.size() - 1);
        table[i] = Entry{number, block};
        ++used;
        lastNumber = number;
        lastBlock = block;
        return block;
    }
    size_t Home(uint64_t number) const {
        number ^= number >> 33;
        number *= 0xff51afd7ed558ccdull;
        number ^= number >> 33;
        return static_cast<size_t>(number) & (table.size() - 1);
    }
    void Grow() {
        std::vector<Entry> old(table.empty() ? 16 : table.size() * 2, Entry{0, Free});
        old.swap(table);
        for (const Entry& e : old) {
            if (e.block == Free)
                continue;
            size_t i = Home(e.number);
            while (table[i].block != Free)
                i = (i + 1) & (table.size() - 1);
            table[i] = e;
        }
    }

    struct Entry {
        uint64_t number;
        uint32_t block;
    };
    std::vector<Entry> table; // size a power of two, at most half full
    size_t used = 0;
    std::vector<uint64_t> words; // BlockWords words per block, in order of making
    // The block found last: a walk in making order asks the same one many times over.
    mutable uint64_t lastNumber = 0;
    mutable uint32_t lastBlock = Free;
};

} // namespace Quorvane::Template::Kestrin::Core

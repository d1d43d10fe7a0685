#pragma once
// Maps and sets that enumerate in insertion order. The container's reports and
// its far-bean search walk these in order, so the order must not depend on
// pointer values.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {

template <class K, class V, class Hash = std::hash<K>> class OrderedMap {
    using Entries = std::list<std::pair<K, V>>;

public:
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;

    OrderedMap() = default;
    OrderedMap(const OrderedMap&) = delete;
    OrderedMap& operator=(const OrderedMap&) = delete;

    V* Find(const K& k) {
        auto it = index.find(k);
        return it == index.end() ? nullptr : &it->second->second;
    }
    const V* Find(const K& k) const {
        auto it = index.find(k);
        return it == index.end() ? nullptr : &it->second->second;
    }
    bool Contains(const K& k) const { return index.count(k) != 0; }
    // Adds the key at the end when it is new; an existing key keeps its place.
    V& operator[](const K& k) {
        if (auto it = index.find(k); it != index.end())
            return it->second->second;
        entries.emplace_back(k, V{});
        index.emplace(k, std::prev(entries.end()));
        return entries.back().second;
    }
    // Adds a new key; false (and nothing changed) when the key is already there.
    bool TryAdd(const K& k, V v) {
        if (index.count(k))
            return false;
        entries.emplace_back(k, std::move(v));
        index.emplace(k, std::prev(entries.end()));
        return true;
    }
    bool Erase(const K& k) {
        auto it = index.find(k);
        if (it == index.end())
            return false;
        entries.erase(it->second);
        index.erase(it);
        return true;
    }
    size_t Size() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    void Clear() {
        entries.clear();
        index.clear();
    }
    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

private:
    Entries entries;
    std::unordered_map<K, iterator, Hash> index;
};

// A set that keeps the order of first insertion and never reorders. The index is
// open-addressed, holds places in the order and is brought up to date only when
// asked: a caller that knows its members are new (start-up, adding thousands of
// beans it has already told apart) appends them without touching it.
template <class T, class Hash = std::hash<T>> class OrderedSet {
public:
    bool Add(const T& v) {
        if (Contains(v))
            return false;
        order.push_back(v);
        return true;
    }
    // Adds a value the caller knows is not a member yet.
    void Append(const T& v) { order.push_back(v); }
    bool Contains(const T& v) const { return Find(v) != NotFound; }
    // Whether one of the first `n` members is `v`.
    bool ContainsAmongFirst(size_t n, const T& v) const {
        n = n < order.size() ? n : order.size();
        if (n <= 8) {
            for (size_t k = 0; k < n; ++k)
                if (order[k] == v)
                    return true;
            return false;
        }
        return Find(v) < n;
    }
    // Drops every member after the first `n`.
    void Truncate(size_t n) {
        if (n >= order.size())
            return;
        order.resize(n);
        if (indexed > n) {
            slots.clear();
            indexed = 0;
        }
    }
    void Reserve(size_t n) { order.reserve(n); }
    size_t Size() const { return order.size(); }
    bool Empty() const { return order.empty(); }
    const std::vector<T>& Items() const { return order; }
    typename std::vector<T>::const_iterator begin() const { return order.begin(); }
    typename std::vector<T>::const_iterator end() const { return order.end(); }
    void Clear() {
        order.clear();
        slots.clear();
        indexed = 0;
    }

private:
    static constexpr size_t NotFound = SIZE_MAX;

    // The member's place in the order, or NotFound.
    size_t Find(const T& v) const {
        IndexAll();
        if (slots.empty())
            return NotFound;
        for (size_t i = Home(v); slots[i] != 0; i = (i + 1) & (slots.size() - 1))
            if (order[slots[i] - 1] == v)
                return slots[i] - 1;
        return NotFound;
    }
    size_t Home(const T& v) const {
        // Pointer hashes are the address itself: mix so that aligned objects spread.
        uint64_t h = static_cast<uint64_t>(Hash()(v));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return static_cast<size_t>(h) & (slots.size() - 1);
    }
    // Every member in the index, which is kept at most three quarters full.
    void IndexAll() const {
        if (indexed == order.size())
            return;
        if (order.size() * 4 > slots.size() * 3) {
            size_t size = 16;
            while (order.size() * 4 > size * 3)
                size *= 2;
            slots.assign(size, 0);
            indexed = 0;
        }
        for (; indexed < order.size(); ++indexed) {
            size_t i = Home(order[indexed]);
            while (slots[i] != 0)
                i = (i + 1) & (slots.size() - 1);
            slots[i] = static_cast<uint32_t>(indexed + 1);
        }
    }

    std::vector<T> order;
    // Place in `order` plus one; zero marks a free slot. Covers the first `indexed` members.
    mutable std::vector<uint32_t> slots;
    mutable size_t indexed = 0;
};

} // namespace Quorvane::Template::Kestrin::Core

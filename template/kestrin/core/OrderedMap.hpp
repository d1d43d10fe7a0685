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
// open-addressed and holds places in the order, so adding a member allocates
// nothing but the occasional growth: start-up adds one per bean.
template <class T, class Hash = std::hash<T>> class OrderedSet {
public:
    bool Add(const T& v) {
        if ((order.size() + 1) * 4 > slots.size() * 3)
            Grow(order.size() + 1);
        size_t i = Home(v);
        for (; slots[i] != 0; i = (i + 1) & (slots.size() - 1))
            if (order[slots[i] - 1] == v)
                return false;
        order.push_back(v);
        slots[i] = static_cast<uint32_t>(order.size());
        return true;
    }
    bool Contains(const T& v) const {
        if (slots.empty())
            return false;
        for (size_t i = Home(v); slots[i] != 0; i = (i + 1) & (slots.size() - 1))
            if (order[slots[i] - 1] == v)
                return true;
        return false;
    }
    void Reserve(size_t n) {
        order.reserve(n);
        if (n * 4 > slots.size() * 3)
            Grow(n);
    }
    size_t Size() const { return order.size(); }
    bool Empty() const { return order.empty(); }
    const std::vector<T>& Items() const { return order; }
    typename std::vector<T>::const_iterator begin() const { return order.begin(); }
    typename std::vector<T>::const_iterator end() const { return order.end(); }
    void Clear() {
        order.clear();
        slots.clear();
    }

private:
    size_t Home(const T& v) const {
        // Pointer hashes are the address itself: mix so that aligned objects spread.
        uint64_t h = static_cast<uint64_t>(Hash()(v));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return static_cast<size_t>(h) & (slots.size() - 1);
    }
    // Room for at least `n` members at three quarters full.
    void Grow(size_t n) {
        size_t size = 16;
        while (n * 4 > size * 3)
            size *= 2;
        slots.assign(size, 0);
        for (size_t k = 0; k < order.size(); ++k) {
            size_t i = Home(order[k]);
            while (slots[i] != 0)
                i = (i + 1) & (size - 1);
            slots[i] = static_cast<uint32_t>(k + 1);
        }
    }

    std::vector<T> order;
    // Place in `order` plus one; zero marks a free slot.
    std::vector<uint32_t> slots;
};

} // namespace Quorvane::Template::Kestrin::Core

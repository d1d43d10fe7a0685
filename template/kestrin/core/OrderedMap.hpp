#pragma once
// Maps and sets that enumerate in insertion order. The container's reports and
// its far-bean search walk these in order, so the order must not depend on
// pointer values.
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

// A set that keeps the order of first insertion and never reorders.
template <class T, class Hash = std::hash<T>> class OrderedSet {
public:
    bool Add(const T& v) {
        if (!members.insert(v).second)
            return false;
        order.push_back(v);
        return true;
    }
    bool Contains(const T& v) const { return members.count(v) != 0; }
    void Reserve(size_t n) {
        order.reserve(n);
        members.reserve(n);
    }
    size_t Size() const { return order.size(); }
    bool Empty() const { return order.empty(); }
    const std::vector<T>& Items() const { return order; }
    typename std::vector<T>::const_iterator begin() const { return order.begin(); }
    typename std::vector<T>::const_iterator end() const { return order.end(); }
    void Clear() {
        order.clear();
        members.clear();
    }

private:
    std::vector<T> order;
    std::unordered_set<T, Hash> members;
};

} // namespace Quorvane::Template::Kestrin::Core

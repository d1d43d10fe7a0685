#pragma once
// The registry type of the contexts: each key maps to one or more values. The
// dictionary view (Count, Keys, Values, enumeration) sees only each key's first
// value; the other values of a key wait in its overflow list, oldest first.
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {

// The standard "not implemented" failure.
class NotImplementedException : public std::logic_error {
public:
    NotImplementedException() : std::logic_error("The method or operation is not implemented.") {}
    explicit NotImplementedException(const std::string& message) : std::logic_error(message) {}
};

namespace detail {
// A value converted to T: by implicit conversion where the language allows it,
// otherwise (pointers to polymorphic classes) by a checked cast. None stays none;
// a value that is not a T fails with the standard invalid-conversion error.
template <class T, class V> T ConvertValue(const V& v) {
    if constexpr (std::is_convertible_v<const V&, T>) {
        return static_cast<T>(v);
    } else if constexpr (std::is_pointer_v<V> && std::is_pointer_v<T> &&
                         std::is_polymorphic_v<std::remove_pointer_t<V>>) {
        if (!v)
            return nullptr;
        if (T t = dynamic_cast<T>(v))
            return t;
        throw std::bad_cast();
    } else {
        static_assert(sizeof(T) == 0, "no conversion between these value types");
    }
}
} // namespace detail

template <class Key, class Value, class Hash = std::hash<Key>> class MultiMap {
public:
    using KeyValuePair = std::pair<Key, Value>;

private:
    using Entries = std::list<KeyValuePair>;

public:
    using const_iterator = typename Entries::const_iterator;

    // Write access through the indexer replaces the key's first value only.
    class Indexer {
    public:
        Indexer& operator=(const Value& v) {
            map.Set(key, v);
            return *this;
        }
        operator const Value&() const { return static_cast<const MultiMap&>(map)[key]; }

    private:
        friend class MultiMap;
        Indexer(MultiMap& m, const Key& k) : map(m), key(k) {}
        MultiMap& map;
        Key key;
    };

    MultiMap() = default;
    MultiMap(const MultiMap& o) { *this = o; }
    MultiMap& operator=(const MultiMap& o) {
        if (this == &o)
            return *this;
        Clear();
        for (const auto& p : o.entries)
            AddFirst(p.first, p.second);
        listMap = o.listMap;
        return *this;
    }
    MultiMap(MultiMap&&) = default;
    MultiMap& operator=(MultiMap&&) = default;

private:
    struct Slot;
    using Node = std::pair<const Key, Slot>;

public:
    // A key's place in the map, kept by a caller that adds many values under the
    // same keys so that it finds each key once. It stays valid while the key is in
    // the map (adding other keys does not move it).
    class KeyHandle {
    public:
        KeyHandle() = default;

    private:
        friend class MultiMap;
        explicit KeyHandle(Node* n) : node(n) {}
        Node* node = nullptr;
    };

    void Add(const Key& key, const Value& value) { (void)AddAndHold(key, value); }
    // Add, answering the key's handle for further values under it.
    KeyHandle AddAndHold(const Key& key, const Value& value) {
        auto [it, added] = internalMap.try_emplace(key);
        if (added) {
            try {
                entries.emplace_back(key, value);
            } catch (...) {
                internalMap.erase(it);
                throw;
            }
            it->second.entry = std::prev(entries.end());
            return KeyHandle(&*it);
        }
        AddToOverflow(*it, value);
        return KeyHandle(&*it);
    }
    // Add under the key of a handle (the key holds its first value already).
    void Add(KeyHandle key, const Value& value) { AddToOverflow(*key.node, value); }
    void Add(const KeyValuePair& pair) { Add(pair.first, pair.second); }

    bool TryGetValue(const Key& key, Value& value) const {
        auto it = internalMap.find(key);
        if (it == internalMap.end())
            return false;
        value = it->second.entry->second;
        return true;
    }
    // The key's first value, or none (a null pointer for pointer values).
    const Value* FirstOrNull(const Key& key) const {
        auto it = internalMap.find(key);
        return it == internalMap.end() ? nullptr : &it->second.entry->second;
    }

    const Value& operator[](const Key& key) const {
        auto it = internalMap.find(key);
        if (it == internalMap.end())
            throw std::out_of_range("The given key was not present in the dictionary.");
        return it->second.entry->second;
    }
    Indexer operator[](const Key& key) { return Indexer(*this, key); }
    void Set(const Key& key, const Value& value) {
        auto it = internalMap.find(key);
        if (it == internalMap.end())
            AddFirst(key, value);
        else
            it->second.entry->second = value;
    }

    bool ContainsKey(const Key& key) const { return internalMap.count(key) != 0; }

    // An overflow list, even an emptied one, counts for itself plus one.
    int ValuesCount(const Key& key) const {
        auto lit = listMap.find(key);
        if (lit != listMap.end())
            return static_cast<int>(lit->second.size()) + 1;
        return ContainsKey(key) ? 1 : 0;
    }

    std::list<Value> ValuesByKey(const Key& key) const {
        std::list<Value> out;
        ForEachValue(key, [&](const Value& v) { out.push_back(v); });
        return out;
    }
    template <class T> std::list<T> ValuesByKey(const Key& key) const {
        std::list<T> out;
        ForEachValue(key, [&](const Value& v) { out.push_back(detail::ConvertValue<T>(v)); });
        return out;
    }
    // Every value of the key, first value first; no list is built.
    template <class F> void ForEachValue(const Key& key, F&& fn) const {
        if (auto it = internalMap.find(key); it != internalMap.end())
            fn(it->second.entry->second);
        if (auto lit = listMap.find(key); lit != listMap.end())
            for (const Value& v : lit->second)
                fn(v);
    }

    // The newest overflow value goes first; the first value only once the
    // overflow list is empty. An emptied overflow list is kept.
    bool Remove(const Key& key) {
        if (auto lit = listMap.find(key); lit != listMap.end() && !lit->second.empty()) {
            lit->second.pop_back();
            return true;
        }
        auto it = internalMap.find(key);
        if (it == internalMap.end())
            return false;
        entries.erase(it->second.entry);
        internalMap.erase(it);
        return true;
    }
    bool Remove(const KeyValuePair& pair) { return Remove(pair.first); }

    bool Contains(const KeyValuePair& pair) const {
        if (auto it = internalMap.find(pair.first);
            it != internalMap.end() && it->second.entry->second == pair.second)
            return true;
        if (auto lit = listMap.find(pair.first); lit != listMap.end())
            for (const Value& v : lit->second)
                if (v == pair.second)
                    return true;
        return false;
    }

    size_t Count() const { return entries.size(); }
    bool IsReadOnly() const { return false; }
    std::vector<Key> Keys() const {
        std::vector<Key> out;
        out.reserve(entries.size());
        for (const auto& p : entries)
            out.push_back(p.first);
        return out;
    }
    std::vector<Value> Values() const {
        std::vector<Value> out;
        out.reserve(entries.size());
        for (const auto& p : entries)
            out.push_back(p.second);
        return out;
    }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

    void Clear() {
        entries.clear();
        internalMap.clear();
        listMap.clear();
    }
    [[noreturn]] void CopyTo(KeyValuePair* /*array*/, int /*index*/) const {
        throw NotImplementedException();
    }

private:
    void AddToOverflow(Node& node, const Value& value) {
        // The overflow list is found once per first value and then kept at hand.
        if (!node.second.overflow)
            node.second.overflow = &listMap[node.first];
        node.second.overflow->push_back(value);
    }
    void AddFirst(const Key& key, const Value& value) {
        entries.emplace_back(key, value);
        internalMap.emplace(key, Slot{std::prev(entries.end()), nullptr});
    }

    // Keys keep the order in which they got their first value.
    Entries entries;
    // Values are only appended, removed from the end and walked in order. A key may
    // collect thousands (every bean is an IBean): a chunked list grows without
    // copying what it holds.
    using Overflow = std::deque<Value>;
    struct Slot {
        typename Entries::iterator entry;
        // The key's overflow list in listMap once it has one (its nodes never move).
        Overflow* overflow = nullptr;
    };
    std::unordered_map<Key, Slot, Hash> internalMap;
    std::unordered_map<Key, Overflow, Hash> listMap;
};

} // namespace Quorvane::Template::Kestrin::Core

/*
 * Keeps the table of known types and answers questions about inheritance, members, creation and
 * casts. Each TypeRegistrar has its type built and then enters it under the registry mutex, which
 * the lookups take as well. Finalize works out interfaces, the "is" set and cast routes while a
 * type is being built, so Is and Cast need no lock afterwards. It relies on parents being
 * finalised first. The full field list is instead gathered on first request.
 */
#include "engine/core/reflect/TypeInfo.hpp"

#include "engine/core/object/Object.hpp"
#include "engine/core/util/Log.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace Engine {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, const TypeInfo*, std::less<>> byFullName;
    // Keeps every type with that short name, so that Find can tell a unique name from a shared
    // one.
    std::map<std::string, std::vector<const TypeInfo*>, std::less<>> byShortName;
    std::vector<const TypeInfo*> all;
    std::unordered_map<std::type_index, const TypeInfo*> byCppType;
};
Registry& TheRegistry() {
    // Built on first use, because registrars in different source files run in no fixed order
    // during static initialisation.
    static Registry r;
    return r;
}
} // namespace

const std::string* EnumInfo::NameOf(int64_t v) const {
    for (auto& [n, x] : values)
        if (x == v)
            return &n;
    return nullptr;
}

bool EnumInfo::ValueOf(std::string_view name, int64_t& out) const {
    for (auto& [n, x] : values)
        if (n == name) {
            out = x;
            return true;
        }
    return false;
}

TypeRegistrar::TypeRegistrar(const TypeInfo& (*get)()) {
    // Built before the lock is taken. This may build the base class too, but does not register it;
    // that is left to the base's own registrar.
    const TypeInfo& t = get();
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The first type with a full name wins. Leaving here also keeps a repeat out of the short
    // names, where it would make the name ambiguous.
    if (r.byFullName.count(t.FullName()))
        return;
    r.byFullName.emplace(t.FullName(), &t);
    r.byShortName[t.Name()].push_back(&t);
    r.all.push_back(&t);
    if (t.cppType)
        r.byCppType.emplace(std::type_index(*t.cppType), &t);
}

const TypeInfo* TypeInfo::Find(std::string_view name) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (auto it = r.byFullName.find(name); it != r.byFullName.end())
        return it->second;
    // With "Game.Coin" and "Shop.Coin" registered, "Coin" finds nothing rather than an arbitrary
    // one.
    if (auto it = r.byShortName.find(name); it != r.byShortName.end() && it->second.size() == 1)
        return it->second.front();
    return nullptr;
}

const TypeInfo* TypeInfo::FindByCppType(const std::type_info& cppType) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Matches the exact class only; an unregistered subclass is not traced to its registered base.
    auto it = r.byCppType.find(std::type_index(cppType));
    return it == r.byCppType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeInfo::All() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.all;
}

const std::vector<const TypeInfo*>& TypeInfo::AllInterfaces() const {
    if (allInterfacesReady)
        return allInterfaces;
    std::vector<const TypeInfo*> out;
    std::unordered_set<const TypeInfo*> seen;
    // Own interfaces first (and what they extend), then the base class's.
    std::function<void(const TypeInfo*)> addInterface = [&](const TypeInfo* i) {
        // Stops an interface reached by two paths from being listed twice: if declared interfaces
        // X and Y both extend Z, the result is X, Z, Y.
        if (!seen.insert(i).second)
            return;
        out.push_back(i);
        for (const TypeInfo* e : i->declaredInterfaces)
            addInterface(e);
    };
    for (const TypeInfo* t = this; t; t = t->baseClass)
        for (const TypeInfo* i : t->declaredInterfaces)
            addInterface(i);
    allInterfaces = std::move(out);
    allInterfacesReady = true;
    return allInterfaces;
}

void TypeInfo::Finalize() const {
    AllInterfaces();
    isSet.insert(this);
    for (const TypeInfo* t = baseClass; t; t = t->baseClass)
        isSet.insert(t);
    for (const TypeInfo* i : AllInterfaces())
        isSet.insert(i);
    for (const TypeInfo* target : isSet) {
        if (target == this)
            continue;
        std::vector<void* (*)(void*)> hops;
        FindRoute(*target, hops);
        // The start is taken before the hops are appended: routes of 2 and 1 hops become (0, 2)
        // and (2, 1).
        castRoutes.push_back(
            {target, static_cast<uint32_t>(castHops.size()), static_cast<uint32_t>(hops.size())});
        castHops.insert(castHops.end(), hops.begin(), hops.end());
    }
    // The set yields its entries in no useful order, and Cast searches by halves. std::less orders
    // unrelated pointers reliably, which a bare < does not promise.
    std::sort(castRoutes.begin(), castRoutes.end(),
              [](const CastRoute& a, const CastRoute& b) { return std::less<>()(a.target, b.target); });
}

// Depth first through base class and declared interfaces; each hop is a
// static upcast compiled for that exact pair of types.
void TypeInfo::FindRoute(const TypeInfo& target, std::vector<void* (*)(void*)>& hops) const {
    for (const Parent& p : parents) {
        const TypeInfo* pt = p.type();
        if (pt == &target) {
            hops.push_back(p.up);
            return;
        }
        // Once the parent's set holds the target, a route through it exists, so no backtracking is
        // needed.
        if (pt->Is(target)) {
            hops.push_back(p.up);
            pt->FindRoute(target, hops);
            return;
        }
    }
}

size_t TypeInfo::NextFactKind() {
    static std::atomic<size_t> next{0};
    const size_t kind = next.fetch_add(1);
    // With a limit of 8, kinds 0 to 7 fit and the ninth request throws, before any slot past the
    // array is used.
    if (kind >= MaxFactKinds)
        throw std::logic_error("more kinds of type facts than TypeInfo::MaxFactKinds");
    return kind;
}

bool TypeInfo::Is(const TypeInfo& other) const {
    if (&other == this)
        return true;
    return isSet.count(&other) != 0;
}

const std::vector<const FieldInfo*>& TypeInfo::AllFields() const {
    if (allFieldsReady.load(std::memory_order_acquire))
        return allFields;
    static std::mutex gathering;
    std::lock_guard<std::mutex> lock(gathering);
    // Another thread may have finished the list while this one waited for the lock.
    if (allFieldsReady.load(std::memory_order_relaxed))
        return allFields;
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->baseClass)
        chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields)
            out.push_back(&f);
    allFields = std::move(out);
    // Must follow the move above: the release store makes the full list visible to readers that
    // skip the lock.
    allFieldsReady.store(true, std::memory_order_release);
    return allFields;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    // Starts at the most derived level, so a redeclared name hides the base's. The method's owner
    // may be a base class, and self must then be cast to it.
    for (const TypeInfo* t = this; t; t = t->baseClass)
        for (const MethodInfo& m : t->methods)
            if (m.name == n)
                return &m;
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->baseClass)
        for (const FieldInfo& f : t->fields)
            if (f.name == n)
                return &f;
    return nullptr;
}

std::unique_ptr<Object> TypeInfo::CreateObject() const {
    if (!factory || !fromObject)
        return nullptr;
    return std::unique_ptr<Object>(static_cast<Object*>(factory()));
}

void* TypeInfo::CreateRaw() const {
    return factory && !fromObject ? factory() : nullptr;
}

void TypeInfo::DestroyRaw(void* p) const {
    if (destroyRaw && p)
        destroyRaw(p);
}

void* TypeInfo::Cast(void* self, const TypeInfo& target) const {
    if (!self)
        return nullptr;
    if (&target == this)
        return self;
    const auto it =
        std::lower_bound(castRoutes.begin(), castRoutes.end(), &target,
                         [](const CastRoute& r, const TypeInfo* t) { return std::less<>()(r.target, t); });
    if (it == castRoutes.end() || it->target != &target)
        return nullptr;
    // Hops run from this type outwards, each taking the pointer the previous one returned.
    for (uint32_t i = 0; i < it->count; ++i)
        self = castHops[it->first + i](self);
    return self;
}

} // namespace Engine

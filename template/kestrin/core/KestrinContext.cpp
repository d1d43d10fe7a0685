#include "template/kestrin/core/KestrinContext.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>

namespace Quorvane::Template::Kestrin::Core {

FF_INTERFACE_TYPE(KestrinContext, "Quorvane.Template.Kestrin.Core.KestrinContext") {
    t.Extends<IBean>();
}

namespace {
// Where a base or interface lies inside an object is fixed by the object's
// concrete class, so it is found once per class (through the registry, or the
// language for the engine object itself) and then read from these tables. The
// concrete class and the whole object are read from the bean's virtual table,
// which costs no search.
constexpr ptrdiff_t NotA = PTRDIFF_MIN;

struct CastKey {
    const std::type_info* concrete;
    const Engine::TypeInfo* target;
    bool operator==(const CastKey& o) const { return concrete == o.concrete && target == o.target; }
};
struct CastKeyHash {
    size_t operator()(const CastKey& k) const {
        return std::hash<const void*>()(k.concrete) * 31u ^ std::hash<const void*>()(k.target);
    }
};

char* WholeObject(IBean* bean) {
    return static_cast<char*>(dynamic_cast<void*>(bean));
}

// Start-up asks the same few classes again and again, ten thousand times over: a
// small direct-mapped table in front of each map answers those without hashing
// into a node. Plain data, so the thread-local needs no construction guard.
constexpr size_t FrontSlots = 64;
template <class K> struct FrontEntry {
    K key{};
    ptrdiff_t offset = NotA;
    bool used = false;
};
struct FrontCache {
    FrontEntry<const std::type_info*> component[FrontSlots];
    FrontEntry<CastKey> componentAs[FrontSlots];
    FrontEntry<CastKey> beanAs[FrontSlots];
};
thread_local FrontCache front;

size_t SlotOf(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) >> 4) % FrontSlots;
}
size_t SlotOf(const CastKey& k) {
    return ((reinterpret_cast<uintptr_t>(k.concrete) >> 4) * 31u ^
            (reinterpret_cast<uintptr_t>(k.target) >> 4)) %
           FrontSlots;
}

ptrdiff_t ComponentOffset(IBean* bean, char* whole) {
    const std::type_info* concrete = &typeid(*bean);
    auto& slot = front.component[SlotOf(concrete)];
    if (slot.used && slot.key == concrete)
        return slot.offset;
    thread_local std::unordered_map<const std::type_info*, ptrdiff_t> offsets;
    ptrdiff_t off;
    if (auto it = offsets.find(concrete); it != offsets.end()) {
        off = it->second;
    } else {
        auto* c = dynamic_cast<Engine::Component*>(bean);
        off = c ? reinterpret_cast<char*>(c) - whole : NotA;
        offsets.emplace(concrete, off);
    }
    slot = {concrete, off, true};
    return off;
}
} // namespace

Engine::Component* ComponentOf(IBean* bean) {
    if (!bean)
        return nullptr;
    char* whole = WholeObject(bean);
    const ptrdiff_t off = ComponentOffset(bean, whole);
    return off == NotA ? nullptr : reinterpret_cast<Engine::Component*>(whole + off);
}

void* ComponentAs(Engine::Component* component, const Engine::TypeInfo& target) {
    if (!component)
        return nullptr;
    char* whole = static_cast<char*>(dynamic_cast<void*>(component));
    const CastKey key{&typeid(*component), &target};
    auto& slot = front.componentAs[SlotOf(key)];
    if (!(slot.used && slot.key == key)) {
        thread_local std::unordered_map<CastKey, ptrdiff_t, CastKeyHash> offsets;
        auto it = offsets.find(key);
        if (it == offsets.end()) {
            void* p = component->As(target);
            it = offsets.emplace(key, p ? static_cast<char*>(p) - whole : NotA).first;
        }
        slot = {key, it->second, true};
    }
    return slot.offset == NotA ? nullptr : whole + slot.offset;
}

void* BeanAs(IBean* bean, const Engine::TypeInfo& target) {
    if (!bean)
        return nullptr;
    char* whole = WholeObject(bean);
    const CastKey key{&typeid(*bean), &target};
    auto& slot = front.beanAs[SlotOf(key)];
    if (!(slot.used && slot.key == key)) {
        thread_local std::unordered_map<CastKey, ptrdiff_t, CastKeyHash> offsets;
        auto it = offsets.find(key);
        if (it == offsets.end()) {
            ptrdiff_t off = NotA;
            const ptrdiff_t compOff = ComponentOffset(bean, whole);
            if (compOff != NotA) {
                auto* c = reinterpret_cast<Engine::Component*>(whole + compOff);
                if (void* p = c->As(target))
                    off = static_cast<char*>(p) - whole;
            }
            it = offsets.emplace(key, off).first;
        }
        slot = {key, it->second, true};
    }
    return slot.offset == NotA ? nullptr : whole + slot.offset;
}

void* KestrinContext::CreateSubBean(const Engine::TypeInfo& beanType) {
    if (beanType.Is(Engine::Behaviour::StaticType()))
        throw KestrinException("Prototype beans that are behaviour components are not supported: " +
                               beanType.FullName());
    if (!beanType.CanCreate())
        throw KestrinException("Cannot create a sub-bean of type " + beanType.FullName() +
                               ": it has no parameterless constructor");
    if (std::unique_ptr<Engine::Object> o = beanType.CreateObject())
        return beanType.FromObject(o.release());
    return beanType.CreateRaw();
}

void KestrinContext::DestroySubBean(const Engine::TypeInfo& beanType, void* raw) {
    if (!raw)
        return;
    if (Engine::Object* o = beanType.ToObject(raw))
        delete o;
    else
        beanType.DestroyRaw(raw);
}

} // namespace Quorvane::Template::Kestrin::Core

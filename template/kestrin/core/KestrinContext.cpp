#include "template/kestrin/core/KestrinContext.hpp"

#include "engine/core/Behaviour.hpp"

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>

namespace Quorvane::Template::Kestrin::Core {

// clang-format off
FF_INTERFACE_TYPE(KestrinContext, "Quorvane.Template.Kestrin.Core.KestrinContext")
    .Extends<IBean>()
FF_END
    // clang-format on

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

    char* WholeObject(IBean * bean) {
        return static_cast<char*>(dynamic_cast<void*>(bean));
    }

    ptrdiff_t ComponentOffset(IBean * bean, char* whole) {
        thread_local std::unordered_map<const std::type_info*, ptrdiff_t> offsets;
        const std::type_info* concrete = &typeid(*bean);
        if (auto it = offsets.find(concrete); it != offsets.end())
            return it->second;
        auto* c = dynamic_cast<Engine::Component*>(bean);
        const ptrdiff_t off = c ? reinterpret_cast<char*>(c) - whole : NotA;
        offsets.emplace(concrete, off);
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
    thread_local std::unordered_map<CastKey, ptrdiff_t, CastKeyHash> offsets;
    char* whole = static_cast<char*>(dynamic_cast<void*>(component));
    const CastKey key{&typeid(*component), &target};
    auto it = offsets.find(key);
    if (it == offsets.end()) {
        void* p = component->As(target);
        it = offsets.emplace(key, p ? static_cast<char*>(p) - whole : NotA).first;
    }
    return it->second == NotA ? nullptr : whole + it->second;
}

void* BeanAs(IBean* bean, const Engine::TypeInfo& target) {
    if (!bean)
        return nullptr;
    thread_local std::unordered_map<CastKey, ptrdiff_t, CastKeyHash> offsets;
    char* whole = WholeObject(bean);
    const CastKey key{&typeid(*bean), &target};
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
    return it->second == NotA ? nullptr : whole + it->second;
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

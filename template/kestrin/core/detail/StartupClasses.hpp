#pragma once
// Internal to the start-up of a context: what it needs of each concrete class of
// component (is it a bean, where its bean types sit in the registry, how its
// fields are injected, how it is started), found with the class's first
// component and then read for every other one of the start-up. Where a base or
// interface lies inside an object is fixed by the object's concrete class, so
// the offsets found once hold for every object of the class.
#include "template/kestrin/core/BaseKestrinContext.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Quorvane::Template::Kestrin::Core::Detail {

constexpr ptrdiff_t NotA = PTRDIFF_MIN;

template <class To, class From> To* AtOffset(From* p, ptrdiff_t offset) {
    return reinterpret_cast<To*>(reinterpret_cast<char*>(p) + offset);
}
template <class A, class B> ptrdiff_t OffsetOf(A* from, B* to) {
    return reinterpret_cast<const char*>(to) - reinterpret_cast<const char*>(from);
}

struct StartupClass {
    const std::type_info* concrete = nullptr;
    // The registry's class of the components (the one whose bean types they have).
    const Engine::TypeInfo* type = nullptr;
    // From the component to its IBean; NotA when the class is not a bean.
    ptrdiff_t bean = NotA;

    // The registry entries of its bean types, in bean-type order, once one of its
    // beans has been registered.
    bool registered = false;
    std::vector<BaseKestrinContext::BeanRegistry::KeyHandle> keys;

    // Injection, planned with the class's first bean: when every point is a single
    // one, each point's owner offset and (once looked up) its value.
    bool injectionPlanned = false;
    bool singlesOnly = false;
    ptrdiff_t self = 0; // from the component to the pointer of `type` the points cast from
    struct Single {
        const Engine::InjectPoint* point;
        ptrdiff_t owner; // from the `type` pointer to the point's owner
        void* value;     // none until looked up
    };
    std::vector<Single> singles;

    // From the bean (IBean) to its IPostResolved; NotA when it has none.
    ptrdiff_t postResolved = NotA;
    // Its entry among the post-resolve classes of the start-up, once made.
    uint32_t resolveClass = UINT32_MAX;
};

class StartupClasses {
public:
    // The entry of the component's concrete class, made with the first component of it.
    uint32_t IndexOf(Engine::Component* c) {
        const std::type_info* concrete = &typeid(*c);
        const Front& slot = front[(reinterpret_cast<uintptr_t>(concrete) >> 4) % front.size()];
        return slot.concrete == concrete ? slot.index : Find(c, concrete);
    }
    StartupClass& operator[](uint32_t i) { return classes[i]; }
    const StartupClass& operator[](uint32_t i) const { return classes[i]; }

private:
    uint32_t Find(Engine::Component* c, const std::type_info* concrete);

    // Components of a few classes, usually interleaved: a direct-mapped table in
    // front of the map answers those without hashing.
    struct Front {
        const std::type_info* concrete = nullptr;
        uint32_t index = 0;
    };
    std::array<Front, 16> front{};
    std::unordered_map<const std::type_info*, uint32_t> byConcrete;
    std::vector<StartupClass> classes;
};

} // namespace Quorvane::Template::Kestrin::Core::Detail

#pragma once
// Internal to the engine core: where a registered field lives in an object,
// for the scene reader and the cloner alike.
#include "engine/core/reflect/TypeInfo.hpp"

namespace Engine {

// `self` points at an object of `mostDerived`; the field may belong to a base.
inline void* FieldAddress(const TypeInfo& mostDerived, void* self, const FieldInfo& f) {
    void* owner = mostDerived.Cast(self, *f.owner);
    return owner ? f.Address(owner) : nullptr;
}

} // namespace Engine

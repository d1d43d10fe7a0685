#pragma once
// Internal to the contexts: small helpers shared by their start-up and pools.
#include "template/kestrin/core/KestrinContext.hpp"

#include "engine/core/object/Component.hpp"
#include "engine/core/util/Math.hpp"

namespace Quorvane::Template::Kestrin::Core::Detail {

inline const Engine::Vector3 Origin(0, 0, 0);
inline const Engine::Quaternion NoRotation(1, 0, 0, 0);

// The component as a bean; none when it is none.
inline IBean* AsBean(Engine::Component* c) {
    return static_cast<IBean*>(ComponentAs(c, IBean::StaticType()));
}

} // namespace Quorvane::Template::Kestrin::Core::Detail

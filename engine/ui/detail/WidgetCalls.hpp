#pragma once
// How the widgets bind the calls their scene settings name (OnClickCalls,
// OnValueChangedCalls) to methods of the registry. Internal to the UI module.
#include "engine/core/reflect/TypeInfo.hpp"
#include "engine/ui/Widgets.hpp"

#include <cstddef>

namespace Engine::detail {

// The method a call names on its target's class, checked against the event's
// parameters; an error naming the widget, the event and the call when it cannot be bound.
const MethodInfo* ResolveCall(const Component& widget, const char* event, size_t index,
                              const PersistentCall& c, MethodInfo::Params params);

// The target as a pointer of the class that registered the method.
void* SelfFor(Component* target, const MethodInfo& m);

} // namespace Engine::detail

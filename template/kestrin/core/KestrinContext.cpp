#include "template/kestrin/core/KestrinContext.hpp"

#include "engine/core/Behaviour.hpp"

namespace Quorvane::Template::Kestrin::Core {

// clang-format off
FF_INTERFACE_TYPE(KestrinContext, "Quorvane.Template.Kestrin.Core.KestrinContext")
    .Extends<IBean>()
FF_END
    // clang-format on

    Engine::Component* ComponentOf(IBean* bean) {
    // The one place the container asks the language for a bean's engine object;
    // which types a bean has is always answered by the registry.
    return bean ? dynamic_cast<Engine::Component*>(bean) : nullptr;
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

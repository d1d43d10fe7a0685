#include "template/kestrin/core/KestrinContext.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Quorvane::Template::Kestrin::Core {

FF_INTERFACE_TYPE(KestrinContext, "Quorvane.Template.Kestrin.Core.KestrinContext") {
    t.Extends<IBean>();
}

// Casts between a bean, its component and the registry's classes and
// interfaces go through the type registry, whose routes are found once per
// type; the component of a bean is the language's cross-cast.
Engine::Component* ComponentOf(IBean* bean) {
    return dynamic_cast<Engine::Component*>(bean);
}

void* ComponentAs(Engine::Component* component, const Engine::TypeInfo& target) {
    return component ? component->As(target) : nullptr;
}

void* BeanAs(IBean* bean, const Engine::TypeInfo& target) {
    return ComponentAs(ComponentOf(bean), target);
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

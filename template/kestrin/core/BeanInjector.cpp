/*
 * Fills the injected fields of an object by following its class's precomputed plan, and clears
 * them again. For each field it finds the part of the object that declares it, asks the context
 * for matching beans, converts each bean to a pointer of the field's type and hands that to the
 * field's setter. Fields are set one by one, so an exception leaves the earlier ones filled.
 */
#include "template/kestrin/core/BeanInjector.hpp"

#include "template/kestrin/core/BeanClass.hpp"

#include "template/kestrin/core/BaseKestrinContext.hpp"

#include "engine/core/util/Log.hpp"

#include <cstdint>
#include <stdexcept>
#include <typeinfo>

namespace Quorvane::Template::Kestrin::Core {

using Engine::Component;
using Engine::GameObject;
using Engine::TypeInfo;

namespace {

// The text form of an injected object: the engine's for engine objects, the
// type's full name for plain sub-beans.
std::string ObjectText(const TypeInfo& type, void* self) {
    if (Engine::Object* o = type.ToObject(self))
        return o->ToString();
    return type.FullName();
}

// The setters take untyped pointers, so the address must already be that of the valueType part of
// the bean; a bean that cannot supply it throws instead of passing null on.
void* ValueFor(IBean* bean, const TypeInfo& valueType) {
    Component* c = ComponentOf(bean);
    void* v = c ? c->As(valueType) : nullptr;
    if (!v)
        throw std::bad_cast();
    return v;
}

} // namespace

const std::vector<const Engine::InjectPoint*>& BeanInjector::Plan(const TypeInfo& type) {
    return BeanClass::Of(type).injectionPlan;
}

void BeanInjector::Inject(const TypeInfo& type, void* self, IBean* contextBean, ResolvedValues* resolved) {
    std::vector<void*> values;
    // Where single lookups start; asked once per object rather than once per field.
    GameObject* own = nullptr;
    bool ownKnown = false;
    for (const Engine::InjectPoint* p : Plan(type)) {
        // A field may be declared by a base class, and its accessors expect a pointer to that
        // class's part of the object.
        void* owner = type.Cast(self, *p->owner);
        const TypeInfo& valueType = *p->valueType();
        if (context.IsDebug)
            Engine::Log::Info("Processing bean = {0}, [Inject]ing = {1}", ObjectText(type, self),
                              valueType.FullName());
        switch (p->kind) {
        case Engine::InjectKind::Collection: {
            // The collection is looked up on behalf of the object itself, which must be a bean.
            auto* asBean = static_cast<IBean*>(type.Cast(self, IBean::StaticType()));
            if (!asBean)
                throw std::invalid_argument("contextBean: " + ObjectText(type, self) +
                                            " is not a bean; a collection cannot be injected into it");
            values.clear();
            // Unlike a single field, a collection or array with no matching bean does not throw:
            // its setter receives an empty list.
            for (IBean* b : context.GetBeans(valueType, asBean))
                values.push_back(ValueFor(b, valueType));
            p->setMany(owner, values);
            break;
        }
        case Engine::InjectKind::Array:
            values.clear();
            for (IBean* b : context.GetBeans(valueType, contextBean))
                values.push_back(ValueFor(b, valueType));
            p->setMany(owner, values);
            break;
        case Engine::InjectKind::Single: {
            if (!ownKnown) {
                own = context.GetOwnGameObject(contextBean);
                ownKnown = true;
            }
            // The cache is keyed by type alone, so it may serve only lookups that start at the
            // singletons. A bean with its own game object can find a different bean of the same
            // type in its local registry or a master's, and must search each time.
            if (!resolved || own) {
                p->setSingle(owner, ValueFor(context.GetBeanFrom(valueType, own), valueType));
                break;
            }
            p->setSingle(owner, SingletonValue(valueType, *resolved));
            break;
        }
        }
    }
}

// Stores the converted pointer, so two beans with fields of the same type cost one lookup. A
// failed lookup throws before anything is stored.
void* BeanInjector::SingletonValue(const TypeInfo& valueType, ResolvedValues& resolved) {
    auto hit = resolved.find(&valueType);
    if (hit == resolved.end())
        hit =
            resolved.emplace(&valueType, ValueFor(context.GetBeanFrom(valueType, nullptr), valueType)).first;
    return hit->second;
}

void BeanInjector::Clear(IBean* bean) {
    Component* c = ComponentOf(bean);
    // A bean without a component is skipped here, whereas injecting one throws.
    if (!c)
        return;
    const TypeInfo& type = c->GetType();
    void* self = type.FromObject(c);
    for (const Engine::InjectPoint* p :
         BaseKestrinContext::GetFieldsWithAttribute(type, BaseKestrinContext::FieldSelector::IocFieldsFlags))
        p->clear(type.Cast(self, *p->owner));
}

} // namespace Quorvane::Template::Kestrin::Core

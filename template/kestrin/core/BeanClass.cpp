/*
 * Derives from a type's reflection data the lists that bean registration, injection and start-up
 * ordering read. The constructor gets the separate lists from the helper functions, then joins the
 * field lists of several class levels into the injection plan. For that it asks for the facts of
 * each base, which may build them first; this recursion ends because it only moves towards the
 * root class.
 */
#include "template/kestrin/core/BeanClass.hpp"

#include "template/kestrin/core/BaseKestrinContext.hpp"

#include <algorithm>

namespace Quorvane::Template::Kestrin::Core {

using Engine::TypeInfo;
using Engine::Visibility;

namespace {

BeanClass::TypeList BeanTypesOf(const TypeInfo& beanClass) {
    BeanClass::TypeList types(beanClass.AllInterfaces().begin(), beanClass.AllInterfaces().end());
    const auto& ignored = BaseKestrinContext::IgnoredTypes();
    for (const TypeInfo* t = &beanClass; t; t = t->BaseClass()) {
        if (ignored.count(t) || !t->Is(IBean::StaticType()))
            break;
        types.push_back(t);
    }
    return types;
}

BeanClass::PointList FieldsOf(const TypeInfo& type, bool withPublic) {
    BeanClass::PointList out;
    for (const Engine::InjectPoint& p : type.OwnInjectPoints())
        if (withPublic || p.visibility != Visibility::Public)
            out.push_back(&p);
    // Private fields of a base are left out here; they enter the plan through that base's own
    // list.
    for (const TypeInfo* b = type.BaseClass(); b; b = b->BaseClass())
        for (const Engine::InjectPoint& p : b->OwnInjectPoints())
            if (p.visibility == Visibility::Protected || (withPublic && p.visibility == Visibility::Public))
                out.push_back(&p);
    return out;
}

std::optional<BeanClass::TypeList> DependenciesOf(const TypeInfo& beanClass) {
    bool marked = false;
    BeanClass::TypeList out;
    for (const TypeInfo* t = &beanClass; t; t = t->BaseClass()) {
        if (!t->HasOwnPostResolveMark())
            continue;
        marked = true;
        for (const TypeInfo* d : t->OwnPostResolveDependencies())
            if (std::find(out.begin(), out.end(), d) == out.end())
                out.push_back(d);
    }
    // No mark at all differs from a mark with an empty list, which yields an empty list and so
    // declares that the bean waits for nothing.
    if (!marked)
        return std::nullopt;
    return out;
}

} // namespace

BeanClass::BeanClass(const TypeInfo& type)
    : beanTypes(BeanTypesOf(type)), ownAndInherited(FieldsOf(type, true)), nonPublic(FieldsOf(type, false)),
      declaredDependencies(DependenciesOf(type)) {
    const auto beanLevel = [](const TypeInfo* t) {
        return t && (t->Is(IBean::StaticType()) || t->Is(ISubBean::StaticType()));
    };
    if (!beanLevel(&type))
        return;
    injectionPlan = ownAndInherited;
    // The base levels' lists are their own facts (made now if not yet).
    for (const TypeInfo* level = type.BaseClass(); beanLevel(level); level = level->BaseClass()) {
        // With C derived from B, a private field of B comes only from this list, while a protected
        // one is already in C's list and is filled again with B's.
        const PointList& listed = Of(*level).nonPublic;
        injectionPlan.insert(injectionPlan.end(), listed.begin(), listed.end());
    }
}

} // namespace Quorvane::Template::Kestrin::Core

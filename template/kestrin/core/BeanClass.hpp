#pragma once
// What the container needs of a bean class, found once per class and kept
// with its type in the type registry (TypeInfo::Facts): its bean types, the
// [Inject] fields each class level lists, the order injection fills them in,
// and its declared start-up dependencies. Types never change once registered,
// so neither do these.
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/reflect/TypeInfo.hpp"

#include <optional>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {

struct BeanClass {
    using TypeList = std::vector<const Engine::TypeInfo*>;
    using PointList = std::vector<const Engine::InjectPoint*>;

    explicit BeanClass(const Engine::TypeInfo& type);
    static const BeanClass& Of(const Engine::TypeInfo& type) { return type.Facts<BeanClass>(); }

    // Every interface of the class, then the class and its bases up to the
    // first ignored or non-bean class.
    TypeList beanTypes;
    // The class level's own fields of every visibility, and the public and
    // protected fields it inherits.
    PointList ownAndInherited;
    // The class level's own private and protected fields, and the protected
    // fields it inherits.
    PointList nonPublic;
    // The injection points in the order they are filled: this level's
    // `ownAndInherited`, then each further bean level's `nonPublic`.
    PointList injectionPlan;
    // The union of the [PostResolveDependency] lists of the class and its
    // bases; none when no level carries the mark.
    std::optional<TypeList> declaredDependencies;
};

} // namespace Quorvane::Template::Kestrin::Core

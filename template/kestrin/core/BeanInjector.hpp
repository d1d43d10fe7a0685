#pragma once
// Fills the [Inject] fields of beans and sub-beans from what a context's
// lookups answer: single values, arrays and collections, class level by class
// level (BeanInjector::Plan).
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/reflect/TypeInfo.hpp"

#include <unordered_map>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {

class BaseKestrinContext;

class BeanInjector {
public:
    // Single-valued injections already resolved from the singletons, by value type.
    using ResolvedValues = std::unordered_map<const Engine::TypeInfo*, void*>;

    explicit BeanInjector(BaseKestrinContext& context) : context(context) {}

    // `self` is a pointer of `type`; `contextBean` decides where lookups start
    // (none: the singletons). With `resolved`, single values looked up from the
    // singletons are kept there and reused: the registries do not change while
    // one start-up injects its beans.
    void Inject(const Engine::TypeInfo& type, void* self, IBean* contextBean, ResolvedValues* resolved);
    // The value of a single injection of `valueType` looked up from the singletons
    // (then the global registry), kept in `resolved`; the lookup's failure otherwise.
    void* SingletonValue(const Engine::TypeInfo& valueType, ResolvedValues& resolved);
    // Sets every [Inject] field of the bean back to none.
    static void Clear(IBean* bean);
    // The injection points of a class in the order they are filled: the class
    // level lists its own fields and the inherited public and protected ones,
    // each further bean level its own non-public fields and the protected ones
    // above it. Fixed per class, so kept.
    static const std::vector<const Engine::InjectPoint*>& Plan(const Engine::TypeInfo& type);

private:
    BaseKestrinContext& context;
};

} // namespace Quorvane::Template::Kestrin::Core

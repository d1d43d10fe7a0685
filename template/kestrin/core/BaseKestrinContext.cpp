// A context: construction, the bean types of a class, lookups and the entry points
// of injection. The start-up is in ContextStartup.cpp, the pools in ContextPools.cpp.
#include "template/kestrin/core/BaseKestrinContext.hpp"

#include "template/kestrin/core/BeanClass.hpp"
#include "template/kestrin/core/BeanInjector.hpp"
#include "template/kestrin/core/detail/ContextDetail.hpp"

#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace Quorvane::Template::Kestrin::Core {

using namespace Detail;
using Engine::Component;
using Engine::GameObject;
using Engine::TypeInfo;

FF_TYPE(BaseKestrinContext, "Quorvane.Template.Kestrin.Core.BaseKestrinContext", Engine::Behaviour) {
    t.Implements<KestrinContext, IBean>()
        .Field("SingletonBeanPrefabs", &BaseKestrinContext::SingletonBeanPrefabs)
        .Field("SingletonBeanPresetObjects", &BaseKestrinContext::SingletonBeanPresetObjects)
        .Field("PrototypeBeanPrefabs", &BaseKestrinContext::PrototypeBeanPrefabs)
        .Field("IsTestContext", &BaseKestrinContext::IsTestContext)
        .Field("IsDebug", &BaseKestrinContext::IsDebug);
}

// ---------------------------------------------------------------------------
// Construction and bean types

BaseKestrinContext::BaseKestrinContext()
    : singletonContext(std::make_shared<BeanRegistry>()), globalContext(std::make_shared<BeanRegistry>()) {}

BaseKestrinContext::~BaseKestrinContext() = default;

// The set is built on the first call and shared afterwards. It only stops the walk along base
// classes: a class's interfaces are copied into its bean types without being checked against it.
const std::unordered_set<const TypeInfo*>& BaseKestrinContext::IgnoredTypes() {
    static const std::unordered_set<const TypeInfo*> ignored = {
        &Engine::Behaviour::StaticType(), &Engine::Component::StaticType(), &IPreReturned::StaticType(),
        &IPostResolved::StaticType(),     &IKnowALoss::StaticType(),        &IBean::StaticType(),
    };
    return ignored;
}

const BaseKestrinContext::TypeList& BaseKestrinContext::GetBeanTypes(const TypeInfo& beanClass) {
    return BeanClass::Of(beanClass).beanTypes;
}

const std::vector<const Engine::InjectPoint*>&
BaseKestrinContext::GetFieldsWithAttribute(const TypeInfo& type, FieldSelector selector) {
    const BeanClass& facts = BeanClass::Of(type);
    return selector == FieldSelector::IocFieldsFlags ? facts.ownAndInherited : facts.nonPublic;
}

// ---------------------------------------------------------------------------
// Lookups

GameObject* BaseKestrinContext::GetOwnGameObject(IBean* contextBean) {
    if (!contextBean)
        return nullptr;
    // A bean without an entry gets null, just as no bean at all does, and the lookups below read
    // null as a start at the singletons.
    auto it = prototypeBeansToOwnGameObject.find(contextBean);
    return it == prototypeBeansToOwnGameObject.end() ? nullptr : it->second;
}

void BaseKestrinContext::ThrowNoLocalContext(GameObject* gameObject) {
    LogAdditionalInfo();
    throw KestrinException("There is no local context for game object: " + gameObject->ToString());
}

// Null selects the singletons and a known object its own registry. An object with no registry
// throws instead of falling back to the singletons, so a lookup on its behalf cannot quietly
// return beans of a wider scope.
BaseKestrinContext::BeanRegistry& BaseKestrinContext::GetBeanLocalContext(GameObject* gameObject) {
    if (!gameObject)
        return *singletonContext;
    if (BeanRegistry* local = gameObjectToLocalContexts.Find(gameObject))
        return *local;
    ThrowNoLocalContext(gameObject);
    return *singletonContext; // not reached
}

// Null means that no master is recorded, which is what ends the walk up the masters in GetBeanFrom
// and GetBeansFrom.
GameObject* BaseKestrinContext::MasterOf(GameObject* child) const {
    auto it = childToMaster.find(child);
    return it == childToMaster.end() ? nullptr : it->second;
}

std::vector<GameObject*> BaseKestrinContext::ChildrenOf(GameObject* master) const {
    auto it = masterToChild.find(master);
    if (it == masterToChild.end())
        return {};
    // Returns a copy, so a caller can go through it while children are being linked or unlinked.
    return std::vector<GameObject*>(it->second.begin(), it->second.end());
}

// Searches from the nearest scope outwards and returns the first hit. For an object A whose master
// is B the order is A's registry, B's, the singletons, then the global registry. A type found in
// none of them throws.
IBean* BaseKestrinContext::GetBeanFrom(const TypeInfo& type, GameObject* gameObject) {
    if (IBean* const* hit = GetBeanLocalContext(gameObject).FirstOrNull(&type))
        return *hit;
    for (GameObject* current = gameObject; current;) {
        // Stepping up before looking makes the last round run with null, which GetBeanLocalContext
        // maps to the singletons, and then the loop ends. A null gameObject skips the loop because
        // the first lookup has already covered the singletons.
        current = MasterOf(current);
        if (IBean* const* hit = GetBeanLocalContext(current).FirstOrNull(&type))
            return *hit;
    }
    if (globalContext->Count() > 0)
        if (IBean* const* hit = globalContext->FirstOrNull(&type))
            return *hit;
    LogAdditionalInfo();
    throw NoSuchBeanException("Couldn't resolve bean by type: " + type.FullName());
}

// Takes the same path as GetBeanFrom but gathers the matches of every scope, nearest first.
// Duplicates are kept, so a bean registered in two of the scopes appears twice, and no match gives
// an empty vector instead of an exception.
std::vector<IBean*> BaseKestrinContext::GetBeansFrom(const TypeInfo& type, GameObject* gameObject) {
    std::vector<IBean*> out;
    auto append = [&](IBean* b) { out.push_back(b); };
    GetBeanLocalContext(gameObject).ForEachValue(&type, append);
    for (GameObject* current = gameObject; current;) {
        current = MasterOf(current);
        GetBeanLocalContext(current).ForEachValue(&type, append);
    }
    if (globalContext->Count() > 0)
        globalContext->ForEachValue(&type, append);
    return out;
}

IBean* BaseKestrinContext::GetBean(const TypeInfo& type, IBean* contextBean) {
    return GetBeanFrom(type, GetOwnGameObject(contextBean));
}

std::vector<IBean*> BaseKestrinContext::GetBeans(const TypeInfo& type, IBean* contextBean) {
    return GetBeansFrom(type, GetOwnGameObject(contextBean));
}

// ---------------------------------------------------------------------------
// Injection (BeanInjector)

void BaseKestrinContext::InjectBeanFields(IBean* bean) {
    Component* c = ComponentOf(bean);
    if (!c)
        throw std::invalid_argument("bean");
    const TypeInfo& type = c->GetType();
    // The bean serves as its own context, so lookups start at the object it belongs to. FromObject
    // supplies a pointer of the concrete type, which is what the injector's casts start from.
    InjectBeanFields(type, type.FromObject(c), bean);
}

void BaseKestrinContext::InjectBeanFields(const TypeInfo& type, void* self, IBean* contextBean) {
    BeanInjector(*this).Inject(type, self, contextBean, nullptr);
}

void BaseKestrinContext::ClearBeanFields(IBean* bean) {
    BeanInjector::Clear(bean);
}

// Without a context bean, single and array fields resolve from the singletons and then the global
// registry, even if a pooled bean holds this object. PostInject comes last so that it can use the
// filled fields; a failed lookup throws before it is reached.
void BaseKestrinContext::InjectSubBean(const TypeInfo& type, void* self) {
    InjectBeanFields(type, self, nullptr);
    if (auto* post = static_cast<IPostInject*>(type.Cast(self, IPostInject::StaticType())))
        post->PostInject();
}

} // namespace Quorvane::Template::Kestrin::Core

// The start-up of a context's singletons: templates cloned, beans registered
// (the context first, then the listed objects, then the scanned roots),
// injected, started in dependency order, and their objects switched on; and the
// post-resolve ordering it runs. What the steps need of a bean's class is found
// once per class of the start-up (StartupClasses), so that each further bean of
// the class costs only its own registration, field writes and call.
#include "template/kestrin/core/BaseKestrinContext.hpp"

#include "template/kestrin/core/AddressSet.hpp"
#include "template/kestrin/core/BeanClass.hpp"
#include "template/kestrin/core/BeanInjector.hpp"
#include "template/kestrin/core/PostResolveOrder.hpp"
#include "template/kestrin/core/detail/ContextDetail.hpp"
#include "template/kestrin/core/detail/StartupClasses.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace Quorvane::Template::Kestrin::Core {

using namespace Detail;
using Engine::Component;
using Engine::GameObject;
using Engine::TypeInfo;

uint32_t Detail::StartupClasses::Find(Component* c, const std::type_info* concrete) {
    auto [entry, added] = byConcrete.try_emplace(concrete, static_cast<uint32_t>(classes.size()));
    if (added) {
        StartupClass cls;
        cls.concrete = concrete;
        cls.type = &c->GetType();
        if (IBean* b = AsBean(c)) {
            cls.bean = OffsetOf(c, b);
            if (void* started = BeanAs(b, IPostResolved::StaticType()))
                cls.postResolved = OffsetOf(b, started);
        }
        try {
            classes.push_back(std::move(cls));
        } catch (...) {
            byConcrete.erase(entry);
            throw;
        }
    }
    front[(reinterpret_cast<uintptr_t>(concrete) >> 4) % front.size()] = {concrete, entry->second};
    return entry->second;
}

struct BaseKestrinContext::Startup {
    StartupClasses classes;
    // How many beans were registered ahead of the listed objects (the context itself).
    size_t pre = 0;
    // The start-up class of each bean of singletonBeans, in order.
    std::vector<uint32_t> classOf;
    // The objects the registration of the listed objects walked, in order (an object
    // listed twice, or inside another listed object, is walked again), and the place
    // in singletonBeans of the first bean each walk added.
    std::vector<GameObject*> visits;
    std::vector<uint32_t> visitBegin;
    // Every object walked so far (filled once the listed objects are walked).
    AddressSet<GameObject> visited;
};

namespace {

// Registers a bean under its class's bean types; the first bean of the class
// finds the registry entries, every further one adds at them.
void RegisterTypes(BaseKestrinContext::BeanRegistry& registry, StartupClass& cls, IBean* bean) {
    if (cls.registered) {
        for (const auto& key : cls.keys)
            registry.Add(key, bean);
        return;
    }
    cls.keys.clear();
    for (const TypeInfo* t : BaseKestrinContext::GetBeanTypes(*cls.type))
        cls.keys.push_back(registry.AddAndHold(t, bean));
    cls.registered = true;
}

// Injection of a class's beans, found with its first one: the offsets of the
// points' owners when every point is a single one; otherwise the general way.
void PlanInjection(StartupClass& cls, Component* c) {
    cls.injectionPlanned = true;
    const TypeInfo& type = *cls.type;
    void* self = type.FromObject(c);
    if (!self)
        return;
    cls.self = OffsetOf(c, self);
    for (const Engine::InjectPoint* p : BeanInjector::Plan(type)) {
        void* owner = type.Cast(self, *p->owner);
        if (p->kind != Engine::InjectKind::Single || !owner) {
            cls.singles.clear();
            return;
        }
        cls.singles.push_back({p, OffsetOf(self, owner), nullptr});
    }
    cls.singlesOnly = true;
}

// Beans that can never be called: a loop of explicit dependencies fails the
// start-up, one of injection dependencies is reported in debug mode.
void ReportStuck(const std::vector<IBean*>& beans, const PostResolveOrder& order, bool debug) {
    auto listOf = [&](const std::vector<uint32_t>& stuck) {
        std::string text;
        for (uint32_t i : stuck)
            text += ComponentOf(beans[i])->ToString() + ", ";
        return text;
    };
    if (!order.stuckExplicit.empty())
        throw KestrinException("Can not post resolve beans: [" + listOf(order.stuckExplicit) +
                               "].\nDependencies loop found.");
    if (!order.stuckInjection.empty() && debug)
        Engine::Log::Warning("Can not post resolve beans: [" + listOf(order.stuckInjection) +
                             "].\nInjects loop found.");
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up

void BaseKestrinContext::InitBeans() {
    InitPrototypeConfigs();
    InitSingletons();
}

void BaseKestrinContext::SetGlobalContext(std::shared_ptr<BeanRegistry> registry) {
    if (globalContext->Count() > 0)
        throw KestrinException("GlobalContext is already set");
    globalContext = registry ? std::move(registry) : std::make_shared<BeanRegistry>();
}

GameObject* BaseKestrinContext::InstatiateGameObject(GameObject* prefab, const Engine::Vector3& position,
                                                     const Engine::Quaternion& rotation,
                                                     Engine::Transform* parent) {
    return Engine::Instantiate(prefab, position, rotation, parent);
}

void BaseKestrinContext::ScannedSingletonDestroyOnLoad(GameObject* /*root*/) {}

void BaseKestrinContext::AddToSingletonContext(IBean* bean) {
    AddToSingletonContext(bean, ComponentOf(bean));
}

void BaseKestrinContext::AddToSingletonContext(IBean* bean, Component* c) {
    if (!c)
        throw std::invalid_argument("bean");
    const TypeInfo& type = c->GetType();
    for (const TypeInfo* t : GetBeanTypes(type))
        singletonContext->Add(t, bean);
    if (singletonBeans.Add(bean))
        singletonBeanComponents.push_back(c);
}

void BaseKestrinContext::AppendSingleton(IBean* bean, Component* c, uint32_t cls, Startup& startup) {
    singletonBeans.Append(bean);
    singletonBeanComponents.push_back(c);
    startup.classOf.push_back(cls);
}

void BaseKestrinContext::InitSingletons() {
    GameObject* own = GetGameObject();
    const std::vector<GameObject*> clones = CloneSingletonTemplates();
    // The context itself comes first.
    AddToSingletonContext(this);
    // The scan list: the roots of this context's scene but its own object.
    std::vector<GameObject*> scanList = own->GetScene().GetRootGameObjects();
    Startup startup;
    std::vector<Engine::Ref<GameObject>> activation = RegisterListedObjects(clones, startup);
    // The listed objects leave it: of the roots, the registration walked exactly those.
    scanList.erase(std::remove_if(scanList.begin(), scanList.end(),
                                  [&](GameObject* g) { return g == own || startup.visited.Contains(g); }),
                   scanList.end());
    for (GameObject* root : ScanForSingletons(scanList, startup))
        activation.emplace_back(root);
    // The calls below may change the registration lists; injection and the order work from a copy.
    const std::vector<IBean*> beans = singletonBeans.Items();
    InjectSingletons(beans, startup);
    PostResolveSingletons(beans, startup);
    // Components of the listed objects start only now, with their dependencies in place.
    for (auto& ref : activation)
        if (GameObject* g = ref.Get())
            g->SetActive(true);
}

std::vector<GameObject*> BaseKestrinContext::CloneSingletonTemplates() {
    GameObject* own = GetGameObject();
    std::vector<GameObject*> clones;
    for (size_t i = 0; i < SingletonBeanPrefabs.size(); ++i) {
        GameObject* prefab = SingletonBeanPrefabs[i].Get();
        if (!prefab) {
            Engine::Log::Error("Kestrin: {0}: SingletonBeanPrefabs[{1}] is none; skipped", own->GetName(), i);
            continue;
        }
        GameObject* clone = InstatiateGameObject(prefab, Origin, NoRotation, own->GetTransform());
        if (prefab->IsActiveSelf())
            Engine::Log::Error(
                "Kestrin: singleton template {0} is active. Templates must be inactive, otherwise "
                "the order of calls is violated (its components start before injection)",
                prefab->GetName());
        clones.push_back(clone);
    }
    return clones;
}

// Preset objects and clones: every bean of them, inactive ones included. The
// objects to switch on at the end are returned.
std::vector<Engine::Ref<GameObject>>
BaseKestrinContext::RegisterListedObjects(const std::vector<GameObject*>& clones, Startup& startup) {
    GameObject* own = GetGameObject();
    std::vector<Engine::Ref<GameObject>> activation;
    activation.reserve(SingletonBeanPresetObjects.size() + clones.size());
    for (size_t i = 0; i < SingletonBeanPresetObjects.size(); ++i) {
        // A copy of the configured handle shares its block: the object itself is not touched.
        if (SingletonBeanPresetObjects[i].Get())
            activation.push_back(SingletonBeanPresetObjects[i]);
        else
            Engine::Log::Error("Kestrin: {0}: SingletonBeanPresetObjects[{1}] is none; skipped",
                               own->GetName(), i);
    }
    for (GameObject* c : clones)
        activation.emplace_back(c);

    startup.pre = singletonBeans.Size();
    const size_t expected = startup.pre + activation.size();
    startup.classOf.reserve(expected);
    for (size_t i = 0; i < startup.pre; ++i)
        startup.classOf.push_back(startup.classes.IndexOf(singletonBeanComponents[i]));
    singletonBeans.Reserve(expected);
    singletonBeanComponents.reserve(expected);
    startup.visits.reserve(activation.size());
    startup.visitBegin.reserve(activation.size());
    for (auto& ref : activation) {
        GameObject* g = ref.Get();
        if (g->IsActiveSelf())
            Engine::Log::Error(
                "Kestrin: singleton object {0} is active. It must be inactive, otherwise the order "
                "of calls is violated (its components start before injection)",
                g->GetName());
        RegisterHierarchy(g, startup);
    }

    // Each bean once: a walk of an object walked before added its beans again, and
    // those are dropped (the registry keeps them twice).
    std::vector<bool> repeated;
    for (size_t v = 0; v < startup.visits.size(); ++v)
        if (!startup.visited.Insert(startup.visits[v])) {
            repeated.resize(startup.visits.size(), false);
            repeated[v] = true;
        }
    if (!repeated.empty()) {
        const std::vector<IBean*> added(singletonBeans.Items().begin() + static_cast<ptrdiff_t>(startup.pre),
                                        singletonBeans.Items().end());
        const std::vector<Component*> components(singletonBeanComponents.begin() +
                                                     static_cast<ptrdiff_t>(startup.pre),
                                                 singletonBeanComponents.end());
        const std::vector<uint32_t> classOf(startup.classOf.begin() + static_cast<ptrdiff_t>(startup.pre),
                                            startup.classOf.end());
        singletonBeans.Truncate(startup.pre);
        singletonBeanComponents.resize(startup.pre);
        startup.classOf.resize(startup.pre);
        for (size_t v = 0; v < startup.visits.size(); ++v) {
            if (repeated[v])
                continue;
            const size_t end =
                v + 1 < startup.visits.size() ? startup.visitBegin[v + 1] : startup.pre + added.size();
            for (size_t i = startup.visitBegin[v] - startup.pre; i < end - startup.pre; ++i) {
                singletonBeans.Append(added[i]);
                singletonBeanComponents.push_back(components[i]);
                startup.classOf.push_back(classOf[i]);
            }
        }
    }
    return activation;
}

// Every bean of the object and its descendants, inactive ones included, in the
// engine's depth-first component order.
void BaseKestrinContext::RegisterHierarchy(GameObject* g, Startup& startup) {
    if (singletonBeans.Size() >= UINT32_MAX)
        throw std::length_error("singleton beans");
    startup.visits.push_back(g);
    startup.visitBegin.push_back(static_cast<uint32_t>(singletonBeans.Size()));
    // The object's transform, which the engine makes, is never a bean: it is passed
    // over without reading it.
    const Component* transform = g->GetTransform();
    for (const auto& slot : g->Components()) {
        Component* c = slot.get();
        if (!c || c == transform)
            continue;
        const uint32_t k = startup.classes.IndexOf(c);
        StartupClass& cls = startup.classes[k];
        if (cls.bean == NotA)
            continue;
        auto* bean = AtOffset<IBean>(c, cls.bean);
        RegisterTypes(*singletonContext, cls, bean);
        if (!singletonBeans.ContainsAmongFirst(startup.pre, bean))
            AppendSingleton(bean, c, k, startup);
    }
    for (Engine::Transform* child : g->GetTransform()->Children())
        RegisterHierarchy(child->GetGameObject(), startup);
}

std::vector<GameObject*> BaseKestrinContext::ScanForSingletons(const std::vector<GameObject*>& roots) {
    Startup startup;
    startup.pre = singletonBeans.Size();
    return ScanForSingletons(roots, startup);
}

std::vector<GameObject*> BaseKestrinContext::ScanForSingletons(const std::vector<GameObject*>& roots,
                                                               Startup& startup) {
    std::vector<GameObject*> result;
    for (GameObject* root : roots) {
        for (const auto& slot : root->Components()) {
            Component* comp = slot.get();
            if (!comp || comp->IsMissing())
                throw MissingComponentException("The game object " + root->GetName() +
                                                " has missing components");
            if (!comp->GetType().HasOwnSingletonMark())
                continue;
            result.push_back(root);
            RegisterActiveHierarchy(root, startup);
            ScannedSingletonDestroyOnLoad(root);
            break;
        }
    }
    return result;
}

// The beans of the object and its active descendants that are not registered yet.
void BaseKestrinContext::RegisterActiveHierarchy(GameObject* g, Startup& startup) {
    if (!g->IsActiveSelf())
        return;
    // An object walked for the first time holds no registered bean but those
    // registered ahead of the listed objects; one walked before is asked bean by bean.
    const bool fresh = startup.visited.Insert(g);
    for (const auto& slot : g->Components()) {
        Component* c = slot.get();
        if (!c)
            continue;
        const uint32_t k = startup.classes.IndexOf(c);
        const StartupClass& cls = startup.classes[k];
        if (cls.bean == NotA)
            continue;
        auto* bean = AtOffset<IBean>(c, cls.bean);
        if (fresh ? singletonBeans.ContainsAmongFirst(startup.pre, bean) : singletonBeans.Contains(bean))
            continue;
        for (const TypeInfo* t : GetBeanTypes(*cls.type))
            singletonContext->Add(t, bean);
        AppendSingleton(bean, c, k, startup);
    }
    for (Engine::Transform* child : g->GetTransform()->Children())
        RegisterActiveHierarchy(child->GetGameObject(), startup);
}

// Injection, in registration order.
void BaseKestrinContext::InjectSingletons(const std::vector<IBean*>& beans, Startup& startup) {
    BeanInjector::ResolvedValues resolved;
    BeanInjector injector(*this);
    // The debug log names every point of every bean, and a bean with an own object
    // (an in-use prototype too) looks up from there: those take the general way.
    const bool general = IsDebug || !prototypeBeansToOwnGameObject.empty();
    for (size_t i = 0; i < beans.size(); ++i) {
        // Injection only sets fields, so the registration lists cannot change under this loop.
        StartupClass& cls = startup.classes[startup.classOf[i]];
        Component* c = singletonBeanComponents[i];
        if (!cls.injectionPlanned)
            PlanInjection(cls, c);
        if (cls.singlesOnly && !general) {
            void* self = AtOffset<void>(c, cls.self);
            for (StartupClass::Single& point : cls.singles) {
                if (!point.value)
                    point.value = injector.SingletonValue(*point.point->valueType(), resolved);
                point.point->setSingle(AtOffset<void>(self, point.owner), point.value);
            }
            continue;
        }
        const TypeInfo& type = *cls.type;
        injector.Inject(type, type.FromObject(c), beans[i], &resolved);
    }
}

// PostResolve over the start-up's beans, with the class of each known from registration.
void BaseKestrinContext::PostResolveSingletons(const std::vector<IBean*>& beans, Startup& startup) {
    const size_t n = beans.size();
    if (2 * n >= UINT32_MAX)
        throw std::length_error("beans");
    std::vector<PostResolveClass> plans;
    std::vector<const TypeInfo*> planClasses;
    std::vector<uint32_t> classOf;
    std::unordered_set<const TypeInfo*> allTypes;
    std::unordered_map<const TypeInfo*, uint32_t> planOfClass;
    classOf.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        StartupClass& cls = startup.classes[startup.classOf[i]];
        if (cls.resolveClass == UINT32_MAX) {
            auto [entry, added] = planOfClass.try_emplace(cls.type, static_cast<uint32_t>(plans.size()));
            if (added) {
                const TypeList& types = GetBeanTypes(*cls.type);
                PostResolveClass plan;
                plan.types = &types;
                plans.push_back(std::move(plan));
                planClasses.push_back(cls.type);
                allTypes.insert(types.begin(), types.end());
            }
            cls.resolveClass = entry->second;
        }
        classOf.push_back(cls.resolveClass);
    }
    for (size_t c = 0; c < plans.size(); ++c)
        ClassifyForPostResolve(*planClasses[c], allTypes, plans[c]);

    const PostResolveOrder order = OrderPostResolve(plans, classOf);
    for (uint32_t i : order.calls) {
        const ptrdiff_t started = startup.classes[startup.classOf[i]].postResolved;
        if (started != NotA)
            AtOffset<IPostResolved>(beans[i], started)->PostResolved();
    }
    ReportStuck(beans, order, IsDebug);
}

// ---------------------------------------------------------------------------
// Post-resolve: what each class waits for (the order itself: OrderPostResolve)

std::optional<BaseKestrinContext::TypeList> BaseKestrinContext::GetDependencies(IBean* bean) {
    Component* c = ComponentOf(bean);
    if (!c || !c->GetType().Is(IPostResolved::StaticType()))
        return std::nullopt;
    return BeanClass::Of(c->GetType()).declaredDependencies;
}

void BaseKestrinContext::PostResolve(const std::vector<IBean*>& beans) {
    std::vector<const TypeInfo*> classes;
    classes.reserve(beans.size());
    for (IBean* b : beans) {
        Component* c = ComponentOf(b);
        if (!c)
            throw std::invalid_argument("beans");
        classes.push_back(&c->GetType());
    }
    const std::vector<IBean*> ownBeans = beans;
    PostResolveOwned(ownBeans, classes);
}

void BaseKestrinContext::PostResolve(const std::vector<IBean*>& beans,
                                     const std::vector<const TypeInfo*>& classes) {
    // The calls may change the caller's list; the order works from its own copy.
    const std::vector<IBean*> ownBeans = beans;
    PostResolveOwned(ownBeans, classes);
}

void BaseKestrinContext::PostResolveOwned(const std::vector<IBean*>& beans,
                                          const std::vector<const TypeInfo*>& classes) {
    const size_t n = beans.size();
    if (2 * n >= UINT32_MAX)
        throw std::length_error("beans");
    std::vector<PostResolveClass> plans;
    std::vector<const TypeInfo*> planClasses;
    std::vector<uint32_t> classOf;
    std::unordered_set<const TypeInfo*> allTypes;
    ClassesOf(classes, plans, planClasses, classOf, allTypes);
    for (size_t c = 0; c < plans.size(); ++c)
        ClassifyForPostResolve(*planClasses[c], allTypes, plans[c]);

    const PostResolveOrder order = OrderPostResolve(plans, classOf);
    const TypeInfo& postResolved = IPostResolved::StaticType();
    for (uint32_t i : order.calls)
        if (auto* p = static_cast<IPostResolved*>(BeanAs(beans[i], postResolved)))
            p->PostResolved();

    ReportStuck(beans, order, IsDebug);
}

// One entry per class of the list, in order of first appearance; every bean
// type any bean provides goes into `allTypes`.
void BaseKestrinContext::ClassesOf(const std::vector<const TypeInfo*>& classes,
                                   std::vector<PostResolveClass>& plans,
                                   std::vector<const TypeInfo*>& planClasses, std::vector<uint32_t>& classOf,
                                   std::unordered_set<const TypeInfo*>& allTypes) {
    std::unordered_map<const TypeInfo*, uint32_t> planOfClass;
    classOf.reserve(classes.size());
    // Beans of a few classes, usually interleaved: the last classes seen answer first.
    std::array<std::pair<const TypeInfo*, uint32_t>, 8> recent{};
    for (const TypeInfo* cls : classes) {
        auto& slot = recent[(reinterpret_cast<uintptr_t>(cls) >> 4) % recent.size()];
        if (slot.first != cls) {
            auto [entry, added] = planOfClass.try_emplace(cls, static_cast<uint32_t>(plans.size()));
            if (added) {
                const TypeList& types = GetBeanTypes(*cls);
                PostResolveClass plan;
                plan.types = &types;
                plans.push_back(std::move(plan));
                planClasses.push_back(cls);
                allTypes.insert(types.begin(), types.end());
            }
            slot = {cls, entry->second};
        }
        classOf.push_back(slot.second);
    }
}

// What a class waits for: its declared dependencies, else the types of its
// single injections, of the types some bean of the list provides; nothing for
// a class without start-up call or one the global context already started.
void BaseKestrinContext::ClassifyForPostResolve(const TypeInfo& cls,
                                                const std::unordered_set<const TypeInfo*>& allTypes,
                                                PostResolveClass& plan) const {
    if (!cls.Is(IPostResolved::StaticType()) || globalContext->ContainsKey(&cls))
        return;
    auto await = [&](const TypeInfo* t) {
        if (allTypes.count(t) && std::find(plan.awaited.begin(), plan.awaited.end(), t) == plan.awaited.end())
            plan.awaited.push_back(t);
    };
    if (const std::optional<TypeList>& declared = BeanClass::Of(cls).declaredDependencies) {
        for (const TypeInfo* t : *declared)
            await(t);
        plan.group = PostResolveClass::Explicit;
        return;
    }
    const auto& fields = GetFieldsWithAttribute(cls, FieldSelector::IocFieldsFlags);
    if (fields.empty())
        return;
    for (const Engine::InjectPoint* p : fields)
        if (p->kind == Engine::InjectKind::Single) // lists and arrays are never bean types
            await(p->valueType());
    plan.group = PostResolveClass::Injection;
}

} // namespace Quorvane::Template::Kestrin::Core

/*
 * Starts the singleton beans of a scene, answers bean lookups and works out the order of the
 * start-up calls. InitBeans leads into InitSingletons, which fills singletonContext and the
 * parallel singleton lists, injects from them and then calls PostResolveOwned. Lookups climb from
 * an object's local registry through its masters to the singletons and end at the global registry,
 * so SetGlobalContext has to come before start-up if global beans are to be found. For the
 * ordering, beans are reduced to their classes, each class is given the types it waits for, and
 * OrderPostResolve turns that into a call list. Per-class answers sit in static caches shared by
 * all contexts.
 */
#include "template/kestrin/core/BaseKestrinContext.hpp"

#include "template/kestrin/core/BeanInjector.hpp"
#include "template/kestrin/core/ContextDetail.hpp"
#include "template/kestrin/core/PostResolveOrder.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/World.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace Quorvane::Template::Kestrin::Core {

using namespace Detail;
using Engine::Component;
using Engine::GameObject;
using Engine::TypeInfo;

// clang-format off
FF_TYPE(BaseKestrinContext, "Quorvane.Template.Kestrin.Core.BaseKestrinContext", Engine::Behaviour)
    .Implements<KestrinContext, IBean>()
    .Field("SingletonBeanPrefabs", &BaseKestrinContext::SingletonBeanPrefabs)
    .Field("SingletonBeanPresetObjects", &BaseKestrinContext::SingletonBeanPresetObjects)
    .Field("PrototypeBeanPrefabs", &BaseKestrinContext::PrototypeBeanPrefabs)
    .Field("IsTestContext", &BaseKestrinContext::IsTestContext)
    .Field("IsDebug", &BaseKestrinContext::IsDebug)
FF_END
    // clang-format on

    // ---------------------------------------------------------------------------
    // Construction and bean types

    BaseKestrinContext::BaseKestrinContext()
    : singletonContext(std::make_shared<BeanRegistry>()),
globalContext(std::make_shared<BeanRegistry>()) {}

BaseKestrinContext::~BaseKestrinContext() = default;

const std::unordered_set<const TypeInfo*>& BaseKestrinContext::IgnoredTypes() {
    // Built on the first call rather than at program load, so it does not depend on the
    // initialization order of other source files.
    static const std::unordered_set<const TypeInfo*> ignored = {
        &Engine::Behaviour::StaticType(), &Engine::Component::StaticType(), &IPreReturned::StaticType(),
        &IPostResolved::StaticType(),     &IKnowALoss::StaticType(),        &IBean::StaticType(),
    };
    return ignored;
}

const BaseKestrinContext::TypeList& BaseKestrinContext::GetBeanTypes(const TypeInfo& beanClass) {
    // Types never change once registered, so the answer is kept per class.
    static std::unordered_map<const TypeInfo*, TypeList> cache;
    // Start-up asks once per bean, for a handful of classes: a direct-mapped table in
    // front of the map answers without hashing into it (the map's values never move).
    static std::array<std::pair<const TypeInfo*, const TypeList*>, 64> front{};
    // The shift drops the low address bits, which alignment tends to make equal. Two classes that
    // fall on the same of the 64 slots just replace each other, and the loser is found again
    // through the map.
    auto& slot = front[(reinterpret_cast<uintptr_t>(&beanClass) >> 4) % front.size()];
    if (slot.first == &beanClass)
        return *slot.second;
    if (auto it = cache.find(&beanClass); it != cache.end()) {
        slot = {&beanClass, &it->second};
        return it->second;
    }
    // The ignored set is applied to the class walk below but not to the interfaces, so every
    // interface that AllInterfaces reports becomes a key the bean can be looked up by.
    TypeList types(beanClass.AllInterfaces().begin(), beanClass.AllInterfaces().end());
    const auto& ignored = IgnoredTypes();
    // The walk stops at the first ignored or non-bean class instead of skipping it. For D derived
    // from B derived from Behaviour, with both D and B beans, the list is the interfaces, then D,
    // then B.
    for (const TypeInfo* t = &beanClass; t; t = t->BaseClass()) {
        if (ignored.count(t) || !t->Is(IBean::StaticType()))
            break;
        types.push_back(t);
    }
    const TypeList& kept = cache.emplace(&beanClass, std::move(types)).first->second;
    slot = {&beanClass, &kept};
    return kept;
}

const std::vector<const Engine::InjectPoint*>&
BaseKestrinContext::GetFieldsWithAttribute(const TypeInfo& type, FieldSelector selector) {
    static std::unordered_map<const TypeInfo*, std::vector<const Engine::InjectPoint*>> cache[2];
    // The two selectors give different lists for the same class, so each has its own cache.
    auto& c = cache[selector == FieldSelector::IocFieldsFlags ? 0 : 1];
    if (auto it = c.find(&type); it != c.end())
        return it->second;
    using Engine::Visibility;
    std::vector<const Engine::InjectPoint*> out;
    for (const Engine::InjectPoint& p : type.OwnInjectPoints())
        if (selector == FieldSelector::IocFieldsFlags || p.visibility != Visibility::Public)
            out.push_back(&p);
    // Bases follow from nearest to farthest. A private field of a base is left out and is listed
    // only when that base itself is asked for. With a private field a in D, and public b,
    // protected c and private d in its base, IocFieldsFlags gives a, b, c and NonPublicInstance
    // gives a, c.
    for (const TypeInfo* b = type.BaseClass(); b; b = b->BaseClass())
        for (const Engine::InjectPoint& p : b->OwnInjectPoints())
            if (p.visibility == Visibility::Protected ||
                (selector == FieldSelector::IocFieldsFlags && p.visibility == Visibility::Public))
                out.push_back(&p);
    return c.emplace(&type, std::move(out)).first->second;
}

// ---------------------------------------------------------------------------
// Start-up

void BaseKestrinContext::InitBeans() {
    // Runs before the singletons so that its results are in place when their PostResolved calls
    // begin.
    InitPrototypeConfigs();
    InitSingletons();
}

void BaseKestrinContext::SetGlobalContext(std::shared_ptr<BeanRegistry> registry) {
    // Only a registry that holds something counts as set: an empty one can still be replaced, a
    // filled one cannot.
    if (globalContext->Count() > 0)
        throw KestrinException("GlobalContext is already set");
    // None becomes a fresh empty registry, so globalContext is never null and the lookups can call
    // Count on it without a check.
    globalContext = registry ? std::move(registry) : std::make_shared<BeanRegistry>();
}

GameObject* BaseKestrinContext::InstatiateGameObject(GameObject* prefab, const Engine::Vector3& position,
                                                     const Engine::Quaternion& rotation,
                                                     Engine::Transform* parent) {
    return Engine::Instantiate(prefab, position, rotation, parent);
}

// Does nothing here. ScanForSingletons calls it once for each root that carries a singleton mark,
// after the beans of that root are registered, so a derived context can act on the root.
void BaseKestrinContext::ScannedSingletonDestroyOnLoad(GameObject* /*root*/) {}

void BaseKestrinContext::AddToSingletonContext(IBean* bean) {
    AddToSingletonContext(bean, ComponentOf(bean));
}

void BaseKestrinContext::AddToSingletonContext(IBean* bean, Component* c) {
    if (!c)
        throw std::invalid_argument("bean");
    const TypeInfo& type = c->GetType();
    // The bean is entered once under each of its types, which is why a lookup by interface, by
    // base class or by concrete class reaches the same object.
    for (const TypeInfo* t : GetBeanTypes(type))
        singletonContext->Add(t, bean);
    // The class and component lists grow only when the bean is new to the set. This keeps index i
    // pointing at the same bean in all three, which InjectSingletons and PostResolveOwned rely on.
    if (singletonBeans.Add(bean)) {
        singletonBeanClasses.push_back(&type);
        singletonBeanComponents.push_back(c);
    }
}

void BaseKestrinContext::InitSingletons() {
    GameObject* own = GetGameObject();
    const std::vector<GameObject*> clones = CloneSingletonTemplates();
    // The context itself comes first.
    AddToSingletonContext(this);
    // The scan list: the roots of this context's scene but its own object.
    std::vector<GameObject*> scanList;
    // The context's own object is left out because the context was registered directly and the
    // clones, parented under it, are registered as listed objects.
    for (GameObject* r : own->GetScene().GetRootGameObjects())
        if (r != own)
            scanList.push_back(r);
    // This call also removes the listed objects from scanList, so it has to come before the scan.
    // The result holds handles rather than plain pointers because a PostResolved call may destroy
    // an object before the last loop switches it on.
    std::vector<Engine::Ref<GameObject>> activation = RegisterListedObjects(clones, scanList);
    for (GameObject* root : ScanForSingletons(scanList))
        activation.emplace_back(root);
    // A separate copy, taken once registration is complete, so the list stays fixed while
    // PostResolved calls run.
    const std::vector<IBean*> beans = singletonBeans.Items();
    InjectSingletons(beans);
    // Start-up calls in dependency order (the classes are known from registration).
    PostResolveOwned(beans, singletonBeanClasses);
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
        // An empty entry is reported with its index and passed over. For the entries A, none, B
        // the result is two clones and one error naming index 1.
        if (!prefab) {
            Engine::Log::Error("Kestrin: {0}: SingletonBeanPrefabs[{1}] is none; skipped", own->GetName(), i);
            continue;
        }
        GameObject* clone = InstatiateGameObject(prefab, Origin, NoRotation, own->GetTransform());
        // An active template is only reported; its clone is still used.
        if (prefab->IsActiveSelf())
            Engine::Log::Error(
                "Kestrin: singleton template {0} is active. Templates must be inactive, otherwise "
                "the order of calls is violated (its components start before injection)",
                prefab->GetName());
        clones.push_back(clone);
    }
    return clones;
}

// Preset objects and clones: every bean of them, inactive ones included. They
// leave the scan list; the objects to switch on at the end are returned.
std::vector<Engine::Ref<GameObject>>
BaseKestrinContext::RegisterListedObjects(const std::vector<GameObject*>& clones,
                                          std::vector<GameObject*>& scanList) {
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
    // Clones follow the preset objects, and this order carries through to registration, injection
    // and the final switching on.
    for (GameObject* c : clones)
        activation.emplace_back(c);
    OrderedSet<GameObject*> listed;
    listed.Reserve(activation.size());
    // Room for about one bean per object. It is only an estimate to save reallocations; objects
    // with more beans make the lists grow as usual.
    singletonBeans.Reserve(activation.size() + scanList.size());
    singletonBeanClasses.reserve(activation.size() + scanList.size());
    singletonBeanComponents.reserve(activation.size() + scanList.size());
    for (auto& ref : activation)
        listed.Add(ref.Get());
    // A preset object can itself be a scene root with a singleton mark. Left in the list, it would
    // be returned by ScanForSingletons as well and end up twice among the objects to activate.
    scanList.erase(
        std::remove_if(scanList.begin(), scanList.end(), [&](GameObject* g) { return listed.Contains(g); }),
        scanList.end());
    std::vector<Component*> components;
    for (auto& ref : activation) {
        GameObject* g = ref.Get();
        if (g->IsActiveSelf())
            Engine::Log::Error(
                "Kestrin: singleton object {0} is active. It must be inactive, otherwise the order "
                "of calls is violated (its components start before injection)",
                g->GetName());
        components.clear();
        g->GetComponentsInChildren(Component::StaticType(), true, components);
        for (Component* c : components)
            if (IBean* b = AsBean(c))
                AddToSingletonContext(b, c);
    }
    return activation;
}

// Injection, in registration order.
void BaseKestrinContext::InjectSingletons(const std::vector<IBean*>& beans) {
    // The same set of resolved values is passed along for every singleton of the loop, whereas
    // InjectBeanFields passes none.
    BeanInjector::ResolvedValues resolved;
    BeanInjector injector(*this);
    for (size_t i = 0; i < beans.size(); ++i) {
        // Injection only sets fields, so the registration lists cannot change under this
        // loop; the class was read at registration, so a bean without injections is not touched.
        const TypeInfo& type = *singletonBeanClasses[i];
        // FromObject turns the component pointer into one of the concrete class, which Inject
        // expects as `self`. With several base classes, the address of the IBean part can differ,
        // so beans[i] cannot stand in for it.
        injector.Inject(type, type.FromObject(singletonBeanComponents[i]), beans[i], &resolved);
    }
}

std::vector<GameObject*> BaseKestrinContext::ScanForSingletons(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> result;
    std::vector<Component*> components;
    for (GameObject* root : roots) {
        // Only components on the root itself decide whether it is scanned; a mark further down
        // does not count. Slots are checked in order up to the first marked one, so an empty slot
        // before it, or anywhere on an unmarked root, stops start-up with an exception.
        for (const auto& slot : root->Components()) {
            Component* comp = slot.get();
            if (!comp || comp->IsMissing())
                throw MissingComponentException("The game object " + root->GetName() +
                                                " has missing components");
            if (!comp->GetType().HasOwnSingletonMark())
                continue;
            result.push_back(root);
            components.clear();
            root->GetComponentsInChildren(Component::StaticType(), false, components);
            // Beans already registered are skipped, for example when a preset object is a child of
            // this root. They keep their earlier place in the order.
            for (Component* c : components)
                if (IBean* b = AsBean(c); b && !singletonBeans.Contains(b))
                    AddToSingletonContext(b, c);
            ScannedSingletonDestroyOnLoad(root);
            // One mark is enough, since the whole hierarchy has been collected. A root with two
            // marked components is thus returned once.
            break;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Lookups

GameObject* BaseKestrinContext::GetOwnGameObject(IBean* contextBean) {
    if (!contextBean)
        return nullptr;
    // A bean without an entry, such as a singleton, gives null, and GetBeanLocalContext reads null
    // as the singleton registry.
    auto it = prototypeBeansToOwnGameObject.find(contextBean);
    return it == prototypeBeansToOwnGameObject.end() ? nullptr : it->second;
}

void BaseKestrinContext::ThrowNoLocalContext(GameObject* gameObject) {
    // The diagnostics go to the log before the throw, so they are there even if a caller catches
    // the exception.
    LogAdditionalInfo();
    throw KestrinException("There is no local context for game object: " + gameObject->ToString());
}

BaseKestrinContext::BeanRegistry& BaseKestrinContext::GetBeanLocalContext(GameObject* gameObject) {
    if (!gameObject)
        return *singletonContext;
    if (BeanRegistry* local = gameObjectToLocalContexts.Find(gameObject))
        return *local;
    ThrowNoLocalContext(gameObject);
    return *singletonContext; // not reached
}

GameObject* BaseKestrinContext::MasterOf(GameObject* child) const {
    auto it = childToMaster.find(child);
    return it == childToMaster.end() ? nullptr : it->second;
}

std::vector<GameObject*> BaseKestrinContext::ChildrenOf(GameObject* master) const {
    auto it = masterToChild.find(master);
    if (it == masterToChild.end())
        return {};
    // A copy, so the caller can go through it while the links between masters and children change.
    return std::vector<GameObject*>(it->second.begin(), it->second.end());
}

IBean* BaseKestrinContext::GetBeanFrom(const TypeInfo& type, GameObject* gameObject) {
    if (IBean* const* hit = GetBeanLocalContext(gameObject).FirstOrNull(&type))
        return *hit;
    // The last step of the loop has current at null, which makes GetBeanLocalContext return the
    // singletons. For an object P with master M the order is P, M, singletons, and then the global
    // registry below. With gameObject null the singletons were already asked above and the loop is
    // skipped. Each master on the way needs a local context, or the lookup throws.
    for (GameObject* current = gameObject; current;) {
        current = MasterOf(current);
        if (IBean* const* hit = GetBeanLocalContext(current).FirstOrNull(&type))
            return *hit;
    }
    if (globalContext->Count() > 0)
        if (IBean* const* hit = globalContext->FirstOrNull(&type))
            return *hit;
    LogAdditionalInfo();
    // A failed lookup throws rather than returning null, so callers need not test the result.
    throw NoSuchBeanException("Couldn't resolve bean by type: " + type.FullName());
}

std::vector<IBean*> BaseKestrinContext::GetBeansFrom(const TypeInfo& type, GameObject* gameObject) {
    std::vector<IBean*> out;
    auto append = [&](IBean* b) { out.push_back(b); };
    // Takes the same path as GetBeanFrom but gathers every match, nearest registry first. Nothing
    // found gives an empty list, not an exception, and a bean held by two registries on the path
    // appears twice.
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
    // Checked first because the class and the `self` pointer are both taken from the component.
    if (!c)
        throw std::invalid_argument("bean");
    const TypeInfo& type = c->GetType();
    InjectBeanFields(type, type.FromObject(c), bean);
}

void BaseKestrinContext::InjectBeanFields(const TypeInfo& type, void* self, IBean* contextBean) {
    BeanInjector(*this).Inject(type, self, contextBean, nullptr);
}

void BaseKestrinContext::ClearBeanFields(IBean* bean) {
    BeanInjector::Clear(bean);
}

void BaseKestrinContext::InjectSubBean(const TypeInfo& type, void* self) {
    // Without a context bean the lookups start at the singletons, so beans in the local context of
    // a prototype are not found for a sub-bean. PostInject comes after this and can use the
    // injected fields.
    InjectBeanFields(type, self, nullptr);
    if (auto* post = static_cast<IPostInject*>(type.Cast(self, IPostInject::StaticType())))
        post->PostInject();
}

// ---------------------------------------------------------------------------
// Post-resolve: what each class waits for (the order itself: OrderPostResolve)

namespace {
// The union of the [PostResolveDependency] lists of a class and its bases; none
// when no level carries the mark. Fixed per class, so kept.
const std::optional<BaseKestrinContext::TypeList>& DeclaredDependencies(const TypeInfo& beanClass) {
    static std::unordered_map<const TypeInfo*, std::optional<BaseKestrinContext::TypeList>> cache;
    if (auto it = cache.find(&beanClass); it != cache.end())
        return it->second;
    // Kept apart from the list because a mark with no dependencies means something different from
    // no mark: the first gives an empty list and waits for nothing, the second lets
    // ClassifyForPostResolve fall back to the injections.
    bool marked = false;
    BaseKestrinContext::TypeList out;
    for (const TypeInfo* t = &beanClass; t; t = t->BaseClass()) {
        // An unmarked level is skipped and the walk goes on. If a class lists X and Y, its base
        // has no mark and the next base lists Y and Z, the result is X, Y, Z.
        if (!t->HasOwnPostResolveMark())
            continue;
        marked = true;
        for (const TypeInfo* d : t->OwnPostResolveDependencies())
            if (std::find(out.begin(), out.end(), d) == out.end())
                out.push_back(d);
    }
    std::optional<BaseKestrinContext::TypeList> result;
    if (marked)
        result = std::move(out);
    return cache.emplace(&beanClass, std::move(result)).first->second;
}
} // namespace

std::optional<BaseKestrinContext::TypeList> BaseKestrinContext::GetDependencies(IBean* bean) {
    Component* c = ComponentOf(bean);
    // A bean without a start-up call gives the same answer as one that declares nothing.
    if (!c || !c->GetType().Is(IPostResolved::StaticType()))
        return std::nullopt;
    return DeclaredDependencies(c->GetType());
}

void BaseKestrinContext::PostResolve(const std::vector<IBean*>& beans) {
    std::vector<const TypeInfo*> classes;
    classes.reserve(beans.size());
    for (IBean* b : beans) {
        Component* c = ComponentOf(b);
        // Every bean is checked before the first PostResolved call, so a bad entry leaves none of
        // them started.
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
    // Beans are numbered with uint32_t. The largest count let through is 2147483647, as its double
    // is still one below UINT32_MAX.
    if (2 * n >= UINT32_MAX)
        throw std::length_error("beans");
    std::vector<PostResolveClass> plans;
    std::vector<const TypeInfo*> planClasses;
    std::vector<uint32_t> classOf;
    std::unordered_set<const TypeInfo*> allTypes;
    ClassesOf(classes, plans, planClasses, classOf, allTypes);
    // A second pass, because a class may wait for a type that only a later bean provides; allTypes
    // has to be complete first.
    for (size_t c = 0; c < plans.size(); ++c)
        ClassifyForPostResolve(*planClasses[c], allTypes, plans[c]);

    const PostResolveOrder order = OrderPostResolve(plans, classOf);
    const TypeInfo& postResolved = IPostResolved::StaticType();
    // The whole order was computed before the first call, so nothing a bean does in PostResolved
    // can alter it.
    for (uint32_t i : order.calls)
        if (auto* p = static_cast<IPostResolved*>(BeanAs(beans[i], postResolved)))
            p->PostResolved();

    // Beans that can never be called.
    auto listOf = [&](const std::vector<uint32_t>& stuck) {
        std::string text;
        for (uint32_t i : stuck)
            text += ComponentOf(beans[i])->ToString() + ", ";
        return text;
    };
    // Reported only after all other beans have been called. A loop in declared dependencies
    // throws, and in InitSingletons that means the objects are not switched on. A loop made by
    // injections alone gives at most a warning, and only with IsDebug.
    if (!order.stuckExplicit.empty())
        throw KestrinException("Can not post resolve beans: [" + listOf(order.stuckExplicit) +
                               "].\nDependencies loop found.");
    if (!order.stuckInjection.empty() && IsDebug)
        Engine::Log::Warning("Can not post resolve beans: [" + listOf(order.stuckInjection) +
                             "].\nInjects loop found.");
}

// One entry per class of the list, in order of first appearance; every bean
// type any bean provides goes into `allTypes`.
void BaseKestrinContext::ClassesOf(const std::vector<const TypeInfo*>& classes,
                                   std::vector<PostResolveClass>& plans,
                                   std::vector<const TypeInfo*>& planClasses, std::vector<uint32_t>& classOf,
                                   std::unordered_set<const TypeInfo*>& allTypes) {
    // Maps each class to its index in plans and planClasses, while classOf holds that index for
    // each bean. For beans of classes A, B, A there are two plans and classOf is 0, 1, 0.
    std::unordered_map<const TypeInfo*, uint32_t> planOfClass;
    classOf.reserve(classes.size());
    // Beans of a few classes, usually interleaved: the last classes seen answer first.
    std::array<std::pair<const TypeInfo*, uint32_t>, 8> recent{};
    for (const TypeInfo* cls : classes) {
        auto& slot = recent[(reinterpret_cast<uintptr_t>(cls) >> 4) % recent.size()];
        if (slot.first != cls) {
            // The size of plans before the push below is exactly the index the new plan will get.
            auto [entry, added] = planOfClass.try_emplace(cls, static_cast<uint32_t>(plans.size()));
            if (added) {
                const TypeList& types = GetBeanTypes(*cls);
                PostResolveClass plan;
                // Only the address is kept, which works because GetBeanTypes never moves or drops
                // a list it has returned.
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
    // The key is the concrete class: a global bean that merely shares an interface with this class
    // does not hold back its start-up call. The plan keeps its default group here.
    if (!cls.Is(IPostResolved::StaticType()) || globalContext->ContainsKey(&cls))
        return;
    auto await = [&](const TypeInfo* t) {
        // A type that no bean of the list provides could never be satisfied, so it is not waited
        // for. A class with two injected fields of type T waits for T once.
        if (allTypes.count(t) && std::find(plan.awaited.begin(), plan.awaited.end(), t) == plan.awaited.end())
            plan.awaited.push_back(t);
    };
    // Declared dependencies replace the injected ones entirely, even when the declared list is
    // empty.
    if (const std::optional<TypeList>& declared = DeclaredDependencies(cls)) {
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
    // The group is set even if none of the injected types is awaited. It also decides how a loop
    // is treated: beans of this group are started or warned about, without the exception for
    // declared loops.
    plan.group = PostResolveClass::Injection;
}

} // namespace Quorvane::Template::Kestrin::Core

#include "template/kestrin/core/BaseKestrinContext.hpp"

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

    namespace {

    const Engine::Vector3 Origin(0, 0, 0);
    const Engine::Quaternion NoRotation(1, 0, 0, 0);

    // The text form of an injected object: the engine's for engine objects, the
    // type's full name for plain sub-beans.
    std::string ObjectText(const TypeInfo& type, void* self) {
        if (Engine::Object* o = type.ToObject(self))
            return o->ToString();
        return type.FullName();
    }

    std::string BeanText(IBean * bean) {
        Component* c = ComponentOf(bean);
        return c ? c->ToString() : std::string("null");
    }

    int64_t BeanId(IBean * bean) {
        Component* c = ComponentOf(bean);
        return c ? c->GetInstanceID() : 0;
    }

    IBean* AsBean(Component * c) {
        return static_cast<IBean*>(ComponentAs(c, IBean::StaticType()));
    }

    void* ValueFor(IBean * bean, const TypeInfo& valueType) {
        Component* c = ComponentOf(bean);
        void* v = c ? c->As(valueType) : nullptr;
        if (!v)
            throw std::bad_cast();
        return v;
    }

    template <class T> T* Lifecycle(IBean * bean) {
        Component* c = ComponentOf(bean);
        return c ? c->As<T>() : nullptr;
    }

} // namespace

// ---------------------------------------------------------------------------
// Construction and bean types

BaseKestrinContext::BaseKestrinContext()
    : singletonContext(std::make_shared<BeanRegistry>()), globalContext(std::make_shared<BeanRegistry>()) {}

BaseKestrinContext::~BaseKestrinContext() = default;

const std::unordered_set<const TypeInfo*>& BaseKestrinContext::IgnoredTypes() {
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
    auto& slot = front[(reinterpret_cast<uintptr_t>(&beanClass) >> 4) % front.size()];
    if (slot.first == &beanClass)
        return *slot.second;
    if (auto it = cache.find(&beanClass); it != cache.end()) {
        slot = {&beanClass, &it->second};
        return it->second;
    }
    TypeList types(beanClass.AllInterfaces().begin(), beanClass.AllInterfaces().end());
    const auto& ignored = IgnoredTypes();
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
    auto& c = cache[selector == FieldSelector::IocFieldsFlags ? 0 : 1];
    if (auto it = c.find(&type); it != c.end())
        return it->second;
    using Engine::Visibility;
    std::vector<const Engine::InjectPoint*> out;
    for (const Engine::InjectPoint& p : type.OwnInjectPoints())
        if (selector == FieldSelector::IocFieldsFlags || p.visibility != Visibility::Public)
            out.push_back(&p);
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
    if (singletonBeans.Add(bean)) {
        singletonBeanClasses.push_back(&type);
        singletonBeanComponents.push_back(c);
    }
}

void BaseKestrinContext::InitSingletons() {
    GameObject* own = GetGameObject();

    // 1. Clones of the singleton templates.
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

    // 2. The context itself comes first.
    AddToSingletonContext(this);

    // 3. The scan list: the roots of this context's scene but its own object.
    std::vector<GameObject*> scanList;
    for (GameObject* r : own->GetScene().GetRootGameObjects())
        if (r != own)
            scanList.push_back(r);

    // 4. Preset objects and clones: every bean of them, inactive ones included.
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
    OrderedSet<GameObject*> listed;
    listed.Reserve(activation.size());
    singletonBeans.Reserve(activation.size() + scanList.size());
    singletonBeanClasses.reserve(activation.size() + scanList.size());
    singletonBeanComponents.reserve(activation.size() + scanList.size());
    for (auto& ref : activation)
        listed.Add(ref.Get());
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

    // 5. Singleton roots of the scene.
    for (GameObject* root : ScanForSingletons(scanList))
        activation.emplace_back(root);

    // 6. Injection, in registration order.
    const std::vector<IBean*> beans = singletonBeans.Items();
    ResolvedValues resolved;
    for (size_t i = 0; i < beans.size(); ++i) {
        // Injection only sets fields, so the registration lists cannot change under this
        // loop; the class was read at registration, so a bean without injections is not touched.
        const TypeInfo& type = *singletonBeanClasses[i];
        InjectBeanFields(type, type.FromObject(singletonBeanComponents[i]), beans[i], &resolved);
    }

    // 7. Start-up calls in dependency order (the classes are known from registration).
    PostResolveOwned(beans, singletonBeanClasses);

    // 8. Components of the listed objects start only now, with their dependencies in place.
    for (auto& ref : activation)
        if (GameObject* g = ref.Get())
            g->SetActive(true);
}

std::vector<GameObject*> BaseKestrinContext::ScanForSingletons(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> result;
    std::vector<Component*> components;
    for (GameObject* root : roots) {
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
            for (Component* c : components)
                if (IBean* b = AsBean(c); b && !singletonBeans.Contains(b))
                    AddToSingletonContext(b, c);
            ScannedSingletonDestroyOnLoad(root);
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
    auto it = prototypeBeansToOwnGameObject.find(contextBean);
    return it == prototypeBeansToOwnGameObject.end() ? nullptr : it->second;
}

void BaseKestrinContext::ThrowNoLocalContext(GameObject* gameObject) {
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
    return std::vector<GameObject*>(it->second.begin(), it->second.end());
}

IBean* BaseKestrinContext::GetBeanFrom(const TypeInfo& type, GameObject* gameObject) {
    if (IBean* const* hit = GetBeanLocalContext(gameObject).FirstOrNull(&type))
        return *hit;
    for (GameObject* current = gameObject; current;) {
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
// Injection

namespace {
// The injection points of a class in the order they are filled: the class
// level lists its own fields and the inherited public and protected ones, each
// further bean level its own non-public fields and the protected ones above it.
const std::vector<const Engine::InjectPoint*>& InjectionPlan(const TypeInfo& type) {
    static std::unordered_map<const TypeInfo*, std::vector<const Engine::InjectPoint*>> cache;
    // Asked once per bean: a direct-mapped table in front of the map (whose values never move).
    static std::array<std::pair<const TypeInfo*, const std::vector<const Engine::InjectPoint*>*>, 64> front{};
    auto& slot = front[(reinterpret_cast<uintptr_t>(&type) >> 4) % front.size()];
    if (slot.first == &type)
        return *slot.second;
    if (auto it = cache.find(&type); it != cache.end()) {
        slot = {&type, &it->second};
        return it->second;
    }
    using Sel = BaseKestrinContext::FieldSelector;
    std::vector<const Engine::InjectPoint*> plan;
    const TypeInfo* current = &type;
    const auto* listed = &BaseKestrinContext::GetFieldsWithAttribute(type, Sel::IocFieldsFlags);
    while (current && (current->Is(IBean::StaticType()) || current->Is(ISubBean::StaticType()))) {
        plan.insert(plan.end(), listed->begin(), listed->end());
        current = current->BaseClass();
        if (current)
            listed = &BaseKestrinContext::GetFieldsWithAttribute(*current, Sel::NonPublicInstance);
    }
    const auto& kept = cache.emplace(&type, std::move(plan)).first->second;
    slot = {&type, &kept};
    return kept;
}
} // namespace

void BaseKestrinContext::InjectBeanFields(IBean* bean) {
    Component* c = ComponentOf(bean);
    if (!c)
        throw std::invalid_argument("bean");
    const TypeInfo& type = c->GetType();
    InjectBeanFields(type, type.FromObject(c), bean);
}

void BaseKestrinContext::InjectBeanFields(const TypeInfo& type, void* self, IBean* contextBean) {
    InjectBeanFields(type, self, contextBean, nullptr);
}

void BaseKestrinContext::InjectBeanFields(const TypeInfo& type, void* self, IBean* contextBean,
                                          ResolvedValues* resolved) {
    std::vector<void*> values;
    // Where single lookups start; asked once per object rather than once per field.
    GameObject* own = nullptr;
    bool ownKnown = false;
    for (const Engine::InjectPoint* p : InjectionPlan(type)) {
        void* owner = type.Cast(self, *p->owner);
        const TypeInfo& valueType = *p->valueType();
        if (IsDebug)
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
            for (IBean* b : GetBeans(valueType, asBean))
                values.push_back(ValueFor(b, valueType));
            p->setMany(owner, values);
            break;
        }
        case Engine::InjectKind::Array:
            values.clear();
            for (IBean* b : GetBeans(valueType, contextBean))
                values.push_back(ValueFor(b, valueType));
            p->setMany(owner, values);
            break;
        case Engine::InjectKind::Single: {
            if (!ownKnown) {
                own = GetOwnGameObject(contextBean);
                ownKnown = true;
            }
            if (!resolved || own) {
                p->setSingle(owner, ValueFor(GetBeanFrom(valueType, own), valueType));
                break;
            }
            auto hit = resolved->find(&valueType);
            if (hit == resolved->end())
                hit = resolved->emplace(&valueType, ValueFor(GetBeanFrom(valueType, nullptr), valueType)).first;
            p->setSingle(owner, hit->second);
            break;
        }
        }
    }
}

void BaseKestrinContext::ClearBeanFields(IBean* bean) {
    Component* c = ComponentOf(bean);
    if (!c)
        return;
    const TypeInfo& type = c->GetType();
    void* self = type.FromObject(c);
    for (const Engine::InjectPoint* p : GetFieldsWithAttribute(type, FieldSelector::IocFieldsFlags))
        p->clear(type.Cast(self, *p->owner));
}

void BaseKestrinContext::InjectSubBean(const TypeInfo& type, void* self) {
    InjectBeanFields(type, self, nullptr);
    if (auto* post = static_cast<IPostInject*>(type.Cast(self, IPostInject::StaticType())))
        post->PostInject();
}

// ---------------------------------------------------------------------------
// Post-resolve ordering

namespace {
// The union of the [PostResolveDependency] lists of a class and its bases; none
// when no level carries the mark. Fixed per class, so kept.
const std::optional<BaseKestrinContext::TypeList>& DeclaredDependencies(const TypeInfo& beanClass) {
    static std::unordered_map<const TypeInfo*, std::optional<BaseKestrinContext::TypeList>> cache;
    if (auto it = cache.find(&beanClass); it != cache.end())
        return it->second;
    bool marked = false;
    BaseKestrinContext::TypeList out;
    for (const TypeInfo* t = &beanClass; t; t = t->BaseClass()) {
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
    if (!c || !c->GetType().Is(IPostResolved::StaticType()))
        return std::nullopt;
    return DeclaredDependencies(c->GetType());
}

// The waves are those of the plain algorithm (every ready bean's types struck
// from every waiting set, then the waiting sets scanned for empty ones), but the
// waiting beans are indexed by the types they wait for, so a wave touches only
// the beans its types release. Candidates are then put back into the plain
// algorithm's scan order: explicit group first, each group in input order.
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
    enum Group : int { Explicit = 0, Injection = 1 };
    // A waiting bean is named by its group and its place in the input: explicit beans
    // are 0..n-1, injection beans n..2n-1, so that names sort into the scan order.
    using Key = uint32_t;
    const size_t n = beans.size();
    if (2 * n >= UINT32_MAX)
        throw std::length_error("beans");
    // Everything that depends only on the class is worked out once per class.
    struct ClassPlan {
        const TypeInfo* beanClass;
        const TypeList* types;
        int group;                               // -1: called in the first wave
        std::vector<std::vector<Key>*> waiterLists; // one per awaited type
        bool struck;                             // its types are already struck from every waiting set
    };
    // Kept small: start-up walks this once per wave over every bean.
    struct Item {
        uint32_t plan;
        uint32_t remaining : 31;
        uint32_t waiting : 1;
    };
    static_assert(sizeof(Item) == 8);

    // Phase 1: types.
    std::vector<Item> items;
    items.reserve(n);
    std::vector<ClassPlan> plans;
    std::unordered_map<const TypeInfo*, uint32_t> planOfClass;
    std::unordered_set<const TypeInfo*> allTypes;
    // Beans of a few classes, usually interleaved: the last classes seen answer first.
    std::array<std::pair<const TypeInfo*, uint32_t>, 8> recent{};
    for (size_t i = 0; i < n; ++i) {
        const TypeInfo* cls = classes[i];
        auto& slot = recent[(reinterpret_cast<uintptr_t>(cls) >> 4) % recent.size()];
        if (slot.first != cls) {
            auto [entry, added] = planOfClass.try_emplace(cls, static_cast<uint32_t>(plans.size()));
            if (added) {
                const TypeList& types = GetBeanTypes(*cls);
                plans.push_back({cls, &types, -1, {}, false});
                allTypes.insert(types.begin(), types.end());
            }
            slot = {cls, entry->second};
        }
        items.push_back({slot.second, 0, 0});
    }

    // Phase 2: classification, per class and then per bean.
    std::unordered_map<const TypeInfo*, std::vector<Key>> waitersByType;
    const TypeInfo& postResolved = IPostResolved::StaticType();
    std::vector<const TypeInfo*> awaited;
    for (ClassPlan& plan : plans) {
        const TypeInfo& cls = *plan.beanClass;
        if (!cls.Is(postResolved) || globalContext->ContainsKey(&cls))
            continue;
        awaited.clear();
        if (const std::optional<TypeList>& declared = DeclaredDependencies(cls)) {
            for (const TypeInfo* t : *declared)
                if (allTypes.count(t) && std::find(awaited.begin(), awaited.end(), t) == awaited.end())
                    awaited.push_back(t);
            plan.group = Explicit;
        } else {
            const auto& fields = GetFieldsWithAttribute(cls, FieldSelector::IocFieldsFlags);
            if (fields.empty())
                continue;
            for (const Engine::InjectPoint* p : fields) {
                if (p->kind != Engine::InjectKind::Single)
                    continue; // lists and arrays are never bean types
                const TypeInfo* t = p->valueType();
                if (allTypes.count(t) && std::find(awaited.begin(), awaited.end(), t) == awaited.end())
                    awaited.push_back(t);
            }
            plan.group = Injection;
        }
        for (const TypeInfo* t : awaited)
            plan.waiterLists.push_back(&waitersByType[t]);
    }

    std::vector<uint32_t> ready;
    std::vector<Key> candidates;
    bool anyGroup[2] = {false, false};
    for (size_t i = 0; i < n; ++i) {
        Item& item = items[i];
        const ClassPlan& plan = plans[item.plan];
        if (plan.group < 0) {
            ready.push_back(static_cast<uint32_t>(i));
            continue;
        }
        item.waiting = 1;
        item.remaining = static_cast<uint32_t>(plan.waiterLists.size()) & 0x7fffffffu;
        anyGroup[plan.group] = true;
        const Key key = static_cast<Key>(plan.group == Explicit ? i : n + i);
        for (std::vector<Key>* waiters : plan.waiterLists)
            waiters->push_back(key);
        if (plan.waiterLists.empty())
            candidates.push_back(key);
    }
    auto itemOf = [n](Key k) { return k >= n ? k - n : k; };

    auto call = [&](const std::vector<uint32_t>& wave) {
        for (uint32_t i : wave)
            if (auto* p = static_cast<IPostResolved*>(BeanAs(beans[i], postResolved)))
                p->PostResolved();
    };

    // Wave 0.
    call(ready);

    // Following waves.
    std::unordered_set<const TypeInfo*> satisfied;
    while (!ready.empty()) {
        for (uint32_t i : ready) {
            items[i].waiting = 0;
            ClassPlan& plan = plans[items[i].plan];
            if (!plan.types)
                throw KestrinException("Should not happened.");
            if (plan.struck)
                continue;
            plan.struck = true;
            for (const TypeInfo* t : *plan.types) {
                if (!satisfied.insert(t).second)
                    continue;
                auto w = waitersByType.find(t);
                if (w == waitersByType.end())
                    continue;
                for (Key k : w->second) {
                    Item& wb = items[itemOf(k)];
                    if (wb.waiting && --wb.remaining == 0)
                        candidates.push_back(k);
                }
                waitersByType.erase(w);
            }
        }
        ready.clear();
        // Usually already in order: each released type lists its waiters in input order.
        if (!std::is_sorted(candidates.begin(), candidates.end()))
            std::sort(candidates.begin(), candidates.end());
        for (Key k : candidates)
            if (items[itemOf(k)].waiting)
                ready.push_back(static_cast<uint32_t>(itemOf(k)));
        candidates.clear();
        call(ready);
    }

    // End: beans that can never be called.
    auto waitingIn = [&](Group g, size_t i) { return items[i].waiting && plans[items[i].plan].group == g; };
    auto listOf = [&](Group g) {
        std::string text;
        for (size_t i = 0; i < n; ++i)
            if (waitingIn(g, i))
                text += ComponentOf(beans[i])->ToString() + ", ";
        return text;
    };
    auto anyWaiting = [&](Group g) {
        if (!anyGroup[g])
            return false;
        for (size_t i = 0; i < n; ++i)
            if (waitingIn(g, i))
                return true;
        return false;
    };
    if (anyWaiting(Explicit))
        throw KestrinException("Can not post resolve beans: [" + listOf(Explicit) +
                               "].\nDependencies loop found.");
    if (anyWaiting(Injection) && IsDebug)
        Engine::Log::Warning("Can not post resolve beans: [" + listOf(Injection) + "].\nInjects loop found.");
}

// ---------------------------------------------------------------------------
// Diagnostics

std::string BaseKestrinContext::DebugContext() const {
    std::string text = "Singltones: \n";
    for (const auto& [type, first] : *singletonContext) {
        text += "\t" + type->FullName() + ": \n";
        singletonContext->ForEachValue(type, [&](IBean* b) {
            text += "\t \t" + fmt::format("{0} (id = {1}),", BeanText(b), BeanId(b)) + "\n";
        });
    }
    text += "Prototypes: \n";
    for (const auto& [go, local] : gameObjectToLocalContexts) {
        if (!IsAlivePooled(go))
            continue;
        text += "\t" + fmt::format("{0} (id = {1}),", go->GetName(), go->GetInstanceID()) + ": \n";
        for (const auto& [type, first] : local) {
            text += "\t \t" + type->FullName() + ": \n";
            local.ForEachValue(type, [&](IBean* b) {
                text += "\t \t \t" + fmt::format("{0} (id = {1}),", BeanText(b), BeanId(b)) + "\n";
            });
        }
    }
    text += "Context tree: \n";
    for (const auto& [go, local] : gameObjectToLocalContexts) {
        if (!IsAlivePooled(go))
            continue;
        GameObject* master = MasterOf(go);
        if (master && gameObjectToLocalContexts.Contains(master) && IsAlivePooled(master))
            continue; // printed under its master
        DebugDependencyTree(text, go, 1);
    }
    return text;
}

bool BaseKestrinContext::IsAlivePooled(GameObject* pooledObject) const {
    const PooledObject* rec = itemsInUse.Find(pooledObject);
    return !rec || rec->handle.Get() != nullptr;
}

void BaseKestrinContext::DebugDependencyTree(std::string& text, GameObject* gameObject, int deep) const {
    if (!IsAlivePooled(gameObject))
        return;
    text += std::string(static_cast<size_t>(std::max(deep, 0)), '\t');
    text += fmt::format("{0} (id = {1}),\n", gameObject->GetName(), gameObject->GetInstanceID());
    auto it = masterToChild.find(gameObject);
    if (it == masterToChild.end())
        return;
    for (GameObject* child : it->second)
        DebugDependencyTree(text, child, deep + 1);
}

void BaseKestrinContext::LogAdditionalInfo() const {
    if (IsDebug || Engine::Log::IsDebugBuild())
        Engine::Log::Warning(DebugContext());
}

// ---------------------------------------------------------------------------
// Pools

PoolConfig* BaseKestrinContext::InitPoolingPrefab(GameObject* prefab, int initialCount) {
    if (!prefab)
        throw std::invalid_argument("prefab");
    if (prefab->GetName().find("(Clone)") != std::string::npos)
        throw KestrinException("Prefab based objects are only allowed");
    auto config = std::make_unique<PoolConfig>();
    config->Prefab = Engine::Ref<GameObject>(prefab);
    config->InitialCount = initialCount;
    config->SetName(prefab->GetName());
    std::vector<Component*> components;
    prefab->GetComponentsInChildren(Component::StaticType(), true, components);
    for (Component* c : components) {
        if (!AsBean(c))
            continue;
        config->IBeanComponents.Add(&c->GetType());
        for (const TypeInfo* t : GetBeanTypes(c->GetType())) {
            beanToPoolConfig.Add(t, config.get());
            config->BeanTypes.push_back(t);
        }
    }
    poolConfigs.push_back(std::move(config));
    return poolConfigs.back().get();
}

PoolConfig* BaseKestrinContext::InitPoolingPrefab(Component* prefabComponent, int initialCount) {
    if (!prefabComponent)
        throw std::invalid_argument("prefab");
    return InitPoolingPrefab(prefabComponent->GetGameObject(), initialCount);
}

void BaseKestrinContext::InitCustomConfig(PoolConfig* poolConfig) {
    if (!poolConfig)
        throw std::invalid_argument("poolConfig");
    const std::string& name = poolConfig->Name();
    // Checked before anything is made, so that a refused pool leaves nothing behind.
    if (storage.Contains(name) || poolConfigsByName.Contains(name))
        throw std::invalid_argument("An item with the same key has already been added. Key: " + name);
    GameObject* wrapper = GameObject::Create(name + "_Pool");
    wrapper->GetTransform()->SetParent(GetTransform(), false);
    wrapper->GetTransform()->SetPosition(Origin);
    poolConfig->SetWrapper(wrapper);
    auto& freeList = storage[name];
    freeList.reserve(static_cast<size_t>(std::max(poolConfig->InitialCount, 0)));
    for (int i = 0; i < poolConfig->InitialCount; ++i)
        freeList.push_back(InitObject(poolConfig));
    poolConfigsByName.TryAdd(name, poolConfig);
}

void BaseKestrinContext::InitPrototypeConfigs() {
    for (size_t i = 0; i < PrototypeBeanPrefabs.size(); ++i) {
        GameObject* prefab = PrototypeBeanPrefabs[i].Get();
        if (!prefab) {
            Engine::Log::Error("Kestrin: {0}: PrototypeBeanPrefabs[{1}] is none; skipped",
                               GetGameObject()->GetName(), i);
            continue;
        }
        InitCustomConfig(InitPoolingPrefab(prefab, 2));
    }
}

GameObject* BaseKestrinContext::InitObject(PoolConfig* poolConfig) {
    GameObject* prefab = poolConfig->Prefab.Get();
    if (!prefab)
        throw KestrinException("The template of pool " + poolConfig->Name() + " is gone");
    GameObject* wrapper = poolConfig->Wrapper();
    GameObject* clone =
        InstatiateGameObject(prefab, Origin, NoRotation, wrapper ? wrapper->GetTransform() : GetTransform());
    if (prefab->IsActiveSelf()) {
        Engine::Log::Error(
            "Kestrin: prototype template {0} is active. Templates must be inactive, otherwise the "
            "order of calls is violated (its components start before injection)",
            prefab->GetName());
        clone->SetActive(false);
    }
    return clone;
}

void BaseKestrinContext::CollectPooledBeans(PoolConfig& config, GameObject* root,
                                            std::vector<Component*>& out) const {
    // A component whose class derives from another listed class would be met
    // twice; it is wired and called once.
    std::vector<Component*> found;
    for (const TypeInfo* cls : config.IBeanComponents) {
        found.clear();
        root->GetComponentsInChildren(*cls, true, found);
        for (Component* c : found)
            if (config.IBeanComponents.Size() == 1 || std::find(out.begin(), out.end(), c) == out.end())
                out.push_back(c);
    }
}

IBean* BaseKestrinContext::GetFromPool(const TypeInfo& type, const std::string& poolName,
                                       const Engine::Vector3& position, const Engine::Quaternion& rotation,
                                       Engine::Transform* parent, GameObject* master) {
    std::vector<GameObject*>* freeList = storage.Find(poolName);
    PoolConfig** found = poolConfigsByName.Find(poolName);
    if (!freeList || !found)
        throw KestrinException("No such pool named " + poolName);
    PoolConfig& config = **found;

    // A template without a component registered under exactly the type could only
    // give none: nothing is taken, so that no object stays in use with no holder.
    if (std::find(config.BeanTypes.begin(), config.BeanTypes.end(), &type) == config.BeanTypes.end()) {
        Engine::Log::Error("Kestrin: pool {0} holds no bean of type {1}; nothing is taken", poolName,
                           type.FullName());
        return nullptr;
    }

    if (freeList->empty()) {
        if (config.ItemsInUse() >= config.MaximumCount) {
            if (IsDebug)
                Engine::Log::Warning("KestrinContext: context, named {0} exceed maximum object count {1}",
                                     poolName, config.MaximumCount);
            return nullptr;
        }
        const int target = std::min(config.MaximumCount, config.ItemsInUse() * 2);
        for (int i = config.ItemsInUse(); i < target; ++i)
            freeList->push_back(InitObject(&config));
        if (freeList->empty())
            throw KestrinException("No such pool named " + poolName);
    }

    GameObject* obj = freeList->back();
    obj->GetTransform()->SetParent(parent, true);
    obj->GetTransform()->SetPositionAndRotation(position, rotation);

    itemsInUse.TryAdd(obj, PooledObject{poolName, Engine::Ref<GameObject>(obj), false, ++handOuts});
    freeList->pop_back();
    config.SetItemsInUse(config.ItemsInUse() + 1);

    BeanRegistry& local = gameObjectToLocalContexts[obj];
    local.Clear();

    if (master) {
        masterToChild[master].push_back(obj);
        childToMaster[obj] = master;
    }

    std::vector<Component*> beans;
    CollectPooledBeans(config, obj, beans);
    IBean* result = nullptr;
    try {
        for (Component* c : beans) {
            IBean* b = AsBean(c);
            prototypeBeansToOwnGameObject[b] = obj;
            for (const TypeInfo* t : config.TypesOf(c->GetType())) {
                local.Add(t, b);
                if (t == &type)
                    result = b;
            }
        }
        for (Component* c : beans)
            InjectBeanFields(AsBean(c));
        for (Component* c : beans)
            if (auto* p = static_cast<IPostResolved*>(ComponentAs(c, IPostResolved::StaticType())))
                p->PostResolved();
    } catch (...) {
        // The take failed: the object goes back as it came, or its pool would count
        // it in use for ever while nothing holds it.
        UndoTake(config, obj, beans);
        throw;
    }

    ++itemInUseCount;
    obj->SetActive(true);
    return result;
}

void BaseKestrinContext::UndoTake(PoolConfig& config, GameObject* obj, const std::vector<Component*>& beans) {
    // What the beans started before the failure goes with them: prototypes they took
    // for themselves and callbacks they registered for their own return.
    ReturnSlaveBeans(obj);
    beforReturnEventProcessor.Forget(obj);
    for (Component* c : beans) {
        IBean* b = AsBean(c);
        ClearBeanFields(b);
        prototypeBeansToOwnGameObject.erase(b);
    }
    Unlink(obj);
    gameObjectToLocalContexts.Erase(obj);
    itemsInUse.Erase(obj);
    config.SetItemsInUse(config.ItemsInUse() - 1);
    storage[config.Name()].push_back(obj);
    Engine::Transform* t = obj->GetTransform();
    Engine::Transform* wrapper = config.Wrapper() ? config.Wrapper()->GetTransform() : GetTransform();
    t->SetParent(wrapper, obj->GetRectTransform() == nullptr);
    t->SetPosition(Origin);
}

PoolConfig* BaseKestrinContext::GetConfig(const std::string& poolName) {
    PoolConfig** found = poolConfigsByName.Find(poolName);
    return found ? *found : nullptr;
}

PoolConfig* BaseKestrinContext::GetConfig(GameObject* prefab) {
    return prefab ? GetConfig(prefab->GetName()) : nullptr;
}

const std::vector<GameObject*>* BaseKestrinContext::FreeList(const std::string& poolName) const {
    return storage.Find(poolName);
}

GameObject* BaseKestrinContext::PrefabOf(GameObject* pooledObject) {
    if (!pooledObject)
        return nullptr;
    const PooledObject* rec = itemsInUse.Find(pooledObject);
    if (!rec)
        return nullptr;
    PoolConfig* config = GetConfig(rec->poolName);
    return config ? config->Prefab.Get() : nullptr;
}

void BaseKestrinContext::Unlink(GameObject* child) {
    auto up = childToMaster.find(child);
    if (up == childToMaster.end())
        return;
    if (auto down = masterToChild.find(up->second); down != masterToChild.end()) {
        down->second.remove(child);
        if (down->second.empty())
            masterToChild.erase(down);
    }
    childToMaster.erase(up);
}

bool BaseKestrinContext::ForgetIfDestroyed(GameObject* pooledObject) {
    PooledObject* rec = itemsInUse.Find(pooledObject);
    if (!rec || rec->handle.Get())
        return false;
    // Destroyed while in use (its parent went with a scene, say): nothing of it can
    // be touched any more, so every record of it goes and its pool counts it out.
    Engine::Log::Error(
        "Kestrin: an object of pool {0} was destroyed while in use; it is dropped from the pool",
        rec->poolName);
    if (PoolConfig* config = GetConfig(rec->poolName))
        config->SetItemsInUse(config->ItemsInUse() - 1);
    --itemInUseCount;
    gameObjectToLocalContexts.Erase(pooledObject);
    for (auto it = prototypeBeansToOwnGameObject.begin(); it != prototypeBeansToOwnGameObject.end();)
        it = it->second == pooledObject ? prototypeBeansToOwnGameObject.erase(it) : std::next(it);
    Unlink(pooledObject);
    if (auto down = masterToChild.find(pooledObject); down != masterToChild.end()) {
        for (GameObject* child : down->second)
            childToMaster.erase(child);
        masterToChild.erase(down);
    }
    beforReturnEventProcessor.Forget(pooledObject);
    itemsInUse.Erase(pooledObject);
    return true;
}

bool BaseKestrinContext::ReturnBean(GameObject* pooledObject) {
    if (!pooledObject)
        return false;
    if (ForgetIfDestroyed(pooledObject))
        return false;
    const PooledObject* rec = itemsInUse.Find(pooledObject);
    if (!rec || rec->returning)
        return false;
    const std::string poolName = rec->poolName;
    PoolConfig* config = GetConfig(poolName);
    if (!config)
        return false;
    // A bean's own return hooks may ask for the same return again; that call is refused.
    itemsInUse.Find(pooledObject)->returning = true;

    std::vector<Component*> beans;
    CollectPooledBeans(*config, pooledObject, beans);
    for (Component* c : beans)
        if (auto* p = static_cast<IPreReturned*>(ComponentAs(c, IPreReturned::StaticType())))
            p->PreReturned();

    ReturnSlaveBeans(pooledObject);
    beforReturnEventProcessor.InvokeEvents(pooledObject);

    pooledObject->SetActive(false);
    config->SetItemsInUse(config->ItemsInUse() - 1);

    for (Component* c : beans) {
        IBean* b = AsBean(c);
        ClearBeanFields(b);
        prototypeBeansToOwnGameObject.erase(b);
    }

    gameObjectToLocalContexts.Erase(pooledObject);
    itemsInUse.Erase(pooledObject);
    storage[poolName].push_back(pooledObject);
    // A child returned on its own leaves the tree, so that its next take with a
    // master starts clean and its old master's return does not return it again.
    Unlink(pooledObject);

    Engine::Transform* t = pooledObject->GetTransform();
    Engine::Transform* wrapper = config->Wrapper() ? config->Wrapper()->GetTransform() : GetTransform();
    t->SetParent(wrapper, pooledObject->GetRectTransform() == nullptr);
    t->SetPosition(Origin);

    --itemInUseCount;
    return true;
}

bool BaseKestrinContext::ReturnBean(IBean* bean) {
    return ReturnBean(GetOwnGameObject(bean));
}

void BaseKestrinContext::ReturnSlaveBeans(GameObject* master) {
    auto it = masterToChild.find(master);
    if (it == masterToChild.end())
        return;
    // Taken off the tree first: each child's return unlinks it, and the list
    // must not change under the walk.
    const std::list<GameObject*> children = std::move(it->second);
    masterToChild.erase(it);
    for (GameObject* child : children) {
        ReturnBean(child);
        childToMaster.erase(child);
    }
}

Engine::Routine BaseKestrinContext::ReturnAfter(Engine::Ref<GameObject> pooledObject, uint64_t handOut,
                                                float seconds) {
    co_await Engine::WaitForSeconds{seconds};
    GameObject* g = pooledObject.Get();
    if (!g)
        co_return;
    // Returned early and handed out again meanwhile: the new holder keeps it.
    const PooledObject* rec = itemsInUse.Find(g);
    if (!rec || rec->handOut != handOut)
        co_return;
    ReturnBean(g);
}

bool BaseKestrinContext::ReturnBeanWithDelay(GameObject* pooledObject, float timeDelay) {
    if (!pooledObject)
        throw std::invalid_argument("key");
    const PooledObject* rec = itemsInUse.Find(pooledObject);
    if (!rec)
        return false;
    StartCoroutine(ReturnAfter(Engine::Ref<GameObject>(pooledObject), rec->handOut, timeDelay));
    return true;
}

bool BaseKestrinContext::ReturnBeanWithDelay(IBean* bean, float timeDelay) {
    return ReturnBeanWithDelay(GetOwnGameObject(bean), timeDelay);
}

bool BaseKestrinContext::AddBeforeReturnEvent(GameObject* pooledObject, ContextEvent contextEvent,
                                              IBean* bean) {
    if (!pooledObject || !itemsInUse.Contains(pooledObject))
        return false;
    beforReturnEventProcessor.AddEvent(pooledObject, std::move(contextEvent), bean);
    return true;
}

bool BaseKestrinContext::AddBeforeReturnEvent(IBean* bean, ContextEvent contextEvent) {
    if (!bean)
        return false;
    GameObject* own = GetOwnGameObject(bean);
    if (!own)
        return false;
    return AddBeforeReturnEvent(own, std::move(contextEvent), bean);
}

// ---------------------------------------------------------------------------
// Prototypes

IBean* BaseKestrinContext::CreatePrototypeOf(const TypeInfo& type, const Engine::Vector3& position,
                                             const Engine::Quaternion& rotation, Engine::Transform* parent,
                                             GameObject* master, PoolConfig* poolConfig) {
    if (!poolConfig) {
        PoolConfig* const* first = beanToPoolConfig.FirstOrNull(&type);
        if (!first) {
            LogAdditionalInfo();
            throw NoSuchBeanException("Cannot allocate prefab with provided IBean: " + type.FullName());
        }
        if (beanToPoolConfig.ValuesCount(&type) > 1)
            Engine::Log::Error("Kestrin: Resolving duplicate prefabs for type: {0}", type.FullName());
        poolConfig = *first;
    }
    return GetFromPool(type, poolConfig->Name(), position, rotation, parent, master);
}

IBean* BaseKestrinContext::CreatePrototypeFromPrefabOf(const TypeInfo& type, GameObject* prefab,
                                                       const Engine::Vector3& position,
                                                       const Engine::Quaternion& rotation,
                                                       Engine::Transform* parent, GameObject* master) {
    if (!prefab)
        throw std::invalid_argument("prefab");
    PoolConfig* config = GetConfig(prefab->GetName());
    if (!config) {
        config = InitPoolingPrefab(prefab, 2);
        InitCustomConfig(config);
    }
    return CreatePrototypeOf(type, position, rotation, parent, master, config);
}

std::vector<IBean*> BaseKestrinContext::FarBeanSearch(const TypeInfo& type, IBean* closestMasterBean,
                                                      bool firstOnly) {
    if (!beanToPoolConfig.ContainsKey(&type))
        throw NoSuchBeanException("Cannot find related pool config to bean type: " + type.FullName());
    std::vector<IBean*> out;
    Component* closest = ComponentOf(closestMasterBean);
    const TypeInfo* closestClass = closest ? &closest->GetType() : nullptr;
    std::vector<GameObject*> inUse;
    for (const auto& [obj, rec] : itemsInUse)
        inUse.push_back(obj);
    inUse.erase(
        std::remove_if(inUse.begin(), inUse.end(), [&](GameObject* o) { return ForgetIfDestroyed(o); }),
        inUse.end());
    for (GameObject* obj : inUse) {
        GameObject* current = obj;
        for (;;) {
            BeanRegistry& registry = GetBeanLocalContext(current);
            bool done = false;
            registry.ForEachValue(&type, [&](IBean* b) {
                if (done)
                    return;
                out.push_back(b);
                done = firstOnly;
            });
            if (done)
                return out;
            if (!current)
                break;
            if (closestMasterBean) {
                IBean* const* first = registry.FirstOrNull(closestClass);
                if (first && *first == closestMasterBean)
                    break;
            }
            current = MasterOf(current);
        }
    }
    return out;
}

void BaseKestrinContext::MakeBeanKnowALossOf(IKnowALoss* watcher, GameObject* lossingObject,
                                             IBean* lossingBean) {
    if (!watcher)
        throw std::invalid_argument("bean");
    GameObject* watcherOwn = GetOwnGameObject(watcher);
    // The watcher may be gone by the time the loss comes; the handle tells.
    Engine::Ref<Component> alive(ComponentOf(watcher));
    ContextEvent notify([this, watcher, watcherOwn, alive](GameObject* returned, IBean* lossBean) {
        if (alive && (!watcherOwn || (itemsInUse.Contains(watcherOwn) && !ForgetIfDestroyed(watcherOwn))))
            watcher->KnowALoss(returned, lossBean);
    });
    AddBeforeReturnEvent(lossingObject, std::move(notify), lossingBean);
}

} // namespace Quorvane::Template::Kestrin::Core

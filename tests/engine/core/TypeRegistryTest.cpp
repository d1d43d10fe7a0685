/*
 * Builds a small diamond of interfaces and a three-level chain of component classes, describes
 * them to the type registry, and checks what the registry answers. The descriptions chain calls on
 * a type builder `t`, and the tests read the result back through `StaticType()`. The first tests
 * look only at metadata. Later ones add a component to a live world, cast it, and write its
 * injection points through untyped pointers. The last asks for per-type facts from several threads
 * at once.
 */
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Engine;

namespace RegistryTests {

class IRoot {
    FF_INTERFACE(IRoot)
public:
    virtual ~IRoot() = default;
};
// Virtual inheritance at each step keeps a single IRoot inside an object that reaches it through
// both ILeft and IRight. Without it, a cast to IRoot would be ambiguous.
class ILeft : public virtual IRoot {
    FF_INTERFACE(ILeft)
public:
    virtual int Left() const = 0;
};
class IRight : public virtual IRoot {
    FF_INTERFACE(IRight)
public:
    virtual int Right() const = 0;
};
class IService : public virtual ILeft, public virtual IRight {
    FF_INTERFACE(IService)
};

struct Dep {
    FF_STRUCT(Dep)
};

// ILeft is a virtual base here too, so in Derived it is the same subobject that IService brings
// in, and this `Left()` serves both paths.
class Base : public Behaviour, public virtual ILeft {
    FF_OBJECT(Base)
public:
    int Left() const override { return left; }
    int left = 1;
    int BaseSetting = 0;

protected:
    // The test body cannot name this member or the private one below. They are reached through the
    // pointers to members that the registration hands over.
    ILeft* injectedProtected = nullptr;

private:
    ILeft* injectedPrivate = nullptr;
};

// Adds only `Right()`; the other half of IService, `Left()`, is inherited from Base.
class Derived : public Base, public virtual IService {
    FF_OBJECT(Derived)
public:
    int Right() const override { return 2; }
    float DerivedSetting = 0;
    // A vector and a list on purpose: the registry is expected to report them as different
    // injection kinds.
    std::vector<ILeft*> many;
    std::list<IRight*> collection;
};

// Declares nothing of its own, so whatever the registry reports for it must be inherited, and its
// own marks and injection points must be absent.
class Unmarked : public Derived {
    FF_OBJECT(Unmarked)
};

FF_INTERFACE_TYPE(IRoot, "RegistryTests.IRoot") {}
FF_INTERFACE_TYPE(ILeft, "RegistryTests.ILeft") {
    t.Extends<IRoot>();
}
FF_INTERFACE_TYPE(IRight, "RegistryTests.IRight") {
    t.Extends<IRoot>();
}
// Names just the direct parents. IRoot is left to be found through them.
FF_INTERFACE_TYPE(IService, "RegistryTests.IService") {
    t.Extends<ILeft, IRight>();
}
FF_STRUCT_TYPE(Dep, "RegistryTests.Dep") {}

// The empty `PostResolveDependency<>()` sets the mark without listing a dependency, so mark and
// list can be checked apart. The order of the `Inject` calls is the order the tests index by.
FF_TYPE(Base, "RegistryTests.Base", Behaviour) {
    t.Implements<ILeft>()
        .Singleton()
        .PostResolveDependency<>()
        .Field("BaseSetting", &Base::BaseSetting)
        .Inject("injectedProtected", &Base::injectedProtected, Visibility::Protected)
        .Inject("injectedPrivate", &Base::injectedPrivate, Visibility::Private);
}

// Lists IService alone, so the registry has to gather the other three interfaces by following
// parents.
FF_TYPE(Derived, "RegistryTests.Derived", Base) {
    t.Implements<IService>()
        .Singleton()
        .PostResolveDependency<IRight, Dep>()
        .Field("DerivedSetting", &Derived::DerivedSetting)
        .Inject("many", &Derived::many, Visibility::Public)
        .Inject("collection", &Derived::collection, Visibility::Public);
}

FF_TYPE(Unmarked, "RegistryTests.Unmarked", Derived) {}

namespace {

std::vector<std::string> Names(const std::vector<const TypeInfo*>& v) {
    std::vector<std::string> out;
    for (auto* t : v)
        out.push_back(t->FullName());
    // Sorted so the expectations do not depend on the order in which the registry collects types.
    // They must therefore be written alphabetically.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TypeRegistry, InterfaceSetsAreCompleteThroughClassesAndInterfaces) {
    // IRoot is reachable by several paths but must appear once, since `ElementsAre` also fails on
    // a duplicate.
    EXPECT_THAT(Names(Derived::StaticType().AllInterfaces()),
                ::testing::ElementsAre("RegistryTests.ILeft", "RegistryTests.IRight", "RegistryTests.IRoot",
                                       "RegistryTests.IService"));
    EXPECT_THAT(Names(Base::StaticType().AllInterfaces()),
                ::testing::ElementsAre("RegistryTests.ILeft", "RegistryTests.IRoot"));
    // An interface is not listed among its own interfaces.
    EXPECT_THAT(Names(IService::StaticType().AllInterfaces()),
                ::testing::ElementsAre("RegistryTests.ILeft", "RegistryTests.IRight", "RegistryTests.IRoot"));
    EXPECT_TRUE(Unmarked::StaticType().Is<IRight>());
    EXPECT_TRUE(Unmarked::StaticType().Is<Behaviour>());
    EXPECT_FALSE(Base::StaticType().Is<IRight>());
    EXPECT_TRUE(IService::StaticType().IsInterface());
    EXPECT_EQ(Derived::StaticType().BaseClass(), &Base::StaticType());
    EXPECT_EQ(TypeInfo::Find("RegistryTests.Derived"), &Derived::StaticType());
    EXPECT_EQ(TypeInfo::Find("Unmarked"), &Unmarked::StaticType()) << "short names resolve when unique";
    EXPECT_EQ(TypeInfo::Find("RegistryTests.Nothing"), nullptr);
}

TEST(TypeRegistry, MarkersBelongToTheClassThatDeclaresThem) {
    EXPECT_TRUE(Derived::StaticType().HasOwnSingletonMark());
    EXPECT_FALSE(Unmarked::StaticType().HasOwnSingletonMark()) << "a mark on a base class does not count";
    EXPECT_TRUE(Base::StaticType().HasOwnPostResolveMark());
    EXPECT_TRUE(Base::StaticType().OwnPostResolveDependencies().empty());
    // Registered as IRight, then Dep; sorting the names puts Dep first.
    EXPECT_THAT(Names(Derived::StaticType().OwnPostResolveDependencies()),
                ::testing::ElementsAre("RegistryTests.Dep", "RegistryTests.IRight"));
    EXPECT_FALSE(Unmarked::StaticType().HasOwnPostResolveMark());
}

TEST(TypeRegistry, FieldsAndInjectionPointsPerClassLevel) {
    std::vector<std::string> fields;
    for (const FieldInfo* f : Unmarked::StaticType().AllFields())
        fields.push_back(f->name);
    EXPECT_THAT(fields, ::testing::ElementsAre("BaseSetting", "DerivedSetting"))
        << "inherited fields, base first";
    const auto& basePoints = Base::StaticType().OwnInjectPoints();
    // An assert rather than an expect, because the lines below index the list.
    ASSERT_EQ(basePoints.size(), 2u);
    EXPECT_EQ(basePoints[0].visibility, Visibility::Protected);
    EXPECT_EQ(basePoints[1].visibility, Visibility::Private);
    EXPECT_EQ(basePoints[0].valueType(), &ILeft::StaticType());
    const auto& points = Derived::StaticType().OwnInjectPoints();
    EXPECT_EQ(points[0].kind, InjectKind::Array);
    EXPECT_EQ(points[1].kind, InjectKind::Collection);
    // The value type is the interface the elements point to, not the list or the pointer.
    EXPECT_EQ(points[1].valueType(), &IRight::StaticType());
    EXPECT_TRUE(Unmarked::StaticType().OwnInjectPoints().empty());
}

TEST(TypeRegistry, CastsGiveAdjustedPointersAndInjectionWritesThroughThem) {
    Testing::TestWorld tw;
    GameObject* go = GameObject::Create("X");
    // Held as Derived but created as Unmarked, so the registry has to work from the runtime type.
    Derived* d = go->AddComponent<Unmarked>();
    Object* o = d;
    ILeft* left = o->As<ILeft>();
    IRight* right = o->As<IRight>();
    IRoot* root = o->As<IRoot>();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Interface subobjects lie at other addresses than the Object part. Comparing with
    // `static_cast`, which does the adjustment, shows that `As` does not just pass the address on.
    EXPECT_EQ(left, static_cast<ILeft*>(d));
    EXPECT_EQ(right, static_cast<IRight*>(d));
    EXPECT_EQ(root, static_cast<IRoot*>(d));
    EXPECT_EQ(left->Left(), 1);
    EXPECT_EQ(right->Right(), 2);
    EXPECT_EQ(o->As<Dep>(), nullptr);
    EXPECT_EQ(go->GetTransform()->As<ILeft>(), nullptr);
    EXPECT_EQ(go->GetComponent<IService>(), static_cast<IService*>(d));

    // Writing an injection point through the registry, from the owner's level.
    const TypeInfo& t = d->GetType();
    const InjectPoint& p = Base::StaticType().OwnInjectPoints()[0];
    // A `void*` carries no type to adjust by, so the pointer is moved by hand: from Object to the
    // runtime type, then to the class that declares the injection point. Skipping a step could
    // make the setter write at the wrong offset.
    void* self = t.Cast(t.FromObject(o), *p.owner);
    p.setSingle(self, left);
    EXPECT_EQ(p.getSingle(self), left);
    const InjectPoint& many = Derived::StaticType().OwnInjectPoints()[0];
    // The same pointer twice gives two elements; duplicates are kept.
    many.setMany(t.Cast(t.FromObject(o), *many.owner), {left, left});
    EXPECT_EQ(d->many.size(), 2u);
    many.clear(t.Cast(t.FromObject(o), *many.owner));
    EXPECT_TRUE(d->many.empty());

    // Weak handles to an interface read none after destruction.
    Ref<IRight> r = Ref<IRight>::FromObject(o);
    EXPECT_EQ(r.Get(), right);
    // From here on `d`, `o`, `left` and `right` dangle, so only the weak handle may be used.
    DestroyImmediate(go);
    EXPECT_FALSE(r);
}

// Facts another layer keeps with a type: every thread that asks gets the same
// ones, each type its own, and an ask after the first makes nothing.
struct NamedFacts {
    explicit NamedFacts(const TypeInfo& t) : name(t.FullName()) { ++made; }
    std::string name;
    // Atomic because instances may be constructed on different threads.
    static inline std::atomic<int> made{0};
};

TEST(TypeRegistry, FactsAreKeptPerTypeAndSharedByEveryThreadThatAsks) {
    const TypeInfo& derived = Derived::StaticType();
    // One slot per thread, sized beforehand, so each thread writes its own element and needs no
    // lock.
    std::vector<const NamedFacts*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &derived.Facts<NamedFacts>(); });
    // Joining first makes the writes to `seen` visible here.
    for (auto& t : threads)
        t.join();
    for (const NamedFacts* f : seen)
        EXPECT_EQ(f, seen[0]);
    EXPECT_EQ(seen[0]->name, "RegistryTests.Derived");
    // Counted once the threads are done, so the check covers later asks and does not fix how many
    // were made during the race.
    const int made = NamedFacts::made;
    EXPECT_EQ(&derived.Facts<NamedFacts>(), seen[0]);
    EXPECT_EQ(NamedFacts::made, made) << "an ask after the first makes nothing";
    EXPECT_EQ(Base::StaticType().Facts<NamedFacts>().name, "RegistryTests.Base");
}

} // namespace
} // namespace RegistryTests

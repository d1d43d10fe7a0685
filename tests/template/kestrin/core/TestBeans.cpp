/*
 * Describes the test beans to the container: for each type its name, base type, interfaces,
 * injected fields and explicit start-up dependencies. A block states only what its own class adds,
 * and the base named in the macro links it to the rest. The start-up suites rest on these
 * descriptions, so a changed dependency list here changes which bean waits for which.
 */
#include "tests/template/kestrin/core/TestBeans.hpp"

namespace KestrinTests {

using Engine::Visibility;

FF_INTERFACE_TYPE(IServiceA, "KestrinTests.IServiceA") {
    t.Extends<IBean>();
}
FF_INTERFACE_TYPE(IServiceB, "KestrinTests.IServiceB") {
    t.Extends<IBean>();
}
FF_INTERFACE_TYPE(IUnused, "KestrinTests.IUnused") {
    t.Extends<IBean>();
}
FF_INTERFACE_TYPE(IGlobalOnly, "KestrinTests.IGlobalOnly") {
    t.Extends<IBean>();
}
FF_INTERFACE_TYPE(IP, "KestrinTests.IP") {
    t.Extends<IBean>();
}
FF_INTERFACE_TYPE(IX, "KestrinTests.IX") {
    t.Extends<IBean>();
}
FF_INTERFACE_TYPE(IY, "KestrinTests.IY") {
    t.Extends<IBean>();
}

FF_TYPE(Started, "KestrinTests.Started", Engine::Behaviour) {
    t.Implements<IPostResolved>();
}
FF_TYPE(PlainBean, "KestrinTests.PlainBean", Engine::Behaviour) {
    t.Implements<IBean>();
}
FF_TYPE(ServiceA, "KestrinTests.ServiceA", Started) {
    t.Implements<IServiceA>().Singleton();
}
// The empty body matters: Singleton() is called for ServiceA only, and this type must not repeat
// it.
FF_TYPE(DerivedServiceA, "KestrinTests.DerivedServiceA", ServiceA) {}
FF_TYPE(ServiceB, "KestrinTests.ServiceB", Started) {
    t.Implements<IServiceB>().Singleton().Inject("a", &ServiceB::a, Visibility::Public);
}
FF_TYPE(GlobalOnlyBean, "KestrinTests.GlobalOnlyBean", Engine::Behaviour) {
    t.Implements<IGlobalOnly>();
}

FF_TYPE(Consumer, "KestrinTests.Consumer", Started) {
    t.Inject("single", &Consumer::single, Visibility::Public)
        .Inject("array", &Consumer::array, Visibility::Public)
        .Inject("collection", &Consumer::collection, Visibility::Public)
        .Inject("emptyArray", &Consumer::emptyArray, Visibility::Public)
        .Inject("emptyCollection", &Consumer::emptyCollection, Visibility::Public);
}

// The visibilities are written by hand and have to match the access sections of the class. There
// is no IBean here; BeanBase adds it one level up, so these fields belong to a level that is not
// itself a bean.
FF_TYPE(NonBeanBase, "KestrinTests.NonBeanBase", Engine::Behaviour) {
    t.Inject("nbPublic", &NonBeanBase::nbPublic, Visibility::Public)
        .Inject("nbProtected", &NonBeanBase::nbProtected, Visibility::Protected)
        .Inject("nbPrivate", &NonBeanBase::nbPrivate, Visibility::Private);
}
FF_TYPE(BeanBase, "KestrinTests.BeanBase", NonBeanBase) {
    t.Implements<IBean>()
        .Inject("bbProtected", &BeanBase::bbProtected, Visibility::Protected)
        .Inject("bbPrivate", &BeanBase::bbPrivate, Visibility::Private);
}
// No visibility is passed for this private field, so it takes the default of Inject.
FF_TYPE(BeanLeaf, "KestrinTests.BeanLeaf", BeanBase) {
    t.Inject("leafPrivate", &BeanLeaf::leafPrivate);
}

FF_TYPE(PBean, "KestrinTests.PBean", Started) {
    t.Implements<IP>().Inject("global", &PBean::global);
}
// An empty explicit list is not the same as no list: it says the type waits for nothing. GBean
// adds no list of its own, while MBean names IP, which PBean implements.
FF_TYPE(MarkedBase, "KestrinTests.MarkedBase", Started) {
    t.PostResolveDependency<>();
}
FF_TYPE(GBean, "KestrinTests.GBean", MarkedBase) {}
FF_TYPE(MBean, "KestrinTests.MBean", MarkedBase) {
    t.PostResolveDependency<IP>();
}
FF_TYPE(SBean, "KestrinTests.SBean", Started) {}

// XBean is an IX that waits for IY, and YBean is an IY that waits for IX, so neither can come
// first. Changing one side alone breaks the loop.
FF_TYPE(XBean, "KestrinTests.XBean", Started) {
    t.Implements<IX>().PostResolveDependency<IY>();
}
FF_TYPE(YBean, "KestrinTests.YBean", Started) {
    t.Implements<IY>().PostResolveDependency<IX>();
}
FF_TYPE(WaitsForGlobal, "KestrinTests.WaitsForGlobal", Started) {
    t.PostResolveDependency<IGlobalOnly>();
}
FF_TYPE(SelfInjected, "KestrinTests.SelfInjected", Started) {
    t.Inject("self", &SelfInjected::self);
}
// The field b alone would make this bean wait for IServiceB; the empty explicit list takes
// precedence over it.
FF_TYPE(EarlyWithFields, "KestrinTests.EarlyWithFields", Started) {
    t.PostResolveDependency<>().Inject("b", &EarlyWithFields::b);
}
FF_TYPE(NeedsA, "KestrinTests.NeedsA", Started) {
    t.Inject("a", &NeedsA::a);
}
FF_TYPE(ListOnly, "KestrinTests.ListOnly", Started) {
    t.Inject("all", &ListOnly::all);
}

FF_TYPE(Thrower, "KestrinTests.Thrower", Started) {}
// The order counts: a is listed before unused, so it is already filled when the field that no bean
// can fill is reached.
FF_TYPE(PartlyWired, "KestrinTests.PartlyWired", Started) {
    t.Inject("a", &PartlyWired::a).Inject("unused", &PartlyWired::unused);
}

// The base is void because sub-beans are plain structs and not engine objects.
FF_TYPE(Helper, "KestrinTests.Helper", void) {
    t.Implements<IPostInject, ISubBean>()
        .Inject("a", &Helper::a, Visibility::Public)
        .Inject("all", &Helper::all, Visibility::Public);
}
FF_TYPE(HelperWithList, "KestrinTests.HelperWithList", void) {
    t.Implements<ISubBean>().Inject("all", &HelperWithList::all, Visibility::Public);
}

FF_TYPE(SubBase, "KestrinTests.SubBase", void) {
    t.Implements<ISubBean>().Inject("a", &SubBase::a, Visibility::Public);
}
// Only b is listed, since a is described by SubBase. Whoever injects must start from the concrete
// type to see both fields and IPostInject.
FF_TYPE(SubDerived, "KestrinTests.SubDerived", SubBase) {
    t.Implements<IPostInject>().Inject("b", &SubDerived::b, Visibility::Public);
}

FF_INTERFACE_TYPE(IProto, "KestrinTests.IProto") {
    t.Extends<IBean>();
}
FF_TYPE(ProtoBean, "KestrinTests.ProtoBean", Engine::Behaviour) {
    t.Implements<IProto, IPostResolved, IPreReturned>().Inject("a", &ProtoBean::a, Visibility::Public);
}
FF_TYPE(ProtoLeaf, "KestrinTests.ProtoLeaf", ProtoBean) {}
FF_TYPE(OtherProto, "KestrinTests.OtherProto", Engine::Behaviour) {
    t.Implements<IProto>();
}
FF_TYPE(Watcher, "KestrinTests.Watcher", Engine::Behaviour) {
    t.Implements<IKnowALoss>();
}

} // namespace KestrinTests

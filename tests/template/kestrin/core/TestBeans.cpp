#include "tests/template/kestrin/core/TestBeans.hpp"

namespace KestrinTests {

using Engine::Visibility;

// clang-format off
FF_INTERFACE_TYPE(IServiceA, "KestrinTests.IServiceA").Extends<IBean>() FF_END
FF_INTERFACE_TYPE(IServiceB, "KestrinTests.IServiceB").Extends<IBean>() FF_END
FF_INTERFACE_TYPE(IUnused, "KestrinTests.IUnused").Extends<IBean>() FF_END
FF_INTERFACE_TYPE(IGlobalOnly, "KestrinTests.IGlobalOnly").Extends<IBean>() FF_END
FF_INTERFACE_TYPE(IP, "KestrinTests.IP").Extends<IBean>() FF_END
FF_INTERFACE_TYPE(IX, "KestrinTests.IX").Extends<IBean>() FF_END
FF_INTERFACE_TYPE(IY, "KestrinTests.IY").Extends<IBean>() FF_END

FF_TYPE(Started, "KestrinTests.Started", Engine::Behaviour).Implements<IPostResolved>() FF_END
FF_TYPE(PlainBean, "KestrinTests.PlainBean", Engine::Behaviour).Implements<IBean>() FF_END
FF_TYPE(ServiceA, "KestrinTests.ServiceA", Started).Implements<IServiceA>().Singleton() FF_END
FF_TYPE(DerivedServiceA, "KestrinTests.DerivedServiceA", ServiceA) FF_END
FF_TYPE(ServiceB, "KestrinTests.ServiceB", Started)
    .Implements<IServiceB>()
    .Singleton()
    .Inject("a", &ServiceB::a, Visibility::Public)
FF_END
FF_TYPE(GlobalOnlyBean, "KestrinTests.GlobalOnlyBean", Engine::Behaviour).Implements<IGlobalOnly>() FF_END

FF_TYPE(Consumer, "KestrinTests.Consumer", Started)
    .Inject("single", &Consumer::single, Visibility::Public)
    .Inject("array", &Consumer::array, Visibility::Public)
    .Inject("collection", &Consumer::collection, Visibility::Public)
    .Inject("emptyArray", &Consumer::emptyArray, Visibility::Public)
    .Inject("emptyCollection", &Consumer::emptyCollection, Visibility::Public)
FF_END

FF_TYPE(NonBeanBase, "KestrinTests.NonBeanBase", Engine::Behaviour)
    .Inject("nbPublic", &NonBeanBase::nbPublic, Visibility::Public)
    .Inject("nbProtected", &NonBeanBase::nbProtected, Visibility::Protected)
    .Inject("nbPrivate", &NonBeanBase::nbPrivate, Visibility::Private)
FF_END
FF_TYPE(BeanBase, "KestrinTests.BeanBase", NonBeanBase)
    .Implements<IBean>()
    .Inject("bbProtected", &BeanBase::bbProtected, Visibility::Protected)
    .Inject("bbPrivate", &BeanBase::bbPrivate, Visibility::Private)
FF_END
FF_TYPE(BeanLeaf, "KestrinTests.BeanLeaf", BeanBase).Inject("leafPrivate", &BeanLeaf::leafPrivate) FF_END

FF_TYPE(PBean, "KestrinTests.PBean", Started).Implements<IP>().Inject("global", &PBean::global) FF_END
FF_TYPE(MarkedBase, "KestrinTests.MarkedBase", Started).PostResolveDependency<>() FF_END
FF_TYPE(GBean, "KestrinTests.GBean", MarkedBase) FF_END
FF_TYPE(MBean, "KestrinTests.MBean", MarkedBase).PostResolveDependency<IP>() FF_END
FF_TYPE(SBean, "KestrinTests.SBean", Started) FF_END

FF_TYPE(XBean, "KestrinTests.XBean", Started).Implements<IX>().PostResolveDependency<IY>() FF_END
FF_TYPE(YBean, "KestrinTests.YBean", Started).Implements<IY>().PostResolveDependency<IX>() FF_END
FF_TYPE(WaitsForGlobal, "KestrinTests.WaitsForGlobal", Started).PostResolveDependency<IGlobalOnly>() FF_END
FF_TYPE(SelfInjected, "KestrinTests.SelfInjected", Started).Inject("self", &SelfInjected::self) FF_END
FF_TYPE(EarlyWithFields, "KestrinTests.EarlyWithFields", Started)
    .PostResolveDependency<>()
    .Inject("b", &EarlyWithFields::b)
FF_END
FF_TYPE(NeedsA, "KestrinTests.NeedsA", Started).Inject("a", &NeedsA::a) FF_END
FF_TYPE(ListOnly, "KestrinTests.ListOnly", Started).Inject("all", &ListOnly::all) FF_END

FF_TYPE(Thrower, "KestrinTests.Thrower", Started) FF_END
FF_TYPE(PartlyWired, "KestrinTests.PartlyWired", Started)
    .Inject("a", &PartlyWired::a)
    .Inject("unused", &PartlyWired::unused)
FF_END

FF_TYPE(Helper, "KestrinTests.Helper", void)
    .Implements<IPostInject, ISubBean>()
    .Inject("a", &Helper::a, Visibility::Public)
    .Inject("all", &Helper::all, Visibility::Public)
FF_END
FF_TYPE(HelperWithList, "KestrinTests.HelperWithList", void)
    .Implements<ISubBean>()
    .Inject("all", &HelperWithList::all, Visibility::Public)
FF_END

FF_TYPE(SubBase, "KestrinTests.SubBase", void)
    .Implements<ISubBean>()
    .Inject("a", &SubBase::a, Visibility::Public)
FF_END
FF_TYPE(SubDerived, "KestrinTests.SubDerived", SubBase)
    .Implements<IPostInject>()
    .Inject("b", &SubDerived::b, Visibility::Public)
FF_END

FF_INTERFACE_TYPE(IProto, "KestrinTests.IProto").Extends<IBean>() FF_END
FF_TYPE(ProtoBean, "KestrinTests.ProtoBean", Engine::Behaviour)
    .Implements<IProto, IPostResolved, IPreReturned>()
    .Inject("a", &ProtoBean::a, Visibility::Public)
FF_END
FF_TYPE(ProtoLeaf, "KestrinTests.ProtoLeaf", ProtoBean) FF_END
FF_TYPE(OtherProto, "KestrinTests.OtherProto", Engine::Behaviour).Implements<IProto>() FF_END
FF_TYPE(Watcher, "KestrinTests.Watcher", Engine::Behaviour).Implements<IKnowALoss>() FF_END
// clang-format on

} // namespace KestrinTests

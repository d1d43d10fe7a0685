#pragma once
// Small bean classes for the container suites. Every start-up call is written
// to one journal as "<object name>" so that suites can check the call order.
#include "template/kestrin/core/BaseKestrinContext.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/kestrin/core/SceneContext.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace KestrinTests {

using namespace Quorvane::Template::Kestrin::Core;

struct Journal {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Add(const std::string& s) { Lines().push_back(s); }
    static void Clear() { Lines().clear(); }
    // The journal without the creation hooks.
    static std::vector<std::string> Calls() {
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.rfind("awake:", 0) != 0)
                out.push_back(l);
        return out;
    }
};

class IServiceA : public virtual IBean {
    FF_INTERFACE(IServiceA)
};
class IServiceB : public virtual IBean {
    FF_INTERFACE(IServiceB)
};
// Held by no bean at all.
class IUnused : public virtual IBean {
    FF_INTERFACE(IUnused)
};
// Held only by the global context in the suites that use it.
class IGlobalOnly : public virtual IBean {
    FF_INTERFACE(IGlobalOnly)
};
class IP : public virtual IBean {
    FF_INTERFACE(IP)
};
class IX : public virtual IBean {
    FF_INTERFACE(IX)
};
class IY : public virtual IBean {
    FF_INTERFACE(IY)
};

// Writes "<name>" on PostResolved and "awake:<name>" on its creation hook.
class Started : public Engine::Behaviour, public IPostResolved {
    FF_OBJECT(Started)
public:
    int postResolvedCalls = 0;
    void PostResolved() override {
        ++postResolvedCalls;
        Journal::Add(GetName());
    }

protected:
    void Awake() override { Journal::Add("awake:" + GetName()); }
};

// A plain bean: no lifecycle interface.
class PlainBean : public Engine::Behaviour, public IBean {
    FF_OBJECT(PlainBean)
};

// A service carrying the singleton mark itself.
class ServiceA : public Started, public IServiceA {
    FF_OBJECT(ServiceA)
};
// Inherits the mark's class but does not carry the mark.
class DerivedServiceA : public ServiceA {
    FF_OBJECT(DerivedServiceA)
};
class ServiceB : public Started, public IServiceB {
    FF_OBJECT(ServiceB)
public:
    IServiceA* a = nullptr;
};

class GlobalOnlyBean : public Engine::Behaviour, public IGlobalOnly {
    FF_OBJECT(GlobalOnlyBean)
};

// The three kinds of injection points, for a type with beans and one without.
class Consumer : public Started {
    FF_OBJECT(Consumer)
public:
    IServiceA* single = nullptr;
    std::vector<IServiceA*> array;
    std::list<IServiceA*> collection;
    std::vector<IUnused*> emptyArray;
    std::list<IUnused*> emptyCollection;
};

// Field visibility across class levels.
class NonBeanBase : public Engine::Behaviour {
    FF_OBJECT(NonBeanBase)
public:
    IServiceA* nbPublic = nullptr;

protected:
    IServiceA* nbProtected = nullptr;

private:
    IServiceA* nbPrivate = nullptr;

public:
    IServiceA* NbProtected() const { return nbProtected; }
    IServiceA* NbPrivate() const { return nbPrivate; }
};
class BeanBase : public NonBeanBase, public IBean {
    FF_OBJECT(BeanBase)
protected:
    IServiceA* bbProtected = nullptr;

private:
    IServiceA* bbPrivate = nullptr;

public:
    IServiceA* BbProtected() const { return bbProtected; }
    IServiceA* BbPrivate() const { return bbPrivate; }
};
class BeanLeaf : public BeanBase {
    FF_OBJECT(BeanLeaf)
private:
    IServiceA* leafPrivate = nullptr;

public:
    IServiceA* LeafPrivate() const { return leafPrivate; }
};

// The worked example of the start-up order.
class PBean : public Started, public IP {
    FF_OBJECT(PBean)
public:
    IGlobalOnly* global = nullptr;
};
class MarkedBase : public Started {
    FF_OBJECT(MarkedBase)
};
class GBean : public MarkedBase {
    FF_OBJECT(GBean)
};
class MBean : public MarkedBase {
    FF_OBJECT(MBean)
};
class SBean : public Started {
    FF_OBJECT(SBean)
};

// Explicit dependencies on each other: a loop.
class XBean : public Started, public IX {
    FF_OBJECT(XBean)
};
class YBean : public Started, public IY {
    FF_OBJECT(YBean)
};
// Waits for a type only the global context has.
class WaitsForGlobal : public Started {
    FF_OBJECT(WaitsForGlobal)
};
// Its only [Inject] field names its own type: an injects loop.
class SelfInjected : public Started {
    FF_OBJECT(SelfInjected)
public:
    SelfInjected* self = nullptr;
};
// An empty explicit list: starts in the first wave whatever its fields say.
class EarlyWithFields : public Started {
    FF_OBJECT(EarlyWithFields)
public:
    IServiceB* b = nullptr;
};
// Waits for IServiceA through its field.
class NeedsA : public Started {
    FF_OBJECT(NeedsA)
public:
    IServiceA* a = nullptr;
};
// Only a list field: not a bean type, so it waits for nothing but the next wave.
class ListOnly : public Started {
    FF_OBJECT(ListOnly)
public:
    std::list<IServiceA*> all;
};

// Its start-up call fails.
class Thrower : public Started {
    FF_OBJECT(Thrower)
public:
    void PostResolved() override {
        Started::PostResolved();
        throw std::runtime_error("boom");
    }
};

// Its second field cannot be filled: the first stays filled.
class PartlyWired : public Started {
    FF_OBJECT(PartlyWired)
public:
    IServiceA* a = nullptr;
    IUnused* unused = nullptr;
};

// Sub-beans: receive injections, never registered.
class Helper : public IPostInject {
public:
    FF_STRUCT(Helper)
    IServiceA* a = nullptr;
    std::vector<IServiceA*> all;
    bool injectedBeforePostInject = false;
    int postInjectCalls = 0;
    void PostInject() override {
        injectedBeforePostInject = a != nullptr;
        ++postInjectCalls;
    }
};
class HelperWithList : public ISubBean {
public:
    FF_STRUCT(HelperWithList)
    std::list<IServiceA*> all;
};

// A sub-bean handed over by its base: only its concrete class knows every field
// and that it wants PostInject.
class SubBase : public virtual ISubBean {
public:
    FF_STRUCT(SubBase)
    IServiceA* a = nullptr;
};
class SubDerived : public SubBase, public IPostInject {
public:
    FF_STRUCT(SubDerived)
    IServiceB* b = nullptr;
    int postInjectCalls = 0;
    void PostInject() override { ++postInjectCalls; }
};

// ---- prototypes
class IProto : public virtual IBean {
    FF_INTERFACE(IProto)
};
// Writes "post:<name>" when taken, "pre:<name>" before its return and "off:<name>" when its object goes off.
class ProtoBean : public Engine::Behaviour, public IProto, public IPostResolved, public IPreReturned {
    FF_OBJECT(ProtoBean)
public:
    IServiceA* a = nullptr;
    int taken = 0;
    void PostResolved() override {
        ++taken;
        Journal::Add("post:" + GetName());
    }
    void PreReturned() override { Journal::Add("pre:" + GetName()); }
    // A before-return callback with a stable identity.
    void OnReturn(Engine::GameObject* pooled, IBean*) {
        Journal::Add("cb:" + GetName() + ":" + pooled->GetName());
    }

protected:
    void OnDisable() override { Journal::Add("off:" + GetName()); }
};
class ProtoLeaf : public ProtoBean {
    FF_OBJECT(ProtoLeaf)
};
// A second implementation of IProto on the same template.
class OtherProto : public Engine::Behaviour, public IProto {
    FF_OBJECT(OtherProto)
};
class Watcher : public Engine::Behaviour, public IKnowALoss {
    FF_OBJECT(Watcher)
public:
    std::vector<std::pair<Engine::GameObject*, IBean*>> losses;
    void KnowALoss(Engine::GameObject* returned, IBean* lossBean) override {
        losses.emplace_back(returned, lossBean);
        Journal::Add("loss:" + GetName() + ":" + returned->GetName());
    }
};

} // namespace KestrinTests

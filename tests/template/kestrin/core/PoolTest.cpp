/*
 * Exercises the object pools of a context, which clone a template, wire and start a clone when it
 * is taken, and undo that when it is returned. The fixture starts a GlobalContext with one
 * ServiceA singleton, and its helpers make templates, pools and takes. The tests then compare the
 * free list, the in-use counts, the tree of masters and children, and the order of lines in the
 * Journal. Taking from a template makes a missing pool on the way, but a lookup by bean type or
 * pool name needs the pool to be there already. Failed takes, delayed returns and destroyed
 * objects must leave the same books in order.
 */
#include "tests/support/ExpectThrow.hpp"
#include "tests/template/kestrin/core/KestrinFixture.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"

#include <fmt/format.h>

using namespace KestrinTests;
using Engine::GameObject;
using Engine::LogLevel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class Pools : public KestrinTest {
protected:
    void SetUp() override {
        KestrinTest::SetUp();
        // Made before the context, because the settings callback below needs its game object as a
        // preset singleton.
        single = Root<ServiceA>("Single", false);
        ctx = Context<GlobalContext>("Ctx", [&](GlobalContext& c) {
            c.IsDebug = true;
            c.SingletonBeanPresetObjects = {single->GetGameObject()};
        });
        // Drops what the start-up wrote, so that the lines a test reads come from its own takes
        // and returns.
        Journal::Clear();
    }
    // A template with one ProtoBean (named after the template).
    GameObject* ProtoTemplate(const std::string& name) { return Template<ProtoBean>(name)->GetGameObject(); }
    // Makes the pool ahead of the first take, so that a test can choose the number of initial
    // clones or look the pool up by bean type. Calling it twice for one template throws.
    PoolConfig* Pool(GameObject* tmpl, int initialCount = 2) {
        PoolConfig* config = ctx->InitPoolingPrefab(tmpl, initialCount);
        ctx->InitCustomConfig(config);
        return config;
    }
    // Gives null once the pool is at its maximum. With a master, the taken object becomes its
    // child in the context's tree, which is separate from the transform hierarchy.
    ProtoBean* Take(GameObject* tmpl, GameObject* master = nullptr) {
        return ctx->CreatePrototypeFromPrefab<ProtoBean>(tmpl, nullptr, master);
    }
    // Counts free and used objects together, so an ordinary take or return leaves the sum alone
    // and a change shows that the pool has grown.
    size_t PoolSize(PoolConfig* config) {
        return ctx->FreeList(config->Name())->size() + static_cast<size_t>(config->ItemsInUse());
    }
    ServiceA* single = nullptr;
    GlobalContext* ctx = nullptr;
};

TEST_F(Pools, GrowsByDoublingUpToTheMaximumAndThenGivesNone) {
    GameObject* tmpl = ProtoTemplate("Enemy");
    PoolConfig* config = Pool(tmpl);
    EXPECT_EQ(ctx->GetTransform()->Find("Enemy_Pool")->GetGameObject(), config->Wrapper());
    const std::vector<GameObject*> initial = *ctx->FreeList("Enemy");
    ASSERT_EQ(initial.size(), 2u);
    // The first two takes use the two initial clones, the second-made first.
    EXPECT_EQ(Take(tmpl)->GetGameObject(), initial[1]);
    EXPECT_EQ(Take(tmpl)->GetGameObject(), initial[0]);
    std::vector<size_t> sizes;
    // Two objects are already out, so these 98 takes bring the pool to its limit of 100.
    for (int i = 2; i < 100; ++i) {
        ProtoBean* p = Take(tmpl);
        ASSERT_NE(p, nullptr) << i;
        if (sizes.empty() || sizes.back() != PoolSize(config))
            sizes.push_back(PoolSize(config));
    }
    // The first take in the loop finds the free list empty and doubles 2 to 4, so 2 itself is not
    // recorded. The last step would go from 64 to 128 but is cut to 100.
    EXPECT_THAT(sizes, ElementsAre(4u, 8u, 16u, 32u, 64u, 100u));
    EXPECT_EQ(config->ItemsInUse(), 100);
    EXPECT_EQ(ctx->ItemInUseCount(), 100);
    // The 101st take is refused with null and a warning, not an exception, and the pool does not
    // grow.
    EXPECT_EQ(Take(tmpl), nullptr);
    EXPECT_TRUE(tw.Log().Contains(LogLevel::Warning,
                                  "KestrinContext: context, named Enemy exceed maximum object count 100"));
    EXPECT_EQ(PoolSize(config), 100u);
}

TEST_F(Pools, PoolWithoutInitialObjectsOrUnknownNameCannotGive) {
    GameObject* tmpl = ProtoTemplate("Empty");
    // Growth adds as many objects as are in use. A pool that starts with none therefore stays
    // empty, and the take ends in the same exception as an unknown pool name.
    Pool(tmpl, 0);
    Testing::ExpectThrows<KestrinException>([&] { Take(tmpl); }, "No such pool named Empty",
                                            "nothing in use, so doubling makes nothing");
    Testing::ExpectThrows<KestrinException>(
        [&] {
            ctx->GetFromPool(ProtoBean::StaticType(), "Nowhere", {}, {1, 0, 0, 0}, nullptr, nullptr);
        },
        "No such pool named Nowhere", "no such pool");
}

TEST_F(Pools, TakingWiresAndStartsTheBeansAndReturningUndoesIt) {
    GameObject* tmpl = ProtoTemplate("Unit");
    ProtoBean* p = Take(tmpl); // the pool is made on first use, with two objects
    ASSERT_NE(p, nullptr);
    GameObject* go = p->GetGameObject();
    // Injection has filled the field from the singletons, since neither the object itself nor a
    // master offers an IServiceA.
    EXPECT_EQ(p->a, static_cast<IServiceA*>(single));
    EXPECT_TRUE(go->IsActiveSelf());
    EXPECT_EQ(go->GetName(), "Unit(Clone)");
    EXPECT_EQ(ctx->GetOwnGameObject(p), go);
    EXPECT_EQ(ctx->PrefabOf(go), tmpl);
    EXPECT_THAT(Calls(), ElementsAre("post:Unit(Clone)"));

    // Returning by bean finds the owning game object through the context; the injected field is
    // cleared and the object goes back, inactive, under its pool's wrapper.
    EXPECT_TRUE(ctx->ReturnBean(static_cast<IBean*>(p)));
    EXPECT_EQ(p->a, nullptr);
    EXPECT_FALSE(go->IsActiveSelf());
    EXPECT_EQ(go->GetTransform()->GetParent(), ctx->GetConfig(tmpl)->Wrapper()->GetTransform());
    EXPECT_EQ(ctx->GetOwnGameObject(p), nullptr);
    EXPECT_EQ(ctx->PrefabOf(go), nullptr);
    EXPECT_EQ(ctx->ItemInUseCount(), 0);
    // The list still starts with the line from the take. PreReturned comes before the
    // deactivation, so a bean can do its last work while its object is still active.
    EXPECT_THAT(Calls(), ElementsAre("post:Unit(Clone)", "pre:Unit(Clone)", "off:Unit(Clone)"));
    // Returned twice, or things that are not in use: nothing happens.
    EXPECT_FALSE(ctx->ReturnBean(go));
    EXPECT_FALSE(ctx->ReturnBean(static_cast<GameObject*>(nullptr)));
    EXPECT_FALSE(ctx->ReturnBean(single->GetGameObject()));
    // The returned object is the next one taken.
    ProtoBean* again = Take(tmpl);
    EXPECT_EQ(again, p);
    // The counter goes on from the first take, which shows that the bean is reused as it is and
    // not rebuilt; a return clears the wiring, not all of its state.
    EXPECT_EQ(p->taken, 2);
}

TEST_F(Pools, ReturningAMasterReturnsItsChildrenDepthFirstAndEmptiesTheTree) {
    // Each node has its own template, so each Journal line names exactly one object. The tree is M
    // with children C and D, and G below C.
    GameObject* m = ProtoTemplate("M");
    GameObject* c = ProtoTemplate("C");
    GameObject* d = ProtoTemplate("D");
    GameObject* g = ProtoTemplate("G");
    GameObject* master = Take(m)->GetGameObject();
    GameObject* child1 = Take(c, master)->GetGameObject();
    GameObject* child2 = Take(d, master)->GetGameObject();
    GameObject* grandchild = Take(g, child1)->GetGameObject();
    EXPECT_THAT(ctx->ChildrenOf(master), ElementsAre(child1, child2));
    EXPECT_EQ(ctx->MasterOf(grandchild), child1);
    Journal::Clear();

    EXPECT_TRUE(ctx->ReturnBean(master));
    // Each object gets its "pre" before its children are handled and its "off" after them. C's
    // branch, with G inside it, is finished before D begins, and M goes off last.
    EXPECT_THAT(Journal::Lines(),
                ElementsAre("pre:M(Clone)", "pre:C(Clone)", "pre:G(Clone)", "off:G(Clone)", "off:C(Clone)",
                            "pre:D(Clone)", "off:D(Clone)", "off:M(Clone)"));
    // Links must go in both directions. A link left behind would let the return of a reused object
    // pull in objects that now belong to another master.
    for (GameObject* o : {master, child1, child2, grandchild}) {
        EXPECT_FALSE(ctx->IsInUse(o)) << o->GetName();
        EXPECT_EQ(ctx->MasterOf(o), nullptr) << o->GetName();
        EXPECT_THAT(ctx->ChildrenOf(o), IsEmpty()) << o->GetName();
    }
    EXPECT_EQ(ctx->ItemInUseCount(), 0);
}

TEST_F(Pools, ChildReturnedOnItsOwnLeavesTheTree) {
    GameObject* m = ProtoTemplate("M");
    GameObject* c = ProtoTemplate("C");
    // Both masters come from one pool, whose two initial clones are just enough, so they are
    // distinct objects in use at the same time.
    GameObject* master1 = Take(m)->GetGameObject();
    GameObject* master2 = Take(m)->GetGameObject();
    GameObject* child = Take(c, master1)->GetGameObject();
    EXPECT_TRUE(ctx->ReturnBean(child));
    EXPECT_EQ(ctx->MasterOf(child), nullptr);
    EXPECT_THAT(ctx->ChildrenOf(master1), IsEmpty());

    // Taken again (the same object: newest first) for another master.
    ASSERT_EQ(Take(c, master2)->GetGameObject(), child);
    // The new take replaces the link to master1, which the child's own return had already cut.
    EXPECT_EQ(ctx->MasterOf(child), master2);
    // Its old master's return leaves it alone; its new master's return takes it back.
    EXPECT_TRUE(ctx->ReturnBean(master1));
    EXPECT_TRUE(ctx->IsInUse(child));
    EXPECT_TRUE(ctx->ReturnBean(master2));
    EXPECT_FALSE(ctx->IsInUse(child));
    EXPECT_EQ(ctx->ItemInUseCount(), 0);
}

TEST_F(Pools, PrototypeLooksUpItsOwnThenItsMastersBeansBeforeSingletons) {
    // The master's template holds its own IServiceA, which shadows the singleton for the child.
    GameObject* m = ProtoTemplate("M");
    // Added before the first take, because that take makes the pool and its clones copy the
    // template as it is then.
    ServiceA* mastersA = m->AddComponent<ServiceA>();
    (void)mastersA;
    GameObject* c = Template<NeedsA>("C")->GetGameObject();
    ProtoBean* masterBean = Take(m);
    GameObject* master = masterBean->GetGameObject();
    // The clone's copy of the component. The template's own ServiceA, mastersA, is not what the
    // lookups return.
    auto* masterA = master->GetComponent<ServiceA>();
    // The master's own bean sees the master's IServiceA (its local context comes first).
    EXPECT_EQ(masterBean->a, static_cast<IServiceA*>(masterA));
    auto* child = ctx->CreatePrototypeFromPrefab<NeedsA>(c, nullptr, master);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->a, static_cast<IServiceA*>(masterA));
    EXPECT_EQ(ctx->GetBean<IServiceA>(static_cast<IBean*>(child)), static_cast<IServiceA*>(masterA));
    // Collections walk the chain: own (none), master's, then the singletons.
    EXPECT_THAT(ctx->GetBeans<IServiceA>(static_cast<IBean*>(child)),
                ElementsAre(static_cast<IServiceA*>(masterA), static_cast<IServiceA*>(single)));
    // Without a master the child sees the singleton.
    auto* alone = ctx->CreatePrototypeFromPrefab<NeedsA>(c, nullptr, static_cast<GameObject*>(nullptr));
    // The same template gives a different result here: the master is chosen per take, so the
    // wiring is worked out anew for each one.
    EXPECT_EQ(alone->a, static_cast<IServiceA*>(single));
}

TEST_F(Pools, MasterWithoutLocalContextFailsTheLookups) {
    GameObject* c = Template<NeedsA>("C")->GetGameObject();
    // A plain object that did not come from a pool, so the context holds no beans for it. NeedsA
    // has a field to resolve, and that lookup is what fails on such a master.
    GameObject* stranger = GameObject::Create("Stranger");
    Testing::ExpectThrows<KestrinException, NoSuchBeanException>(
        [&] { ctx->CreatePrototypeFromPrefab<NeedsA>(c, nullptr, stranger); },
        "There is no local context for game object: Stranger (Engine.GameObject)",
        "the master has no local context");
}

TEST_F(Pools, BeforeReturnCallbacksRunNewestFirstOnceAndIgnoreDuplicates) {
    GameObject* tmpl = ProtoTemplate("Unit");
    ProtoBean* p = Take(tmpl);
    ProtoBean* other = Take(ProtoTemplate("Other"));
    GameObject* go = p->GetGameObject();
    // The callback belongs to one bean and hangs on the return of another's object: "other" is
    // told when "go" is returned, and stays in use itself.
    EXPECT_TRUE(ctx->AddBeforeReturnEvent(go, ContextEvent(other, &ProtoBean::OnReturn), other));
    EXPECT_TRUE(ctx->AddBeforeReturnEvent(static_cast<IBean*>(p), ContextEvent(p, &ProtoBean::OnReturn)));
    // The same callback and bean again: no effect. A lambda is a new callback each time.
    EXPECT_TRUE(ctx->AddBeforeReturnEvent(go, ContextEvent(other, &ProtoBean::OnReturn), other));
    EXPECT_TRUE(ctx->AddBeforeReturnEvent(go, ContextEvent([](GameObject*, IBean*) {
                                              Journal::Add("cb:throws");
                                              throw std::runtime_error("bad callback");
                                          }),
                                          p));
    // Callbacks attach only to prototypes in use. The singleton is none, so both overloads refuse
    // with false instead of throwing.
    EXPECT_FALSE(
        ctx->AddBeforeReturnEvent(single->GetGameObject(), ContextEvent(p, &ProtoBean::OnReturn), p));
    EXPECT_FALSE(
        ctx->AddBeforeReturnEvent(static_cast<IBean*>(single), ContextEvent(p, &ProtoBean::OnReturn)));
    Journal::Clear();
    // The return succeeds although one callback throws; otherwise a faulty callback could keep the
    // object from going back to its pool.
    EXPECT_TRUE(ctx->ReturnBean(go));
    // Newest first, after PreReturned and before the object goes off; the failing callback is
    // logged and the older ones still run.
    EXPECT_THAT(Journal::Lines(), ElementsAre("pre:Unit(Clone)", "cb:throws", "cb:Unit(Clone):Unit(Clone)",
                                              "cb:Other(Clone):Unit(Clone)", "off:Unit(Clone)"));
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "bad callback\n"));
    // Run once: the next return of the same object runs nothing.
    ASSERT_EQ(Take(tmpl), p);
    // The same object must be out again here, or the missing callback lines would prove nothing
    // about callbacks being used up.
    Journal::Clear();
    EXPECT_TRUE(ctx->ReturnBean(go));
    EXPECT_THAT(Journal::Lines(), ElementsAre("pre:Unit(Clone)", "off:Unit(Clone)"));
}

TEST_F(Pools, ContextEventEqualityIsTargetAndMethod) {
    ProtoBean* p = Take(ProtoTemplate("A"));
    ProtoBean* q = Take(ProtoTemplate("B"));
    const ContextEvent pe(p, &ProtoBean::OnReturn);
    EXPECT_EQ(pe, ContextEvent(p, &ProtoBean::OnReturn));
    EXPECT_NE(pe, ContextEvent(q, &ProtoBean::OnReturn));
    // Lambdas cannot be compared by content, so each event built from one has its own identity,
    // which its copies share.
    const ContextEvent lambda([](GameObject*, IBean*) {});
    const ContextEvent copy = lambda;
    EXPECT_EQ(lambda, copy);
    EXPECT_NE(lambda, ContextEvent([](GameObject*, IBean*) {}));
    EXPECT_EQ(EventBeanPair(pe, p), EventBeanPair(ContextEvent(p, &ProtoBean::OnReturn), p));
    EXPECT_NE(EventBeanPair(pe, p), EventBeanPair(pe, q));
    // Equal pairs must give equal hashes, or a hashed container would miss the duplicates that
    // registration is meant to ignore.
    EXPECT_EQ(EventBeanPair(pe, p).Hash(), EventBeanPair(pe, p).Hash());
}

TEST_F(Pools, FarBeansWalkEveryPrototypeInUseUpToTheSingletons) {
    GameObject* tmpl = Template<ServiceA>("Far")->GetGameObject();
    Pool(tmpl);
    // Null, although a singleton ServiceA exists: the search starts from prototypes in use, and
    // there are none yet.
    EXPECT_EQ(ctx->FarBean<IServiceA>(nullptr), nullptr); // nothing in use
    auto* first = ctx->CreatePrototypeFromPrefab<ServiceA>(tmpl, nullptr, static_cast<GameObject*>(nullptr));
    auto* second = ctx->CreatePrototypeFromPrefab<ServiceA>(tmpl, nullptr, static_cast<GameObject*>(nullptr));
    IServiceA* s = single;
    // Each prototype in use is walked on its own, from its own beans to the singletons, so the
    // shared singleton appears once per prototype: first, s, second, s.
    EXPECT_THAT(ctx->FarBeans<IServiceA>(nullptr),
                ElementsAre(static_cast<IServiceA*>(first), s, static_cast<IServiceA*>(second), s));
    EXPECT_EQ(ctx->FarBean<IServiceA>(nullptr), static_cast<IServiceA*>(first));
    // Stopping at the closest master: the search ends at the level that holds it.
    EXPECT_THAT(ctx->FarBeans<IServiceA>(static_cast<IBean*>(first)),
                ElementsAre(static_cast<IServiceA*>(first), static_cast<IServiceA*>(second), s));
    // With both returned, the result is null again, as before the first take. That differs from a
    // type that no pool holds, for which the search throws.
    ctx->ReturnBean(static_cast<IBean*>(first));
    ctx->ReturnBean(static_cast<IBean*>(second));
    EXPECT_EQ(ctx->FarBean<IServiceA>(nullptr), nullptr);
    Testing::ExpectThrows<NoSuchBeanException>(
        [&] { ctx->FarBean<IUnused>(nullptr); },
        "Cannot find related pool config to bean type: KestrinTests.IUnused", "no pool holds IUnused");
}

TEST_F(Pools, WatchersAreToldOfLossesWhileTheyAreThemselvesInUse) {
    auto* singletonWatcher = Root<Watcher>("SingletonWatcher", true);
    GameObject* watchedTmpl = ProtoTemplate("Watched");
    GameObject* watcherTmpl = Template<Watcher>("W")->GetGameObject();
    ProtoBean* watched = Take(watchedTmpl);
    auto* protoWatcher =
        ctx->CreatePrototypeFromPrefab<Watcher>(watcherTmpl, nullptr, static_cast<GameObject*>(nullptr));
    // A loss is reported when the watched object is returned. The watcher is named first, the bean
    // to watch second.
    ctx->MakeBeanKnowALoss(singletonWatcher, static_cast<IBean*>(watched));
    ctx->MakeBeanKnowALoss(singletonWatcher, static_cast<IBean*>(watched)); // every call notifies
    ctx->MakeBeanKnowALoss(protoWatcher, static_cast<IBean*>(watched));
    ctx->ReturnBean(static_cast<IBean*>(protoWatcher)); // returned first: not told
    ctx->ReturnBean(static_cast<IBean*>(watched));
    // The two entries come from the two registrations, which are not merged as equal before-return
    // callbacks are.
    ASSERT_EQ(singletonWatcher->losses.size(), 2u);
    EXPECT_EQ(singletonWatcher->losses[0].first, watched->GetGameObject());
    EXPECT_EQ(singletonWatcher->losses[0].second, static_cast<IBean*>(watched));
    EXPECT_THAT(protoWatcher->losses, IsEmpty());
    // A lossing object that is not in use registers nothing.
    ctx->MakeBeanKnowALoss(singletonWatcher, static_cast<IBean*>(watched));
    // The watched object goes out and back once more and the count stays at 2: the earlier
    // registrations were used up and the late one was not taken.
    EXPECT_EQ(Take(watchedTmpl), watched);
    ctx->ReturnBean(static_cast<IBean*>(watched));
    EXPECT_EQ(singletonWatcher->losses.size(), 2u);
}

TEST_F(Pools, CreatePrototypeChoosesThePoolByBeanType) {
    GameObject* tmpl = Template<ProtoLeaf>("Leaf")->GetGameObject();
    Pool(tmpl);
    // By an interface of the component, by its class and by a base class: the component itself.
    IProto* byInterface = ctx->CreatePrototype<IProto>(static_cast<IBean*>(nullptr), nullptr);
    ASSERT_NE(byInterface, nullptr);
    ProtoBean* byBase = ctx->CreatePrototype<ProtoBean>(static_cast<IBean*>(nullptr), nullptr);
    ASSERT_NE(byBase, nullptr);
    EXPECT_EQ(&ComponentOf(byBase)->GetType(), &ProtoLeaf::StaticType());
    // No pool for the type.
    Testing::ExpectThrows<NoSuchBeanException>(
        [&] { ctx->CreatePrototype<IUnused>(static_cast<IBean*>(nullptr), nullptr); },
        "Cannot allocate prefab with provided IBean: KestrinTests.IUnused", "no pool");
    // Two pools for one type: an error, and the first is used.
    GameObject* second = Template<ProtoBean>("Second")->GetGameObject();
    // ProtoBean now matches both pools, since ProtoLeaf derives from it, and the choice falls on
    // the pool made first.
    Pool(second);
    ProtoBean* first = ctx->CreatePrototype<ProtoBean>(static_cast<IBean*>(nullptr), nullptr);
    // Both of Leaf's initial clones are out by now, so the pool had to grow for this take; it does
    // not fall back on the second one.
    EXPECT_EQ(ctx->PrefabOf(first->GetGameObject()), tmpl);
    EXPECT_TRUE(tw.Log().Contains(LogLevel::Error,
                                  "Kestrin: Resolving duplicate prefabs for type: KestrinTests.ProtoBean"));
}

TEST_F(Pools, TemplateWithoutAComponentOfExactlyTheTypeGivesNoneAndKeepsItsObjects) {
    GameObject* tmpl = Template<ProtoLeaf>("Leaf")->GetGameObject();
    PoolConfig* config = Pool(tmpl);
    // Asking for a component that the template lacks gives null and an error in the log, not an
    // exception. No clone leaves the free list, so nothing has to be undone.
    EXPECT_EQ(ctx->CreatePrototypeFromPrefab<ServiceA>(tmpl, nullptr, static_cast<GameObject*>(nullptr)),
              nullptr);
    EXPECT_EQ(config->ItemsInUse(), 0);
    EXPECT_EQ(ctx->ItemInUseCount(), 0);
    EXPECT_EQ(ctx->FreeList("Leaf")->size(), 2u);
    EXPECT_THAT(Calls(), IsEmpty()); // nothing of the pool was started
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "KestrinTests.ServiceA"));
    // The pool still gives what it holds.
    EXPECT_NE(ctx->CreatePrototypeFromPrefab<ProtoLeaf>(tmpl, nullptr, static_cast<GameObject*>(nullptr)),
              nullptr);
    EXPECT_EQ(config->ItemsInUse(), 1);
}

TEST_F(Pools, TakeWhoseInjectionOrStartFailsLeavesNothingInUse) {
    // One row per way to fail: "make" builds the template and "what" is the message that must
    // reach the caller.
    struct Case {
        const char* name;
        std::function<GameObject*()> make;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"start-up call throws", [&] { return Template<Thrower>("Throws")->GetGameObject(); }, "boom"},
        {"injection fails", [&] { return Template<PartlyWired>("Unwired")->GetGameObject(); },
         "Couldn't resolve bean by type: KestrinTests.IUnused"},
    };
    // Given as master to the failing takes, to show that they leave no child behind in its tree.
    GameObject* master = Take(ProtoTemplate("Master"))->GetGameObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* tmpl = c.make();
        PoolConfig* config = Pool(tmpl);
        // A copy, not a reference, since the take changes the list. Comparing with it later also
        // checks the order.
        const std::vector<GameObject*> before = *ctx->FreeList(config->Name());
        Testing::ExpectThrows<std::exception>(
            [&] { ctx->CreatePrototypeFromPrefab<Started>(tmpl, nullptr, master); }, c.what,
            "the take must fail");
        EXPECT_EQ(config->ItemsInUse(), 0);
        EXPECT_EQ(ctx->ItemInUseCount(), 1); // the master only
        EXPECT_EQ(*ctx->FreeList(config->Name()), before);
        // The newest free object is taken first, so the last entry of the copy is the one whose
        // take failed.
        GameObject* failed = before.back();
        EXPECT_FALSE(ctx->IsInUse(failed));
        EXPECT_FALSE(failed->IsActiveSelf());
        EXPECT_EQ(ctx->LocalContextOf(failed), nullptr);
        EXPECT_EQ(ctx->MasterOf(failed), nullptr);
        EXPECT_EQ(ctx->GetOwnGameObject(static_cast<IBean*>(failed->GetComponent<Started>())), nullptr);
        EXPECT_EQ(failed->GetTransform()->GetParent(), config->Wrapper()->GetTransform());
    }
    EXPECT_THAT(ctx->ChildrenOf(master), IsEmpty());
    // A partly filled object is cleared: its next take starts from nothing.
    EXPECT_EQ(ctx->FreeList("Unwired")->back()->GetComponent<PartlyWired>()->a, nullptr);
}

TEST_F(Pools, SharedInterfaceOfTwoComponentsIsRegisteredOncePerComponent) {
    GameObject* tmpl = ProtoTemplate("Two");
    // Must come before the pool is made, because the list of bean types is read from the template
    // at that point.
    tmpl->AddComponent<OtherProto>();
    PoolConfig* config = Pool(tmpl);
    // Both components implement IProto, and the list keeps one entry for each instead of merging
    // them. The same holds for IBean.
    EXPECT_EQ(std::count(config->BeanTypes.begin(), config->BeanTypes.end(), &IProto::StaticType()), 2);
    EXPECT_EQ(std::count(config->BeanTypes.begin(), config->BeanTypes.end(), &IBean::StaticType()), 2);
    IProto* p = ctx->CreatePrototype<IProto>(static_cast<IBean*>(nullptr), nullptr);
    GameObject* go = ComponentOf(p)->GetGameObject();
    const auto* local = ctx->LocalContextOf(go);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->ValuesCount(&IProto::StaticType()), 2);
    // The later match is the result.
    EXPECT_EQ(ComponentOf(p), static_cast<Engine::Component*>(go->GetComponent<OtherProto>()));
}

TEST_F(Pools, TemplatesAreCheckedWhenTheirPoolIsMade) {
    GameObject* tmpl = ProtoTemplate("Dup");
    Pool(tmpl);
    // A second pool for the same template is refused, so one template cannot have two free lists.
    EXPECT_THROW(Pool(tmpl), std::invalid_argument);
    GameObject* clone = Engine::Instantiate(tmpl);
    Testing::ExpectThrows<KestrinException>([&] { ctx->InitPoolingPrefab(clone, 2); },
                                            "Prefab based objects are only allowed",
                                            "clones are not templates");
    // An active template is only reported: the pool is still made, and its clone is switched off
    // while it waits.
    GameObject* active = Template<ProtoBean>("Active", true)->GetGameObject();
    Pool(active, 1);
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "Active is active"));
    EXPECT_FALSE(ctx->FreeList("Active")->front()->IsActiveSelf());
}

TEST_F(Pools, PrototypeTemplatesOfTheSettingsGetTheirPoolsAtStartUp) {
    GameObject* tmpl = ProtoTemplate("Configured");
    // The template is set before the context starts, and no test helper makes the pool. The
    // start-up does it, with two objects.
    auto* scene = Context<SceneContext>("Scene", [&](SceneContext& c) { c.PrototypeBeanPrefabs = {tmpl}; });
    ASSERT_NE(scene->GetConfig("Configured"), nullptr);
    EXPECT_EQ(scene->FreeList("Configured")->size(), 2u);
    ProtoBean* p = scene->CreatePrototype<ProtoBean>(static_cast<IBean*>(nullptr), nullptr);
    ASSERT_NE(p, nullptr);
    // The singleton belongs to the global context, not to this scene's.
    EXPECT_EQ(p->a, static_cast<IServiceA*>(single)); // through the global registry
}

TEST_F(Pools, DelayedReturnWaitsGameTime) {
    GameObject* tmpl = ProtoTemplate("Later");
    ProtoBean* p = Take(tmpl);
    GameObject* go = p->GetGameObject();
    EXPECT_TRUE(ctx->ReturnBeanWithDelay(static_cast<IBean*>(p), 0.5f));
    // 0.3 s is short of the 0.5 s delay; the second step brings the total to 0.6 s and the object
    // goes back.
    tw.Advance(0.3f);
    EXPECT_TRUE(ctx->IsInUse(go));
    tw.Advance(0.3f);
    EXPECT_FALSE(ctx->IsInUse(go));
    // The object is no longer in use, so the request is refused with false. A null object throws
    // here, whereas ReturnBean answers null with false.
    EXPECT_FALSE(ctx->ReturnBeanWithDelay(go, 0.1f));
    EXPECT_THROW(ctx->ReturnBeanWithDelay(static_cast<GameObject*>(nullptr), 0.1f), std::invalid_argument);
}

TEST_F(Pools, DelayedReturnSparesTheObjectOnceItIsTakenAgain) {
    GameObject* tmpl = ProtoTemplate("Reused");
    ProtoBean* p = Take(tmpl);
    GameObject* go = p->GetGameObject();
    EXPECT_TRUE(ctx->ReturnBeanWithDelay(go, 0.5f));
    EXPECT_TRUE(ctx->ReturnBean(go)); // returned early ...
    EXPECT_EQ(Take(tmpl), p);         // ... and handed to a new holder
    // At 0.6 s the first request is past due, but it belonged to the earlier take and must not
    // pull the object, or its wiring, from the new holder.
    tw.Advance(0.6f);
    EXPECT_TRUE(ctx->IsInUse(go));
    EXPECT_EQ(p->a, static_cast<IServiceA*>(single));
    // A delayed return asked for by the new holder still happens.
    EXPECT_TRUE(ctx->ReturnBeanWithDelay(go, 0.2f));
    tw.Advance(0.3f);
    EXPECT_FALSE(ctx->IsInUse(go));
}

TEST_F(Pools, PrototypeDestroyedWhileInUseIsDroppedFromItsPool) {
    GameObject* tmpl = Template<ServiceA>("Fragile")->GetGameObject();
    PoolConfig* config = Pool(tmpl);
    // Serves as the transform parent of the prototype to be destroyed, so that destroying it takes
    // the prototype along without a return through the context.
    GameObject* holder = GameObject::Create("Holder");
    auto* doomed = ctx->CreatePrototypeFromPrefab<ServiceA>(tmpl, holder->GetTransform(),
                                                            static_cast<GameObject*>(nullptr));
    // Has the doomed object as master but not as transform parent, so it outlives it.
    auto* child = ctx->CreatePrototypeFromPrefab<ServiceA>(tmpl, nullptr, doomed->GetGameObject());
    GameObject* doomedObject = doomed->GetGameObject();
    const std::string doomedEntry = fmt::format("Fragile(Clone) (id = {0}),", doomedObject->GetInstanceID());
    const std::string childEntry =
        fmt::format("Fragile(Clone) (id = {0}),", child->GetGameObject()->GetInstanceID());
    // Makes sure that the entry is in the report while the object lives; without this the later
    // check for its absence could pass on a wrong format.
    ASSERT_NE(ctx->DebugContext().find(doomedEntry), std::string::npos);
    Engine::DestroyImmediate(holder); // takes the in-use prototype with it
    // The report and the far-bean search step over it; its return is refused and it leaves the pool.
    const std::string report = ctx->DebugContext();
    EXPECT_EQ(report.find(doomedEntry), std::string::npos);
    // With its master gone the child is listed as a root, one tab deep, and does not vanish from
    // the tree.
    EXPECT_NE(report.find("Context tree: \n\t" + childEntry), std::string::npos);
    EXPECT_THAT(ctx->FarBeans<IServiceA>(nullptr),
                ElementsAre(static_cast<IServiceA*>(child), static_cast<IServiceA*>(single)));
    // The return gives false, but it is also the point where the context drops the dead object:
    // the count falls from 2 to 1 and the child loses its master.
    EXPECT_FALSE(ctx->ReturnBean(doomedObject));
    EXPECT_TRUE(
        tw.Log().ContainsSubstring(LogLevel::Error, "an object of pool Fragile was destroyed while in use"));
    EXPECT_EQ(config->ItemsInUse(), 1);
    EXPECT_EQ(ctx->ItemInUseCount(), 1);
    EXPECT_EQ(ctx->MasterOf(child->GetGameObject()), nullptr);
    EXPECT_TRUE(ctx->ReturnBean(static_cast<IBean*>(child)));
    EXPECT_EQ(ctx->ItemInUseCount(), 0);
}

TEST_F(Pools, ReportListsPrototypesAndTheTree) {
    GameObject* m = ProtoTemplate("M");
    GameObject* c = ProtoTemplate("C");
    GameObject* stranger = GameObject::Create("Stranger");
    GameObject* master = Take(m)->GetGameObject();
    GameObject* child = Take(c, master)->GetGameObject();
    // A prototype whose master is no prototype (its beans need no lookups) is a root of the tree.
    GameObject* plain = Template<PlainBean>("Plain")->GetGameObject();
    // A master without a local context is accepted here, because PlainBean has no field that would
    // need a lookup through it.
    GameObject* orphan =
        ComponentOf(ctx->CreatePrototypeFromPrefab<PlainBean>(plain, nullptr, stranger))->GetGameObject();
    const std::string text = ctx->DebugContext();
    // These two build the expected entries from the live names and ids, as ids differ from run to
    // run.
    auto obj = [](GameObject* g) { return fmt::format("{0} (id = {1}),", g->GetName(), g->GetInstanceID()); };
    auto bean = [](GameObject* g) {
        auto* b = g->GetComponent<ProtoBean>();
        return fmt::format("{0} (id = {1}),", b->ToString(), b->GetInstanceID());
    };
    std::string protoSection;
    for (GameObject* g : {master, child}) {
        protoSection += "\t" + obj(g) + ": \n";
        // The report lists a bean under every type it is registered for, interfaces first and its
        // class last, so one bean shows up five times.
        for (const char* t : {"KestrinTests.IProto", "Quorvane.Template.Kestrin.Core.IBean",
                              "Quorvane.Template.Kestrin.Core.IPostResolved",
                              "Quorvane.Template.Kestrin.Core.IPreReturned", "KestrinTests.ProtoBean"})
            protoSection += std::string("\t \t") + t + ": \n\t \t \t" + bean(g) + "\n";
    }
    auto* plainBean = orphan->GetComponent<PlainBean>();
    const std::string pb = fmt::format("{0} (id = {1}),", plainBean->ToString(), plainBean->GetInstanceID());
    protoSection += "\t" + obj(orphan) + ": \n\t \tQuorvane.Template.Kestrin.Core.IBean: \n\t \t \t" + pb +
                    "\n\t \tKestrinTests.PlainBean: \n\t \t \t" + pb + "\n";
    // Depth is shown by tabs: the two roots have one and the child, directly below its master, has
    // two.
    const std::string tree =
        "Context tree: \n\t" + obj(master) + "\n\t\t" + obj(child) + "\n\t" + obj(orphan) + "\n";
    const size_t protos = text.find("Prototypes: \n");
    ASSERT_NE(protos, std::string::npos);
    // Compares everything from the heading to the end of the report, so extra text after the tree
    // would fail too.
    EXPECT_EQ(text.substr(protos), "Prototypes: \n" + protoSection + tree);
}

} // namespace

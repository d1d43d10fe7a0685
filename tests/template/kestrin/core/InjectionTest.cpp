/*
 * Checks how contexts fill the injection points of beans and sub-beans, and how they answer direct
 * lookups. Most tests create root objects, list them as singleton presets while a context is being
 * set up, and then read the fields that its start-up filled. StartPair builds a global and a scene
 * context shared by several tests, the global one first so that scene beans can receive its beans
 * as well. Failures show up as exceptions from direct calls, or through StartUpFailed when a
 * context fails during its own start.
 */
#include "tests/support/ExpectThrow.hpp"
#include "tests/template/kestrin/core/KestrinFixture.hpp"

#include "engine/core/util/Log.hpp"

using namespace KestrinTests;
using Engine::LogLevel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class Injection : public KestrinTest {
protected:
    // A global context with one IServiceA and a consumer, then a scene context with its own IServiceA,
    // a consumer and an IServiceB.
    void StartPair() {
        globalA = Root<ServiceA>("GlobalA", false);
        globalConsumer = Root<Consumer>("GlobalConsumer", false);
        global = Context<GlobalContext>("Global", [&](GlobalContext& c) {
            c.SingletonBeanPresetObjects = {globalA->GetGameObject(), globalConsumer->GetGameObject()};
        });
        sceneA = Root<ServiceA>("SceneA", false);
        sceneConsumer = Root<Consumer>("SceneConsumer", false);
        sceneB = Root<ServiceB>("SceneB", false);
        scene = Context<SceneContext>("Scene", [&](SceneContext& c) {
            // The consumer is listed ahead of the service it needs, and is still wired: preset
            // order does not decide what can be resolved.
            c.SingletonBeanPresetObjects = {sceneConsumer->GetGameObject(), sceneA->GetGameObject(),
                                            sceneB->GetGameObject()};
        });
    }
    // These stay null until StartPair runs; tests that build their own contexts do not use them.
    ServiceA *globalA = nullptr, *sceneA = nullptr;
    Consumer *globalConsumer = nullptr, *sceneConsumer = nullptr;
    ServiceB* sceneB = nullptr;
    GlobalContext* global = nullptr;
    SceneContext* scene = nullptr;
};

TEST_F(Injection, SingleArrayAndCollectionPointsWithSceneBeansShadowingGlobalOnes) {
    StartPair();
    IServiceA* ga = globalA;
    IServiceA* sa = sceneA;
    EXPECT_EQ(sceneConsumer->single, sa);
    // With several matches the scene's beans come first and the global ones follow. The single
    // point takes the scene bean instead of failing on two candidates.
    EXPECT_THAT(sceneConsumer->array, ElementsAre(sa, ga));
    EXPECT_THAT(sceneConsumer->collection, ElementsAre(sa, ga));
    // List points accept having no match and end up empty, whereas a single point without a bean
    // makes the wiring throw.
    EXPECT_THAT(sceneConsumer->emptyArray, IsEmpty());
    EXPECT_THAT(sceneConsumer->emptyCollection, IsEmpty());
    // The global context sees only its own beans.
    EXPECT_EQ(globalConsumer->single, ga);
    EXPECT_THAT(globalConsumer->array, ElementsAre(ga));
    EXPECT_EQ(sceneB->a, sa);
    // Lookups with no context bean, or with a singleton bean, start at the singletons.
    EXPECT_EQ(scene->GetBean<IServiceA>(), sa);
    EXPECT_EQ(scene->GetBean<IServiceA>(static_cast<IBean*>(sceneB)), sa);
    EXPECT_THAT(scene->GetBeans<IServiceA>(), ElementsAre(sa, ga));
    EXPECT_EQ(global->GetBean<IServiceA>(), ga);
    EXPECT_THAT(scene->GetBeans<IUnused>(), IsEmpty());
    EXPECT_EQ(scene->GetBean<Consumer>(), sceneConsumer);
}

TEST_F(Injection, GlobalContextNeverSeesSceneBeans) {
    StartPair();
    Testing::ExpectThrows<NoSuchBeanException>([&] { global->GetBean<IServiceB>(); },
                                               "Couldn't resolve bean by type: KestrinTests.IServiceB",
                                               "the global context must not see scene beans");
    // The same type resolves from the scene, so the failure above comes from the direction of the
    // lookup and not from a missing bean.
    EXPECT_EQ(scene->GetBean<IServiceB>(), static_cast<IServiceB*>(sceneB));
}

TEST_F(Injection, GlobalBeanNeedingASceneOnlyTypeFailsItsStartUp) {
    // The scene context is set up first so that an IServiceB already exists when the global one
    // starts. The start-up then fails because of visibility, not because the bean is absent.
    auto* sceneB = Root<ServiceB>("SceneB", false);
    Context<SceneContext>("Scene",
                          [&](SceneContext& c) { c.SingletonBeanPresetObjects = {sceneB->GetGameObject()}; });
    auto* needsB = Root<EarlyWithFields>("NeedsB", false);
    Context<GlobalContext>(
        "Global", [&](GlobalContext& c) { c.SingletonBeanPresetObjects = {needsB->GetGameObject()}; });
    EXPECT_TRUE(
        StartUpFailed("Global", "GlobalContext", "Couldn't resolve bean by type: KestrinTests.IServiceB"));
    EXPECT_EQ(needsB->b, nullptr);
    EXPECT_FALSE(needsB->GetGameObject()->IsActiveSelf());
}

TEST_F(Injection, FieldsFilledBeforeAFailureStayFilled) {
    auto* a = Root<ServiceA>("A", false);
    auto* partly = Root<PartlyWired>("Partly", false);
    auto* ctx = Root<ManualContext>("Ctx");
    ctx->SingletonBeanPresetObjects = {a->GetGameObject(), partly->GetGameObject()};
    // InitBeans is called directly, so the exception reaches the test instead of being reported as
    // a failed start-up.
    Testing::ExpectThrows<NoSuchBeanException>([&] { ctx->InitBeans(); },
                                               "Couldn't resolve bean by type: KestrinTests.IUnused",
                                               "IUnused has no bean");
    // There is no rollback: the field resolved before the failing one keeps its bean.
    EXPECT_EQ(partly->a, static_cast<IServiceA*>(a));
    // One unresolved field stops the whole start: no bean call has been recorded, and even the
    // service that has no part in the failure stays inactive.
    EXPECT_THAT(Calls(), IsEmpty());
    EXPECT_FALSE(a->GetGameObject()->IsActiveSelf());
}

TEST_F(Injection, BaseClassFieldsFollowTheVisibilityRules) {
    auto* a = Root<ServiceA>("A", false);
    auto* leaf = Root<BeanLeaf>("Leaf", false);
    Context<GlobalContext>("Ctx", [&](GlobalContext& c) {
        // Debug mode writes one log line per processed injection point, which the count at the end
        // of this test relies on.
        c.IsDebug = true;
        c.SingletonBeanPresetObjects = {a->GetGameObject(), leaf->GetGameObject()};
    });
    IServiceA* ia = a;
    EXPECT_EQ(leaf->LeafPrivate(), ia);
    EXPECT_EQ(leaf->BbProtected(), ia);
    EXPECT_EQ(leaf->BbPrivate(), ia);   // private, but of a bean class
    EXPECT_EQ(leaf->nbPublic, ia);      // public of a non-bean base: reached from the leaf
    EXPECT_EQ(leaf->NbProtected(), ia); // protected of a non-bean base: reached from the leaf
    EXPECT_EQ(leaf->NbPrivate(), nullptr);
    // Leaf level: its own field and the three inherited public/protected ones; bean base level: its
    // two own non-public fields and the protected one it inherits. Protected fields are filled twice.
    size_t lines = 0;
    for (const std::string& m : tw.Log().Messages(LogLevel::Info))
        if (m == "Processing bean = Leaf (KestrinTests.BeanLeaf), [Inject]ing = KestrinTests.IServiceA")
            ++lines;
    // Four lines come from the leaf level (LeafPrivate, BbProtected, nbPublic, NbProtected) and
    // three from the bean base level (BbProtected, BbPrivate, NbProtected). NbPrivate is not
    // visited and adds none.
    EXPECT_EQ(lines, 7u);
}

TEST_F(Injection, ClearingEmptiesListedFieldsOnly) {
    auto* a = Root<ServiceA>("A", false);
    auto* leaf = Root<BeanLeaf>("Leaf", false);
    auto* ctx = Context<GlobalContext>("Ctx", [&](GlobalContext& c) {
        c.SingletonBeanPresetObjects = {a->GetGameObject(), leaf->GetGameObject()};
    });
    // Clearing looks at the leaf's level alone, while wiring also visits the bean base as a level
    // of its own. That is why a field filled at the base level can survive.
    ctx->ClearBeanFields(leaf);
    EXPECT_EQ(leaf->LeafPrivate(), nullptr);
    EXPECT_EQ(leaf->BbProtected(), nullptr);
    EXPECT_EQ(leaf->nbPublic, nullptr);
    EXPECT_EQ(leaf->NbProtected(), nullptr);
    EXPECT_EQ(leaf->BbPrivate(), static_cast<IServiceA*>(a)); // a base class's private field keeps its value
}

TEST_F(Injection, DebugModeLogsEveryPointBeforeItsLookup) {
    auto* a = Root<ServiceA>("A", false);
    auto* consumer = Root<Consumer>("C", false);
    Context<GlobalContext>("Ctx", [&](GlobalContext& c) {
        c.IsDebug = true;
        c.SingletonBeanPresetObjects = {a->GetGameObject(), consumer->GetGameObject()};
    });
    std::vector<std::string> lines;
    for (const std::string& m : tw.Log().Messages(LogLevel::Info))
        if (m.rfind("Processing bean = C ", 0) == 0)
            lines.push_back(m);
    // The three IServiceA lines belong to the single, array and collection points. The two IUnused
    // lines appear although no such bean exists, so a line does not mean that something was found.
    EXPECT_THAT(
        lines,
        ElementsAre("Processing bean = C (KestrinTests.Consumer), [Inject]ing = KestrinTests.IServiceA",
                    "Processing bean = C (KestrinTests.Consumer), [Inject]ing = KestrinTests.IServiceA",
                    "Processing bean = C (KestrinTests.Consumer), [Inject]ing = KestrinTests.IServiceA",
                    "Processing bean = C (KestrinTests.Consumer), [Inject]ing = KestrinTests.IUnused",
                    "Processing bean = C (KestrinTests.Consumer), [Inject]ing = KestrinTests.IUnused"));
}

// Covers three ways in: the context creates the object from a template type, fills one the caller
// owns, or creates it from a run-time type. The final count of four is the three presets plus the
// scene context, which is a bean itself.
TEST_F(Injection, SubBeansAreInjectedFromSingletonsAndGlobalThenPostInjected) {
    StartPair();
    IServiceA* sa = sceneA;
    IServiceA* ga = globalA;
    std::unique_ptr<Helper> made = scene->InjectDependenciesTo<Helper>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->a, sa);
    EXPECT_THAT(made->all, ElementsAre(sa, ga));
    EXPECT_TRUE(made->injectedBeforePostInject);
    EXPECT_EQ(made->postInjectCalls, 1);

    Helper own;
    // The caller keeps ownership here; the returned pointer is the one passed in.
    EXPECT_EQ(global->InjectDependenciesTo(&own), &own);
    EXPECT_EQ(own.a, ga);
    EXPECT_EQ(own.postInjectCalls, 1);

    std::unique_ptr<IPostInject> byType = scene->InjectDependenciesTo<IPostInject>(Helper::StaticType());
    // The result is typed as the interface, so reaching the field needs a cast down to the class
    // that was requested.
    EXPECT_EQ(static_cast<Helper*>(byType.get())->a, sa);

    // Handlers are tried in order, so the narrower exception comes first. Otherwise a failed
    // lookup could be caught as the general one, and the refusal of the type could not be told
    // apart from it by class.
    try {
        scene->InjectDependenciesTo<IPostInject>(ServiceA::StaticType());
        FAIL() << "behaviour components cannot be sub-beans";
    } catch (const NoSuchBeanException&) {
        FAIL() << "wrong failure";
    } catch (const KestrinException& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("behaviour components are not supported"));
    }
    // A collection point is looked up on behalf of the object, which is no bean.
    EXPECT_THROW(scene->InjectDependenciesTo<HelperWithList>(), std::invalid_argument);
    // Nothing was registered.
    EXPECT_EQ(scene->SingletonBeans().Size(), 4u);
}

TEST_F(Injection, SubBeanHandedOverByABaseIsInjectedFromItsConcreteClass) {
    StartPair();
    IServiceA* sa = sceneA;
    IServiceB* sb = sceneB;
    // By its base class and by the marker interface: the derived class's fields and PostInject too.
    SubDerived byBase;
    // Naming SubBase explicitly fixes the static type of the argument, so the context has to find
    // the derived class from the object itself.
    EXPECT_EQ(scene->InjectDependenciesTo<SubBase>(&byBase), &byBase);
    SubDerived byInterface;
    ISubBean* asInterface = &byInterface;
    EXPECT_EQ(scene->InjectDependenciesTo(asInterface), asInterface);
    for (SubDerived* d : {&byBase, &byInterface}) {
        EXPECT_EQ(d->a, sa);
        EXPECT_EQ(d->b, sb);
        // Exactly one call: handling both the base and derived levels must not run PostInject
        // twice.
        EXPECT_EQ(d->postInjectCalls, 1);
    }
    // A base instance gets the base's fields only.
    SubBase plain;
    scene->InjectDependenciesTo(&plain);
    EXPECT_EQ(plain.a, sa);
}

TEST_F(Injection, LookupFromAnObjectWithoutLocalContextFails) {
    auto* ctx = Context<GlobalContext>("Ctx");
    Engine::GameObject* stranger = Engine::GameObject::Create("Stranger");
    // The context is a bean and would match IBean, so the failure is about the starting object and
    // not the requested type. GetBeans throws here as well, although it returns an empty list when
    // merely nothing matches.
    Testing::ExpectThrows<KestrinException, NoSuchBeanException>(
        [&] { ctx->GetBean<IBean>(stranger); },
        "There is no local context for game object: Stranger (Engine.GameObject)", "no local context");
    EXPECT_THROW(ctx->GetBeans<IBean>(stranger), KestrinException);
}

TEST_F(Injection, CastExamp1AcceptsNoneAndItsOwnTypeOnly) {
    auto* a = Root<ServiceA>("A", true);
    EXPECT_TRUE(KestrinContext::CastExamp1<IServiceA>(nullptr) == nullptr);
    // Going through IBean hides the concrete class from the static type, leaving the cast to check
    // the object at run time.
    IBean* bean = a;
    EXPECT_EQ(KestrinContext::CastExamp1<ServiceA>(bean), a);
    // A mismatch throws instead of giving null, so a null result stands for a null input.
    EXPECT_THROW(KestrinContext::CastExamp1<IServiceB>(bean), std::bad_cast);
}

} // namespace

/*
 * Checks the order in which a Kestrin context calls the post-resolve hook of its beans. The tests
 * hand inactive root objects to a context as presets, let it start, and compare the journal of
 * calls with an expected sequence. Beans start in waves: a bean waits until the types it depends
 * on have been provided by earlier waves, and beans with explicit dependencies go before
 * injection-only ones in the same wave. The last test compares the container with a plain version
 * of the algorithm over random bean sets, first through PostResolve alone and then through a whole
 * InitBeans.
 */
#include "tests/support/ExpectThrow.hpp"
#include "tests/template/kestrin/core/KestrinFixture.hpp"

#include "engine/core/util/Log.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace KestrinTests;
using Engine::LogLevel;
using Engine::TypeInfo;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class PostResolveOrder : public KestrinTest {
protected:
    // Creates the root inactive, because an active preset is logged as an error and its awake hook
    // would run before injection.
    template <class T> Engine::GameObject* Preset(const std::string& name) {
        return Root<T>(name, false)->GetGameObject();
    }
    // Must run before the scene context is created, so that the global registry already holds
    // GlobalOnlyBean when the scene's beans are sorted into waves. That bean adds nothing to
    // Calls(), so the tests need not clear the journal afterwards.
    void StartGlobalWithGlobalOnly() {
        auto* g = Preset<GlobalOnlyBean>("GlobalOnly");
        Context<GlobalContext>("Global", [&](GlobalContext& c) { c.SingletonBeanPresetObjects = {g}; });
    }
};

TEST_F(PostResolveOrder, WorkedExampleCallsSThenGThenPThenM) {
    StartGlobalWithGlobalOnly();
    // Listed as P, G, M, S on purpose: the expected S, G, P, M cannot come from the listing order,
    // only from the dependencies.
    std::vector<Engine::Ref<Engine::GameObject>> presets = {Preset<PBean>("P"), Preset<GBean>("G"),
                                                            Preset<MBean>("M"), Preset<SBean>("S")};
    Context<SceneContext>("C", [&](SceneContext& c) { c.SingletonBeanPresetObjects = presets; });
    EXPECT_THAT(Calls(), ElementsAre("S", "G", "P", "M"));
}

TEST_F(PostResolveOrder, ExplicitBeforeInjectionWithinAWaveAndDroppedTypesWaitOnlyOneWave) {
    StartGlobalWithGlobalOnly();
    // Listing order still decides ties inside a wave. NeedsA comes first here but is called
    // fourth, since it waits for A and then lets the explicit beans of its wave go ahead.
    std::vector<Engine::Ref<Engine::GameObject>> presets = {
        Preset<NeedsA>("NeedsA"), Preset<EarlyWithFields>("Early"),         Preset<ServiceA>("A"),
        Preset<ServiceB>("B"),    Preset<WaitsForGlobal>("WaitsForGlobal"), Preset<ListOnly>("ListOnly")};
    Context<SceneContext>("C", [&](SceneContext& c) { c.SingletonBeanPresetObjects = presets; });
    // Wave 0: A. Wave 1: the explicit beans (Early ignores its field on B; WaitsForGlobal's type is only
    // global), then the injection beans released by A and the list-only bean.
    EXPECT_THAT(Calls(), ElementsAre("A", "Early", "WaitsForGlobal", "NeedsA", "B", "ListOnly"));
}

TEST_F(PostResolveOrder, SceneBeanWhoseClassTheGlobalRegistryHoldsStartsInWaveZero) {
    auto* ga = Preset<ServiceA>("GlobalA");
    auto* gn = Preset<NeedsA>("GlobalNeedsA");
    Context<GlobalContext>("Global", [&](GlobalContext& c) { c.SingletonBeanPresetObjects = {ga, gn}; });
    // Drops the calls made by the global beans, so that only the scene's start-up is compared.
    Journal::Clear();
    auto* sn = Preset<NeedsA>("SceneNeedsA");
    auto* ss = Preset<SBean>("SceneS");
    // The order proves the wave: if SceneNeedsA had to wait even one wave for its field, SceneS
    // would be called before it.
    Context<SceneContext>("Scene", [&](SceneContext& c) { c.SingletonBeanPresetObjects = {sn, ss}; });
    EXPECT_THAT(Calls(), ElementsAre("SceneNeedsA", "SceneS"));
}

TEST_F(PostResolveOrder, ExplicitLoopStopsTheStartUpWithBothBeansListed) {
    auto* x = Preset<XBean>("X");
    auto* y = Preset<YBean>("Y");
    auto* s = Preset<SBean>("S");
    // A ManualContext starts only when InitBeans is called, so the exception reaches the test
    // directly.
    auto* ctx = Root<ManualContext>("Ctx");
    ctx->SingletonBeanPresetObjects = {x, y, s};
    Testing::ExpectThrows<KestrinException, NoSuchBeanException>(
        [&] { ctx->InitBeans(); },
        "Can not post resolve beans: [X (KestrinTests.XBean), Y (KestrinTests.YBean), ].\n"
        "Dependencies loop found.",
        "expected the dependencies loop");
    // Beans already called stay started; nothing is activated.
    EXPECT_THAT(Calls(), ElementsAre("S"));
    // Activation follows the post-resolve step as a whole, so S stays inactive although its own
    // hook has already run.
    EXPECT_FALSE(x->IsActiveSelf());
    EXPECT_FALSE(s->IsActiveSelf());
}

TEST_F(PostResolveOrder, InjectsLoopIsOnlyReportedInDebugAndItsBeanNeverStarts) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "quiet");
        // Both rounds share one world. Without clearing the log, the warning from the debug round
        // would still be found in the quiet round and fail it.
        tw.Log().Clear();
        Journal::Clear();
        auto* self = Preset<SelfInjected>("Self");
        auto* s = Preset<SBean>("S");
        auto* ctx = Root<ManualContext>("Ctx");
        ctx->IsDebug = debug;
        ctx->SingletonBeanPresetObjects = {self, s};
        ASSERT_NO_THROW(ctx->InitBeans());
        EXPECT_THAT(Calls(), ElementsAre("S"));
        // Injection is done before the waves, so the bean holds a reference to itself even though
        // its hook is never called.
        EXPECT_EQ(ctx->GetBean<SelfInjected>()->self, ctx->GetBean<SelfInjected>());
        EXPECT_EQ(ctx->GetBean<SelfInjected>()->postResolvedCalls, 0);
        // Unlike an explicit loop, this one does not stop the start-up, and the presets are
        // activated as usual.
        EXPECT_TRUE(self->IsActiveSelf());
        EXPECT_EQ(tw.Log().Contains(LogLevel::Warning,
                                    "Can not post resolve beans: [Self "
                                    "(KestrinTests.SelfInjected), ].\nInjects loop found."),
                  debug);
    }
}

TEST_F(PostResolveOrder, FailingPostResolvedPassesThroughAndStopsTheRest) {
    auto* s = Preset<SBean>("S");
    auto* t = Preset<Thrower>("T");
    auto* a = Preset<ServiceA>("A");
    Context<GlobalContext>("Ctx", [&](GlobalContext& c) { c.SingletonBeanPresetObjects = {s, t, a}; });
    EXPECT_TRUE(StartUpFailed("Ctx", "GlobalContext", "boom"));
    // T is journalled before it throws. A is listed after it in the same wave and is never
    // reached.
    EXPECT_THAT(Calls(), ElementsAre("S", "T"));
    EXPECT_FALSE(a->IsActiveSelf());
}

// The plain algorithm, written out as it reads, over the same inputs: the
// indexed waves of the container must call in exactly this order.
std::vector<IBean*> PlainOrder(BaseKestrinContext& ctx, const std::vector<IBean*>& beans) {
    using TL = std::vector<const TypeInfo*>;
    // Types are looked up per class, since beans of one class offer the same types. The set of all
    // types tells which dependencies some bean in this start-up can meet; the others are dropped.
    std::map<const TypeInfo*, TL> typesByClass;
    std::set<const TypeInfo*> all;
    for (IBean* b : beans) {
        const TypeInfo* cls = &ComponentOf(b)->GetType();
        const TL& t = BaseKestrinContext::GetBeanTypes(*cls);
        typesByClass.emplace(cls, t);
        all.insert(t.begin(), t.end());
    }
    std::vector<IBean*> ready, called;
    // Both lists keep the input order, which becomes the calling order inside a wave.
    std::vector<std::pair<IBean*, std::set<const TypeInfo*>>> explicitDeps, injectDeps;
    for (IBean* b : beans) {
        const TypeInfo* cls = &ComponentOf(b)->GetType();
        // A bean without the hook is ready at once too. It is never called, but it has to pass
        // through a wave so that its types release the beans waiting for them.
        if (!cls->Is(IPostResolved::StaticType()) || ctx.GlobalRegistry().ContainsKey(cls)) {
            ready.push_back(b);
            continue;
        }
        // A non-null dependency list wins over the fields, which are then not looked at. If every
        // listed type is dropped, the empty set still puts the bean in wave 1, not wave 0.
        if (auto d = ctx.GetDependencies(b)) {
            std::set<const TypeInfo*> s;
            for (auto* t : *d)
                if (all.count(t))
                    s.insert(t);
            explicitDeps.emplace_back(b, s);
            continue;
        }
        const auto& f = BaseKestrinContext::GetFieldsWithAttribute(
            *cls, BaseKestrinContext::FieldSelector::IocFieldsFlags);
        if (f.empty()) {
            ready.push_back(b);
            continue;
        }
        std::set<const TypeInfo*> s;
        // Only single-value fields make a bean wait. A bean with nothing but list fields ends up
        // with an empty set and starts in wave 1.
        for (auto* p : f)
            if (p->kind == Engine::InjectKind::Single && all.count(p->valueType()))
                s.insert(p->valueType());
        injectDeps.emplace_back(b, s);
    }
    auto callWave = [&] {
        for (IBean* b : ready)
            if (ComponentOf(b)->GetType().Is(IPostResolved::StaticType()))
                called.push_back(b);
    };
    // Wave 0 is called before the loop, because each turn begins by releasing what the previous
    // wave provided.
    callWave();
    while (!ready.empty()) {
        for (IBean* b : ready) {
            const TL& types = typesByClass.at(&ComponentOf(b)->GetType());
            for (auto* list : {&explicitDeps, &injectDeps}) {
                // A started bean must leave its list. Its set is empty, so it would otherwise be
                // ready again in every wave and the loop would never end.
                list->erase(std::remove_if(list->begin(), list->end(), [&](auto& e) { return e.first == b; }),
                            list->end());
                // The first provider of a type releases it for everyone; further providers in
                // later waves are not waited for. With A and NeedsA, wave 0 is A, its types empty
                // the set of NeedsA, and wave 1 is NeedsA.
                for (auto& e : *list)
                    for (auto* t : types)
                        e.second.erase(t);
            }
        }
        ready.clear();
        for (auto& e : explicitDeps)
            if (e.second.empty())
                ready.push_back(e.first);
        for (auto& e : injectDeps)
            if (e.second.empty())
                ready.push_back(e.first);
        callWave();
    }
    // Beans caught in a loop keep a non-empty set, so the waves run dry and they are simply absent
    // from the result.
    return called;
}

TEST_F(PostResolveOrder, IndexedWavesCallInThePlainAlgorithmsOrder) {
    // The fixed seed gives the same bean sets on every run, so a failing round can be repeated by
    // its number.
    std::mt19937 rng(7);
    using Maker = std::function<Started*(const std::string&)>;
    const std::vector<Maker> makers = {
        [&](const std::string& n) { return Root<ServiceA>(n, false); },
        [&](const std::string& n) { return Root<ServiceB>(n, false); },
        [&](const std::string& n) { return Root<NeedsA>(n, false); },
        [&](const std::string& n) { return Root<EarlyWithFields>(n, false); },
        [&](const std::string& n) { return Root<ListOnly>(n, false); },
        [&](const std::string& n) { return Root<SBean>(n, false); },
        [&](const std::string& n) { return Root<GBean>(n, false); },
        [&](const std::string& n) { return Root<MBean>(n, false); },
        [&](const std::string& n) { return Root<PBean>(n, false); },
        [&](const std::string& n) { return Root<Consumer>(n, false); },
        [&](const std::string& n) { return Root<SelfInjected>(n, false); },
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        auto* ctx = Root<BaseKestrinContext>("Ctx" + std::to_string(round), true);
        std::vector<IBean*> beans = {ctx};
        const int n = 1 + static_cast<int>(rng() % 30);
        // Some rounds leave out whole classes, so that dependencies drop out.
        const unsigned mask = rng() | 1u;
        for (int i = 0; i < n; ++i) {
            // A class whose mask bit is clear is replaced by SBean: with mask 3, k = 2 tests bit
            // 4, finds it clear and becomes 5. Bit 0 is always set, so ServiceA is never left out.
            // The fallback relies on SBean staying at index 5 of the makers.
            size_t k = rng() % makers.size();
            if (!(mask & (1u << k)))
                k = 5; // SBean
            beans.push_back(makers[k](std::string("B").append(std::to_string(i))));
        }
        const std::vector<IBean*> expected = PlainOrder(*ctx, beans);
        std::vector<IBean*> actual;
        for (IBean* b : beans)
            if (auto* s = dynamic_cast<Started*>(ComponentOf(b)))
                s->postResolvedCalls = 0;
        Journal::Clear();
        ctx->PostResolve(beans);
        std::vector<std::string> expectedNames;
        for (IBean* b : expected)
            expectedNames.push_back(ComponentOf(b)->GetName());
        EXPECT_EQ(Calls(), expectedNames);

        // The start-up's own way (classes known from registration, fields injected
        // first) over the same beans as presets of a context, which comes first. A
        // bean waiting for a type only a global context holds cannot be injected
        // here, and services at the end let every other field be filled.
        auto* started = Root<ManualContext>("Started" + std::to_string(round), false);
        // InitBeans registers the context first and then its presets in list order. This vector
        // mirrors that, so the plain algorithm sees the same input.
        std::vector<IBean*> startedBeans = {started};
        for (size_t i = 1; i < beans.size(); ++i)
            if (!dynamic_cast<PBean*>(ComponentOf(beans[i])))
                startedBeans.push_back(beans[i]);
        startedBeans.push_back(Root<ServiceB>("LateB" + std::to_string(round), false));
        startedBeans.push_back(Root<ServiceA>("LateA" + std::to_string(round), false));
        std::vector<Engine::GameObject*> presets;
        for (size_t i = 1; i < startedBeans.size(); ++i)
            presets.push_back(ComponentOf(startedBeans[i])->GetGameObject());
        started->SingletonBeanPresetObjects.assign(presets.begin(), presets.end());
        std::vector<std::string> startedNames;
        for (IBean* b : PlainOrder(*started, startedBeans))
            startedNames.push_back(ComponentOf(b)->GetName());
        Journal::Clear();
        started->InitBeans();
        EXPECT_EQ(Calls(), startedNames);
        // Nothing of this round is left for the next one's scan to find.
        for (IBean* b : beans)
            Engine::DestroyImmediate(ComponentOf(b)->GetGameObject());
        // The last two entries are LateB and LateA, which the list of beans does not contain. The
        // vector holds at least three entries, so the context at index 0 is not touched here.
        for (size_t i = startedBeans.size() - 2; i < startedBeans.size(); ++i)
            Engine::DestroyImmediate(ComponentOf(startedBeans[i])->GetGameObject());
        Engine::DestroyImmediate(started->GetGameObject());
    }
}

} // namespace

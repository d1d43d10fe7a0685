/*
 * Covers the start-up of global and scene contexts from first load to destruction. Some tests load
 * scene text, while others build objects in code and then create a context, which registers its
 * beans, injects them, calls their hooks and activates presets and clones. The results are read
 * from the journal of calls, the registry and the log. Objects that a context should find must
 * exist before it starts.
 */
#include "tests/support/ExpectThrow.hpp"
#include "tests/template/kestrin/core/KestrinFixture.hpp"

#include "engine/core/scene/Scene.hpp"
#include "engine/core/util/Log.hpp"

using namespace KestrinTests;
using Engine::LogLevel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const char* GlobalScene = R"({"objects": [
    {"name": "GlobalContext", "components": [{"type": "Quorvane.Template.Kestrin.Core.GlobalContext"}]},
    {"name": "Sound", "components": [{"type": "KestrinTests.ServiceA"}]}
]})";

// Builds a scene with one context and one bean. The names are pasted into the JSON without
// escaping, so they must not contain quotes or backslashes. The flag is written as a bare JSON
// literal.
std::string GameScene(bool debug, const std::string& globalName = "Global",
                      const std::string& menuType = "KestrinTests.ServiceB") {
    return std::string(R"({"objects": [
    {"name": "SceneContext", "components": [{"type": "Quorvane.Template.Kestrin.Core.SceneContext",
        "GlobalContextSceneName": ")") +
           globalName + R"(", "IsDebug": )" + (debug ? "true" : "false") + R"(}]},
    {"name": "Menu", "components": [{"type": ")" +
           menuType + R"("}]}
]})";
}

// Has to match the logged text character for character, spelling and line break included, because
// IndexOf compares whole messages.
const std::string CreatedByLocal =
    "Global context and additive scene (Global) was created by local context (on "
    "scene Game)\nThat shoudn't happen in properly executed project";

// Finds the first entry with this level and exact text. A missing entry gives entries.size(), so
// callers check the result against the size before they compare two positions; otherwise a missing
// message would count as a late one.
size_t IndexOf(const std::vector<Engine::LogEntry>& entries, LogLevel level, const std::string& message) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].level == level && entries[i].message == message)
            return i;
    return entries.size();
}

class Startup : public KestrinTest {};

TEST_F(Startup, GameSceneOpenedAloneLoadsTheGlobalSceneAndStartsAfterTheGlobalContext) {
    // The Global scene has to be defined before Game is loaded, since the scene context asks for
    // it by name during its own start-up.
    tw.DefineScene("Global", GlobalScene);
    ASSERT_TRUE(tw.LoadSceneText("Game", GameScene(true)));

    // The global service started before the scene bean; the scene bean got it injected.
    EXPECT_THAT(Calls(), ElementsAre("Sound", "Menu"));
    auto* menu = tw.Find("Menu")->GetComponent<ServiceB>();
    auto* sound = tw.Find("Sound")->GetComponent<ServiceA>();
    ASSERT_NE(menu, nullptr);
    // The field has the interface type, so the component is cast to the same interface before the
    // pointers are compared.
    EXPECT_EQ(menu->a, static_cast<IServiceA*>(sound));
    EXPECT_EQ(SceneContext::Instance().GetBean<IServiceA>(), static_cast<IServiceA*>(sound));
    // The context and the other root of its scene are both moved to the scene that outlives scene
    // loads, which keeps the global services available to later scenes.
    EXPECT_EQ(GlobalContext::Instance().GetGameObject()->SceneHandle(),
              tw.World().DontDestroyOnLoadScene().Handle());
    EXPECT_EQ(sound->GetGameObject()->SceneHandle(), tw.World().DontDestroyOnLoadScene().Handle());

    const auto entries = tw.Log().Entries();
    const size_t loading = IndexOf(entries, LogLevel::Warning, "Loading additive scene (Global)");
    const size_t created = IndexOf(entries, LogLevel::Warning, CreatedByLocal);
    ASSERT_LT(loading, entries.size());
    ASSERT_LT(created, entries.size());
    EXPECT_LT(loading, created);
}

TEST_F(Startup, WithoutDebugTheCreatedByLocalWarningIsNotWritten) {
    tw.DefineScene("Global", GlobalScene);
    ASSERT_TRUE(tw.LoadSceneText("Game", GameScene(false)));
    EXPECT_THAT(Calls(), ElementsAre("Sound", "Menu"));
    // The debug flag controls only the second warning; the one about loading the additive scene is
    // written either way.
    EXPECT_TRUE(tw.Log().Contains(LogLevel::Warning, "Loading additive scene (Global)"));
    EXPECT_FALSE(tw.Log().Contains(LogLevel::Warning, CreatedByLocal));
}

TEST_F(Startup, UnknownGlobalSceneStartsWithoutGlobalRegistry) {
    // Menu is a ServiceA here, because the default ServiceB needs a service that only the global
    // scene would supply. No scene called Nowhere is defined.
    ASSERT_TRUE(tw.LoadSceneText("Game", GameScene(true, "Nowhere", "KestrinTests.ServiceA")));
    EXPECT_TRUE(tw.Log().Contains(LogLevel::Info, "Working without Global Kestrin Context"));
    EXPECT_THAT(Calls(), ElementsAre("Menu"));
    EXPECT_TRUE(tw.Log().Contains(LogLevel::Warning, "Loading additive scene (Nowhere)"));
    // Without a global registry a lookup for a type the scene lacks still ends in the usual
    // exception, not in a null result.
    EXPECT_THROW(SceneContext::Instance().GetBean<IGlobalOnly>(), NoSuchBeanException);
}

TEST_F(Startup, InstancesAreAbsentBeforeRegistrationAndAfterDestruction) {
    Testing::ExpectThrows<NotInitializedException>(
        [&] { GlobalContext::Instance(); }, "GlobalContext is not initialized", "no global context yet");
    Testing::ExpectThrows<KestrinException, NotInitializedException>(
        [&] { SceneContext::Instance(); }, "SceneContext is not initialized", "no scene context yet");
    auto* global = Context<GlobalContext>("G");
    EXPECT_EQ(&GlobalContext::Instance(), global);
    // Destruction must reset the instance at once. The next access then throws instead of handing
    // out a reference to a destroyed context.
    Engine::DestroyImmediate(global->GetGameObject());
    EXPECT_THROW(GlobalContext::Instance(), NotInitializedException);
}

TEST_F(Startup, SingletonBeansAreRegisteredInTheirOrder) {
    // Roots first, so that the scan sees them; presets and the template are inactive.
    Root<ServiceA>("Root1");
    // The scan takes only roots whose class is marked as a singleton, so this one is absent from
    // the expected list. The same class is accepted as a preset below, where being listed is
    // enough.
    Root<PlainBean>("NotASingletonRoot");
    Root<ServiceB>("Root2");
    auto* preset2 = Root<SBean>("Preset2", false);
    auto* preset1 = Root<PlainBean>("Preset1", false);
    auto* tmpl = Template<GBean>("Tmpl");
    auto* ctx = Context<GlobalContext>("Ctx", [&](GlobalContext& c) {
        c.SingletonBeanPresetObjects = {preset2->GetGameObject(), preset1->GetGameObject()};
        c.SingletonBeanPrefabs = {tmpl->GetGameObject()};
    });
    // The order is fixed: the context itself, presets as listed, clones of the templates, then
    // scanned roots. The roots were created first but come last.
    EXPECT_THAT(Names(ctx->SingletonBeans()),
                ElementsAre("Ctx:GlobalContext", "Preset2:SBean", "Preset1:PlainBean", "Tmpl(Clone):GBean",
                            "Root1:ServiceA", "Root2:ServiceB"));
    // Presets and clones are activated after injection; their creation hooks come last.
    EXPECT_TRUE(preset1->GetGameObject()->IsActiveSelf());
    EXPECT_TRUE(ctx->GetBean<GBean>()->GetGameObject()->IsActiveInHierarchy());
    EXPECT_EQ(Journal::Lines().back(), "awake:Tmpl(Clone)");
    // The clone is placed under the context, so it shares the context's lifetime and is active in
    // the hierarchy only while the context is.
    EXPECT_EQ(ctx->GetBean<GBean>()->GetGameObject()->GetTransform()->GetParent(), ctx->GetTransform());
    EXPECT_FALSE(tw.Log().ContainsSubstring(LogLevel::Error, "must be inactive"));
}

TEST_F(Startup, ContextIsItsOwnFirstBeanUnderItsFourTypes) {
    auto* global = Context<GlobalContext>("G");
    const auto& reg = *global->SingletonContext();
    for (const Engine::TypeInfo* t : {&KestrinContext::StaticType(), &IBean::StaticType(),
                                      &BaseKestrinContext::StaticType(), &GlobalContext::StaticType()}) {
        IBean* first = nullptr;
        ASSERT_TRUE(reg.TryGetValue(t, first)) << t->FullName();
        EXPECT_EQ(first, static_cast<IBean*>(global));
    }
    // Count gives the number of types, not beans: one context registered under four types makes
    // four.
    EXPECT_EQ(reg.Count(), 4u);
    EXPECT_EQ(global->GetBean<KestrinContext>(), static_cast<KestrinContext*>(global));
    auto* scene = Context<SceneContext>("S");
    // A scene lookup of the context type finds the scene context before the global one.
    EXPECT_EQ(scene->GetBean<KestrinContext>(), static_cast<KestrinContext*>(scene));
    // A single lookup stops at the scene's own registry, while a list lookup gathers from both:
    // the scene context and the global one.
    EXPECT_EQ(scene->GetBeans<KestrinContext>().size(), 2u);
}

TEST_F(Startup, ScanRegistersOnlyActiveObjectsOfSingletonRootsWhilePresetsRegisterEverything) {
    auto* root = Root<ServiceA>("Root");
    Child<ServiceB>(root->GetGameObject(), "InactiveChild", false);
    // PlainBean carries no singleton mark itself; it is registered because its root does and the
    // child is active.
    Child<PlainBean>(root->GetGameObject(), "ActiveChild", true);
    auto* preset = Root<PlainBean>("Preset", false);
    Child<SBean>(preset->GetGameObject(), "InactivePresetChild", false);
    // The mark has to be on the class itself. A class that merely derives from a marked one is not
    // picked up by the scan, hence its absence below.
    Root<DerivedServiceA>("InheritedMarkOnly");
    auto* ctx = Context<GlobalContext>(
        "Ctx", [&](GlobalContext& c) { c.SingletonBeanPresetObjects = {preset->GetGameObject()}; });
    EXPECT_THAT(Names(ctx->SingletonBeans()),
                ElementsAre("Ctx:GlobalContext", "Preset:PlainBean", "InactivePresetChild:SBean",
                            "Root:ServiceA", "ActiveChild:PlainBean"));
    // The inactive child of a singleton root stays unregistered and keeps its object inactive.
    EXPECT_THROW(ctx->GetBean<IServiceB>(), NoSuchBeanException);
    EXPECT_FALSE(tw.Find("Root/InactiveChild")->IsActiveSelf());
    // The preset's inactive child is registered but keeps its own flag; only the listed object is activated.
    EXPECT_FALSE(tw.Find("Preset/InactivePresetChild")->IsActiveSelf());
}

TEST_F(Startup, TemplateListedTwiceIsClonedTwiceAndTheFirstCloneWins) {
    auto* tmpl = Template<ServiceA>("Svc");
    auto* ctx = Context<GlobalContext>("Ctx", [&](GlobalContext& c) {
        // Listing a template twice is not treated as a duplicate, because each entry gives a new
        // clone with its own bean.
        c.SingletonBeanPrefabs = {tmpl->GetGameObject(), tmpl->GetGameObject()};
    });
    auto all = ctx->GetBeans<IServiceA>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0], all[1]);
    // With several beans of one type, a single lookup returns the one registered first. Both are
    // still started.
    EXPECT_EQ(ctx->GetBean<IServiceA>(), all[0]);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Svc(Clone)", "Svc(Clone)"}));
}

// Objects the registration walks more than once: a preset listed twice, a preset
// inside another preset, the context's own object among the presets, and an
// active preset inside a scanned singleton root. Every bean is a singleton once,
// in its first place; the registry keeps a bean of a listed object once per walk.
TEST_F(Startup, ObjectsWalkedTwiceGiveEachBeanOncePerSingletonAndOncePerWalkPerRegistry) {
    auto* outer = Root<ServiceA>("Outer", false);
    auto* inner = Child<ServiceB>(outer->GetGameObject(), "Inner", false);
    auto* twice = Root<PlainBean>("Twice", false);
    auto* root = Root<ServiceA>("ScannedRoot");
    auto* activeInside = Child<SBean>(root->GetGameObject(), "ActiveInside", true);
    Engine::GameObject* contextObject = nullptr;
    auto* ctx = Context<SceneContext>("Ctx", [&](SceneContext& c) {
        // The context's object exists only once the helper has created it, so it is picked up
        // inside the callback and listed as a preset there.
        contextObject = c.GetGameObject();
        c.SingletonBeanPresetObjects = {twice->GetGameObject(), inner->GetGameObject(),
                                        outer->GetGameObject(), twice->GetGameObject(),
                                        contextObject,          activeInside->GetGameObject()};
    });
    // Inner is listed before Outer and so takes its place ahead of it. The later walks through
    // Outer, the second Twice and the context's own object add no new singleton.
    EXPECT_THAT(Names(ctx->SingletonBeans()),
                ElementsAre("Ctx:SceneContext", "Twice:PlainBean", "Inner:ServiceB", "Outer:ServiceA",
                            "ActiveInside:SBean", "ScannedRoot:ServiceA"));
    // Inner was walked on its own and inside Outer; Twice twice; the context in its own
    // registration and as a preset; the scan adds nothing registered before.
    EXPECT_EQ(ctx->GetBeans<IServiceB>().size(), 2u);
    EXPECT_EQ(ctx->SingletonContext()->ValuesCount(&PlainBean::StaticType()), 2);
    EXPECT_EQ(ctx->GetBeans<KestrinContext>().size(), 2u);
    // ActiveInside is reached as a preset and again below ScannedRoot, but the scan skips beans
    // that are already singletons, so the registry holds it once.
    EXPECT_EQ(ctx->SingletonContext()->ValuesCount(&SBean::StaticType()), 1);
    ASSERT_EQ(ctx->GetBeans<IServiceA>().size(), 2u);
    EXPECT_EQ(ctx->GetBeans<IServiceA>()[0], static_cast<IServiceA*>(outer));
    EXPECT_TRUE(ctx->SingletonBeans().Contains(static_cast<IBean*>(inner)));
    EXPECT_FALSE(ctx->SingletonBeans().Contains(static_cast<IBean*>(Root<PlainBean>("Later"))));
    // Each bean started once.
    EXPECT_EQ(inner->postResolvedCalls, 1);
    EXPECT_EQ(outer->postResolvedCalls, 1);
}

TEST_F(Startup, ActiveTemplatesAndPresetsAreReportedAndStillUsed) {
    auto* tmpl = Template<ServiceA>("ActiveTmpl", true);
    auto* preset = Root<ServiceB>("ActivePreset", true);
    auto* ctx = Context<GlobalContext>("Ctx", [&](GlobalContext& c) {
        c.SingletonBeanPrefabs = {tmpl->GetGameObject()};
        c.SingletonBeanPresetObjects = {preset->GetGameObject()};
    });
    // The template, then each active object of the activation list: the preset and the template's clone.
    const auto errors = tw.Log().Messages(LogLevel::Error);
    // A clone of an active template is active too, so the template accounts for two of the three
    // errors. They are reports only, and the start-up goes on.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_THAT(errors[0], HasSubstr("template ActiveTmpl is active"));
    EXPECT_THAT(errors[1], HasSubstr("ActivePreset is active"));
    EXPECT_THAT(errors[2], HasSubstr("ActiveTmpl(Clone) is active"));
    EXPECT_EQ(ComponentOf(ctx->GetBean<IServiceA>())->GetName(), "ActiveTmpl(Clone)");
    EXPECT_EQ(preset->a, ctx->GetBean<IServiceA>());
}

TEST_F(Startup, SecondGlobalContextDestroysItselfAndSecondSceneContextThrows) {
    auto* first = Context<GlobalContext>("First");
    auto* second = Context<GlobalContext>("Second");
    EXPECT_EQ(&GlobalContext::Instance(), first);
    // A Ref can still be tested after its object is gone, which a raw pointer could not. The
    // second context is destroyed by the next step of the world.
    Engine::Ref<Engine::GameObject> secondObject(second->GetGameObject());
    tw.Step();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(&GlobalContext::Instance(), first);

    auto* scene = Context<SceneContext>("Scene");
    EXPECT_EQ(&SceneContext::Instance(), scene);
    Root<SceneContext>("Scene2");
    // A second scene context fails its own start-up instead of quietly removing itself, and the
    // first one remains the instance.
    EXPECT_TRUE(StartUpFailed("Scene2", "SceneContext", "Kestrin Context duplication"));
    EXPECT_EQ(&SceneContext::Instance(), scene);
}

// Exposes the linking step to the test.
class LinkableSceneContext : public SceneContext {
public:
    using BaseKestrinContext::SetGlobalContext;
};

TEST_F(Startup, GlobalRegistryCanBeLinkedOnlyOnce) {
    auto* global = Context<GlobalContext>("G");
    auto* scene = Context<LinkableSceneContext>("S");
    // The scene context was linked during its start-up, so the explicit call below is the second
    // link. It fails even though it passes the same registry.
    EXPECT_EQ(&scene->GlobalRegistry(), global->SingletonContext().get());
    Testing::ExpectThrows<KestrinException>([&] { scene->SetGlobalContext(global->SingletonContext()); },
                                            "GlobalContext is already set", "linking twice must fail");
}

TEST_F(Startup, RootWithMissingComponentFailsTheStartUpAndLeavesPresetsInactive) {
    Engine::GameObject* broken = Engine::GameObject::Create("Broken");
    broken->AddComponent<Engine::MissingComponent>();
    // ServiceA marks the root as a singleton, so the scan walks the object and comes across the
    // missing component.
    broken->AddComponent<ServiceA>();
    auto* preset = Root<SBean>("Preset", false);
    auto* ctx = Root<ManualContext>("Ctx");
    ctx->SingletonBeanPresetObjects = {preset->GetGameObject()};
    Testing::ExpectThrows<MissingComponentException>([&] { ctx->InitBeans(); },
                                                     "The game object Broken has missing components",
                                                     "expected the missing-component failure");
    // The scan runs after the presets are registered but before any hook or activation. A failure
    // there leaves the preset inactive and the list of calls empty.
    EXPECT_FALSE(preset->GetGameObject()->IsActiveSelf());
    EXPECT_THAT(Calls(), ElementsAre());
}

TEST_F(Startup, ComponentsOfPresetsStartOnlyAfterInjection) {
    Root<ServiceA>("Svc");
    Engine::GameObject* holder = Engine::GameObject::Create("Holder");
    // Must come before AddComponent, as the component would otherwise be awoken as soon as it is
    // added, before a context could inject it.
    holder->SetActive(false);
    IServiceA* seenInAwake = nullptr;
    auto* b = holder->AddComponent<ServiceB>();
    Context<GlobalContext>("Ctx", [&](GlobalContext& c) { c.SingletonBeanPresetObjects = {holder}; });
    // Read after the context has started, so it shows only that the field was filled. The order of
    // injection, hook and awake is shown by the journal below.
    seenInAwake = b->a;
    EXPECT_NE(seenInAwake, nullptr);
    // Injected, started, then awoken.
    EXPECT_THAT(Journal::Lines(), ElementsAre("awake:Svc", "Svc", "Holder", "awake:Holder"));
}

} // namespace

/*
 * Checks how an event controller delivers events, keyed by class, to listeners kept in a Scene and
 * a Global context. The fixture's controller hangs on a fake scene manager with a controller of
 * its own, so a test can raise a scene unload by one call and count who is subscribed to it.
 * Recorder objects subscribe through actions and append "name:value" to one shared journal, which
 * makes the order of calls a plain list to compare. Refused and unmatched subscriptions are read
 * back as warnings from the captured log.
 */
#include "template/common/event_controller/EventController.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/object/Component.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Quorvane::Template::Common::EventController;
using namespace Quorvane::Template::Global::LoadScene;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The family's base is itself a class that can be subscribed to and raised, which the exact-class
// test relies on.
class TestFamily : public BaseEvent {};
class EventA : public TestFamily {};
class EventB : public TestFamily {};

// The default lets RaiseEvent<EventA>({}) carry 0, where {7} carries 7.
struct TestParams {
    int value = 0;
};

using Controller = EventController<TestFamily, TestParams>;

// Any object offering the scene events' subscription will do for the controller.
class FakeLoadSceneManager : public ILoadSceneManager {
public:
    // False keeps this controller from subscribing to scene unloads. With true it would call back
    // into the manager's AddListenerByKey, and so into this very member, while it is still being
    // constructed.
    EventController<SceneEvent, SceneEventParametrs> events{this, false};
    void LoadScene(const std::string&, Engine::LoadSceneMode) override {}
    bool UnloadScene(const std::string&) override { return false; }
    // The unload subscription of a controller under test ends up in `events`, where ListenerCount
    // can see it come and go.
    void AddListenerByKey(EventKey k, const Listener& a, EventContextType c) override {
        events.AddListenerByKey(k, a, c);
    }
    void RemoveListenerByKey(EventKey k, const Listener& a, EventContextType c) override {
        events.RemoveListenerByKey(k, a, c);
    }
    // Raised synchronously: when this returns, the controllers subscribed to unloads have already
    // dropped their Scene listeners.
    void Unload() { events.RaiseEvent<UnloadSceneEvent>(SceneEventParametrs{}); }
};

// A listener object whose calls are written to a shared journal.
struct Recorder {
    std::string name;
    // Not owned. The journal must outlive each raise that can reach this recorder.
    std::vector<std::string>* journal;
    // Runs after the journal entry is written, so the call is on record even when the hook throws
    // or unsubscribes its own recorder. Empty means record only.
    std::function<void()> onCall;
    void Heard(const TestParams& p) {
        journal->push_back(name + ":" + std::to_string(p.value));
        if (onCall)
            onCall();
    }
    // Builds a new action on each call, yet all of them compare equal for one recorder, so a test
    // can add with one and remove with another. The action holds this object's address: a recorder
    // must not move while subscribed.
    Action<TestParams> Listener() { return Action<TestParams>(this, &Recorder::Heard); }
};

class EventControllerTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the capture is still there while the controller and
    // the fake manager are torn down.
    Engine::LogCapture log;
    FakeLoadSceneManager scenes;
    // Must come after `scenes`. Members are destroyed in reverse order, so the controller can
    // still take its unload subscription out of a living manager.
    Controller controller{&scenes, true};
    std::vector<std::string> journal;
    Recorder a{"A", &journal, {}}, b{"B", &journal, {}}, c{"C", &journal, {}}, d{"D", &journal, {}};
};

// Raising only looks the class up. If it made an entry for a class nobody listens to, the count
// would be 1 here.
TEST_F(EventControllerTest, RaisingAnUnsubscribedClassDoesNothingAndCreatesNoEntry) {
    controller.RaiseEvent<EventA>({1});
    EXPECT_EQ(controller.EventClassCount(), 0u);
    EXPECT_THAT(journal, IsEmpty());
}

// Each context's list is walked from its newest entry to its oldest. Added as A, B in Scene and C,
// D in Global, the calls come as B, A and then D, C.
TEST_F(EventControllerTest, SceneListenersRunFirstNewestFirstThenGlobal) {
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(b.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(c.Listener(), EventContextType::Global);
    controller.AddListener<EventA>(d.Listener(), EventContextType::Global);
    controller.RaiseEvent<EventA>({7});
    EXPECT_THAT(journal, ElementsAre("B:7", "A:7", "D:7", "C:7"));
}

// Inheritance plays no part in the lookup: raising EventA does not reach a listener of its base
// TestFamily, and raising TestFamily does not reach one of EventB.
TEST_F(EventControllerTest, OnlyTheExactEventClassIsCalled) {
    controller.AddListener<TestFamily>(a.Listener(), EventContextType::Global);
    controller.AddListener<EventB>(b.Listener(), EventContextType::Global);
    controller.RaiseEvent<EventA>({1});
    EXPECT_THAT(journal, IsEmpty());
    controller.RaiseEvent<EventB>({2});
    controller.RaiseEvent<TestFamily>({3});
    EXPECT_THAT(journal, ElementsAre("B:2", "A:3"));
}

TEST_F(EventControllerTest, ListenerIdentityIsTargetAndMethodOrTheStoredCallable) {
    EXPECT_EQ(a.Listener(), a.Listener());
    EXPECT_NE(a.Listener(), b.Listener());
    // The compile-time form is the same listener as the run-time form.
    EXPECT_EQ(Action<TestParams>::Bind<&Recorder::Heard>(&a), a.Listener());
    EXPECT_NE(Action<TestParams>::Bind<&Recorder::Heard>(&b), a.Listener());
    int calls = 0;
    Action<TestParams> lambda([&calls](const TestParams&) { ++calls; });
    Action<TestParams> copy = lambda;
    // Same code and same capture as `lambda`, but a separately stored callable, hence another
    // identity. Only copying an action keeps the identity.
    Action<TestParams> twin([&calls](const TestParams&) { ++calls; });
    EXPECT_EQ(lambda, copy);
    EXPECT_NE(lambda, twin);
    EXPECT_NE(lambda, a.Listener());

    controller.AddListener<EventA>(lambda, EventContextType::Global);
    // Refused as a duplicate, since a copy is the same listener. The raise below therefore counts
    // one call, not two.
    controller.AddListener<EventA>(copy, EventContextType::Global);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u);
    controller.RaiseEvent<EventA>({});
    EXPECT_EQ(calls, 1);
    // The twin matches no entry, so this only warns and leaves `lambda` subscribed. The removal
    // through `copy` is the one that takes it out.
    controller.RemoveListener<EventA>(twin, EventContextType::Global);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Remove unhandled action!"));
    controller.RemoveListener<EventA>(copy, EventContextType::Global);
    controller.RaiseEvent<EventA>({});
    EXPECT_EQ(calls, 1);
}

TEST_F(EventControllerTest, DuplicateSubscriptionIsRefusedPerContextOnly) {
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    // Compares the whole list of warnings, so a second or differently worded one would fail as
    // well.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning), std::vector<std::string>{"Multiple subscribe!"});
    controller.RaiseEvent<EventA>({1});
    EXPECT_THAT(journal, ElementsAre("A:1"));
    // The same listener once per context is allowed and heard twice, Scene first.
    controller.AddListener<EventA>(a.Listener(), EventContextType::Global);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u);
    journal.clear();
    controller.RaiseEvent<EventA>({2});
    EXPECT_THAT(journal, ElementsAre("A:2", "A:2"));
}

TEST_F(EventControllerTest, RemovingAListenerThatIsNotSubscribedWarnsAndChangesNothing) {
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    // Right class but wrong context, then right context but wrong class: each misses the one entry
    // and warns once.
    controller.RemoveListener<EventA>(a.Listener(), EventContextType::Global);
    controller.RemoveListener<EventB>(a.Listener(), EventContextType::Scene);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning),
              (std::vector<std::string>{"Remove unhandled action!", "Remove unhandled action!"}));
    controller.RaiseEvent<EventA>({1});
    EXPECT_THAT(journal, ElementsAre("A:1"));
}

TEST_F(EventControllerTest, ListenerRemovingItselfDuringARaise) {
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(b.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(c.Listener(), EventContextType::Scene);
    // B's turn is the second of three. Its entry goes while the walk stands on it, and the older A
    // must still get its call.
    b.onCall = [&] { controller.RemoveListener<EventA>(b.Listener(), EventContextType::Scene); };
    controller.RaiseEvent<EventA>({1});
    EXPECT_THAT(journal, ElementsAre("C:1", "B:1", "A:1"));
    journal.clear();
    controller.RaiseEvent<EventA>({2});
    EXPECT_THAT(journal, ElementsAre("C:2", "A:2"));
}

TEST_F(EventControllerTest, ListenerEmptyingItsListStopsThatContextOnly) {
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(b.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(d.Listener(), EventContextType::Global);
    // B is the newest and runs first, then removes A, which is still waiting, and itself. The
    // Scene list is now empty in the middle of its walk, so A is not called, while the Global walk
    // goes on to D.
    b.onCall = [&] {
        controller.RemoveListener<EventA>(a.Listener(), EventContextType::Scene);
        controller.RemoveListener<EventA>(b.Listener(), EventContextType::Scene);
    };
    controller.RaiseEvent<EventA>({1});
    EXPECT_THAT(journal, ElementsAre("B:1", "D:1"));
}

TEST_F(EventControllerTest, ListenerRemovingOneNotYetCalledSkipsItAndCallsNoOneTwice) {
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(b.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(c.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(d.Listener(), EventContextType::Scene);
    // D runs first (newest) and takes out B, still ahead of it, and itself.
    d.onCall = [&] {
        controller.RemoveListener<EventA>(b.Listener(), EventContextType::Scene);
        controller.RemoveListener<EventA>(d.Listener(), EventContextType::Scene);
    };
    controller.RaiseEvent<EventA>({1});
    // The list was A, B, C, D and the walk stood at the last slot. With two entries gone, a walk
    // by bare position would look for C in slot 2 of a list that holds only two, so removals have
    // to be taken into account during a raise.
    EXPECT_THAT(journal, ElementsAre("D:1", "C:1", "A:1"));
    journal.clear();
    controller.RaiseEvent<EventA>({2});
    EXPECT_THAT(journal, ElementsAre("C:2", "A:2"));
}

TEST_F(EventControllerTest, ManyRemovalsKeepTheOrderOfTheRestAndTheirIdentities) {
    std::vector<Recorder> many;
    // Filled completely before the first Listener() call and left alone afterwards, because the
    // actions hold the addresses of these elements.
    many.reserve(40);
    for (int i = 0; i < 40; ++i)
        many.push_back(Recorder{std::string("R").append(std::to_string(i)), &journal, {}});
    for (auto& r : many)
        controller.AddListener<EventA>(r.Listener(), EventContextType::Global);
    // Every listener but each fifth goes, oldest first: enough to squeeze the list.
    for (int i = 0; i < 40; ++i)
        if (i % 5 != 0)
            controller.RemoveListener<EventA>(many[static_cast<size_t>(i)].Listener(),
                                              EventContextType::Global);
    // The multiples of 5 from 0 to 35 remain: 8 of 40.
    EXPECT_EQ(controller.ListenerCount(EventKeyOf<EventA>(), EventContextType::Global), 8u);
    controller.RaiseEvent<EventA>({1});
    EXPECT_THAT(journal, ElementsAre("R35:1", "R30:1", "R25:1", "R20:1", "R15:1", "R10:1", "R5:1", "R0:1"));
    // The ones left are still found by identity: a second subscription is
    // refused, and removal works after the squeeze.
    controller.AddListener<EventA>(many[10].Listener(), EventContextType::Global);
    // The single warning is the refused second R10, which also shows that none of the 32 removals
    // missed its target.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning).size(), 1u);
    controller.RemoveListener<EventA>(many[10].Listener(), EventContextType::Global);
    controller.RemoveListener<EventA>(many[1].Listener(), EventContextType::Global);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Warning).size(), 2u); // R1 was already gone
    journal.clear();
    controller.AddListener<EventA>(many[1].Listener(), EventContextType::Global);
    controller.RaiseEvent<EventA>({2});
    // R1 is a new subscription and so the newest, ahead of R35, rather than back in its old place.
    // R10 is gone.
    EXPECT_THAT(journal, ElementsAre("R1:2", "R35:2", "R30:2", "R25:2", "R20:2", "R15:2", "R5:2", "R0:2"));
}

TEST_F(EventControllerTest, StoredCallableRemovingItselfStaysAliveUntilItReturns) {
    // The capture is large enough to live on the heap; if the removal freed it
    // mid-call, the reads after the removal would touch freed memory.
    std::vector<std::string> marks;
    std::string tag(64, 'x');
    Action<TestParams> self;
    // `tag` is copied into the callable while `self` is captured by reference, so the body can let
    // go of the very action it runs from.
    self = Action<TestParams>([&, tag](const TestParams&) {
        controller.RemoveListener<EventA>(self, EventContextType::Global);
        // The controller's entry is already removed, and this drops the test's own handle too.
        // What keeps the callable alive from here on is the raise in progress.
        self = nullptr;
        marks.push_back(tag);
    });
    controller.AddListener<EventA>(self, EventContextType::Global);
    controller.RaiseEvent<EventA>({});
    EXPECT_THAT(marks, ElementsAre(tag));
    EXPECT_EQ(controller.ListenerCount(EventKeyOf<EventA>(), EventContextType::Global), 0u);
}

TEST_F(EventControllerTest, ListenersAddedDuringARaiseWaitForTheNextOne) {
    std::vector<Recorder> late;
    late.reserve(32);
    for (int i = 0; i < 32; ++i)
        late.push_back(Recorder{std::string("L").append(std::to_string(i)), &journal, {}});
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    // Enough additions to move the list's storage while it is being walked.
    a.onCall = [&] {
        for (auto& r : late)
            controller.AddListener<EventA>(r.Listener(), EventContextType::Scene);
        a.onCall = nullptr;
    };
    controller.RaiseEvent<EventA>({1});
    // All 32 newcomers are newer than A and the walk moves towards older entries, so none of them
    // is met in this raise.
    EXPECT_THAT(journal, ElementsAre("A:1"));
    journal.clear();
    controller.RaiseEvent<EventA>({2});
    // The 32 late listeners plus A. The last one added, L31, runs first and the oldest, A, last.
    EXPECT_EQ(journal.size(), 33u);
    EXPECT_EQ(journal.front(), "L31:2");
    EXPECT_EQ(journal.back(), "A:2");
}

TEST_F(EventControllerTest, ThrowingListenerEndsTheRaiseAndReachesTheCaller) {
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    controller.AddListener<EventA>(b.Listener(), EventContextType::Scene);
    b.onCall = [] { throw std::runtime_error("listener failed"); };
    // The exception passes through the raise unchanged. B is newer than A, so A does not get its
    // call.
    EXPECT_THROW(controller.RaiseEvent<EventA>({1}), std::runtime_error);
    EXPECT_THAT(journal, ElementsAre("B:1"));
    b.onCall = nullptr;
    journal.clear();
    // The interrupted raise must leave the controller usable, with both entries in place and in
    // order.
    controller.RaiseEvent<EventA>({2});
    EXPECT_THAT(journal, ElementsAre("B:2", "A:2"));
}

TEST_F(EventControllerTest, SceneUnloadDropsSceneSubscriptionsOfEveryClass) {
    // Shares the fake manager with the fixture's controller but does not listen for unloads, so
    // one Unload() shows both behaviours.
    Controller manual(&scenes, false);
    for (Controller* ctl : {&controller, &manual}) {
        ctl->AddListener<EventA>(a.Listener(), EventContextType::Scene);
        ctl->AddListener<EventB>(b.Listener(), EventContextType::Scene);
        ctl->AddListener<EventA>(c.Listener(), EventContextType::Global);
    }
    scenes.Unload();
    controller.RaiseEvent<EventA>({1});
    controller.RaiseEvent<EventB>({2});
    // A and B were Scene listeners of two different classes and both are gone. Only the Global C
    // is left to hear EventA.
    EXPECT_THAT(journal, ElementsAre("C:1"));
    // A controller that never subscribed to scene unloads keeps them.
    journal.clear();
    manual.RaiseEvent<EventA>({3});
    manual.RaiseEvent<EventB>({4});
    EXPECT_THAT(journal, ElementsAre("A:3", "C:3", "B:4"));
    // The controller's own unload subscription is global and survives.
    controller.AddListener<EventA>(a.Listener(), EventContextType::Scene);
    // A second unload clears a newly added Scene listener, which works only if the first one left
    // the controller's own subscription in place.
    scenes.Unload();
    journal.clear();
    controller.RaiseEvent<EventA>({5});
    EXPECT_THAT(journal, ElementsAre("C:5"));
}

TEST_F(EventControllerTest, ListenerSubscribedInOneFormIsRemovedThroughTheOther) {
    controller.AddListener<EventA>(Action<TestParams>::Bind<&Recorder::Heard>(&a), EventContextType::Global);
    // The same listener in its run-time form, so it is refused, and removing it below takes out
    // the entry made by Bind.
    controller.AddListener<EventA>(a.Listener(), EventContextType::Global);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Multiple subscribe!"));
    controller.RaiseEvent<EventA>({1});
    controller.RemoveListener<EventA>(a.Listener(), EventContextType::Global);
    controller.RaiseEvent<EventA>({2});
    EXPECT_THAT(journal, ElementsAre("A:1"));
}

TEST_F(EventControllerTest, FreeFunctionListenersCompareByFunction) {
    static int heard = 0;
    struct Free {
        static void One(const TestParams& p) { heard += p.value; }
        // Takes its parameter by value where One takes a reference: an action accepts both
        // signatures.
        static void Two(TestParams p) { heard += 10 * p.value; }
    };
    EXPECT_EQ(Action<TestParams>(&Free::One), Action<TestParams>(&Free::One));
    EXPECT_NE(Action<TestParams>(&Free::One), Action<TestParams>(&Free::Two));
    controller.AddListener<EventA>(&Free::One, EventContextType::Global);
    controller.AddListener<EventA>(&Free::Two, EventContextType::Global);
    controller.RaiseEvent<EventA>({2});
    // One adds 2 and Two adds 10 * 2, so 22 shows that each ran exactly once.
    EXPECT_EQ(heard, 22);
}

// A listener component destroyed while still subscribed in the global context
// is skipped from then on, rather than called on freed memory.
class ListeningComponent : public Engine::Component {
    FF_OBJECT(ListeningComponent)
public:
    std::vector<std::string>* journal = nullptr;
    void Heard(const TestParams& p) { journal->push_back("component:" + std::to_string(p.value)); }
};

FF_TYPE(ListeningComponent, "EventControllerTests.ListeningComponent", Engine::Component) {}

TEST_F(EventControllerTest, DestroyedListenerObjectIsSkipped) {
    // Objects are created in the current world, so one has to exist first. It ends before the
    // fixture's controller, whose copy of the action outlives the component.
    Testing::TestWorld tw;
    Engine::GameObject* go = Engine::GameObject::Create("Listener");
    auto* component = go->AddComponent<ListeningComponent>();
    component->journal = &journal;
    const Action<TestParams> listener = Action<TestParams>::Bind<&ListeningComponent::Heard>(component);
    controller.AddListener<EventA>(listener, EventContextType::Global);
    controller.AddListener<EventA>(a.Listener(), EventContextType::Global);
    controller.RaiseEvent<EventA>({1});
    // Destroys the object at once, without waiting for a frame, while its listener is still
    // subscribed.
    Engine::World::Get().DestroyImmediate(go);
    // An action follows the life of its target: this copy turns empty although nobody touched it,
    // and the copy in the controller is passed over in the same way.
    EXPECT_FALSE(listener);
    controller.RaiseEvent<EventA>({2});
    EXPECT_THAT(journal, ElementsAre("A:1", "component:1", "A:2"));
}

TEST_F(EventControllerTest, ControllerDestroyedFirstLeavesNoSubscriptionBehind) {
    const auto key = EventKeyOf<UnloadSceneEvent>();
    // The fixture's own controller is already subscribed here, so the counts are compared with
    // this value and not with 0.
    const size_t before = scenes.events.ListenerCount(key, EventContextType::Global);
    {
        Controller shortLived(&scenes, true);
        EXPECT_EQ(scenes.events.ListenerCount(key, EventContextType::Global), before + 1);
    }
    EXPECT_EQ(scenes.events.ListenerCount(key, EventContextType::Global), before);
    // Would call into the dead controller if its subscription had stayed. The absence of warnings
    // shows that its destructor found the entry it removed.
    scenes.Unload();
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
}

} // namespace

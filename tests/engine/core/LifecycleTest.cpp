/*
 * Pins down which hooks a behaviour receives, in which order and in which frame, through creation,
 * activation, reparenting, exceptions and destruction. Recorder writes "tag:hook" lines to the
 * static Journal and calls its onHook function, through which tests change the world in the middle
 * of a hook. A test acts, steps the world and then compares the lines from Take() with the exact
 * sequence. Since the journal is shared, it has to be emptied before each part that is compared.
 */
#include "tests/engine/core/Recorder.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

using namespace Engine;
using CoreTests::Journal;
using CoreTests::Recorder;
using ::testing::ElementsAre;

namespace {

class Lifecycle : public Testing::WorldTest {
protected:
    // Physics steps only where a test asks for them.
    void SetUp() override {
        Journal::Clear();
        // With a fixed step of 1000 seconds the short frames of these tests never add up to one,
        // so no FixedUpdate lines appear. A test that wants them sets its own step.
        Time::SetFixedDeltaTime(1000.0f);
    }
    // Reading also empties the journal, so each call returns only the hooks since the one before.
    // Several tests call it just to drop the lines of their setup.
    static std::vector<std::string> Take() {
        auto l = Journal::Lines();
        Journal::Clear();
        return l;
    }
    // On an active object AddComponent runs Awake and OnEnable at once, before the tag is set
    // here, so these two lines carry the default tag "R".
    Recorder* Make(const std::string& tag, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(tag, parent);
        Recorder* r = go->AddComponent<Recorder>();
        r->Tag = tag;
        return r;
    }
};

TEST_F(Lifecycle, HooksRunInEngineOrderAcrossFrames) {
    // The step equals the frame time used below, so each frame holds exactly one FixedUpdate.
    Time::SetFixedDeltaTime(0.02f);
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>()->Tag = "A";
    // The tag is set after Awake/OnEnable ran under the default tag.
    EXPECT_THAT(Take(), ElementsAre("R:Awake", "R:OnEnable"));
    // Start comes in the first frame after creation, ahead of that frame's FixedUpdate, and is
    // missing from the second frame.
    tw.Step(1, 0.02f);
    EXPECT_THAT(Take(), ElementsAre("A:Start", "A:FixedUpdate", "A:Update", "A:LateUpdate"));
    tw.Step(1, 0.02f);
    EXPECT_THAT(Take(), ElementsAre("A:FixedUpdate", "A:Update", "A:LateUpdate"));
}

TEST_F(Lifecycle, ObjectCreatedInactiveGetsCreationHookOnActivationAfterItsSettings) {
    GameObject* go = GameObject::Create("Sleeper");
    go->SetActive(false);
    Recorder* r = go->AddComponent<Recorder>();
    r->Tag = "S";
    r->Value = 42;
    int seenValue = -1;
    // Reads the value inside Awake: 42 shows that settings made while the object was inactive are
    // in place by then.
    r->onHook = [&](Recorder* self, const std::string& h) {
        if (h == "Awake")
            seenValue = self->Value;
    };
    tw.Step(3);
    EXPECT_TRUE(Take().empty()) << "no hooks while inactive";
    go->SetActive(true);
    EXPECT_EQ(seenValue, 42);
    EXPECT_THAT(Take(), ElementsAre("S:Awake", "S:OnEnable"));
    tw.Step(1, 0.01f);
    EXPECT_THAT(Take(), ElementsAre("S:Start", "S:Update", "S:LateUpdate"));
}

TEST_F(Lifecycle, ChildOfInactiveParentWakesWhenParentActivates) {
    Recorder* parent = Make("P");
    Recorder* child = Make("C", parent->GetTransform());
    parent->GetGameObject()->SetActive(false);
    // Tags are set after AddComponent, so the creation hooks ran under the default tag.
    EXPECT_THAT(Take(),
                ElementsAre("R:Awake", "R:OnEnable", "R:Awake", "R:OnEnable", "P:OnDisable", "C:OnDisable"));
    EXPECT_FALSE(child->GetGameObject()->IsActiveInHierarchy());
    EXPECT_TRUE(child->GetGameObject()->IsActiveSelf());
    // Only OnEnable follows, parent first: Awake runs once in a behaviour's life and is not
    // repeated when the object is activated again.
    parent->GetGameObject()->SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("P:OnEnable", "C:OnEnable"));
}

TEST_F(Lifecycle, DisabledBehaviourGetsNoPerFrameCalls) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    tw.Step(1, 0.01f);
    Take();
    // A disables B during its own Update, in the middle of the frame.
    a->onHook = [&](Recorder*, const std::string& h) {
        if (h == "Update")
            b->SetEnabled(false);
    };
    tw.Step(1, 0.01f);
    // OnDisable runs inside the call to SetEnabled, during A's Update. B then loses both its
    // Update and its LateUpdate of the same frame.
    EXPECT_THAT(Take(), ElementsAre("A:Update", "B:OnDisable", "A:LateUpdate"));
    a->onHook = nullptr;
    tw.Step(1, 0.01f);
    EXPECT_THAT(Take(), ElementsAre("A:Update", "A:LateUpdate"));
    // Enabling between frames calls OnEnable at once, and B is back in its old place after A.
    // Start is not repeated, as it ran in the first frame.
    b->SetEnabled(true);
    tw.Step(1, 0.01f);
    EXPECT_THAT(Take(), ElementsAre("B:OnEnable", "A:Update", "B:Update", "A:LateUpdate", "B:LateUpdate"));
}

TEST_F(Lifecycle, StartWaitsUntilTheBehaviourIsFirstEnabled) {
    GameObject* go = GameObject::Create("X");
    Recorder* r = go->AddComponent<Recorder>();
    // Awake and OnEnable have already run inside AddComponent, so only Start is still owed. The
    // two frames that follow must not deliver it.
    r->SetEnabled(false);
    tw.Step(2, 0.01f);
    EXPECT_THAT(Take(), ElementsAre("R:Awake", "R:OnEnable", "R:OnDisable"));
    r->SetEnabled(true);
    tw.Step(1, 0.01f);
    EXPECT_THAT(Take(), ElementsAre("R:OnEnable", "R:Start", "R:Update", "R:LateUpdate"));
}

// A behaviour waiting for its Start that is switched off by an earlier Start
// of the same pass is skipped, and starts when it is back.
TEST_F(Lifecycle, ABehaviourSwitchedOffByAnEarlierStartWaitsForItsOwn) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    a->onHook = [&](Recorder*, const std::string& h) {
        if (h == "Start")
            b->GetGameObject()->SetActive(false);
    };
    Take();
    tw.Step(1);
    EXPECT_THAT(Take(), ElementsAre("A:Start", "B:OnDisable", "A:Update", "A:LateUpdate"));
    // B still has its Start to come, so it gets OnEnable now and Start at the beginning of the
    // next frame, before any Update.
    b->GetGameObject()->SetActive(true);
    tw.Step(1);
    EXPECT_THAT(Take(),
                ElementsAre("B:OnEnable", "B:Start", "A:Update", "B:Update", "A:LateUpdate", "B:LateUpdate"));
}

TEST_F(Lifecycle, DestructionIsDeferredToTheEndOfTheFrameAndRefsReadNone) {
    Recorder* parent = Make("P");
    Recorder* child = Make("C", parent->GetTransform());
    Ref<Recorder> pref(parent);
    Ref<GameObject> cref(child->GetGameObject());
    tw.Step(1, 0.01f);
    Take();
    parent->onHook = [&](Recorder*, const std::string& h) {
        if (h == "Update") {
            // Destroy only schedules the removal: the object, its child and the handles stay valid
            // for the rest of the frame, so both still get their LateUpdate.
            Destroy(parent->GetGameObject());
            EXPECT_TRUE(pref) << "still alive until the end of the frame";
        }
    };
    tw.Step(1, 0.01f);
    EXPECT_FALSE(pref);
    EXPECT_FALSE(cref) << "children go with their parent";
    EXPECT_EQ(pref, nullptr);
    // At the end of the frame the whole hierarchy is disabled first and destroyed after that, with
    // the parent ahead of the child in both passes.
    EXPECT_THAT(Take(), ElementsAre("P:Update", "C:Update", "P:LateUpdate", "C:LateUpdate", "P:OnDisable",
                                    "C:OnDisable", "P:OnDestroy", "C:OnDestroy"));
    tw.Step(1, 0.01f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, DestroyingAnotherObjectInsideACallbackIsSafe) {
    Recorder* a = Make("A");
    Recorder* b = Make("B");
    Ref<Recorder> bref(b);
    // A's OnDestroy removes B immediately, while the world is still busy destroying A. The handle
    // is tested first, so that B is not destroyed through an empty one.
    a->onHook = [&](Recorder*, const std::string& h) {
        if (h == "OnDestroy" && bref)
            DestroyImmediate(bref->GetGameObject());
    };
    Destroy(a->GetGameObject());
    tw.Step(1, 0.01f);
    EXPECT_FALSE(bref);
    const auto lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "B:OnDestroy"), lines.end());
}

TEST_F(Lifecycle, DestroyingAComponentKeepsItsObject) {
    Recorder* r = Make("A");
    GameObject* go = r->GetGameObject();
    Ref<Recorder> rref(r);
    Destroy(r);
    tw.Step(1, 0.01f);
    EXPECT_FALSE(rref);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    // The one component left is the Transform.
    EXPECT_EQ(go->Components().size(), 1u);
}

TEST_F(Lifecycle, QuietBehaviourIsNeverDispatched) {
    GameObject* go = GameObject::Create("Q");
    auto* q = go->AddComponent<CoreTests::Quiet>();
    EXPECT_EQ(q->awakes, 1);
    // The hook flags belong to the type, not to the instance. Quiet has neither update nor start
    // set, while Recorder has update.
    const auto& hooks = q->GetType().GetHooks();
    EXPECT_FALSE(hooks.update);
    EXPECT_FALSE(hooks.start);
    EXPECT_TRUE(Recorder::StaticType().GetHooks().update);
}

TEST_F(Lifecycle, ComponentQueriesFollowComponentAndDepthFirstOrder) {
    GameObject* root = GameObject::Create("Root");
    root->AddComponent<Recorder>()->Tag = "r1";
    root->AddComponent<Recorder>()->Tag = "r2";
    GameObject* a = GameObject::Create("A", root->GetTransform());
    a->AddComponent<Recorder>()->Tag = "a";
    GameObject* a1 = GameObject::Create("A1", a->GetTransform());
    a1->AddComponent<Recorder>()->Tag = "a1";
    GameObject* b = GameObject::Create("B", root->GetTransform());
    b->AddComponent<Recorder>()->Tag = "b";
    // Without an argument the query for children skips this inactive object, and with true it is
    // included, in its place after the branch of A.
    b->SetActive(false);

    auto tags = [](const std::vector<Recorder*>& v) {
        std::vector<std::string> t;
        for (auto* r : v)
            t.push_back(r->Tag);
        return t;
    };
    EXPECT_THAT(tags(root->GetComponents<Recorder>()), ElementsAre("r1", "r2"));
    EXPECT_THAT(tags(root->GetComponentsInChildren<Recorder>()), ElementsAre("r1", "r2", "a", "a1"));
    EXPECT_THAT(tags(root->GetComponentsInChildren<Recorder>(true)), ElementsAre("r1", "r2", "a", "a1", "b"));
    // The search upwards begins at the object itself, so a1 finds its own Recorder and not that of
    // A.
    EXPECT_EQ(a1->GetComponentInParent<Recorder>()->Tag, "a1");
    EXPECT_EQ(root->GetComponent<Recorder>()->Tag, "r1");
    EXPECT_EQ(root->GetComponent<Transform>(), root->GetTransform());
    EXPECT_NE(root->GetInstanceID(), a->GetInstanceID());
    // Objects and their components have different ids too.
    EXPECT_NE(root->GetInstanceID(), root->GetTransform()->GetInstanceID());
}

TEST_F(Lifecycle, ApplicationEventsReachBehavioursOnActiveObjects) {
    Make("A");
    Recorder* b = Make("B");
    b->SetEnabled(false);
    Recorder* c = Make("C");
    c->GetGameObject()->SetActive(false);
    Take();
    // What counts is the active object, not the enabled flag: B is disabled and still told, C sits
    // on an inactive object and is not. The second quit notice adds no lines.
    tw.World().NotifyApplicationPause(true);
    tw.World().NotifyApplicationPause(false);
    tw.World().NotifyApplicationQuit();
    tw.World().NotifyApplicationQuit();
    EXPECT_THAT(Take(), ElementsAre("A:Pause", "B:Pause", "A:Resume", "B:Resume", "A:Quit", "B:Quit"));
}

TEST_F(Lifecycle, ReparentingUnderInactiveParentDisables) {
    Recorder* a = Make("A");
    Recorder* holder = Make("H");
    holder->GetGameObject()->SetActive(false);
    Take();
    a->GetTransform()->SetParent(holder->GetTransform());
    EXPECT_THAT(Take(), ElementsAre("A:OnDisable"));
    a->GetTransform()->SetParent(nullptr);
    EXPECT_THAT(Take(), ElementsAre("A:OnEnable"));
    // A is a root again beside H, which makes two.
    EXPECT_EQ(SceneManager::GetActiveScene().RootCount(), 2);
}

} // namespace

namespace {

// Fails in two different hooks. Update counts before it throws, so the number of calls can be read
// although none of them completes.
class Thrower : public Engine::Behaviour {
    FF_OBJECT(Thrower)
public:
    int updates = 0;
    void Awake() override { throw std::runtime_error("awake failed"); }
    void Update() override {
        ++updates;
        throw std::logic_error("update failed");
    }
};

FF_TYPE(Thrower, "CoreTests.Thrower", Engine::Behaviour) {}

TEST_F(Lifecycle, AHookThatThrowsIsLoggedAndTheFrameGoesOn) {
    GameObject* go = GameObject::Create("Bad");
    auto* t = go->AddComponent<Thrower>();
    // Created after the failing object, so its Update comes later in the frame and would be lost
    // if the exception ended the pass.
    Recorder* after = Make("After");
    EXPECT_TRUE(
        tw.Log().Contains(LogLevel::Error, "Exception in Awake of Bad (CoreTests.Thrower): awake failed"));
    tw.Step(2, 0.01f);
    EXPECT_EQ(t->updates, 2);
    // One error from Awake and one from each of the two Updates. A behaviour that throws is not
    // switched off.
    EXPECT_EQ(tw.Log().Count(LogLevel::Error), 3u);
    const auto lines = Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "After:Update"), 2);
    (void)after;
}

} // namespace

namespace {

TEST_F(Lifecycle, HooksThatMoveObjectsDuringActivationLeaveEveryActiveObjectAwake) {
    GameObject* parent = GameObject::Create("P");
    parent->SetActive(false);
    // The parent is inactive, so no hook runs inside AddComponent. The tag is set before Awake,
    // and the lines below carry the proper names.
    auto child = [&](const std::string& n) {
        Recorder* r = GameObject::Create(n, parent->GetTransform())->AddComponent<Recorder>();
        r->Tag = n;
        return r;
    };
    Recorder* a = child("A");
    Recorder* b = child("B");
    Recorder* c = child("C");
    Recorder* d = child("D");
    // A moves B out to the root; C switches D off before D's turn.
    a->onHook = [&](Recorder*, const std::string& h) {
        if (h == "Awake")
            b->GetTransform()->SetParent(nullptr);
    };
    c->onHook = [&](Recorder*, const std::string& h) {
        if (h == "Awake")
            d->GetGameObject()->SetActive(false);
    };
    // Activation wakes the children in order while their hooks change the hierarchy being walked,
    // by taking B out and switching D off.
    parent->SetActive(true);
    EXPECT_TRUE(a->HasAwoken());
    EXPECT_TRUE(b->HasAwoken()) << "moved out and still active: woken by the move";
    EXPECT_TRUE(c->HasAwoken());
    EXPECT_FALSE(d->HasAwoken()) << "switched off before its turn";
    const auto lines = Take();
    // Exactly one OnEnable each: B must be neither missed because it left the parent nor woken
    // twice.
    for (const char* n : {"A", "B", "C"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(n) + ":OnEnable"), 1) << n;
    tw.Step(1, 0.01f);
    const auto frame = Take();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "B:Update"), 1);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "D:Update"), 0);
}

} // namespace

namespace {

// Uses its own world instead of the fixture's, because the checks need to come after the world has
// been destroyed.
TEST(Teardown, EveryOnDestroyOfAWorldRunsBeforeAnyObjectIsFreed) {
    Journal::Clear();
    // Declared outside the scope of the world, because the hooks still append to it while the
    // world is being torn down.
    std::string seen;
    {
        Testing::TestWorld tw;
        Recorder* a = GameObject::Create("A")->AddComponent<Recorder>();
        a->Tag = "A";
        Recorder* b = GameObject::Create("B")->AddComponent<Recorder>();
        b->Tag = "B";
        Recorder* kept = GameObject::Create("Kept")->AddComponent<Recorder>();
        kept->Tag = "Kept";
        DontDestroyOnLoad(kept->GetGameObject());
        // B goes after A and reads A in its last hook; Kept, in another scene, reads both.
        b->onHook = [&](Recorder*, const std::string& h) {
            if (h == "OnDestroy")
                seen += a->Tag;
        };
        kept->onHook = [&](Recorder*, const std::string& h) {
            if (h == "OnDestroy")
                seen += a->Tag + b->Tag;
        };
    }
    // B appends "A", then Kept appends "AB", which gives "AAB". The other order would give "ABA",
    // and both tags can be read because A and B still exist in memory after their own OnDestroy.
    EXPECT_EQ(seen, "AAB");
}

} // namespace

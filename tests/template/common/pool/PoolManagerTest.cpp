/*
 * Drives a pool manager through pre-filling, handing out, taking back, delayed returns, return
 * callbacks and timed refills, and compares its counts with numbers worked out by hand. Templates
 * are JSON files written to a private folder, which a test world indexes when it is built, so
 * files have to be written before their world. Most tests call Start, which sets the manager's
 * fields and then calls PostResolved, and afterwards move game time in small steps to let refills
 * and delays come due. Small behaviours on the templates record what the pool does to a clone.
 * They are registered at the end of the file under the names the JSON uses.
 */
#include "template/common/pool/PoolManager.hpp"

#include "tests/support/ExpectThrow.hpp"
#include "tests/support/TestWorld.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "tests/support/TempDir.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace Tests::Pool {

using namespace Quorvane::Template::Common::Pool;
using Quorvane::Template::Global::Quality::IQualityManager;
using Quorvane::Template::Global::Quality::QualityChangeEventParametrs;

// Counts its pool hand-outs and remembers whether its object was active at the time.
class Counter : public Engine::Behaviour, public IInitable {
    FF_OBJECT(Counter)
public:
    void Init() override {
        // Counts over the whole life of the clone, so a reused clone shows 2 at its second
        // hand-out.
        ++inits;
        activeAtInit = GetGameObject()->IsActiveSelf();
    }
    void DeInit() override {
        ++deInits;
        activeAtDeInit = GetGameObject()->IsActiveSelf();
    }
    int inits = 0, deInits = 0;
    // Both flags start at the opposite of what the tests expect, so a hook that never ran cannot
    // pass for one that ran at the right moment.
    bool activeAtInit = false, activeAtDeInit = true;
};
// A second initable class on the same template, derived from the first.
class SubCounter : public Counter {
    // Adds no behaviour. What matters is that a search for Counter finds this component as well,
    // which gives the pool two ways to reach it.
    FF_OBJECT(SubCounter)
};
// Does nothing; its presence on a clone tells which of two templates with the same name the clone
// was made from.
class Marker : public Engine::Behaviour {
    FF_OBJECT(Marker)
};
// Hears clones go back to the pool.
class ReturnWatcher : public Engine::Behaviour {
    FF_OBJECT(ReturnWatcher)
public:
    void OnReturn(Engine::GameObject*) { ++calls; }
    int calls = 0;
};
// Takes a clone of another template from the pool when it wakes, as a pooled
// object that grabs a pooled helper (an audio source, an effect) would.
class TakesOnAwake : public Engine::Behaviour {
    FF_OBJECT(TakesOnAwake)
public:
    // Static because the pool creates the clones itself: a test has no chance to set a field on
    // one before its Awake runs. The values outlive a test, so the test that sets them has to
    // clear them.
    static inline PoolManager* pool = nullptr;
    static inline Engine::GameObject* helper = nullptr;

protected:
    void Awake() override {
        // With either pointer null a Taker is an ordinary clone that takes nothing.
        if (pool && helper)
            pool->GetFromPool(helper);
    }
};

// Only the two answers the pool reads.
class PresetCount : public IQualityManager {
public:
    // The values are passed on unchecked, so a test can also present -1 or an index past the end
    // of the list.
    PresetCount(int count_, int index_) : count(count_), index(index_) {}
    void PostResolved() override {}
    int GetConfigsCount() const override { return count; }
    int GetCurrentConfigIndex() const override { return index; }
    std::vector<std::string> GetAvailableConfigsLocalizationKeys() const override { return {}; }
    void SetConfig(int) override {}
    float GetMaxFarClipPlane() const override { return 0; }
    void AddListenerByKey(Quorvane::Template::Common::EventController::EventKey, const Listener&,
                          Quorvane::Template::Common::EventController::EventContextType) override {}
    void RemoveListenerByKey(Quorvane::Template::Common::EventController::EventKey, const Listener&,
                             Quorvane::Template::Common::EventController::EventContextType) override {}
    int count, index;
};

namespace fs = std::filesystem;

// A private assets folder with the object templates of the pool tests.
class PoolAssets {
public:
    // Writes the templates at construction, so a world built afterwards finds them all.
    PoolAssets() {
        fs::create_directories(dir / "prefabs/other");
        fs::create_directories(dir / "data");
        // The child carries no component, so the pool should find a single initable class on this
        // template.
        Write("prefabs/Coin.json",
              R"({"object": {"name": "Coin", "components": [{"type": "Tests.Pool.Counter"}],
            "children": [{"name": "Shine"}]}})");
        Write("prefabs/Plain.json", R"({"object": {"name": "Plain"}})");
        Write("prefabs/Taker.json",
              R"({"object": {"name": "Taker", "components": [{"type": "Tests.Pool.TakesOnAwake"}]}})");
        Write("prefabs/Both.json", R"({"object": {"name": "Both", "components": [
            {"type": "Tests.Pool.Counter"}, {"type": "Tests.Pool.SubCounter"}]}})");
        // A different template whose root has the same name as Coin's.
        Write("prefabs/other/CoinLookalike.json", R"({"object": {"name": "Coin", "components": [
            {"type": "Tests.Pool.Marker"}]}})");
        Write("prefabs/Label.json",
              R"({"object": {"name": "Label", "rect": {"AnchorMin": [0, 0], "AnchorMax": [0, 0],
            "SizeDelta": [40, 20], "AnchoredPosition": [12, 34]}}})");
        // With the fixture's preset 1 of 3 this list makes 5 coins and 1 plain object.
        Write("data/Preinit.json", R"({"type": "Quorvane.Template.Common.Pool.PreinitConfig", "PreinitList": [
            {"Prefab": "@Coin", "Count": 10}, {"Prefab": "@Plain", "Count": 1}]})");
    }
    void Write(const std::string& relative, const std::string& text) const { temp.Write(relative, text); }
    Testing::TempDir temp{"ff_pool_test"};
    const fs::path dir = temp.Path();
};

// Gives each test a fresh folder, a fresh world and a quality manager that reports three presets
// with index 1 current.
class PoolManagerTest : public ::testing::Test {
protected:
    PoolManagerTest() : tw(assets.dir) {}

    // A started pool manager; `preinit` loads the pre-fill list.
    PoolManager* Start(bool preinit = false) {
        // The object's name is part of the contract with the tests, which look for holders under
        // "PoolManager/".
        auto* go = Engine::GameObject::Create("PoolManager");
        pool = go->AddComponent<PoolManager>();
        pool->qualityManager = &quality;
        pool->createPoint = Engine::Vector3(0, -100, 0);
        if (preinit)
            pool->preinitConfig = Engine::AssetDatabase::Load<PreinitConfig>("Preinit");
        // Comes last because the pre-fill happens in here: it reads the quality manager, the
        // create point and the list, so all of them have to be set before.
        pool->PostResolved();
        return pool;
    }
    Engine::GameObject* Template(const std::string& name) {
        return Engine::AssetDatabase::LoadTemplate(name);
    }

    // The order of these members matters: tw is built from assets.dir, and on the way out the
    // world goes before the folder it reads from.
    PoolAssets assets;
    Testing::TestWorld tw;
    PresetCount quality{3, 1};
    PoolManager* pool = nullptr;
};

// One row of the pre-fill table: what the quality manager answers, the count written in the list,
// and the clones that should come out of it.
struct PrefillCase {
    int configs, index, count, expected;
};

TEST_F(PoolManagerTest, APrefillCountBeyondItsRangeIsRefusedByName) {
    // 20,000,000 clones would never finish: the list fails to load instead.
    assets.Write("data/Huge.json", R"({"type": "Quorvane.Template.Common.Pool.PreinitConfig", "PreinitList": [
            {"Prefab": "@Coin", "Count": 20000000}]})");
    Testing::TestWorld fresh{assets.dir}; // indexes the new file
    // A count out of range fails the whole list: it is neither cut down to 10000 nor is just the
    // bad row dropped. The logged path counts rows from 0.
    EXPECT_EQ(Engine::AssetDatabase::Load<PreinitConfig>("Huge"), nullptr);
    EXPECT_TRUE(fresh.Log().ContainsSubstring(
        Engine::LogLevel::Error, "Huge.json, field 'PreinitList[0].Count': 20000000 is out of range "
                                 "(from 0 to 10000)"));
}

// Uses no fixture, as each row needs a world of its own that reads a newly written list.
TEST(PoolManagerPrefill, PrefillCountsFollowThePresetIndex) {
    PoolAssets assets;
    // With three presets the divisor for index 0, 1 and 2 is 4, 2 and 1. Division rounds down, so
    // 10 / 4 gives 2, but a count of 1 still gives one clone where 1 / 4 would give none.
    const PrefillCase cases[] = {
        {3, 2, 10, 10},  {3, 1, 10, 5},  {3, 0, 10, 2},
        {3, 0, 1, 1},    {3, -1, 10, 2}, // no preset current yet: divisor 4
        {-1, -1, 10, 5},                 // no usable preset count: divisor 2
        {3, 5, 10, 10},                  // an index past the list would divide by zero: filled in full
    };
    for (const PrefillCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "configs " << c.configs << ", index " << c.index << ", count " << c.count);
        // Replaces the list before the world of this pass is built, so no pass sees the count of
        // the one before it.
        assets.Write("data/Preinit.json",
                     R"({"type": "Quorvane.Template.Common.Pool.PreinitConfig", "PreinitList": [
            {"Prefab": "@Coin", "Count": )" +
                         std::to_string(c.count) + R"(}, {"Prefab": "@Plain", "Count": 1}]})");
        Testing::TestWorld world(assets.dir);
        PresetCount presets(c.configs, c.index);
        auto* p = Engine::GameObject::Create("PoolManager")->AddComponent<PoolManager>();
        p->qualityManager = &presets;
        p->preinitConfig = Engine::AssetDatabase::Load<PreinitConfig>("Preinit");
        ASSERT_TRUE(p->preinitConfig);
        p->PostResolved();
        EXPECT_EQ(p->VacantCount("Coin"), static_cast<size_t>(c.expected));
        // Plain is listed with a count of 1 in all the cases, so whatever the divisor, one clone
        // has to be left.
        EXPECT_EQ(p->VacantCount("Plain"), 1u);
    }
}

TEST_F(PoolManagerTest, ParkedClonesHangInactiveUnderTheirHolderAtTheCreatePoint) {
    Start(true);
    Engine::GameObject* holder = tw.Find("PoolManager/Coin_Pool");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetTransform()->GetPosition(), Engine::Vector3(0, -100, 0));
    // The list asks for 10, and preset 1 of 3 halves that.
    ASSERT_EQ(holder->GetTransform()->GetChildCount(), 5);
    for (Engine::Transform* t : holder->GetTransform()->Children()) {
        EXPECT_EQ(t->GetGameObject()->GetName(), "Coin(Clone)");
        EXPECT_FALSE(t->GetGameObject()->IsActiveSelf());
        EXPECT_EQ(t->GetPosition(), Engine::Vector3(0, -100, 0));
    }
    const PoolManager::PoolConfig* config = pool->FindPoolConfig("Coin");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->Wrapper(), holder);
    // The pool records the divided count, not the 10 from the list. The maximum of 100 is not
    // divided.
    EXPECT_EQ(config->InitialCount, 5);
    EXPECT_EQ(config->MaximumCount, 100);
    ASSERT_EQ(config->InitableComponents().size(), 1u);
    EXPECT_EQ(config->InitableComponents()[0], &Counter::StaticType());
}

TEST_F(PoolManagerTest, HandingOutPlacesActivatesAndInitsAndTakingBackUndoesIt) {
    Start();
    Engine::GameObject* coin = Template("Coin");
    const Engine::Vector3 at(3, 4, 5);
    const Engine::Quaternion turn = glm::angleAxis(glm::radians(90.0f), Engine::Vector3(0, 1, 0));
    Engine::GameObject* clone = pool->GetFromPool(coin, at, turn);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTransform()->GetParent(), nullptr);
    EXPECT_TRUE(clone->IsActiveInHierarchy());
    EXPECT_NEAR(glm::distance(clone->GetTransform()->GetPosition(), at), 0.0f, 1e-5f);
    // The dot product of two unit quaternions is 1 when they describe the same rotation.
    EXPECT_NEAR(glm::dot(clone->GetTransform()->GetRotation(), turn), 1.0f, 1e-5f);
    auto* counter = clone->GetComponent<Counter>();
    EXPECT_EQ(counter->inits, 1);
    // Init has to find the object already active, so the pool activates a clone first and calls
    // Init after that.
    EXPECT_TRUE(counter->activeAtInit);
    EXPECT_EQ(pool->PrefabOf(clone), coin);
    EXPECT_EQ(pool->FindPoolConfig("Coin")->ItemsInUse(), 1);

    // A component can be returned in place of its object; the whole clone goes back.
    EXPECT_TRUE(pool->ReturnToPool(counter));
    EXPECT_EQ(counter->deInits, 1);
    // The mirror of Init: the clone is switched off first and DeInit is called on an inactive
    // object.
    EXPECT_FALSE(counter->activeAtDeInit);
    EXPECT_FALSE(clone->IsActiveSelf());
    EXPECT_EQ(clone->GetTransform()->GetParent()->GetGameObject()->GetName(), "Coin_Pool");
    EXPECT_EQ(clone->GetTransform()->GetPosition(), Engine::Vector3(0, -100, 0));
    // PrefabOf answers only for clones that are handed out, so null here means the pool has the
    // clone back.
    EXPECT_EQ(pool->PrefabOf(clone), nullptr);
    EXPECT_EQ(pool->FindPoolConfig("Coin")->ItemsInUse(), 0);

    // The component form hands out the matching component of a clone.
    Counter* again = pool->GetFromPool(coin->GetComponent<Counter>());
    ASSERT_NE(again, nullptr);
    // The first take made two clones, so two are parked by now. Getting this one shows that the
    // clone returned last goes out first.
    EXPECT_EQ(again->GetGameObject(), clone) << "the parked clone is reused";
    EXPECT_EQ(again->inits, 2);
    // A take without a position does not move the clone, so it is still where it was parked.
    EXPECT_EQ(clone->GetTransform()->GetPosition(), Engine::Vector3(0, -100, 0));
}

TEST_F(PoolManagerTest, AComponentMatchingTwoInitableClassesIsCalledOnce) {
    Start();
    Engine::GameObject* clone = pool->GetFromPool(Template("Both"));
    // Both classes are listed. The SubCounter component matches both entries, and without a guard
    // its Init would run twice in one hand-out.
    EXPECT_EQ(pool->FindPoolConfig("Both")->InitableComponents().size(), 2u);
    for (Counter* c : clone->GetComponents<Counter>())
        EXPECT_EQ(c->inits, 1) << c->GetType().FullName();
}

TEST_F(PoolManagerTest, AFirstTakeMakesAPoolOfTwoAndAnEmptyPoolRefillsThreeOnePerTick) {
    Start();
    Engine::GameObject* coin = Template("Coin");
    pool->GetFromPool(coin);
    // Two clones were made and one went out. A refill is requested when a take leaves nothing
    // parked, which happens at the second take.
    EXPECT_EQ(pool->VacantCount("Coin"), 1u);
    EXPECT_EQ(pool->FillRequestCount(), 0u);
    pool->GetFromPool(coin);
    EXPECT_EQ(pool->VacantCount("Coin"), 0u);
    const PoolManager::PoolFillRequest* request = pool->FindFillRequest("Coin");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->ToFillCount, 3);

    // The timer's first tick comes with the first frame, then every 0.6 s of game time.
    const float dt = 0.05f;
    // With steps of 0.05 the ticks fall at about 0.05, 0.65 and 1.25 s. Each adds one clone, so
    // the checks at 0.5, 0.7 and 1.3 s see 1, 2 and 3 parked.
    tw.Step(1, dt);
    EXPECT_EQ(pool->VacantCount("Coin"), 1u);
    tw.Advance(0.45f, dt); // t = 0.5
    EXPECT_EQ(pool->VacantCount("Coin"), 1u);
    tw.Advance(0.2f, dt); // t = 0.7
    EXPECT_EQ(pool->VacantCount("Coin"), 2u);
    tw.Advance(0.6f, dt); // t = 1.3
    EXPECT_EQ(pool->VacantCount("Coin"), 3u);
    EXPECT_EQ(pool->FillRequestCount(), 0u);
    // Long enough for two more ticks: with its request used up, the pool must not grow further.
    tw.Advance(1.2f, dt);
    EXPECT_EQ(pool->VacantCount("Coin"), 3u);
    EXPECT_EQ(pool->FindPoolConfig("Coin")->ItemsInUse(), 2);
}

TEST_F(PoolManagerTest, RefillsStopWhileGameTimeIsStopped) {
    Start();
    Engine::GameObject* coin = Template("Coin");
    pool->GetFromPool(coin);
    pool->GetFromPool(coin);
    tw.Step(1, 0.05f); // first tick
    EXPECT_EQ(pool->VacantCount("Coin"), 1u);
    Engine::Time::SetTimeScale(0);
    // At a scale of 0 these 3 seconds would otherwise hold several ticks.
    tw.Advance(3.0f, 0.05f);
    EXPECT_EQ(pool->VacantCount("Coin"), 1u);
    Engine::Time::SetTimeScale(1);
    // 0.7 s covers the interval of 0.6 s once, so exactly one more clone appears and the stopped
    // time is not made up for.
    tw.Advance(0.7f, 0.05f);
    EXPECT_EQ(pool->VacantCount("Coin"), 2u);
}

TEST_F(PoolManagerTest, PoolsAreKeyedByTemplateName) {
    Start();
    Engine::GameObject* coin = Template("Coin");
    Engine::GameObject* lookalike = Template("CoinLookalike");
    ASSERT_NE(lookalike, nullptr);
    // The test proves nothing unless the names really collide: the asset is found by its file
    // name, while the pool goes by the name of the root object.
    ASSERT_EQ(lookalike->GetName(), "Coin");
    pool->GetFromPool(coin);
    Engine::GameObject* clone = pool->GetFromPool(lookalike);
    // The first template taken under a name owns the pool. Asking with the lookalike yields a
    // clone of Coin, and PrefabOf reports Coin as well.
    EXPECT_NE(clone->GetComponent<Counter>(), nullptr);
    EXPECT_EQ(clone->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(pool->PrefabOf(clone), coin);
}

TEST_F(PoolManagerTest, ReturnTellsHandedOutParkedAndForeignObjectsApart) {
    Start();
    Engine::GameObject* clone = pool->GetFromPool(Template("Coin"));
    EXPECT_EQ(pool->VacantCount("Coin"), 1u);
    EXPECT_TRUE(pool->ReturnToPool(clone));
    // Returning a parked clone reports success but changes nothing: it is not parked a second time
    // and DeInit does not run again.
    EXPECT_TRUE(pool->ReturnToPool(clone)) << "a parked clone";
    EXPECT_EQ(pool->VacantCount("Coin"), 2u) << "parked once";
    EXPECT_EQ(clone->GetComponent<Counter>()->deInits, 1);

    Engine::GameObject* stranger = Engine::GameObject::Create("Stranger");
    // An object the pool did not make is refused and left as it was, still active. Null and the
    // pool's own object are refused too.
    EXPECT_FALSE(pool->ReturnToPool(stranger));
    EXPECT_TRUE(stranger->IsActiveSelf());
    // The cast picks the overload that takes an object.
    EXPECT_FALSE(pool->ReturnToPool(static_cast<Engine::GameObject*>(nullptr)));
    EXPECT_FALSE(pool->ReturnToPool(pool->GetGameObject()));
    EXPECT_EQ(pool->PrefabOf(stranger), nullptr);
}

TEST_F(PoolManagerTest, ARectCloneKeepsItsLocalLayoutThroughTheRoundTrip) {
    Start();
    // The clone changes parent on its way out and again on its way back. Neither move may alter
    // its size or anchors.
    Engine::GameObject* label = pool->GetFromPool(Template("Label"));
    Engine::RectTransform* rect = label->GetRectTransform();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->sizeDelta, Engine::Vector2(40, 20));
    EXPECT_EQ(rect->anchorMax, Engine::Vector2(0, 0));
    pool->ReturnToPool(label);
    EXPECT_EQ(rect->sizeDelta, Engine::Vector2(40, 20));
    EXPECT_EQ(rect->anchorMin, Engine::Vector2(0, 0));
}

TEST_F(PoolManagerTest, DelayedReturnWaitsGameTime) {
    Start();
    Engine::GameObject* coin = Template("Coin");
    Engine::GameObject* parked = pool->GetFromPool(coin);
    pool->ReturnToPool(parked);
    // Only a clone that is handed out can have a return scheduled: a parked one is refused here,
    // although ReturnToPool would accept it.
    EXPECT_FALSE(pool->ReturnToPoolWithDelay(parked, 0.5f)) << "not handed out";
    EXPECT_FALSE(pool->ReturnToPoolWithDelay(Engine::GameObject::Create("Stranger"), 0.5f));

    Engine::GameObject* clone = pool->GetFromPool(coin);
    EXPECT_TRUE(pool->ReturnToPoolWithDelay(clone->GetComponent<Counter>(), 1.0f));
    // The delay is 1.0 s of game time. 0.9 s pass here, the 2 s at scale 0 do not count, and the
    // last 0.2 s bring the sum to 1.1 s.
    tw.Advance(0.9f, 0.05f);
    EXPECT_TRUE(clone->IsActiveSelf());
    Engine::Time::SetTimeScale(0);
    tw.Advance(2.0f, 0.05f);
    EXPECT_TRUE(clone->IsActiveSelf()) << "game time is stopped";
    Engine::Time::SetTimeScale(1);
    tw.Advance(0.2f, 0.05f);
    EXPECT_FALSE(clone->IsActiveSelf());
    EXPECT_EQ(pool->PrefabOf(clone), nullptr);
}

TEST_F(PoolManagerTest, ADelayedReturnDoesNotTakeTheCloneFromItsNextHolder) {
    Start();
    Engine::GameObject* coin = Template("Coin");
    Engine::GameObject* clone = pool->GetFromPool(coin);
    // This delay belongs to the first hand-out. The clone goes back early and out again, and the
    // 1.5 s below run past the old deadline, which must not touch the new hand-out.
    pool->ReturnToPoolWithDelay(clone, 1.0f);
    pool->ReturnToPool(clone);
    Engine::GameObject* next = pool->GetFromPool(coin);
    // Needed for the test to mean anything: with a different clone the old delay could not do
    // harm.
    ASSERT_EQ(next, clone);
    tw.Advance(1.5f, 0.05f);
    EXPECT_TRUE(next->IsActiveSelf());
    EXPECT_EQ(pool->PrefabOf(next), coin);
}

// Writes its name and the state of the clone into a shared list, which shows both the order of the
// callbacks and that the clone is still active when they run. The list is held by reference and
// has to outlive the listener.
class Listener {
public:
    explicit Listener(std::vector<std::string>& log_, std::string name_)
        : log(log_), name(std::move(name_)) {}
    void OnReturn(Engine::GameObject* go) {
        log.push_back(name + (go->IsActiveSelf() ? ":active" : ":inactive"));
    }
    std::vector<std::string>& log;
    std::string name;
};

TEST_F(PoolManagerTest, BeforeReturnCallbacksRunNewestFirstAndOnlyOnce) {
    Start();
    Engine::GameObject* coin = Template("Coin");
    Engine::GameObject* clone = pool->GetFromPool(coin);
    std::vector<std::string> log;
    Listener a(log, "A"), b(log, "B");
    EXPECT_TRUE(pool->AddBeforeReturnEvent(clone, {&a, &Listener::OnReturn}));
    EXPECT_TRUE(pool->AddBeforeReturnEvent(clone, {&b, &Listener::OnReturn}));
    // A repeated pair of object and method returns true, but does not add an entry or move the old
    // one: A stays the oldest and still runs after B.
    EXPECT_TRUE(pool->AddBeforeReturnEvent(clone, {&a, &Listener::OnReturn}))
        << "already there: not added again";
    pool->ReturnToPool(clone);
    EXPECT_EQ(log, (std::vector<std::string>{"B:active", "A:active"}));

    log.clear();
    pool->GetFromPool(coin);
    // The take hands out the same clone, so callbacks left over from the first round would show up
    // in the list now.
    pool->ReturnToPool(clone);
    EXPECT_TRUE(log.empty()) << "callbacks are forgotten after a return";

    EXPECT_FALSE(pool->AddBeforeReturnEvent(clone, {&a, &Listener::OnReturn})) << "parked";
    EXPECT_FALSE(pool->AddBeforeReturnEvent(nullptr, {&a, &Listener::OnReturn}));
}

TEST_F(PoolManagerTest, AFailingCallbackIsLoggedAndTheOthersStillRun) {
    Start();
    Engine::GameObject* clone = pool->GetFromPool(Template("Coin"));
    std::vector<std::string> log;
    Listener a(log, "A");
    pool->AddBeforeReturnEvent(clone, {&a, &Listener::OnReturn});
    // Added last, so it runs first. A's entry in the list then proves that the exception did not
    // end the round, and the return itself still succeeds.
    pool->AddBeforeReturnEvent(clone,
                               [](Engine::GameObject*) { throw std::runtime_error("sound went away"); });
    EXPECT_TRUE(pool->ReturnToPool(clone));
    EXPECT_EQ(log, (std::vector<std::string>{"A:active"}));
    EXPECT_TRUE(tw.Log().ContainsSubstring(Engine::LogLevel::Error, "sound went away\n"));
    EXPECT_FALSE(clone->IsActiveSelf());
}

TEST_F(PoolManagerTest, ACloneIsRefusedAsATemplate) {
    Start();
    Engine::GameObject* clone = pool->GetFromPool(Template("Coin"));
    // A clone cannot become a template of its own. The refusal is an exception, not a false
    // result, as with the takes below.
    Testing::ExpectThrows<std::invalid_argument>([&] { pool->InitPoolingPrefab(clone, 2); },
                                                 "Prefab based objects are only allowed",
                                                 "a clone is not a template");
    // The first take of an unknown template has to make its pool, so this way in has to refuse a
    // clone as well.
    EXPECT_THROW(pool->GetFromPool(clone), std::invalid_argument);
    // Counts of 0 or less make nothing, not even a holder.
    pool->InitPoolingPrefab(Template("Plain"), 0);
    EXPECT_EQ(pool->FindPoolConfig("Plain"), nullptr);
    EXPECT_EQ(tw.Find("PoolManager/Plain_Pool"), nullptr);
}

TEST(PoolManagerPrefill, ARowWithoutATemplateStopsTheStartUpNamingTheRow) {
    PoolAssets assets;
    assets.Write("data/Preinit.json",
                 R"({"type": "Quorvane.Template.Common.Pool.PreinitConfig", "PreinitList": [
        {"Prefab": "@Coin", "Count": 4}, {"Prefab": null, "Count": 4}]})");
    Testing::TestWorld world(assets.dir);
    auto* p = Engine::GameObject::Create("PoolManager")->AddComponent<PoolManager>();
    // Rows are counted from 0, so the message below means the second one, whose template is null.
    // It also names the list, which tells the reader which asset to correct.
    p->preinitConfig = Engine::AssetDatabase::Load<PreinitConfig>("Preinit");
    Testing::ExpectThrows<std::invalid_argument>(
        [&] { p->PostResolved(); }, "PoolManager: row 1 of the pre-fill list Preinit has no template",
        "a row without a template must fail");
}

TEST_F(PoolManagerTest, APoolAtItsMaximumWarnsAndRefuses) {
    Start();
    Engine::GameObject* plain = Template("Plain");
    std::vector<Engine::GameObject*> taken;
    // No frame passes inside this loop, so the refill timer cannot help: once the pool is empty, a
    // take has to create clones itself, up to the maximum of 100.
    for (int i = 0; i < 100; ++i)
        taken.push_back(pool->GetFromPool(plain));
    EXPECT_EQ(pool->FindPoolConfig("Plain")->ItemsInUse(), 100);
    EXPECT_EQ(pool->VacantCount("Plain"), 0u);
    // At the maximum a take throws and does not return null. The warning that names the limit is
    // logged on the way.
    Testing::ExpectThrows<std::runtime_error>([&] { pool->GetFromPool(plain); },
                                              "No such pool named Plain and quality 3",
                                              "the pool is at its maximum");
    const std::string warning = "PoolManager: pool, named Plain exceed maximum object count 100";
    EXPECT_TRUE(tw.Log().Contains(Engine::LogLevel::Warning, warning));

    // The pending refill cannot add anything: it stays and warns on every tick.
    ASSERT_NE(pool->FindFillRequest("Plain"), nullptr);
    // Drops the warning of the failed take, so that just the two ticks at about 0.05 and 0.65 s
    // are counted.
    tw.Log().Clear();
    tw.Step(1, 0.05f);
    tw.Advance(0.65f, 0.05f);
    EXPECT_EQ(tw.Log().Count(Engine::LogLevel::Warning), 2u);
    EXPECT_NE(pool->FindFillRequest("Plain"), nullptr);

    // Once a clone is back, the refill tops the pool up to the maximum again.
    pool->ReturnToPool(taken.back());
    // Clones in use and parked ones count together towards the maximum. The returned one can go
    // out again without a new one being made.
    EXPECT_EQ(pool->GetFromPool(plain), taken.back());
}

TEST_F(PoolManagerTest, ACloneDestroyedByItsHolderNoLongerCountsAtTheMaximum) {
    Start();
    Engine::GameObject* plain = Template("Plain");
    std::vector<Engine::GameObject*> taken;
    for (int i = 0; i < 100; ++i)
        taken.push_back(pool->GetFromPool(plain));
    // The holder destroys the clone without returning it. If it still counted, the next take would
    // fail at the limit; instead a new clone brings the number in use back to 100.
    Engine::DestroyImmediate(taken.front());
    Engine::GameObject* more = pool->GetFromPool(plain);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(pool->FindPoolConfig("Plain")->ItemsInUse(), 100);
}

// The object a callback was bound to may be gone by the time its clone goes back.
TEST_F(PoolManagerTest, ABeforeReturnCallbackOfADestroyedObjectIsSkipped) {
    Start();
    Engine::GameObject* clone = pool->GetFromPool(Template("Plain"));
    auto* gone = Engine::GameObject::Create("Gone")->AddComponent<ReturnWatcher>();
    auto* staying = Engine::GameObject::Create("Staying")->AddComponent<ReturnWatcher>();
    ASSERT_TRUE(
        pool->AddBeforeReturnEvent(clone, IPoolManager::PoolEvent(staying, &ReturnWatcher::OnReturn)));
    // Added second, so its turn comes first. The callback of the living object has to run after
    // the dead one was passed over.
    ASSERT_TRUE(pool->AddBeforeReturnEvent(clone, IPoolManager::PoolEvent(gone, &ReturnWatcher::OnReturn)));
    Engine::DestroyImmediate(gone->GetGameObject());
    EXPECT_TRUE(pool->ReturnToPool(clone));
    EXPECT_EQ(staying->calls, 1);
    // The dead target is skipped quietly: it is not called, and it is not logged like a callback
    // that throws.
    EXPECT_EQ(tw.Log().Count(Engine::LogLevel::Error), 0u);
}

// A refill creates clones, whose Awake may take from another pool and so add
// a fill request while the refill is working on its own.
TEST_F(PoolManagerTest, ARefillWhoseCloneEmptiesAnotherPoolKeepsBothRequests) {
    Start();
    Engine::GameObject* plain = Template("Plain");
    Engine::GameObject* taker = Template("Taker");
    // Three parked Plains are just enough: two go to the first two Takers and the third to the one
    // that the refill makes.
    pool->InitPoolingPrefab(plain, 3);
    TakesOnAwake::pool = pool;
    TakesOnAwake::helper = plain;
    pool->GetFromPool(taker); // a pool of two Takers; each took a Plain
    pool->GetFromPool(taker); // the Taker pool is empty: its refill is the only request
    // Both Takers took a Plain when they were created, the one left parked too, so 3 - 2 leaves
    // one.
    ASSERT_EQ(pool->VacantCount("Plain"), 1u);
    ASSERT_EQ(pool->FillRequestCount(), 1u);

    tw.Step(1, 0.05f); // the refill's new Taker takes the last Plain
    // Static fields outlast this test's world, and a Taker made later must not reach into a pool
    // that is gone.
    TakesOnAwake::pool = nullptr;
    TakesOnAwake::helper = nullptr;
    EXPECT_EQ(pool->VacantCount("Taker"), 1u);
    EXPECT_EQ(pool->VacantCount("Plain"), 0u);
    // The Plain request was added while the refill was going through its requests. Both have to
    // survive that: Taker has 3 - 1 = 2 left to make, and Plain still waits for all of its 3.
    ASSERT_EQ(pool->FillRequestCount(), 2u);
    ASSERT_NE(pool->FindFillRequest("Taker"), nullptr);
    EXPECT_EQ(pool->FindFillRequest("Taker")->ToFillCount, 2);
    ASSERT_NE(pool->FindFillRequest("Plain"), nullptr);
    EXPECT_EQ(pool->FindFillRequest("Plain")->ToFillCount, 3);
}

// Registers the class under the name the templates use in "type". The declared interface lets the
// pool recognise the class as initable.
FF_TYPE(Counter, "Tests.Pool.Counter", Engine::Behaviour) {
    t.Implements<IInitable>();
}

// Declares no interface of its own: with Counter as its base it is initable too, which is why the
// Both template lists two classes.
FF_TYPE(SubCounter, "Tests.Pool.SubCounter", Counter) {}

FF_TYPE(Marker, "Tests.Pool.Marker", Engine::Behaviour) {}

FF_TYPE(ReturnWatcher, "Tests.Pool.ReturnWatcher", Engine::Behaviour) {}

FF_TYPE(TakesOnAwake, "Tests.Pool.TakesOnAwake", Engine::Behaviour) {}

} // namespace Tests::Pool

/*
 * Checks what Instantiate makes of templates and live objects: references inside the copied
 * hierarchy lead to the copy, those outside are kept, and a clone has its own identity and
 * lifecycle even in reused memory. The fixture writes the Crate template to a private folder
 * before its world opens it. Recorder components report their hooks to a shared journal, which the
 * tests compare with the calls they expect. Destroyed clones go away in the next step of the
 * world, so tests step before they count objects or read handles.
 */
#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/Recycler.hpp"
#include "tests/engine/core/Recorder.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <set>

using namespace Engine;

namespace CloneTests {

// Holds one field of each kind a clone has to treat correctly: references to an object, to a
// component and in a list, one reference meant for an object outside the hierarchy, and a plain
// number.
class Linker : public Behaviour {
    FF_OBJECT(Linker)
public:
    Ref<GameObject> Inside;
    Ref<CoreTests::Recorder> InsideRecorder;
    Ref<GameObject> Outside;
    std::vector<Ref<Transform>> Bones;
    int Power = 0;
};

FF_TYPE(Linker, "CloneTests.Linker", Behaviour) {
    t.Field("Inside", &Linker::Inside)
        .Field("InsideRecorder", &Linker::InsideRecorder)
        .Field("Outside", &Linker::Outside)
        .Field("Bones", &Linker::Bones)
        .Field("Power", &Linker::Power);
}

namespace {

// A private assets folder with one object template.
class Cloning : public ::testing::Test {
protected:
    // Writes the template and hands the folder back, so that the initializer of tw can call it.
    // The file has to exist before the world is constructed, and SetUp would run too late for
    // that.
    static const Testing::TempDir& MakeAssets(const Testing::TempDir& dir) {
        // References are written as paths from the template's root. "Crate/Lid" gives the object
        // for Inside, its Recorder for InsideRecorder and its Transform for Bones, according to
        // the type of the field. The root is inactive, so clones run no hooks until a test
        // activates them.
        dir.Write("prefabs/Crate.json", R"({"object": {
            "name": "Crate", "active": false, "layer": 9,
            "components": [{"type": "CloneTests.Linker", "Power": 3, "Inside": "Crate/Lid",
                            "InsideRecorder": "Crate/Lid", "Bones": ["Crate", "Crate/Lid"]}],
            "children": [{"name": "Lid", "transform": {"Position": [0, 1, 0]},
                          "components": [{"type": "CoreTests.Recorder", "Tag": "lid"}]}]}})");
        return dir;
    }
    void SetUp() override { CoreTests::Journal::Clear(); }
    // Has to stay above tw, whose initializer uses it.
    Testing::TempDir assets{"ff_clone"};
    Testing::TestWorld tw{MakeAssets(assets).Path()};
};

TEST_F(Cloning, TemplateCloneRemapsInnerReferencesAndStartsWithTheTemplatesActiveFlag) {
    GameObject* tmpl = AssetDatabase::LoadTemplate("Crate");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_TRUE(tmpl->IsTemplate());
    EXPECT_TRUE(CoreTests::Journal::Lines().empty()) << "templates never get lifecycle calls";

    GameObject* c = Instantiate(tmpl, Vector3(5, 0, 0), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(c->GetName(), "Crate(Clone)");
    EXPECT_FALSE(c->IsActiveSelf()) << "a clone starts with its template's active flag";
    EXPECT_EQ(c->GetLayer(), 9);
    auto* l = c->GetComponent<Linker>();
    GameObject* lid = c->GetTransform()->Find("Lid")->GetGameObject();
    EXPECT_EQ(l->Power, 3);
    EXPECT_EQ(l->Inside.Get(), lid);
    EXPECT_EQ(l->InsideRecorder.Get(), lid->GetComponent<CoreTests::Recorder>());
    ASSERT_EQ(l->Bones.size(), 2u);
    EXPECT_EQ(l->Bones[0].Get(), c->GetTransform());
    EXPECT_EQ(l->Bones[1].Get(), lid->GetTransform());
    // Lid keeps its local position (0, 1, 0) under a clone placed at (5, 0, 0), which gives (5, 1,
    // 0) in the world.
    EXPECT_NEAR(lid->GetTransform()->GetPosition().x, 5.0f, 1e-6);
    EXPECT_NEAR(lid->GetTransform()->GetPosition().y, 1.0f, 1e-6);
    // The clone is still inactive, so nothing has been called. Its tag is already set when Awake
    // runs, hence "lid:Awake" and not the default tag.
    EXPECT_TRUE(CoreTests::Journal::Lines().empty());
    c->SetActive(true);
    EXPECT_THAT(CoreTests::Journal::Lines(), ::testing::ElementsAre("lid:Awake", "lid:OnEnable"));
    // The template itself is untouched.
    EXPECT_EQ(tmpl->GetComponent<Linker>()->Inside.Get(), tmpl->GetTransform()->Find("Lid")->GetGameObject());
}

TEST_F(Cloning, LiveCloneKeepsOutsideReferencesAndLandsUnderParent) {
    GameObject* world = GameObject::Create("WorldThing");
    GameObject* src = GameObject::Create("Src");
    GameObject* inner = GameObject::Create("Inner", src->GetTransform());
    auto* l = src->AddComponent<Linker>();
    l->Inside = inner;
    l->Outside = world;
    // The enabled flag is part of what a clone copies, just like the fields.
    l->SetEnabled(false);
    GameObject* parent = GameObject::Create("Parent");
    parent->GetTransform()->SetPosition({0, 10, 0});

    GameObject* c = Instantiate(src, parent->GetTransform());
    auto* cl = c->GetComponent<Linker>();
    EXPECT_EQ(c->GetTransform()->GetParent(), parent->GetTransform());
    EXPECT_EQ(cl->Inside.Get(), c->GetTransform()->GetChild(0)->GetGameObject());
    EXPECT_EQ(cl->Outside.Get(), world) << "references outside the cloned hierarchy are kept";
    EXPECT_FALSE(cl->IsEnabled());
    EXPECT_TRUE(c->IsActiveInHierarchy());
    // Instantiating a component clones the object it sits on and returns the matching component of
    // the copy. The Recorder is added to inner only now, after the clone of Src was made.
    auto* rec =
        Instantiate(inner->AddComponent<CoreTests::Recorder>(), Vector3(1, 2, 3), Quaternion(1, 0, 0, 0));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetGameObject()->GetName(), "Inner(Clone)");
    EXPECT_EQ(rec->GetTransform()->GetPosition(), Vector3(1, 2, 3));
}

TEST_F(Cloning, ManyClonesAndDestroysLeaveNoObjectsBehind) {
    GameObject* tmpl = AssetDatabase::LoadTemplate("Crate");
    // Counted after the template is loaded, so that only the clones change the number.
    const size_t base = tw.World().LiveObjectCount();
    std::vector<GameObject*> clones;
    for (int i = 0; i < 50; ++i)
        clones.push_back(Instantiate(tmpl));
    // Each clone is two game objects, Crate and Lid, so 50 clones add 100. Their components are
    // not counted.
    EXPECT_EQ(tw.World().LiveObjectCount(), base + 100);
    for (auto* c : clones)
        Destroy(c);
    tw.Step(1);
    EXPECT_EQ(tw.World().LiveObjectCount(), base);
}

// Cloned and destroyed again and again, a template's clones take the memory
// of the ones before (the recycler hands it out again) and are still new
// objects in every other way: new ids, the whole lifecycle, nothing carried
// over, and handles to the old ones read none.
TEST_F(Cloning, CloneAndDestroyReusesTheMemoryButMakesNewObjects) {
    GameObject* tmpl = AssetDatabase::LoadTemplate("Crate");
    ASSERT_NE(tmpl, nullptr);
    // Runs one clone through its whole life and returns the Value its Recorder had at first.
    // Before the clone is destroyed, 42 and 99 are written into it, so that a later clone in the
    // same memory would show them if anything were carried over.
    auto cycle = [&](Ref<GameObject>* keep) {
        GameObject* c = Instantiate(tmpl);
        c->SetActive(true);
        tw.Step(1);
        auto* lid = c->GetTransform()->Find("Lid")->GetGameObject()->GetComponent<CoreTests::Recorder>();
        const int value = lid->Value;
        lid->Value = 42;
        c->GetComponent<Linker>()->Power = 99;
        // The handle is taken while the clone lives, so the caller can check that it reads none
        // afterwards.
        if (keep)
            *keep = Ref<GameObject>(c);
        Destroy(c);
        tw.Step(1);
        return value;
    };
    std::set<int64_t> ids;
    std::set<const void*> addresses;
    // One full cycle, then a second clone that is inspected while the old handle is still held.
    // This second clone is never activated, so it adds none of the lifecycle lines counted below.
    auto round = [&] {
        Ref<GameObject> old;
        EXPECT_EQ(cycle(&old), 0) << "a setting changed on the clone before";
        EXPECT_FALSE(old) << "destroyed, though its memory is used again";
        GameObject* c = Instantiate(tmpl);
        addresses.insert(c);
        ids.insert(c->GetInstanceID());
        EXPECT_EQ(c->GetComponent<Linker>()->Power, 3);
        EXPECT_EQ(c->GetComponent<Linker>()->Inside.Get(), c->GetTransform()->Find("Lid")->GetGameObject());
        EXPECT_FALSE(old) << "a handle to the old clone does not lead to the new one at its place";
        Destroy(c);
        tw.Step(1);
    };
    for (int i = 0; i < 3; ++i)
        round(); // the blocks a round needs have been freed once
    // The warm-up rounds are dropped from the records, so the checks below cover exactly the five
    // rounds that follow.
    CoreTests::Journal::Clear();
    ids.clear();
    addresses.clear();
    const size_t fromHeap = Recycler::HeapAllocations();
    for (int i = 0; i < 5; ++i)
        round();
    // Five different ids at fewer than five addresses show new objects in reused memory.
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_LT(addresses.size(), 5u) << "the memory of destroyed clones is taken again";
    EXPECT_EQ(Recycler::HeapAllocations(), fromHeap) << "no block of a clone came from the heap";
    // The lifecycle of each active clone, whole, once per clone.
    const std::vector<std::string> once = {"lid:Awake", "lid:OnEnable", "lid:Start", "lid:OnDisable",
                                           "lid:OnDestroy"};
    std::vector<std::string> expected, seen;
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), once.begin(), once.end());
    // Lines of other hooks, such as Update, are filtered out. What remains must be the group of
    // five, five times over and in this order, 25 lines in all.
    for (const std::string& line : CoreTests::Journal::Lines())
        if (std::find(once.begin(), once.end(), line) != once.end())
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

TEST_F(Cloning, BrokenTemplateIsAnErrorAndNone) {
    assets.Write(
        "prefabs/Bad.json",
        R"({"object": {"name": "Bad", "components": [{"type": "CloneTests.Linker", "Power": "x"}]}})");
    // The file was added after the fixture's world had opened the folder, so a second world is
    // opened on it, and the error is looked for in that world's log.
    Testing::TestWorld fresh{assets.Path()};
    EXPECT_EQ(AssetDatabase::LoadTemplate("Bad"), nullptr);
    EXPECT_TRUE(
        fresh.Log().ContainsSubstring(LogLevel::Error, "Bad.json: object 'Bad', field 'Linker.Power'"));
}

} // namespace
} // namespace CloneTests

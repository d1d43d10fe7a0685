/*
 * Checks which UI object receives pointer events, and in what order. The tests place images on a
 * canvas, attach probes that record event names, drive the pointer or fingers by screen position,
 * and compare the records with the expected sequence. A plain click is recorded as down, init, up,
 * click, so tests that only count expect four entries per click. Records grow until they are
 * cleared, so later checks in a test depend on the clicks before them. The last test calls the
 * router's raycasts directly, without any input.
 */
#include "tests/engine/ui/UiFixture.hpp"

#include "engine/render/Camera.hpp"

#include <gmock/gmock.h>

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using UiTests::EventProbe;
using UiTests::UiTest;

namespace {

class EventRouting : public UiTest {
protected:
    // The probe sits on the image's own object, so whatever is routed to that object lands in the
    // returned probe's lists.
    EventProbe* Probe(Image* img) { return img->GetGameObject()->AddComponent<EventProbe>(); }
};

TEST_F(EventRouting, ClickGoesToTheTopmostTargetOnly) {
    GameObject* canvas = MakeCanvas();
    EventProbe* back = Probe(MakeImage(canvas, "Back", {0, 0}, {400, 400}));
    EventProbe* front = Probe(MakeImage(canvas, "Front", {0, 0}, {200, 200}));
    // Both images cover the centre. Front reaches 100 units out from it and Back 200, which is why
    // 150, 150 further down hits Back alone.
    Click(Px({0, 0}));
    EXPECT_THAT(front->events, ElementsAre("down", "init", "up", "click"));
    EXPECT_THAT(back->events, IsEmpty());
    // Outside the front one but inside the back one.
    Click(Px({150, 150}));
    // Exactly one click is on record, because the first one left this list empty.
    EXPECT_THAT(back->events, ElementsAre("down", "init", "up", "click"));

    // Moving the back one to the last sibling puts it on top.
    back->events.clear();
    // Both records are emptied, so the next checks see just the click made after the reordering.
    front->events.clear();
    back->GetTransform()->SetAsLastSibling();
    Click(Px({0, 0}));
    EXPECT_THAT(back->events, ElementsAre("down", "init", "up", "click"));
    EXPECT_THAT(front->events, IsEmpty());
}

TEST_F(EventRouting, NonTargetsInactiveObjectsAndBlockingGroupsLetPointersThrough) {
    GameObject* canvas = MakeCanvas();
    EventProbe* back = Probe(MakeImage(canvas, "Back", {0, 0}, {400, 400}));
    Image* cover = MakeImage(canvas, "Cover", {0, 0}, {400, 400});
    EventProbe* coverProbe = Probe(cover);

    // Cover lies on top with the same size as Back, so Back can get a click only when Cover is
    // passed over. Its total then grows by four: 4, 8 and finally 12.
    cover->RaycastTarget = false;
    Click(Px({0, 0}));
    EXPECT_EQ(back->events.size(), 4u);

    cover->RaycastTarget = true;
    cover->GetGameObject()->AddComponent<CanvasGroup>()->BlocksRaycasts = false;
    Click(Px({0, 0}));
    EXPECT_EQ(back->events.size(), 8u);

    // Blocking again, Cover takes this click itself. Its count of exactly four also shows that the
    // two earlier clicks never reached it, and Back stays at eight.
    cover->GetGameObject()->GetComponent<CanvasGroup>()->BlocksRaycasts = true;
    Click(Px({0, 0}));
    EXPECT_EQ(coverProbe->events.size(), 4u);

    cover->GetGameObject()->SetActive(false);
    Click(Px({0, 0}));
    EXPECT_EQ(back->events.size(), 12u);
}

TEST_F(EventRouting, HandlersOnAnAncestorReceiveEventsOfTheirChildren) {
    GameObject* canvas = MakeCanvas();
    Image* button = MakeImage(canvas, "Button", {0, 0}, {300, 100});
    EventProbe* probe = Probe(button);
    // The label covers the whole button and has no probe, so an event that starts at the label has
    // to climb to the parent to be recorded.
    Text* label = MakeRect(button->GetGameObject(), "Label", {0, 0}, {300, 100})->AddComponent<Text>();
    label->SetText("Press");
    Click(Px({0, 0}));
    EXPECT_THAT(probe->events, ElementsAre("down", "init", "up", "click"));
    // Selection follows the object that handles the press, not the label drawn above it.
    EXPECT_EQ(EventSystem::CurrentSelected(), button->GetGameObject());
}

TEST_F(EventRouting, ReleaseOutsideThePressedObjectIsNoClick) {
    GameObject* canvas = MakeCanvas();
    EventProbe* a = Probe(MakeImage(canvas, "A", {-200, 0}, {200, 200}));
    EventProbe* b = Probe(MakeImage(canvas, "B", {200, 0}, {200, 200}));
    // A covers x from -300 to -100 and B from 100 to 300, so the press and the release fall on
    // different images.
    Press(Px({-200, 0}));
    Release(Px({200, 0}));
    // The press ends on A with its up; no click anywhere.
    EXPECT_THAT(a->events, ElementsAre("down", "init", "up"));
    EXPECT_THAT(b->events, IsEmpty());
}

TEST_F(EventRouting, DragStartsPastTheThresholdAndEndsOnRelease) {
    GameObject* canvas = MakeCanvas();
    EventProbe* p = Probe(MakeImage(canvas, "Pad", {0, 0}, {800, 800}));
    // The offsets below are added after the conversion by Px, so they are screen pixels, the unit
    // of the threshold.
    const Vector2 start = Px({0, 0});
    Press(start);
    EXPECT_THAT(p->events, ElementsAre("down", "init"));
    Move(start + Vector2(4, 0)); // under the 10 pixel threshold
    EXPECT_EQ(p->events.size(), 2u);
    // This is 8 pixels from the last position but 12 from the press, so the drag starts only if
    // the distance is counted from the press. One move yields both begin and the first drag.
    Move(start + Vector2(12, 0));
    Move(start + Vector2(20, 0));
    Release(start + Vector2(20, 0));
    // The release is still over the pad, so a click comes even after a drag. It arrives between up
    // and end.
    EXPECT_THAT(p->events, ElementsAre("down", "init", "begin", "drag", "drag", "up", "click", "end"));
    // Entry 3 belongs to the first drag, after down, init and begin. It carries the current
    // pointer position, not the place of the press.
    EXPECT_EQ(p->positions[3], start + Vector2(12, 0));
}

TEST_F(EventRouting, AHandlerCanSwitchTheDragThresholdOff) {
    GameObject* canvas = MakeCanvas();
    EventProbe* p = Probe(MakeImage(canvas, "Pad", {0, 0}, {800, 800}));
    // Set before the press. One pixel of movement, far below the usual 10, is then enough for
    // begin and drag.
    p->disableThreshold = true;
    const Vector2 start = Px({0, 0});
    Press(start);
    Move(start + Vector2(1, 0));
    EXPECT_THAT(p->events, ElementsAre("down", "init", "begin", "drag"));
    // A still pointer does not drag.
    tw.Step();
    EXPECT_EQ(p->events.size(), 4u);
}

TEST_F(EventRouting, TouchesRouteIndependentlyWithTheirFingerIds) {
    GameObject* canvas = MakeCanvas();
    EventProbe* left = Probe(MakeImage(canvas, "Left", {-300, 0}, {300, 300}));
    EventProbe* right = Probe(MakeImage(canvas, "Right", {300, 0}, {300, 300}));
    // Both fingers land in the same frame, with ids that are neither zero nor consecutive, so ids
    // cannot be mistaken for positions in a list.
    input->TouchDown(3, Px({-300, 0}));
    input->TouchDown(7, Px({300, 0}));
    tw.Step();
    // The finger that landed last lifts first. The other must keep its press through that frame to
    // end in a click of its own.
    input->TouchUp(7, Px({300, 0}));
    tw.Step();
    input->TouchUp(3, Px({-300, 0}));
    tw.Step();
    EXPECT_THAT(left->events, ElementsAre("down", "init", "up", "click"));
    EXPECT_THAT(left->pointerIds, ElementsAre(3, 3, 3, 3));
    EXPECT_THAT(right->events, ElementsAre("down", "init", "up", "click"));
    EXPECT_THAT(right->pointerIds, ElementsAre(7, 7, 7, 7));
    // A lifted finger's entry is dropped, so the pointer map does not keep ids that are no longer
    // touching.
    EXPECT_TRUE(UiSystem::Ensure().Router().Pointers().count(3) == 0);
}

TEST_F(EventRouting, DestroyingTheTargetDuringItsEventIsSafe) {
    GameObject* canvas = MakeCanvas();
    Image* img = MakeImage(canvas, "Doomed", {0, 0}, {200, 200});
    Button* b = img->GetGameObject()->AddComponent<Button>();
    int clicks = 0;
    // The listener destroys the very object whose click is still being delivered, so the router
    // must cope with its target going away in the middle of the event.
    b->OnClick.AddListener([&] {
        ++clicks;
        Destroy(img->GetGameObject());
    });
    Click(Px({0, 0}));
    // The button is gone by now, so this click finds no listener and the count stays at one.
    Click(Px({0, 0}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventRouting, RaycastSeesWorldSpaceCanvasesThroughTheCamera) {
    GameObject* camGo = GameObject::Create("Camera");
    camGo->GetTransform()->SetPosition({0, 0, -10});
    camGo->AddComponent<Camera>();
    GameObject* wc = GameObject::CreateUI("World");
    Canvas* c = wc->AddComponent<Canvas>();
    c->RenderMode = RenderMode::WorldSpace;
    c->UpdateScreenLayout();
    wc->GetRectTransform()->SetSizeDelta({200, 200});
    // 200 units at a scale of 0.01 make a board 2 world units wide around the origin, straight
    // ahead of the camera.
    wc->GetRectTransform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    EventProbe* p = Probe(MakeImage(wc, "Board", {0, 0}, {200, 200}));
    // Raw screen pixels, without Px: the middle of a 540 x 960 screen, where the camera's axis
    // meets the board. The click near the corner below misses it.
    Click({270, 480});
    EXPECT_THAT(p->events, ElementsAre("down", "init", "up", "click"));
    Click({20, 20});
    EXPECT_EQ(p->events.size(), 4u);
}

// The topmost-only raycast and the one into a kept list give what the full
// list does: every target under the point, topmost first, the list emptied
// of what an earlier raycast left in it.
TEST_F(EventRouting, RaycastsAgreeOnTheTargetsUnderAPoint) {
    GameObject* canvas = MakeCanvas();
    Image* back = MakeImage(canvas, "Back", {0, 0}, {400, 400});
    Image* front = MakeImage(canvas, "Front", {0, 0}, {200, 200});
    // Reused through the whole loop, so hits left over from an earlier point would show up as
    // extra entries.
    std::vector<RaycastResult> kept;
    struct Case {
        Vector2 at;
        std::vector<Graphic*> expected;
    };
    // The one-hit and no-hit points follow a point with two hits, so the kept list has to shrink.
    // The last point fills it again.
    const Case cases[] = {
        {Px({0, 0}), {front, back}},
        {Px({150, 150}), {back}},
        {Px({500, 500}), {}},
        {Px({-50, 50}), {front, back}},
    };
    for (const Case& c : cases) {
        const std::vector<RaycastResult> all = UiEventRouter::RaycastAll(c.at);
        UiEventRouter::RaycastAll(c.at, kept);
        std::vector<Graphic*> got, gotKept;
        for (const RaycastResult& r : all)
            got.push_back(r.graphic);
        for (const RaycastResult& r : kept)
            gotKept.push_back(r.graphic);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(gotKept, c.expected);
        const RaycastResult top = UiEventRouter::Raycast(c.at);
        if (c.expected.empty()) {
            EXPECT_FALSE(top.IsValid());
        } else {
            EXPECT_EQ(top.graphic, c.expected.front());
            EXPECT_EQ(top.gameObject.Get(), c.expected.front()->GetGameObject());
            EXPECT_EQ(top.canvas, all.front().canvas);
            EXPECT_EQ(top.worldPosition, all.front().worldPosition);
        }
    }
}

} // namespace

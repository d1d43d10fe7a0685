/*
 * Drives buttons, sliders and drop-downs with simulated touches and checks the value, look and
 * events that result. The fixtures build a canvas and a widget through Make and log what
 * OnValueChanged reports in changes, so a test can tell a silent change from a raised one.
 * Positions are given either in screen pixels or in canvas units turned into pixels by Px.
 * Destroyed objects are checked only after tw.Step, because Destroy takes effect with the frame.
 */
#include "tests/engine/ui/UiFixture.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/render/Camera.hpp"

#include <gmock/gmock.h>

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using UiTests::UiTest;

namespace {

class Widgets : public UiTest {};

TEST_F(Widgets, ButtonClicksOnlyWhenPressedAndReleasedOnItWhileInteractable) {
    GameObject* canvas = MakeCanvas();
    Image* img = MakeImage(canvas, "Button", {0, 0}, {300, 120}, Color(1, 0, 0, 1));
    Button* b = img->GetGameObject()->AddComponent<Button>();
    int clicks = 0;
    b->OnClick.AddListener([&] { ++clicks; });

    Press(Px({0, 0}));
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(img->GetTint(), b->PressedColor);
    Release(Px({0, 0}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(img->GetTint(), b->NormalColor);

    Press(Px({0, 0}));
    // The button reaches 150 units sideways and 60 up or down from the centre, so (400, 400) is
    // outside it. A press that began on the button but ends there must not count.
    Release(Px({400, 400}));
    EXPECT_EQ(clicks, 1);

    b->Interactable = false;
    Click(Px({0, 0}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(img->GetTint(), b->DisabledColor);

    b->Interactable = true;
    // The button's own flag is true again here, so only the group on the same object can be what
    // blocks the click.
    img->GetGameObject()->AddComponent<CanvasGroup>()->Interactable = false;
    Click(Px({0, 0}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ListenersCanBeRemovedById) {
    UiEvent<int> e;
    std::vector<int> seen;
    // The id returned by AddListener is the only handle for removal. Invoke(1) reaches both
    // listeners and gives 1 and 10; after the removal Invoke(2) reaches just the second and gives
    // 20.
    const int a = e.AddListener([&](int v) { seen.push_back(v); });
    e.AddListener([&](int v) { seen.push_back(v * 10); });
    e.Invoke(1);
    e.RemoveListener(a);
    e.Invoke(2);
    EXPECT_THAT(seen, ElementsAre(1, 10, 20));
}

class SliderTest : public UiTest {
protected:
    // A horizontal slider of 800 x 60 units centred on the canvas (400 x 30 pixels, x 70..470).
    Slider* Make(float min, float max, bool whole) {
        GameObject* canvas = MakeCanvas();
        Image* back = MakeImage(canvas, "Slider", {0, 0}, {800, 60});
        GameObject* fill = GameObject::CreateUI("Fill", back->GetTransform());
        fill->AddComponent<Image>();
        Slider* s = back->GetGameObject()->AddComponent<Slider>();
        s->MinValue = min;
        s->MaxValue = max;
        s->WholeNumbers = whole;
        s->FillRect = Ref<RectTransform>(fill->GetRectTransform());
        // The start value is set before the listener is added and without notifying, so changes is
        // empty when a test begins.
        s->SetValueWithoutNotify(min);
        s->OnValueChanged.AddListener([this](float v) { changes.push_back(v); });
        return s;
    }
    // Turns a fraction of the slider's length into a screen point at mid-height: 0.25 gives x =
    // 170, and 1.5 gives x = 670, which is 200 pixels past the right end.
    static Vector2 At(float t) { return {70 + 400 * t, 480}; }
    std::vector<float> changes;
};

TEST_F(SliderTest, PressAndDragSetTheValueAlongTheSlider) {
    Slider* s = Make(0, 1, false);
    Press(At(0.25f));
    EXPECT_NEAR(s->GetValue(), 0.25f, 1e-3);
    Move(At(0.75f));
    EXPECT_NEAR(s->GetValue(), 0.75f, 1e-3);
    Move(At(1.5f)); // past the end
    EXPECT_FLOAT_EQ(s->GetValue(), 1.0f);
    Release(At(1.5f));
    // One change for the press and one for each move. The release comes at the same clamped value
    // of 1 and adds none.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_NEAR(changes[0], 0.25f, 1e-3);
    EXPECT_FLOAT_EQ(changes[2], 1.0f);
    // The fill stretches to the value.
    EXPECT_FLOAT_EQ(s->FillRect->anchorMax.x, 1.0f);
}

// At a scale of 0.01 the 400 x 100 canvas is 4 x 1 world units, straight ahead of the camera, so
// the middle of the screen presses the middle of the slider.
TEST_F(SliderTest, DragOnAWorldSpaceSliderOutlivesThePressCamera) {
    // The camera the press was seen through goes away while the finger is still down.
    GameObject* camGo = GameObject::Create("Camera");
    camGo->GetTransform()->SetPosition({0, 0, -10});
    camGo->AddComponent<Camera>();
    GameObject* wc = GameObject::CreateUI("World");
    Canvas* c = wc->AddComponent<Canvas>();
    c->RenderMode = RenderMode::WorldSpace;
    c->UpdateScreenLayout();
    wc->GetRectTransform()->SetSizeDelta({400, 100});
    wc->GetRectTransform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    Image* back = MakeImage(wc, "Slider", {0, 0}, {400, 100});
    Slider* s = back->GetGameObject()->AddComponent<Slider>();
    s->SetValueWithoutNotify(0);
    Press({270, 480});
    EXPECT_NEAR(s->GetValue(), 0.5f, 0.05f);
    Destroy(camGo);
    // Lets the frame finish the destruction; the check that follows makes sure the drag really
    // goes on with no main camera.
    tw.Step();
    ASSERT_EQ(Camera::Main(), nullptr);
    Move({300, 480});
    Move({330, 480});
    Release({330, 480});
    // The moves after the camera has gone must leave the value where the press put it.
    EXPECT_NEAR(s->GetValue(), 0.5f, 0.05f);
}

// On a range of 0 to 10 the press at 0.33 gives 3.3 and the move to 0.34 gives 3.4; both round to
// 3, so only the first is reported.
TEST_F(SliderTest, WholeNumbersRoundAndUnchangedValuesRaiseNothing) {
    Slider* s = Make(0, 10, true);
    Press(At(0.33f));
    EXPECT_FLOAT_EQ(s->GetValue(), 3.0f);
    Move(At(0.34f)); // still 3
    Release(At(0.34f));
    EXPECT_THAT(changes, ElementsAre(3.0f));
    s->SetValue(7.6f);
    EXPECT_FLOAT_EQ(s->GetValue(), 8.0f);
    s->SetValue(-5);
    EXPECT_FLOAT_EQ(s->GetValue(), 0.0f);
    // The value becomes 4 with no event, which is why the log below ends with the 0 from the
    // clamped -5. The normalized value is then 4 / 10.
    s->SetValueWithoutNotify(4);
    EXPECT_THAT(changes, ElementsAre(3.0f, 8.0f, 0.0f));
    EXPECT_NEAR(s->NormalizedValue(), 0.4f, 1e-6);
}

class DropdownTest : public UiTest {
protected:
    // Builds a drop-down centred at y = 200 and 100 units high, so its lower edge is at y = 150.
    // With items of 100 units the item centres lie at y = 100, 0 and -100, which are the points
    // the tests click.
    Dropdown* Make(std::vector<std::string> options) {
        canvas = MakeCanvas();
        Image* img = MakeImage(canvas, "Dropdown", {0, 200}, {400, 100});
        Text* caption = MakeRect(img->GetGameObject(), "Label", {0, 0}, {400, 100})->AddComponent<Text>();
        Dropdown* d = img->GetGameObject()->AddComponent<Dropdown>();
        d->CaptionText = Ref<Text>(caption);
        d->ItemHeight = 100;
        d->AddOptions(options);
        d->OnValueChanged.AddListener([this](int v) { changes.push_back(v); });
        return d;
    }
    // Holds the canvas of the latest Make; a second call puts another canvas here, while changes
    // goes on collecting from both drop-downs.
    GameObject* canvas = nullptr;
    std::vector<int> changes;
};

TEST_F(DropdownTest, ChoosingAnItemSelectsItRaisesOnceAndCloses) {
    Dropdown* d = Make({"English", "Deutsch", "Français"});
    EXPECT_EQ(d->CaptionText->GetText(), "English");
    Click(Px({0, 200}));
    ASSERT_TRUE(d->IsExpanded());
    // Taken while the list is open, because the reference turns false once the object is destroyed
    // and so can still be asked after closing.
    Ref<GameObject> list(d->ListObject());
    EXPECT_EQ(list->GetTransform()->GetChildCount(), 3);
    // Items hang below the drop-down, 100 units each: the third is 250 units under its centre.
    Click(Px({0, 200 - 50 - 250}));
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(d->GetValue(), 2);
    EXPECT_EQ(d->CaptionText->GetText(), "Français");
    EXPECT_THAT(changes, ElementsAre(2));
    tw.Step();
    EXPECT_FALSE(list); // destroyed with the frame
}

TEST_F(DropdownTest, ClickingElsewhereClosesWithoutAChangeAndSameChoiceRaisesNothing) {
    Dropdown* d = Make({"Low", "Medium", "High"});
    Click(Px({0, 200}));
    ASSERT_TRUE(d->IsExpanded());
    Click(Px({0, 800}));
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_THAT(changes, IsEmpty());

    Click(Px({0, 200}));
    // y = 100 is the first item. Option 0 is selected from the start, so choosing it must raise no
    // event.
    Click(Px({0, 200 - 50 - 50})); // the first item, already chosen
    EXPECT_THAT(changes, IsEmpty());
    EXPECT_EQ(d->GetValue(), 0);
}

TEST_F(DropdownTest, AnOpenListGoesWithItsDropdownAndWithTheWorld) {
    Dropdown* d = Make({"A", "B"});
    Click(Px({0, 200}));
    ASSERT_TRUE(d->IsExpanded());
    Ref<GameObject> list(d->ListObject());
    Destroy(d->GetGameObject());
    tw.Step();
    EXPECT_FALSE(list);
    // A second drop-down left open when the world ends.
    Dropdown* e = Make({"C", "D"});
    // The test ends with this list still open on purpose: tearing down the world has to cope with
    // it.
    Click(Px({0, 200}));
    EXPECT_TRUE(e->IsExpanded());
}

TEST_F(DropdownTest, RefillingOptionsResetsTheValueSilently) {
    Dropdown* d = Make({"A", "B", "C"});
    d->SetValue(2);
    d->ClearOptions();
    d->AddOptions({"X", "Y"});
    d->SetValueWithoutNotify(1);
    EXPECT_EQ(d->CaptionText->GetText(), "Y");
    // With two options 5 becomes index 1, which is already the value, so the log still holds only
    // the 2 from before the refill.
    d->SetValue(5); // clamped to the last option
    EXPECT_EQ(d->GetValue(), 1);
    EXPECT_THAT(changes, ElementsAre(2));
}

// A canvas drawn over the drop-down's (an ad banner) neither hides the open
// list nor takes its taps; a tap on it closes the list like any other.
TEST_F(DropdownTest, AnOpenListIsOverEveryOtherCanvas) {
    Dropdown* d = Make({"A", "B", "C"});
    GameObject* banner = MakeCanvas("Banner");
    banner->GetComponent<Canvas>()->SortingOrder = 500;
    // Lies at y = -100, right across the third item, on a canvas with a sorting order of 500. The
    // click there must still choose option 2.
    MakeImage(banner, "Strip", {0, 200 - 50 - 250}, {1080, 100}); // over the third item
    MakeImage(banner, "Corner", {0, 800}, {1080, 100});
    Click(Px({0, 200}));
    ASSERT_TRUE(d->IsExpanded());
    Click(Px({0, 200 - 50 - 250}));
    EXPECT_EQ(d->GetValue(), 2);
    EXPECT_THAT(changes, ElementsAre(2));
    Click(Px({0, 200}));
    ASSERT_TRUE(d->IsExpanded());
    Click(Px({0, 800}));
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_THAT(changes, ElementsAre(2));
}

// The open list's items follow the caption's font as it is when the list
// opens (a localized caption changes it with the language); an option with a
// font of its own keeps it, and refilling the options drops those fonts.
TEST_F(DropdownTest, ItemsAreDrawnInTheCaptionsFontUnlessAnOptionHasItsOwn) {
    Font* dejavu = AssetDatabase::Load<Font>("DejaVuSans.ttf");
    Font* cjk = AssetDatabase::Load<Font>("WenQuanYiMicroHei.ttc");
    ASSERT_TRUE(dejavu && cjk);
    Dropdown* d = Make({"Low", "High", "日本語"});
    d->ItemFont = Ref<Font>(dejavu);
    d->CaptionText->Font = Ref<Font>(cjk);
    // An empty reference means the option has no font of its own; only the third option sets one.
    d->OptionFonts = {Ref<Font>(), Ref<Font>(), Ref<Font>(dejavu)};
    // Opens the list anew on each call, so every result reflects the fonts as they are set at that
    // moment. The texts are read before Hide, while the list object still exists.
    auto itemFonts = [&] {
        d->Show();
        std::vector<Font*> fonts;
        for (Text* t : d->ListObject()->GetComponentsInChildren<Text>())
            fonts.push_back(t->ResolvedFont());
        d->Hide();
        return fonts;
    };
    EXPECT_THAT(itemFonts(), ElementsAre(cjk, cjk, dejavu));
    d->ClearOptions();
    d->AddOptions({"A", "B"});
    // A caption that exists but has no font leads to the default font, not to ItemFont; ItemFont
    // is used only once the caption itself is gone, as checked next.
    d->CaptionText->Font = Ref<Font>();
    EXPECT_THAT(itemFonts(), ElementsAre(Font::Default(), Font::Default())) << "a caption without a font";
    d->CaptionText = nullptr;
    EXPECT_THAT(itemFonts(), ElementsAre(dejavu, dejavu)) << "no caption: the item font";
}

} // namespace

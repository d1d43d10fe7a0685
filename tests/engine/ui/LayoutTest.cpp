/*
 * Canvas scaling, rectangle placement, draw order and the building of vertex geometry are checked
 * against numbers worked out by hand. The scaled canvas has a reference size of 1080 x 1920 units
 * on a 540 x 960 screen, so one unit is half a pixel until a test resizes the screen; canvases
 * made with scaling off use one pixel per unit. Layout tests read world rectangles, which are in
 * pixels, after setting anchors, pivots and offsets in canvas units. Geometry tests call
 * BuildGeometry first and then inspect the canvas's draw list, because property changes reach the
 * vertices only through a build.
 */
#include "tests/engine/ui/UiFixture.hpp"

#include <cmath>
#include <functional>
#include <vector>

using namespace Engine;
using UiTests::UiTest;

namespace {

class CanvasLayout : public UiTest {};

// Width and height ratios are taken against 1080 x 1920 and blended as logarithms. For 1080 x 1080
// they are 1 and 0.5625; halfway between them in log space is sqrt(0.5625) = 0.75, where a linear
// blend would give 0.78125. When both ratios agree, as in the last case with 2 and 2, the match
// value has no effect.
TEST_F(CanvasLayout, ScalerMatchesWidthHeightOrBlendInLogSpace) {
    struct Case {
        Vector2 screen;
        float match;
        float scale;
    } cases[] = {
        {{540, 960}, 0, 0.5f},      {{540, 960}, 1, 0.5f},       {{1080, 1080}, 0, 1.0f},
        {{1080, 1080}, 1, 0.5625f}, {{1080, 1080}, 0.5f, 0.75f}, {{2160, 3840}, 0.3f, 2.0f},
    };
    for (const Case& c : cases) {
        CanvasScaler s;
        s.MatchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ComputeScale(c.screen), c.scale, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
    CanvasScaler constant;
    // In this mode the screen size plays no part: a 100 x 100 screen still gives the factor that
    // was set.
    constant.UiScaleMode = ScaleMode::ConstantPixelSize;
    constant.ScaleFactor = 2;
    EXPECT_FLOAT_EQ(constant.ComputeScale({100, 100}), 2.0f);
}

TEST_F(CanvasLayout, ScreenCanvasCoversTheScreenInReferenceUnitsAndFollowsResizes) {
    GameObject* canvas = MakeCanvas();
    RectTransform* rt = canvas->GetRectTransform();
    // The local rectangle is in reference units and the world rectangle below in pixels: 1080 x
    // 0.5 = 540 and 1920 x 0.5 = 960.
    EXPECT_NEAR(rt->GetRect().width, 1080, 1e-3);
    EXPECT_NEAR(rt->GetRect().height, 1920, 1e-3);
    auto wr = rt->GetWorldRect();
    EXPECT_NEAR(wr.x, 0, 1e-3);
    EXPECT_NEAR(wr.y, 0, 1e-3);
    EXPECT_NEAR(wr.width, 540, 1e-3);
    EXPECT_NEAR(wr.height, 960, 1e-3);

    // A child stretched to the lower half keeps its anchors when the screen changes.
    GameObject* half = GameObject::CreateUI("Half", rt);
    half->GetRectTransform()->SetAnchors({0, 0}, {1, 0.5f});
    // A zero size delta makes the rectangle exactly as large as the area between its anchors, here
    // the full width and the lower half.
    half->GetRectTransform()->SetSizeDelta({0, 0});
    half->GetRectTransform()->SetAnchoredPosition({0, 0});
    Screen::SetSize(1080, 1920);
    // The new scale and rectangles are read after a step has passed. The scale is then 1080 / 1080
    // = 1, and half of 1920 gives the height of 960 pixels.
    tw.Step();
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->ScaleFactor(), 1.0f);
    wr = half->GetRectTransform()->GetWorldRect();
    EXPECT_NEAR(wr.width, 1080, 1e-2);
    EXPECT_NEAR(wr.height, 960, 1e-2);
    EXPECT_NEAR(wr.y, 0, 1e-2);
}

TEST_F(CanvasLayout, AnchorsPivotAndOffsetsPlaceChildrenInScreenPixels) {
    GameObject* canvas = MakeCanvas();
    struct Case {
        const char* what;
        // Anchors and pivot are fractions of the parent and of the rectangle itself; size delta
        // and anchored position are canvas units, which count half in pixels. For the top-left
        // case the anchor is at pixel (0, 960), the offset (20, -40) moves the pivot to (10, 940),
        // and the 50 pixel height hangs below it, so y is 890. For the stretched case the size
        // delta is added to the parent's size: (1080 - 100) / 2 = 490 wide.
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        float x, y, w, h; // expected world rect, pixels
    } cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, 220, 455, 100, 50},
        {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {200, 100}, {20, -40}, 10, 890, 100, 50},
        {"bottom-right, pivot bottom-right", {1, 0}, {1, 0}, {1, 0}, {300, 60}, {0, 0}, 390, 0, 150, 30},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-100, -200}, {0, 0}, 25, 50, 490, 860},
        {"stretched horizontally, pivot low",
         {0, 0.25f},
         {1, 0.25f},
         {0.5f, 0},
         {0, 80},
         {0, 10},
         0,
         245,
         540,
         40},
    };
    // The children share one canvas but do not affect each other, since each is placed against the
    // canvas alone.
    for (const Case& c : cases) {
        GameObject* go = GameObject::CreateUI(c.what, canvas->GetTransform());
        RectTransform* rt = go->GetRectTransform();
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchored);
        const auto r = rt->GetWorldRect();
        EXPECT_NEAR(r.x, c.x, 0.01) << c.what;
        EXPECT_NEAR(r.y, c.y, 0.01) << c.what;
        EXPECT_NEAR(r.width, c.w, 0.01) << c.what;
        EXPECT_NEAR(r.height, c.h, 0.01) << c.what;
    }
}

TEST_F(CanvasLayout, NestedRectanglesLayOutAgainstTheirParent) {
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect(canvas, "Panel", {100, 0}, {400, 400});
    GameObject* inner = GameObject::CreateUI("Inner", panel->GetTransform());
    RectTransform* rt = inner->GetRectTransform();
    rt->SetAnchors({0, 0}, {0.5f, 1});
    // Offsets are measured from the anchor corners: the minimum from the lower left and the
    // maximum from the upper right, so negative maximum values pull the edge inwards.
    rt->SetOffsets({10, 20}, {-10, -20});
    // Panel: canvas x 100 +- 200 -> pixels 220..420; inner: its left half less the insets.
    const auto r = rt->GetWorldRect();
    EXPECT_NEAR(r.x, 220 + 5, 0.01);
    EXPECT_NEAR(r.width, 100 - 10, 0.01);
    // The panel is 200 pixels high around the centre at 480, so it starts at 380, and the inset of
    // 20 units adds 10 pixels.
    EXPECT_NEAR(r.y, 380 + 10, 0.01);
    EXPECT_NEAR(r.height, 200 - 20, 0.01);
    // The offsets read back as they were set, in canvas units and independent of the scale.
    EXPECT_NEAR(rt->OffsetMin().x, 10, 1e-4);
    EXPECT_NEAR(rt->OffsetMax().y, -20, 1e-4);
}

TEST_F(CanvasLayout, MovesThroughTheTransformSurviveRelayoutAsAnchoredPosition) {
    GameObject* canvas = MakeCanvas();
    GameObject* thumb = MakeRect(canvas, "Thumb", {0, 0}, {100, 100});
    RectTransform* rt = thumb->GetRectTransform();
    // A joystick puts its thumb under the finger in screen pixels.
    rt->SetPosition({300, 500, 0});
    EXPECT_NEAR(rt->GetAnchoredPosition().x, 60, 1e-3); // 30 pixels right of the centre, in canvas units
    // The centre is at pixel (270, 480), so the thumb is 20 pixels above it, which is 40 units at
    // scale 0.5.
    EXPECT_NEAR(rt->GetAnchoredPosition().y, 40, 1e-3);
    // The screen grows: the thumb keeps its place relative to its anchor.
    Screen::SetSize(1080, 1920);
    tw.Step();
    // At the new scale of 1 the centre is (540, 960) and the 60 units count as 60 pixels, so the
    // thumb is no longer 30 pixels off.
    EXPECT_NEAR(rt->GetWorldRect().Center().x, 540 + 60, 1e-2);
    EXPECT_NEAR(rt->GetWorldRect().Center().y, 960 + 40, 1e-2);
    // The field itself is read here, not the getter: after the relayout it holds the position that
    // came from the move.
    EXPECT_NEAR(rt->anchoredPosition.x, 60, 1e-3);
    // Setting the anchored position wins over the move.
    rt->SetLocalPosition({5, 5, 0});
    // The order matters: the later call replaces the pending local move, so the thumb returns to
    // the centre of the 1080 pixel wide screen and not to 5 units beside it.
    rt->SetAnchoredPosition({0, 0});
    EXPECT_NEAR(rt->GetWorldRect().Center().x, 540, 1e-2);
}

TEST_F(CanvasLayout, DrawOrderFollowsHierarchyAndSiblingIndex) {
    GameObject* canvas = MakeCanvas();
    Image* a = MakeImage(canvas, "A", {0, 0}, {10, 10});
    Image* b = MakeImage(canvas, "B", {0, 0}, {10, 10});
    // A1 is created after B but belongs to A, so an order by creation time would give a different
    // list from the one expected below.
    Image* a1 = MakeImage(a->GetGameObject(), "A1", {0, 0}, {10, 10});
    // Collects afresh on each call, so it reflects the hierarchy at that moment. A parent comes
    // before its children, and a whole subtree before the next sibling.
    auto order = [&] {
        std::vector<UiSystem::Entry> e;
        UiSystem::CollectGraphics(*canvas->GetComponent<Canvas>(), e);
        std::vector<std::string> names;
        for (auto& x : e)
            names.push_back(x.graphic->GetName());
        return names;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "A1", "B"}));
    // A takes its child along when it moves to the end.
    a->GetTransform()->SetAsLastSibling();
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "A", "A1"}));
    a1->GetGameObject()->SetActive(false);
    EXPECT_EQ(order(), (std::vector<std::string>{"B", "A"}));
    (void)b;
}

TEST_F(CanvasLayout, GeometryBatchesManyGraphicsIntoFewDrawCalls) {
    GameObject* canvas = MakeCanvas();
    // Images and texts alternate, so a batch that broke at each change of kind would be split
    // about a hundred times. The totals are 50 images + 50 texts = 100 graphics and 50 x 5 letters
    // = 250 glyphs.
    for (int i = 0; i < 50; ++i) {
        MakeImage(canvas, "Image", {0, 0}, {10, 10});
        Text* t = MakeRect(canvas, "Text", {0, 0}, {400, 60})->AddComponent<Text>();
        t->SetText("Label");
    }
    UiStats s = UiSystem::Ensure().BuildGeometry();
    EXPECT_EQ(s.graphics, 100);
    EXPECT_EQ(s.glyphs, 250);
    // White images and one glyph page share a batch.
    EXPECT_EQ(s.batches, 1);
}

TEST_F(CanvasLayout, CanvasGroupAlphaMultipliesIntoVertexColours) {
    GameObject* canvas = MakeCanvas();
    GameObject* group = MakeRect(canvas, "Group", {0, 0}, {100, 100});
    group->AddComponent<CanvasGroup>()->Alpha = 0.5f;
    MakeImage(group, "Img", {0, 0}, {10, 10}, Color(1, 0, 0, 1));
    UiSystem::Ensure().BuildGeometry();
    const DrawList& list = canvas->GetComponent<Canvas>()->Geometry();
    ASSERT_EQ(list.vertices.size(), 4u);
    // Alpha is in the top byte and red in the lowest. The group's 0.5 x 255 = 127.5 is rounded up
    // to 128, while red stays at 255 because the group fades alpha alone.
    EXPECT_EQ(list.vertices[0].color >> 24, 128u);
    EXPECT_EQ(list.vertices[0].color & 0xFF, 255u);
}

TEST_F(CanvasLayout, FilledImageShowsItsFillAmount) {
    // Without scaling the image is 100 pixels wide, so a quarter fill measures 25 pixels directly.
    GameObject* canvas = MakeCanvas(/*name*/ "Canvas", /*scaled*/ false);
    Image* img = MakeImage(canvas, "Star", {0, 0}, {100, 50});
    img->Type = ImageType::Filled;
    img->FillMethod = FillMethod::Horizontal;
    img->SetFillAmount(0.25f);
    UiSystem::Ensure().BuildGeometry();
    const DrawList& list = canvas->GetComponent<Canvas>()->Geometry();
    ASSERT_EQ(list.vertices.size(), 4u);
    float minX = 1e9f, maxX = -1e9f;
    for (auto& v : list.vertices) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
    }
    EXPECT_NEAR(maxX - minX, 25, 1e-3);
    // The texture coordinate is cut along with the shape, so a partly filled image shows part of
    // its picture instead of squeezing all of it into the narrower quad.
    EXPECT_NEAR(list.vertices[2].uv.x, 0.25f, 1e-5);

    // An empty fill emits no vertices at all, not a quad of zero width.
    img->SetFillAmount(0);
    UiSystem::Ensure().BuildGeometry();
    EXPECT_TRUE(canvas->GetComponent<Canvas>()->Geometry().vertices.empty());
    // The setter limits the amount to 1, so the value read from the field is never the 1.5 passed
    // in.
    img->SetFillAmount(1.5f);
    EXPECT_FLOAT_EQ(img->FillAmount, 1.0f);
}

TEST_F(CanvasLayout, RadialFillCoversItsShareOfTheRectangleFromItsOrigin) {
    GameObject* canvas = MakeCanvas("Canvas", false);
    Image* img = MakeImage(canvas, "Dial", {0, 0}, {200, 100}); // pixels 170..370 x 430..530
    img->Type = ImageType::Filled;
    img->FillMethod = FillMethod::Radial360;
    img->FillOrigin = 2; // top
    // Rebuilds the geometry and adds up its triangles. Each area is half the absolute cross
    // product of two edges, so the winding does not matter; overlapping triangles would count
    // twice and show as too large a sum.
    auto area = [&] {
        UiSystem::Ensure().BuildGeometry();
        const DrawList& l = canvas->GetComponent<Canvas>()->Geometry();
        double a = 0;
        for (size_t i = 0; i + 2 < l.indices.size(); i += 3) {
            const Vector3 p = l.vertices[l.indices[i]].position, q = l.vertices[l.indices[i + 1]].position,
                          r = l.vertices[l.indices[i + 2]].position;
            a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
        }
        return a;
    };
    // Whole quarters of the sweep cover whole quarters of the rectangle.
    for (float amount : {0.25f, 0.5f, 0.75f, 1.0f}) {
        // A quarter, for example, must cover 0.25 x 200 x 100 = 5000 square pixels.
        img->SetFillAmount(amount);
        EXPECT_NEAR(area(), amount * 200 * 100, 1.0) << amount;
    }
    // A clockwise quarter from the top lies in the upper right quarter.
    img->SetFillAmount(0.25f);
    UiSystem::Ensure().BuildGeometry();
    // The centre of the dial is at (270, 480), and the small tolerance allows for vertices lying
    // exactly on its axes.
    for (const auto& v : canvas->GetComponent<Canvas>()->Geometry().vertices) {
        EXPECT_GE(v.position.x, 270 - 1e-3f);
        EXPECT_GE(v.position.y, 480 - 1e-3f);
    }
    // Turned the other way, the same quarter starts at the top and goes left, so no vertex may lie
    // right of the centre.
    img->FillClockwise = false;
    UiSystem::Ensure().BuildGeometry();
    for (const auto& v : canvas->GetComponent<Canvas>()->Geometry().vertices)
        EXPECT_LE(v.position.x, 270 + 1e-3f);
}

// The canvas may skip a build when nothing has changed, so each way of changing it, including
// plain writes to public fields, has to be noticed by the next BuildGeometry.
TEST_F(CanvasLayout, AnUnchangedCanvasKeepsItsGeometryAndEveryKindOfChangeBuildsItAgain) {
    GameObject* canvas = MakeCanvas("Canvas", false);
    GameObject* group = MakeRect(canvas, "Group", {0, 0}, {300, 300});
    CanvasGroup* fade = group->AddComponent<CanvasGroup>();
    Image* img = MakeImage(group, "Img", {0, 0}, {40, 40}, Color(1, 0, 0, 1));
    Text* text = MakeRect(group, "Label", {0, 60}, {200, 40})->AddComponent<Text>();
    text->SetText("Hello");
    auto other = Texture::Solid(8, 8, Color(0, 0, 1, 1));
    // This is a reference to the canvas's own list, so the marks written below go into the real
    // geometry and later builds are visible through it.
    DrawList& list = canvas->GetComponent<Canvas>()->Geometry();
    // A mark in the built geometry survives exactly as long as nothing is built again.
    auto markStays = [&] {
        // The first build settles pending changes before the mark is set; without it the second
        // build could wipe the mark for an older change.
        UiSystem::Ensure().BuildGeometry();
        // With no vertices there is nowhere to put the mark, so this counts as a failure rather
        // than as unchanged.
        if (list.vertices.empty())
            return false;
        list.vertices[0].slot = -7;
        UiSystem::Ensure().BuildGeometry();
        return !list.vertices.empty() && list.vertices[0].slot == -7;
    };
    ASSERT_TRUE(markStays());
    EXPECT_TRUE(markStays()) << "an unchanged canvas was built again";
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes run in this order on the same objects and add up: each switch-on entry relies on
    // the switch-off before it. At any time either the image or the text is still drawn, which
    // leaves a vertex to mark.
    const std::vector<Change> changes = {
        {"colour written directly", [&] { img->Color = Color(0, 1, 0, 1); }},
        {"tint", [&] { img->SetTint(Color(0.5f, 0.5f, 0.5f, 1)); }},
        {"picture", [&] { img->Sprite = Ref<Texture>(other.get()); }},
        {"fill", [&] { img->Type = ImageType::Filled, img->FillAmount = 0.5f; }},
        {"text written directly", [&] { text->Value = "World"; }},
        {"font size", [&] { text->FontSize = 20; }},
        {"size",
         [&] {
             img->GetRectTransform()->SetSizeDelta({60, 60});
         }},
        {"parent moved",
         [&] {
             group->GetRectTransform()->SetAnchoredPosition({10, 10});
         }},
        {"group alpha", [&] { fade->Alpha = 0.5f; }},
        {"graphic switched off", [&] { img->SetEnabled(false); }},
        {"graphic switched on", [&] { img->SetEnabled(true); }},
        {"object switched off", [&] { text->GetGameObject()->SetActive(false); }},
        {"object switched on", [&] { text->GetGameObject()->SetActive(true); }},
    };
    for (const Change& c : changes) {
        // Also proves that the previous change has settled, so that a rebuild seen afterwards is
        // due to this change alone.
        ASSERT_TRUE(markStays()) << c.what;
        list.vertices[0].slot = -7;
        c.apply();
        UiSystem::Ensure().BuildGeometry();
        // An empty list counts as rebuilt too, since it held at least one vertex before the
        // change.
        EXPECT_TRUE(list.vertices.empty() || list.vertices[0].slot != -7) << c.what << ": not built again";
    }
    // Drops the image's reference before the local texture holder goes out of scope.
    img->Sprite = nullptr;
}

} // namespace

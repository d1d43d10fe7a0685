// A canvas is built again exactly when something it shows changed, and the
// geometry it is built into shows the change.
#include "engine/ui/Text.hpp"
#include "tests/engine/ui/UiFixture.hpp"

#include <functional>
#include <string>
#include <vector>

using namespace Engine;
using UiTests::UiTest;

namespace {

// One quad of a canvas's geometry: its place in drawing order and its bounds in screen pixels.
struct Quad {
    // Counted over the canvas's whole index list, not within a batch, so quads from different
    // batches can be compared.
    size_t order;
    Vector2 min, max;
    uint32_t color;
    const Texture* texture;
    Vector2 Centre() const { return (min + max) * 0.5f; }
};

// Finds quads by colour, which is how the tests tell graphics apart. The match is on the exact
// packed colour, so a tint or a group's alpha makes a quad vanish under its old colour and appear
// under the new one. Quads come back in drawing order as long as batches follow each other in the
// index list.
std::vector<Quad> QuadsOf(const DrawList& list, const Color& c) {
    const uint32_t packed = DrawList::Pack(c);
    std::vector<Quad> out;
    for (size_t b = 0; b < list.batches.size(); ++b) {
        const DrawList::Batch& batch = list.batches[b];
        // Six indices make one quad, two triangles. The bound takes whole quads only: with
        // firstIndex 12 and indexCount 12, i is 12 and then 18, while 24 fails because 29 is not
        // below 24.
        for (uint32_t i = batch.firstIndex; i + 5 < batch.firstIndex + batch.indexCount; i += 6) {
            const DrawList::Vertex& v0 = list.vertices[list.indices[i]];
            // The first vertex speaks for the whole quad, so a quad with differently coloured
            // corners would be judged by that one corner.
            if (v0.color != packed)
                continue;
            // The bounds start inside out, so the first vertex replaces both. The texture comes
            // from the batch's table through the slot stored in the vertex.
            Quad q{i / 6, Vector2(1e9f), Vector2(-1e9f), v0.color,
                   batch.textures[static_cast<size_t>(v0.slot)]};
            // Taking the extremes of the six corners works for any corner order and for rotated
            // quads too, where the result is the box around them.
            for (int k = 0; k < 6; ++k) {
                const Vector3 p = list.vertices[list.indices[i + static_cast<uint32_t>(k)]].position;
                q.min = glm::min(q.min, Vector2(p));
                q.max = glm::max(q.max, Vector2(p));
            }
            out.push_back(q);
        }
    }
    return out;
}

// Distinct colours, so that each graphic of a scene can be looked up by its own. Ink marks the
// label's glyphs and Grey the stretched frame.
const Color Red(1, 0, 0, 1), Blue(0, 0, 1, 1), Green(0, 1, 0, 1), Yellow(1, 1, 0, 1), Ink(0, 0, 0, 1),
    Grey(0.5f, 0.5f, 0.5f, 1);

class CanvasRebuild : public UiTest {
protected:
    // An unscaled canvas (canvas units are pixels, its centre at 270, 480) with
    // a panel holding a grey frame stretched over it 10 units in, a red and a
    // blue square and a two-letter label, and a yellow square outside every canvas.
    struct Scene {
        GameObject* canvas;
        GameObject* panel;
        Image* red;
        Image* blue;
        Text* label;
        Image* loose;
        // A reference to the canvas's own list, not a copy, so it shows the latest build whenever
        // it is read.
        DrawList& Geometry() const { return canvas->GetComponent<Canvas>()->Geometry(); }
    };
    // Each call makes a new, independent canvas. On a 540 x 960 screen the panel spans x 70 to 470
    // and y 280 to 680, red is centred at 220, 480 and blue at 320, 480. The checks below derive
    // their numbers from these places.
    Scene MakeScene() {
        Scene s{};
        s.canvas = MakeCanvas("Canvas", false);
        s.panel = MakeRect(s.canvas, "Panel", {0, 0}, {400, 400});
        GameObject* frame = GameObject::CreateUI("Frame", s.panel->GetTransform());
        frame->GetRectTransform()->SetAnchors({0, 0}, {1, 1});
        // With the anchors at the panel's corners the size is the panel's plus this delta: 400 -
        // 20 = 380, which leaves 10 units on each side. The frame therefore follows when the panel
        // is resized.
        frame->GetRectTransform()->SetSizeDelta({-20, -20});
        frame->AddComponent<Image>()->Color = Grey;
        s.red = MakeImage(s.panel, "Red", {-50, 0}, {40, 40}, Red);
        s.blue = MakeImage(s.panel, "Blue", {50, 0}, {40, 40}, Blue);
        s.label = MakeRect(s.panel, "Label", {0, 100}, {300, 60})->AddComponent<Text>();
        s.label->Color = Ink;
        s.label->FontSize = 30;
        s.label->SetText("Hi");
        // This parent has no canvas above it, so the yellow square appears in no geometry until a
        // test moves it under the panel.
        GameObject* elsewhere = GameObject::CreateUI("Elsewhere");
        elsewhere->GetRectTransform()->SetSizeDelta({400, 400});
        s.loose = MakeImage(elsewhere, "Loose", {0, 0}, {40, 40}, Yellow);
        return s;
    }
    // The returned built counts the canvases built by this one call, so calling twice in a row
    // tells whether anything was still pending.
    UiStats Build() { return UiSystem::Ensure().BuildGeometry(); }
};

TEST_F(CanvasRebuild, FramesWithNothingChangedBuildNoCanvasAndAChangeBuildsOnlyItsOwn) {
    Scene a = MakeScene();
    Scene b = MakeScene();
    GameObject* group = a.panel;
    // A group with an alpha other than 1 is in place from the start, so the quiet frames also
    // prove that a standing fade does not cause a build each time.
    group->AddComponent<CanvasGroup>()->Alpha = 0.75f;
    Build();
    // Taken after the first build, which has to build both new scenes. From here a changed
    // revision means new geometry.
    const uint64_t revA = a.Geometry().Revision(), revB = b.Geometry().Revision();
    const uint64_t builds = UiSystem::Ensure().CanvasBuilds();
    // Stepping the world runs real frames between the builds, so the check covers frame updates as
    // well as repeated calls.
    for (int frame = 0; frame < 5; ++frame) {
        tw.Step();
        EXPECT_EQ(Build().built, 0) << "frame " << frame;
    }
    EXPECT_EQ(UiSystem::Ensure().CanvasBuilds(), builds);
    EXPECT_EQ(a.Geometry().Revision(), revA);
    EXPECT_EQ(b.Geometry().Revision(), revB);

    // An object re-parented outside both canvases collects their graphics
    // again but builds neither.
    GameObject::Create("Somewhere")->GetTransform()->SetParent(GameObject::Create("Else")->GetTransform());
    EXPECT_EQ(Build().built, 0);

    // Only the second scene is touched, so its revision must move while the first keeps its
    // geometry. Both canvases are still counted in canvases.
    b.label->SetText("Changed");
    const UiStats s = Build();
    EXPECT_EQ(s.built, 1);
    EXPECT_EQ(s.canvases, 2);
    EXPECT_EQ(a.Geometry().Revision(), revA);
    EXPECT_NE(b.Geometry().Revision(), revB);
    // One build uses up the change, so the next call has nothing to do.
    EXPECT_EQ(Build().built, 0);
}

TEST_F(CanvasRebuild, EachChangeShowsInTheNextGeometry) {
    // Declared before the table because the lambdas capture it by reference, and held here so it
    // outlives the scene whose image refers to it.
    auto other = Texture::Solid(4, 4, Color(1, 1, 1, 1));
    // One row of the table: apply makes a single change to a fresh scene, and check reads the
    // geometry built right after it. what names the row in failure messages.
    struct Change {
        const char* what;
        std::function<void(Scene&)> apply;
        std::function<void(const Scene&, const DrawList&)> check;
    };
    // Expects exactly one quad of the colour. With none it returns -1, -1, so the caller's
    // position checks fail as well instead of reading an empty list.
    auto centreOf = [](const DrawList& l, const Color& c) {
        const auto q = QuadsOf(l, c);
        EXPECT_EQ(q.size(), 1u);
        return q.empty() ? Vector2(-1) : q[0].Centre();
    };
    // Several rows write a member directly, with no setter to report it, so the build has to
    // notice the new value by itself. In the text rows each visible character is one quad: "Hey
    // you" gives six because the space draws nothing. A half turn of the panel carries red from 50
    // left of the centre to 50 right of it, x 320.
    const std::vector<Change> changes = {
        {"colour written directly", [](Scene& s) { s.red->Color = Green; },
         [&](const Scene&, const DrawList& l) {
             EXPECT_TRUE(QuadsOf(l, Red).empty());
             const Vector2 c = centreOf(l, Green);
             EXPECT_NEAR(c.x, 220, 0.01f);
             EXPECT_NEAR(c.y, 480, 0.01f);
         }},
        {"tint", [](Scene& s) { s.red->SetTint(Color(0, 1, 1, 1)); },
         [&](const Scene&, const DrawList& l) {
             EXPECT_TRUE(QuadsOf(l, Red).empty());
             // The tint multiplies the colour: red 1, 0, 0 times 0, 1, 1 is black. That is the
             // label's colour too, so the count is the square plus the letters H and i.
             EXPECT_EQ(QuadsOf(l, Color(0, 0, 0, 1)).size(), 3u) << "red tinted to black, and the label";
         }},
        {"text", [](Scene& s) { s.label->SetText("Hello"); },
         [](const Scene&, const DrawList& l) { EXPECT_EQ(QuadsOf(l, Ink).size(), 5u); }},
        {"text written directly", [](Scene& s) { s.label->Value = "Hey you"; },
         [](const Scene&, const DrawList& l) { EXPECT_EQ(QuadsOf(l, Ink).size(), 6u); }},
        {"font size", [](Scene& s) { s.label->FontSize = 60; },
         [](const Scene&, const DrawList& l) {
             const auto q = QuadsOf(l, Ink);
             ASSERT_EQ(q.size(), 2u);
             // A capital is shorter than its font size, so a height above 30 cannot come from the
             // old size of 30.
             EXPECT_GT(q[0].max.y - q[0].min.y, 30) << "an H of a 60-unit font";
         }},
        {"position", [](Scene& s) { s.red->GetRectTransform()->SetAnchoredPosition({-50, 30}); },
         [&](const Scene&, const DrawList& l) { EXPECT_NEAR(centreOf(l, Red).y, 510, 0.01f); }},
        {"size written directly", [](Scene& s) { s.red->GetRectTransform()->sizeDelta = {80, 20}; },
         [](const Scene&, const DrawList& l) {
             const auto q = QuadsOf(l, Red);
             ASSERT_EQ(q.size(), 1u);
             EXPECT_NEAR(q[0].max.x - q[0].min.x, 80, 0.01f);
             EXPECT_NEAR(q[0].max.y - q[0].min.y, 20, 0.01f);
         }},
        {"parent moved", [](Scene& s) { s.panel->GetRectTransform()->SetAnchoredPosition({10, 0}); },
         [&](const Scene&, const DrawList& l) {
             // Only the parent moved, by 10, yet both children must follow: 220 becomes 230 and
             // 320 becomes 330.
             EXPECT_NEAR(centreOf(l, Red).x, 230, 0.01f);
             EXPECT_NEAR(centreOf(l, Blue).x, 330, 0.01f);
         }},
        {"parent resized", [](Scene& s) { s.panel->GetRectTransform()->SetSizeDelta({200, 400}); },
         [](const Scene&, const DrawList& l) {
             const auto q = QuadsOf(l, Grey);
             ASSERT_EQ(q.size(), 1u);
             // The stretched frame takes its width from the panel, 200 - 20 = 180, and stays
             // centred on it.
             EXPECT_NEAR(q[0].max.x - q[0].min.x, 180, 0.01f);
             EXPECT_NEAR(q[0].Centre().x, 270, 0.01f);
         }},
        {"parent rotated", [](Scene& s) { s.panel->GetTransform()->SetLocalEulerAngles({0, 0, 180}); },
         [&](const Scene&, const DrawList& l) { EXPECT_NEAR(centreOf(l, Red).x, 320, 0.01f); }},
        {"graphic switched off", [](Scene& s) { s.blue->SetEnabled(false); },
         [](const Scene&, const DrawList& l) {
             EXPECT_TRUE(QuadsOf(l, Blue).empty());
             // The rest of the canvas must survive the rebuild; an empty geometry would pass the
             // check above.
             EXPECT_EQ(QuadsOf(l, Red).size(), 1u);
         }},
        {"object switched off", [](Scene& s) { s.red->GetGameObject()->SetActive(false); },
         [](const Scene&, const DrawList& l) {
             EXPECT_TRUE(QuadsOf(l, Red).empty());
             EXPECT_EQ(QuadsOf(l, Blue).size(), 1u);
         }},
        {"parent switched off", [](Scene& s) { s.panel->SetActive(false); },
         [](const Scene&, const DrawList& l) { EXPECT_TRUE(l.vertices.empty()); }},
        {"sibling order", [](Scene& s) { s.blue->GetTransform()->SetAsFirstSibling(); },
         [](const Scene&, const DrawList& l) {
             // Red was created before blue and so drew first. Moving blue to the front of its
             // siblings has to turn that round.
             const auto r = QuadsOf(l, Red), b = QuadsOf(l, Blue);
             ASSERT_EQ(r.size(), 1u);
             ASSERT_EQ(b.size(), 1u);
             EXPECT_LT(b[0].order, r[0].order) << "blue now draws first";
         }},
        {"screen resized", [](Scene&) { Screen::SetSize(1080, 1920); },
         [&](const Scene&, const DrawList& l) {
             // The centre of the larger screen is 540, 960. This canvas is unscaled, so red stays
             // 50 pixels left of it, at 490.
             const Vector2 c = centreOf(l, Red);
             EXPECT_NEAR(c.x, 490, 0.01f);
             EXPECT_NEAR(c.y, 960, 0.01f);
         }},
        {"scaler setting written directly",
         [this](Scene& s) {
             // Adding a scaler that leaves the scale at 1 must not cause a build. That is checked
             // inside apply, so the one build the loop expects afterwards belongs to the factor of
             // 2.
             auto* scaler = s.canvas->AddComponent<CanvasScaler>();
             scaler->UiScaleMode = ScaleMode::ConstantPixelSize;
             scaler->ScaleFactor = 1;
             EXPECT_EQ(Build().built, 0) << "a scaler of factor 1 changes nothing";
             scaler->ScaleFactor = 2;
         },
         [](const Scene&, const DrawList& l) {
             const auto q = QuadsOf(l, Red);
             ASSERT_EQ(q.size(), 1u);
             // Offsets and sizes both double about the screen centre: 270 - 2 * 50 = 170, and the
             // width of 40 becomes 80.
             EXPECT_NEAR(q[0].Centre().x, 170, 0.01f);
             EXPECT_NEAR(q[0].max.x - q[0].min.x, 80, 0.01f);
         }},
        {"group alpha", [](Scene& s) { s.panel->AddComponent<CanvasGroup>()->Alpha = 0.5f; },
         [](const Scene&, const DrawList& l) {
             // The group's alpha goes into the vertex colour, so the square is no longer found as
             // opaque red but as red at half alpha.
             EXPECT_TRUE(QuadsOf(l, Red).empty());
             EXPECT_EQ(QuadsOf(l, Color(1, 0, 0, 0.5f)).size(), 1u);
         }},
        {"picture", [&](Scene& s) { s.red->Sprite = Ref<Texture>(other.get()); },
         [&](const Scene&, const DrawList& l) {
             const auto q = QuadsOf(l, Red);
             ASSERT_EQ(q.size(), 1u);
             EXPECT_EQ(q[0].texture, other.get());
         }},
        {"moved into the canvas", [](Scene& s) { s.loose->GetTransform()->SetParent(s.panel->GetTransform(), false); },
         [](const Scene&, const DrawList& l) { EXPECT_EQ(QuadsOf(l, Yellow).size(), 1u); }},
        {"moved out of the canvas", [](Scene& s) { s.red->GetTransform()->SetParent(s.loose->GetTransform()); },
         [](const Scene&, const DrawList& l) { EXPECT_TRUE(QuadsOf(l, Red).empty()); }},
        {"graphic added", [](Scene& s) { s.panel->AddComponent<Image>()->Color = Yellow; },
         [](const Scene&, const DrawList& l) { EXPECT_EQ(QuadsOf(l, Yellow).size(), 1u); }},
        {"graphic destroyed",
         [&](Scene& s) {
             // The image component is destroyed, not its object, and a frame runs before the build
             // that has to show it. The check goes by colour and does not touch the scene's blue
             // pointer again.
             Destroy(s.blue);
             tw.Step();
         },
         [](const Scene&, const DrawList& l) {
             EXPECT_TRUE(QuadsOf(l, Blue).empty());
             EXPECT_EQ(QuadsOf(l, Red).size(), 1u);
         }},
    };
    // The canvas of the row before. It is switched off ahead of each new scene, so the build
    // counts below concern one canvas only.
    GameObject* previous = nullptr;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Undoes the row that resizes the screen, since the expected positions rely on 540 x 960.
        Screen::SetSize(540, 960);
        if (previous)
            previous->SetActive(false);
        Scene s = MakeScene();
        previous = s.canvas;
        // Brings the new scene to rest: one build for its creation, then none. Without this, the
        // build after apply could be due to the setup and not to the change.
        ASSERT_EQ(Build().built, 1);
        ASSERT_EQ(QuadsOf(s.Geometry(), Red).size(), 1u);
        ASSERT_EQ(Build().built, 0);
        c.apply(s);
        EXPECT_EQ(Build().built, 1);
        c.check(s, s.Geometry());
        EXPECT_EQ(Build().built, 0) << "built again with nothing changed after it";
    }
}

} // namespace

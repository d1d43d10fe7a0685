// Renders small scenes offscreen and reads pixels back at known places:
// meshes, lights and shadows, sprites, textures and canvases.
#include "tests/engine/render/OffscreenFixture.hpp"

#include "engine/render/Light.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiSystem.hpp"
#include "tests/support/TempDir.hpp"

#include <cmath>
#include <cstdlib>

using namespace Engine;
using Engine::OffscreenTests::OffscreenRender;
using Engine::OffscreenTests::OffscreenUi;
using Engine::OffscreenTests::Rgb;

namespace {

// Counts the renderer's copies while a mesh and a texture are in use, destroys both, and counts
// again after another frame. The MeshRenderer stays in the world, so that second frame also has to
// cope with references whose assets are gone.
TEST_F(OffscreenRender, GpuCopiesGoWithTheirAssets) {
    MakeCamera({0, 0, -10});
    auto mesh = Mesh::Box({1, 1, 1});
    auto texture = Texture::Solid(2, 2, Color(1, 0, 0, 1));
    MeshRenderer* r = MakeMesh("Box", {0, 0, 0}, Color(1, 1, 1, 1));
    // Replaces the mesh loaded by name with the local one, whose lifetime this test controls
    // through its own handle.
    r->Mesh = Ref<Mesh>(mesh.get());
    r->MainTexture = Ref<Texture>(texture.get());
    Render();
    Renderer* renderer = RenderSystem::Get().GetRenderer();
    const size_t drawn = renderer->GpuCopies();
    // Other assets may have copies too, so this is a lower bound. It is an assertion because drawn
    // - 2 is unsigned and would wrap round below two.
    ASSERT_GE(drawn, 2u);
    mesh.reset();
    texture.reset();
    Render();
    EXPECT_EQ(renderer->GpuCopies(), drawn - 2) << "the destroyed mesh and texture left the GPU";
}

TEST_F(OffscreenRender, SkyGradientRunsFromBottomToTopAndClearColourFillsOtherwise) {
    Camera* cam = MakeCamera({0, 0, -10});
    cam->UseSkyGradient = true;
    cam->SkyTop = Color(1, 0, 0, 1);
    cam->SkyBottom = Color(0, 0, 1, 1);
    Render();
    ASSERT_EQ(width, 540);
    ASSERT_EQ(height, 960);
    // Rows 959 and 0 are the outermost ones. Halfway up, an even mix of red and blue gives 255 /
    // 2, about 128 in both channels.
    const Rgb top = At(270, 959), bottom = At(270, 0), middle = At(270, 480);
    EXPECT_GT(top.r, 250);
    EXPECT_LT(top.b, 5);
    EXPECT_LT(bottom.r, 5);
    EXPECT_GT(bottom.b, 250);
    EXPECT_NEAR(middle.r, 128, 3);
    EXPECT_NEAR(middle.b, 128, 3);

    cam->UseSkyGradient = false;
    cam->ClearColor = Color(0, 1, 0, 1);
    Render();
    // With the gradient off a single pixel near a corner is enough, since the clear colour is the
    // same all over.
    EXPECT_EQ(At(10, 10).g, 255);
    EXPECT_EQ(At(10, 10).r, 0);
}

TEST_F(OffscreenRender, LitMeshShowsItsColourAndBackFacesAreCulled) {
    MakeCamera({0, 0, -5});
    GameObject* sun = GameObject::Create("Sun");
    // The sun stands at the origin, so the point doubles as its direction: mostly along +Z, away
    // from the camera, and a little downwards. It therefore strikes the faces that the camera
    // sees.
    sun->GetTransform()->LookAt({0.2f, -0.3f, 1.0f});
    Light* light = sun->AddComponent<Light>();
    light->Color = Color(1, 1, 1, 1);
    light->Ambient = Color(0.3f, 0.3f, 0.3f, 1);
    MeshRenderer* box = MakeMesh("Box", {0, 0, 0}, Color(1, 0, 0, 1));
    Render();
    const Rgb c = At(270, 480);
    // The box has no green or blue of its own, so white light must leave those channels near zero
    // however bright the red becomes.
    EXPECT_GT(c.r, 150);
    EXPECT_LT(c.g, 10);
    EXPECT_LT(c.b, 10);
    EXPECT_EQ(Brightness(At(5, 5)), 0);

    // A quad faces -Z, towards the camera; turned around, only its back is left and nothing shows.
    box->GetGameObject()->SetActive(false);
    MeshRenderer* quad = MakeMesh("Quad", {0, 0, 0}, Color(0, 1, 0, 1));
    Render();
    // The bound is loose because only the quad's presence matters here, not its exact shade; the
    // turned quad below must leave pure black.
    EXPECT_GT(At(270, 480).g, 60);
    quad->GetTransform()->SetRotation(EulerDegrees({0, 180, 0}));
    Render();
    EXPECT_EQ(Brightness(At(270, 480)), 0);
}

TEST_F(OffscreenRender, LaterCamerasDrawOverTheFirstOnesPicture) {
    Camera* back = MakeCamera({0, 0, -5}, Color(0, 1, 0, 1));
    Camera* front = MakeCamera({0, 0, -5}, Color(1, 0, 0, 1));
    // The higher depth puts this camera second, although both stand at the same place.
    front->Depth = 1;
    // Bit n of the mask selects layer n, so 1 << 8 takes in layer 8 alone, the one the quad is
    // moved to below.
    front->CullingMask = 1 << 8;
    MeshRenderer* q = MakeMesh("Quad", {0, 0, 0}, Color(0, 0, 1, 1));
    q->GetGameObject()->SetLayer(8);
    Render();
    // The second camera's clear colour is red. Green in the corner shows that it did not wipe the
    // picture it draws over.
    EXPECT_EQ(At(5, 5).g, 255) << "the first camera's background stays";
    EXPECT_GT(At(270, 480).b, 250) << "the second camera adds its layer";
    back->CullingMask = 0;
    (void)back;
}

TEST_F(OffscreenRender, TransparentMeshesBlendFarthestFirst) {
    MakeCamera({0, 0, -5});
    // Without a light the ambient term is white: colours show unlit.
    MeshRenderer* nearRed = MakeMesh("Quad", {0, 0, 0}, Color(1, 0, 0, 0.5f), Vector3(2));
    // Made after the near quad, so drawing in order of creation would give the wrong blend; only
    // sorting by distance passes. It is larger because it stands farther off and must still cover
    // the centre.
    MeshRenderer* farBlue = MakeMesh("Quad", {0, 0, 2}, Color(0, 0, 1, 0.5f), Vector3(4));
    nearRed->Transparent = farBlue->Transparent = true;
    Render();
    // Blue over black, then red over that: red 0.5, blue 0.25.
    const Rgb c = At(270, 480);
    // Blue leaves 128 on black; red at half then halves that to 64 and adds 128 of its own. The
    // opposite order would swap the two numbers.
    EXPECT_NEAR(c.r, 128, 4);
    EXPECT_NEAR(c.b, 64, 4);
}

// The light falls at 45 degrees towards +X, so a point at height y throws its shadow y further
// along X. The box spans -0.5 to 0.5 in X and 0.5 to 1.5 in height, which puts its shadow on the
// plane between x = 0 and x = 2. The shaded point at 1.6 lies within it and clear of the box
// itself; the open point at -3 lies on the sun's side.
TEST_F(OffscreenRender, ShadowsDarkenWhatTheLightCannotReachWhenTheLevelHasThem) {
    Camera* cam = MakeCamera({0, 6, -6});
    cam->GetTransform()->LookAt({0, 0, 0});
    GameObject* sun = GameObject::Create("Sun");
    sun->GetTransform()->LookAt({1, -1, 0});
    Light* light = sun->AddComponent<Light>();
    light->Color = Color(1, 1, 1, 1);
    light->Ambient = Color(0.2f, 0.2f, 0.2f, 1);
    MakeMesh("Plane", {0, 0, 0}, Color(1, 1, 1, 1), Vector3(10, 1, 10));
    MakeMesh("Box", {0, 1, 0}, Color(1, 1, 1, 1));
    const Vector3 shaded(1.6f, 0, 0), open(-3, 0, 0);

    QualitySettings::SetQualityLevel(2);
    Render();
    // Screen points count from the bottom left, as At does, so x and y can be passed on as they
    // are. They stay valid for the second picture because neither the camera nor the screen size
    // changes.
    const Vector3 s = cam->WorldToScreenPoint(shaded), o = cam->WorldToScreenPoint(open);
    const int inShadow = Brightness(At({s.x, s.y})), inLight = Brightness(At({o.x, o.y}));
    EXPECT_LT(inShadow, inLight / 2) << "shadowed " << inShadow << ", lit " << inLight;

    QualitySettings::SetQualityLevel(0); // Low: no shadows
    Render();
    // With no shadow both points of the flat plane get the same directional light. The tolerance
    // is on the sum of three channels, about 4 in each.
    EXPECT_NEAR(Brightness(At({s.x, s.y})), Brightness(At({o.x, o.y})), 12);
}

TEST_F(OffscreenRender, SpritesShowTheirTextureTheRightWayRoundAndFlip) {
    MakeCamera({0, 0, -5});
    // Left half red, right half green; top row blue, bottom row white, as stored (top row first).
    auto tex = Texture::FromPixels(2, 2, {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255});
    // Point filtering keeps the four texels as solid blocks, so a probe reads a pure colour. As
    // the bytes stand, the top row is blue twice and the bottom row is red, then green.
    tex->Filter = FilterMode::Point;
    GameObject* go = GameObject::Create("Sprite");
    SpriteRenderer* s = go->AddComponent<SpriteRenderer>();
    s->Texture = Ref<Texture>(tex.get());
    s->Size = {4, 4};
    Render();
    // The screen's centre is (270, 480), so 560 is in the upper half and 400 in the lower. The
    // upper probe sits on the line between the columns, which does no harm as both top texels are
    // blue.
    const Vector2 upper(270, 560), lowerLeft(200, 400), lowerRight(340, 400);
    EXPECT_GT(At(upper).b, 250);
    EXPECT_GT(At(lowerLeft).r, 250);
    EXPECT_GT(At(lowerRight).g, 250);
    s->FlipX = true;
    Render();
    EXPECT_GT(At(lowerLeft).g, 250);
    s->FlipY = true;
    Render();
    // FlipX is still on, but the blue row looks the same mirrored, so this probe tests FlipY
    // alone.
    EXPECT_GT(At(Vector2(270, 400)).b, 250);
    // Alpha blends with what lies behind.
    s->Color = Color(1, 1, 1, 0.5f);
    Render();
    // Half of 255 over the black clear colour is about 128.
    EXPECT_NEAR(At(Vector2(270, 400)).b, 128, 3);
    // The texture dies at the end of this body, before TearDown drops the world, so the sprite
    // must let go of it first.
    s->Texture = nullptr;
    go->SetActive(false);
}

TEST_F(OffscreenRender, AChangedPartOfATextureIsSentAloneAndLandsWhereItWasWritten) {
    MakeCamera({0, 0, -5});
    auto tex = Texture::Solid(4, 4, Color(1, 0, 0, 1));
    tex->Filter = FilterMode::Point;
    GameObject* go = GameObject::Create("Sprite");
    SpriteRenderer* s = go->AddComponent<SpriteRenderer>();
    s->Texture = Ref<Texture>(tex.get());
    s->Size = {4, 4};
    Render();
    const Vector2 upperLeft(200, 560), upperRight(340, 560), lowerLeft(200, 400), lowerRight(340, 400);
    // The first frame sends the whole red texture, the state against which the partial upload is
    // judged.
    ASSERT_GT(At(lowerLeft).r, 250);
    // Writes a block of 2 x 2 texels, with y counted in stored rows from the top: y0 = 2 means the
    // lower half on screen.
    auto paint = [&](int x0, int y0, const Color& c) {
        for (int y = y0; y < y0 + 2; ++y)
            for (int x = x0; x < x0 + 2; ++x)
                tex->SetPixel(x, y, c);
    };
    // The lower left quarter (stored rows 2 and 3) is marked; a write to the
    // upper right quarter is not, so a partial upload leaves it as it was.
    paint(0, 2, Color(0, 1, 0, 1));
    paint(2, 0, Color(0, 0, 1, 1));
    // The rectangle is given as a corner and a size: columns 0 and 1 of rows 2 and 3, just what
    // the first paint call wrote.
    tex->MarkChanged(0, 2, 2, 2);
    Render();
    EXPECT_GT(At(lowerLeft).g, 250);
    EXPECT_LT(At(lowerLeft).r, 5);
    // The texture in memory is already blue here, so red proves that the quarter was not sent. The
    // two probes after it would catch an upload that landed at the wrong offset.
    EXPECT_GT(At(upperRight).r, 250);
    EXPECT_GT(At(lowerRight).r, 250);
    EXPECT_GT(At(upperLeft).r, 250);
    // A whole change sends every pixel.
    tex->MarkChanged();
    Render();
    EXPECT_GT(At(upperRight).b, 250);
    EXPECT_GT(At(lowerLeft).g, 250);
    s->Texture = nullptr;
    go->SetActive(false);
}

TEST_F(OffscreenRender, WorldSpaceCanvasesDrawInTheScene) {
    MakeCamera({0, 0, -5});
    GameObject* wc = GameObject::CreateUI("World Canvas");
    Canvas* canvas = wc->AddComponent<Canvas>();
    canvas->RenderMode = RenderMode::WorldSpace;
    canvas->UpdateScreenLayout();
    // Set after the layout call, so that whatever it writes cannot replace them. A hundred units
    // at a scale of 0.01 make a board one world unit wide, centred on the origin.
    wc->GetRectTransform()->SetSizeDelta({100, 100});
    wc->GetRectTransform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    wc->AddComponent<Image>()->Color = Color(1, 0, 0, 1);
    // A box nearer the camera hides the lower half of the board.
    MakeMesh("Box", {0, -0.5f, -1}, Color(0, 0, 1, 1), Vector3(2, 1, 0.2f));
    Render();
    // The box reaches from y = -1 up to 0, level with the camera, so its top edge falls on row 480
    // in spite of the perspective. Row 520 shows the board, row 440 the box before it, and row 700
    // is past the board's top edge.
    EXPECT_EQ(At(270, 520).r, 255);
    EXPECT_LT(At(270, 440).r, 10);
    EXPECT_EQ(Brightness(At(270, 700)), 0);
}

TEST_F(OffscreenUi, ARedButtonIsRedAtItsCentreOverTheScene) {
    MakeCamera({0, 0, -5}, Color(0, 0, 1, 1));
    GameObject* canvas = Canvas();
    GameObject* button = Rect(canvas, {0, -400}, {400, 160}); // pixels 170..370 x 240..320
    Image* img = button->AddComponent<Image>();
    img->Sprite = Ref<Texture>(AssetDatabase::Load<Texture>("UISprite"));
    img->Type = ImageType::Sliced;
    // One value fills all four borders, so the sprite's corners keep their shape while the middle
    // stretches.
    img->SliceBorder = Vector4(12);
    img->Color = Color(1, 0, 0, 1);
    Render();
    const Rgb c = At(270, 280);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(At(270, 600).b, 255) << "the scene shows around it";
    // Pixel (170, 319) is the top left one of the rectangle; a sprite stretched without its round
    // corners would paint it red.
    EXPECT_EQ(At(170, 319).b, 255) << "the rounded corner is clear";
    EXPECT_GT(RenderSystem::Get().LastStats().drawCalls, 0);
}

// WebGL refuses a draw whose sampler finds no texture, or one of the other
// kind (a depth-compare texture through a colour sampler or the reverse), on
// its unit; desktop drivers draw on. The renderer's own check stands in for
// the browser's here: a scene with everything a level draws, at each level.
TEST_F(OffscreenUi, TextPixelsLieInsideTheLabelOnly) {
    MakeCamera({0, 0, -5}, Color(1, 1, 1, 1));
    GameObject* canvas = Canvas();
    GameObject* label = Rect(canvas, {0, 0}, {600, 120}); // pixels 120..420 x 450..510
    Text* t = label->AddComponent<Text>();
    t->SetText("Français 日本語");
    t->Font = Ref<Font>(AssetDatabase::Load<Font>("WenQuanYiMicroHei.ttc"));
    t->FontSize = 60;
    t->Color = Color(0, 0, 0, 1);
    t->Alignment = TextAnchor::MiddleCenter;
    Render();
    int inside = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The background is white, a sum of 765, so 300 leaves out faint glyph edges and
            // counts only strongly dark pixels.
            const bool dark = Brightness(At(x, y)) < 300;
            // The upper bounds are exclusive: 600 x 120 units are 300 x 60 pixels, from 120 to 419
            // and from 450 to 509.
            const bool in = x >= 120 && x < 420 && y >= 450 && y < 510;
            (in ? inside : outside) += dark ? 1 : 0;
        }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
}

TEST_F(OffscreenUi, ScreenshotWritesTheLastFrame) {
    MakeCamera({0, 0, -5}, Color(0, 1, 0, 1));
    Render();
    const Testing::TempDir folder{"ff_shot"};
    const auto file = folder / "shot.png";
    // No step comes between Render and this call, so the file and pixels hold the same frame.
    ASSERT_TRUE(RenderSystem::Get().SaveScreenshot(file));
    int w = 0, h = 0;
    std::vector<uint8_t> png;
    ASSERT_TRUE(ReadPng(file, w, h, png));
    std::filesystem::remove(file);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    // A match byte for byte also covers alpha and the order of rows, top first in both.
    EXPECT_EQ(png, pixels);
}

TEST_F(OffscreenUi, TheGalleryShowsEveryLanguageNameInAFontThatHoldsIt) {
    ASSERT_TRUE(tw->LoadScene("UiGallery"));
    Render();
    const std::vector<std::string> names = {"English", "Spanish", "Italian",  "漢語",  "우리말",
                                            "Deutsch", "Русский", "Français", "日本語"};
    std::vector<std::string> seen;
    for (int i = 1; i <= 9; ++i) {
        // The labels are numbered from 1 in the scene, and the order of names above follows those
        // numbers.
        GameObject* go = tw->Find("Canvas/Panel/Language " + std::to_string(i));
        ASSERT_NE(go, nullptr) << i;
        Text* t = go->GetComponent<Text>();
        ASSERT_NE(t, nullptr);
        seen.push_back(t->GetText());
        // Goes by code point, not by byte, because most of these names take several bytes for a
        // character. The font asked is the resolved one, which may differ from the font set on the
        // label.
        for (char32_t c : DecodeUtf8(t->GetText()))
            EXPECT_TRUE(t->ResolvedFont()->HasCharacter(c)) << t->GetText();
        // Dark text pixels inside the label's rectangle on the light panel.
        const auto r = go->GetRectTransform()->GetWorldRect();
        // The glyph check alone would pass if nothing were drawn, so the pixels are counted as
        // well. The world rectangle of this screen canvas is used directly as pixel coordinates.
        int dark = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
                dark += Brightness(At(x, y)) < 200 ? 1 : 0;
        EXPECT_GT(dark, 150) << t->GetText();
    }
    EXPECT_EQ(seen, names);
}

TEST_F(OffscreenUi, AnUnchangedCanvasIsNotSentAgainAndAChangedOneShowsInTheNextFrame) {
    MakeCamera({0, 0, -5}, Color(0, 0, 0, 1));
    GameObject* left = Canvas();
    Image* a = Rect(left, {-270, 0}, {200, 200})->AddComponent<Image>(); // pixels 135 x 480
    a->Color = Color(1, 0, 0, 1);
    // A canvas of its own, so that a change to the left image leaves this one's copy untouched.
    GameObject* right = Canvas();
    Image* b = Rect(right, {270, 0}, {200, 200})->AddComponent<Image>(); // pixels 405 x 480
    b->Color = Color(0, 0, 1, 1);
    Renderer* renderer = RenderSystem::Get().GetRenderer();
    Render();
    // One upload for each canvas, not for each image or frame.
    EXPECT_EQ(RenderSystem::Get().LastStats().uiUploads, 2);
    EXPECT_EQ(renderer->UiListCopies(), 2u);
    for (int frame = 0; frame < 3; ++frame) {
        Render();
        EXPECT_EQ(RenderSystem::Get().LastStats().uiUploads, 0) << "frame " << frame;
        // What is drawn is the copy kept on the GPU.
        EXPECT_EQ(At(135, 480).r, 255);
        EXPECT_EQ(At(405, 480).b, 255);
    }
    a->Color = Color(0, 1, 0, 1);
    Render();
    // Only the left canvas is sent again; the right one keeps showing its blue from the earlier
    // copy.
    EXPECT_EQ(RenderSystem::Get().LastStats().uiUploads, 1);
    EXPECT_EQ(At(135, 480).g, 255);
    EXPECT_EQ(At(135, 480).r, 0);
    EXPECT_EQ(At(405, 480).b, 255);
    // A canvas switched off is not drawn, and keeps its copy; one destroyed frees it.
    right->SetActive(false);
    Render();
    EXPECT_EQ(Brightness(At(405, 480)), 0);
    EXPECT_EQ(renderer->UiListCopies(), 2u);
    Destroy(right);
    // Two frames pass before the count is read, so the copy may be freed as late as the second.
    Render();
    Render();
    EXPECT_EQ(renderer->UiListCopies(), 1u);
    EXPECT_EQ(At(135, 480).g, 255);
}

TEST_F(OffscreenUi, TheGallerySettlesIntoFramesThatBuildAndSendNothing) {
    ASSERT_TRUE(tw->LoadScene("UiGallery"));
    // The first frames may still build and send while the layout settles; counting starts after
    // them.
    for (int i = 0; i < 5; ++i)
        Render();
    UiSystem& ui = UiSystem::Ensure();
    const uint64_t builds = ui.CanvasBuilds();
    for (int frame = 0; frame < 10; ++frame) {
        Render();
        EXPECT_EQ(RenderSystem::Get().LastStats().uiUploads, 0) << "frame " << frame;
    }
    // The upload figure is for a single frame, but this counter is a running total, so one
    // comparison covers all ten frames.
    EXPECT_EQ(ui.CanvasBuilds(), builds) << "a widget changes something every frame";
}

} // namespace

// Every draw finds a texture of its samplers' kind on each unit it samples,
// at every quality, and the check that tells names the unit and the fault.
#include "tests/engine/render/OffscreenFixture.hpp"

#include "engine/render/Gl.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/detail/Programs.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <vector>

using namespace Engine;
using Engine::OffscreenTests::OffscreenRender;
using Engine::OffscreenTests::OffscreenUi;
using Engine::OffscreenTests::Rgb;

namespace {

TEST_F(OffscreenUi, EveryDrawFindsATextureOfItsSamplersKindAtEveryQuality) {
    // The switch is static and outlives the test, so the old value is kept here and put back at
    // the end.
    const bool checks = RenderDetail::ProgramCache::SamplerChecks();
    RenderDetail::ProgramCache::SetSamplerChecks(true);
    Camera* cam = MakeCamera({0, 6, -6});
    cam->GetTransform()->LookAt({0, 0, 0});
    GameObject* sun = GameObject::Create("Sun");
    sun->GetTransform()->LookAt({1, -1, 0});
    sun->AddComponent<Light>()->Shadows = true;
    MakeMesh("Plane", {0, 0, 0}, Color(1, 1, 1, 1), Vector3(10, 1, 10));
    // Sixteen bytes make 2 x 2 pixels of four channels: red, green, blue and white. The box gets
    // its texture from this handle, which stays in scope until the last frame is drawn.
    auto checker =
        Texture::FromPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    MakeMesh("Box", {0, 1, 0}, Color(1, 1, 1, 1))->MainTexture = Ref<Texture>(checker.get());
    MakeMesh("Sphere", {2, 1, 0}, Color(1, 1, 1, 0.5f));
    GameObject* canvas = Canvas();
    Rect(canvas, {0, 300}, {200, 100})->AddComponent<Image>()->Color = Color(1, 0, 0, 1);
    Text* label = Rect(canvas, {0, -300}, {400, 100})->AddComponent<Text>();
    label->SetText("Level 3");
    label->FontSize = 60;
    // Starting and ending at 2 takes the renderer through a step down (2 to 0) and two steps up (0
    // to 1, 1 to 2), so textures made for one level are also met by the next.
    for (int level : {2, 0, 1, 2}) {
        SCOPED_TRACE(level);
        QualitySettings::SetQualityLevel(level);
        // Two frames cover both the one right after the change of level and one that follows it.
        Render();
        Render();
        // The log is not cleared between levels, so an error at one level fails the later ones
        // too; the first trace that fails is the one to look at.
        EXPECT_EQ(tw->Log().Messages(LogLevel::Error), std::vector<std::string>{});
    }
    RenderDetail::ProgramCache::SetSamplerChecks(checks);
}

TEST_F(OffscreenRender, TheSamplerCheckNamesTheUnitAndWhatIsWrongThere) {
    const bool checks = RenderDetail::ProgramCache::SamplerChecks();
    RenderDetail::ProgramCache::SetSamplerChecks(true);
    GLuint colour = 0, depth = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // This acts on the texture bound last, the depth one. The compare mode is what the check goes
    // by; the texel itself has no defined value, as no data was given.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    const int shadowUnit = RenderDetail::ShadowTextureUnit;
    // The textures to bind on unit 0 and on the shadow unit, where 0 means none, and the messages
    // expected in that order.
    struct Case {
        GLuint onColourUnit, onShadowUnit;
        std::vector<std::string> errors;
    };
    const std::string lit = "Shader program 'lit' samples texture unit ";
    const Case cases[] = {
        {colour, depth, {}},
        {depth, depth, {lit + "0 through a colour sampler, but the texture there compares depths"}},
        {colour,
         colour,
         {lit + std::to_string(shadowUnit) +
          " through a shadow sampler, but the texture there does not compare depths"}},
        {0,
         0,
         {lit + "0 through a colour sampler, but no texture is bound there",
          lit + std::to_string(shadowUnit) + " through a shadow sampler, but no texture is bound there"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors.empty() ? "none" : c.errors.front());
        // A new cache for each case, so that nothing remembered from the case before counts in
        // this one.
        RenderDetail::ProgramCache programs(context->IsGles());
        RenderDetail::Program* p = programs.Get(RenderDetail::Lit);
        ASSERT_NE(p, nullptr);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, c.onColourUnit);
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + shadowUnit));
        glBindTexture(GL_TEXTURE_2D, c.onShadowUnit);
        glActiveTexture(GL_TEXTURE0);
        // Cleared after the program is fetched and the textures are bound, so that the comparison
        // sees just what the two checks log.
        tw->Log().Clear();
        programs.CheckSamplers(*p);
        programs.CheckSamplers(*p); // each fault is told once
        EXPECT_EQ(tw->Log().Messages(LogLevel::Error), c.errors);
    }
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &depth);
    RenderDetail::ProgramCache::SetSamplerChecks(checks);
}

// The scene is drawn at the quality's scale and upscaled; the UI is drawn
// after, at the screen's own pixels, so its text is the same at every level.

} // namespace

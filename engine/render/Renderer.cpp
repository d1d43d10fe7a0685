/*
 * Draws a frame in two stages: the cameras' 3D scene at a scaled size, then overlays at full size.
 * RenderFrame works out the scale and sample count, chooses the target, and has each camera clear
 * it and draw shadows, opaque meshes, transparent items and hooks in that order. Upscale then
 * carries the picture to the output, unless the scene was drawn there directly. Whether the last
 * frame went to the window or to an offscreen target is remembered, and Present and ReadPixels
 * follow it. The context must be current throughout.
 */
#include "engine/render/Renderer.hpp"

#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/detail/GpuCache.hpp"
#include "engine/render/detail/Programs.hpp"
#include "engine/render/detail/RenderRegistry.hpp"
#include "engine/render/detail/RenderTarget.hpp"
#include "engine/render/detail/ShadowPass.hpp"
#include "engine/render/detail/SkyPass.hpp"
#include "engine/render/detail/UiPass.hpp"

#include "engine/render/Gl.hpp"
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace Engine {

using namespace RenderDetail;

namespace {

// What one camera draws this frame, sorted into the passes.
struct CameraView {
    // A mesh is in either opaque or transparent; casters repeats those opaque ones that cast
    // shadows. The pointers are borrowed from the registry for one camera's drawing.
    std::vector<MeshRenderer*> opaque, transparent, casters;
};

// The mask holds one bit per layer: layer 5 tests bit 5. The & 31 keeps the shift within an int,
// so layer 33 shares bit 1.
bool OnLayer(const Camera& cam, const Component& c) {
    return cam.CullingMask & (1 << (c.GetGameObject()->GetLayer() & 31));
}

} // namespace

struct Renderer::Impl {
    GraphicsContext& context;
    Renderer& owner;
    // The order of these members matters: the two passes keep using the program and GPU caches, so
    // the caches are constructed before them and destroyed after them.
    ProgramCache programs;
    GpuCache gpu;
    UiPass ui;
    ShadowPass shadow;
    RenderTarget output, scene, resolve;
    // Has no vertex arrays; it is for draws without vertex buffers, since a core profile still
    // demands a bound vertex array object.
    GLuint emptyVao = 0;
    int maxSamples = 0;
    bool toWindow = false; // the last frame was drawn into the window's framebuffer

    Impl(GraphicsContext& c, Renderer& o)
        : context(c), owner(o), programs(c.IsGles()), ui(programs, gpu, o.stats),
          shadow(programs, gpu, o.stats) {
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        glGenVertexArrays(1, &emptyVao);
        // The programs build while the first frame is prepared.
        programs.StartAll();
    }

    ~Impl() {
        output.Release();
        scene.Release();
        resolve.Release();
        glDeleteVertexArrays(1, &emptyVao);
    }

    static CameraView Collect(const Camera& cam) {
        CameraView v;
        for (MeshRenderer* r : RenderRegistry::Get().meshes) {
            if (!r->IsActiveAndEnabled() || !r->Mesh || !OnLayer(cam, *r))
                continue;
            // An alpha below 1 is enough to move a mesh to the blended pass, even if it is not
            // marked transparent. Such meshes cast no shadow.
            const bool transparent = r->Transparent || r->Color.a < 1.0f;
            (transparent ? v.transparent : v.opaque).push_back(r);
            if (r->CastShadows && !transparent)
                v.casters.push_back(r);
        }
        return v;
    }

    // The program must already be in use, because the uniforms go to whichever is current. Values
    // shared by all meshes, such as the view matrix, are set once by DrawOpaque.
    void DrawMesh(Program& p, MeshRenderer& r) {
        const Mesh* m = r.Mesh.Get();
        GpuMesh* g = gpu.Upload(*m);
        if (!g->indexCount)
            return;
        const Matrix4& model = r.GetTransform()->LocalToWorldMatrix();
        // The inverse transpose keeps normals perpendicular to the surface under uneven scaling: a
        // model stretched by 2 along x needs its normals' x halved, not doubled.
        const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix4fv(p.Loc("uModel"), 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(p.Loc("uNormalMat"), 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform4f(p.Loc("uColor"), r.Color.r, r.Color.g, r.Color.b, r.Color.a);
        glUniform1i(p.Loc("uFlat"), r.FlatShading ? 1 : 0);
        const bool tex = static_cast<bool>(r.MainTexture);
        glUniform1i(p.Loc("uUseTex"), tex ? 1 : 0);
        // An untextured mesh still has its sampler read (WebGL checks the unit
        // at every draw): white there.
        gpu.Bind(tex ? r.MainTexture.Get() : nullptr, 0);
        // Has to follow the texture bind, since it inspects what the draw is about to sample.
        programs.CheckSamplers(p);
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
        owner.stats.drawCalls++;
        owner.stats.triangles += g->indexCount / 3;
    }

    // The light's direction, colour and ambient term, and the shadow map.
    void SetLighting(Program& lit, const Camera& cam, const Light* light, bool shadows,
                     const Matrix4& shadowMat) {
        // Without a light these values stand: a black light colour and full white ambient, with a
        // direction that is still not zero.
        Vector3 dir(0.3f, -1.0f, 0.4f);
        Color lc(0, 0, 0, 1);
        Color amb(1, 1, 1, 1);
        if (light) {
            dir = light->GetTransform()->Forward();
            lc = light->Color;
            // Intensity is folded into the colour, so the shader receives a single value: 0.5 at
            // intensity 2 arrives as 1.
            lc = Color(lc.r * light->Intensity, lc.g * light->Intensity, lc.b * light->Intensity, 1);
            amb = light->Ambient;
        }
        // Normalising a zero vector would divide by zero and send NaN to the shader.
        if (glm::length(dir) > 1e-6f)
            dir = glm::normalize(dir);
        const Vector3 camPos = cam.GetTransform()->GetPosition();
        glUniform3fv(lit.Loc("uLightDir"), 1, glm::value_ptr(dir));
        glUniform3f(lit.Loc("uLightColor"), lc.r, lc.g, lc.b);
        glUniform3f(lit.Loc("uAmbient"), amb.r, amb.g, amb.b);
        glUniform3fv(lit.Loc("uCameraPos"), 1, glm::value_ptr(camPos));
        glUniform1i(lit.Loc("uShadowOn"), shadows ? 1 : 0);
        glUniformMatrix4fv(lit.Loc("uShadowMat"), 1, GL_FALSE, glm::value_ptr(shadowMat));
        // The width of one shadow map texel in texture coordinates: a map 1024 wide gives 1/1024.
        glUniform1f(lit.Loc("uShadowTexel"), 1.0f / static_cast<float>(shadow.Size()));
        // Called with shadows off as well, because the program's shadow sampler exists either way
        // and CheckSamplers reports a unit with nothing bound.
        shadow.BindForLighting(shadows);
    }

    void DrawOpaque(Program* lit, const Camera& cam, const CameraView& view, const Light* light, bool shadows,
                    const Matrix4& shadowMat) {
        // Set in full for each camera, as the sky, shadow and upscale passes may have left other
        // values. This comes before the test for a missing program, because sprites and particles
        // drawn later still rely on the depth test.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Front faces wind clockwise on screen (see Mesh).
        glFrontFace(GL_CW);
        if (!lit)
            return;
        glUseProgram(lit->id);
        glUniformMatrix4fv(lit->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(cam.ViewProjection()));
        SetLighting(*lit, cam, light, shadows, shadowMat);
        for (MeshRenderer* r : view.opaque)
            DrawMesh(*lit, *r);
    }

    // Transparent pass: meshes and sprites together, farthest first.
    void DrawTransparent(Program* lit, const Camera& cam, const CameraView& view) {
        // Depth is the distance along the view direction, not the straight line: with the camera
        // at the origin facing +z, an item at (3, 0, 10) has depth 10.
        const Vector3 camPos = cam.GetTransform()->GetPosition();
        const Vector3 camFwd = cam.GetTransform()->Forward();
        struct Item {
            float depth;
            int order;
            MeshRenderer* mesh;
            SpriteRenderer* sprite;
            ParticleSystem* particles;
        };
        std::vector<Item> items;
        for (MeshRenderer* r : view.transparent)
            items.push_back(
                {glm::dot(r->GetTransform()->GetPosition() - camPos, camFwd), 0, r, nullptr, nullptr});
        for (SpriteRenderer* s : RenderRegistry::Get().sprites) {
            if (!s->IsActiveAndEnabled() || !OnLayer(cam, *s))
                continue;
            items.push_back({glm::dot(s->GetTransform()->GetPosition() - camPos, camFwd), s->SortingOrder,
                             nullptr, s, nullptr});
        }
        for (ParticleSystem* p : RenderRegistry::Get().particles) {
            if (!p->IsActiveAndEnabled() || p->Particles().empty() || !OnLayer(cam, *p))
                continue;
            items.push_back({glm::dot(p->GetTransform()->GetPosition() - camPos, camFwd), p->SortingOrder,
                             nullptr, nullptr, p});
        }
        // Sorting order outranks depth, and meshes count as order 0. A sprite of order -1 at depth
        // 2 is drawn before meshes at depths 10 and 5, which follow in that order. Being stable,
        // the sort leaves ties as they were added: meshes, sprites, then particles.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.order != b.order)
                return a.order < b.order;
            return a.depth > b.depth;
        });
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1
        // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Depth is still tested, so opaque meshes hide what lies behind them, but blended items do
        // not cut holes in one another.
        glDepthMask(GL_FALSE);
        const Matrix4 viewProj = cam.ViewProjection();
        for (const Item& it : items) {
            if (it.mesh && lit) {
                glEnable(GL_CULL_FACE);
                // Selected again for each mesh, since a sprite or particle draw in between may
                // have switched programs. The view and lighting uniforms from DrawOpaque are kept
                // in the program object and still hold.
                glUseProgram(lit->id);
                DrawMesh(*lit, *it.mesh);
            } else if (it.sprite) {
                // Sprites can be seen from behind, so neither winding may be culled.
                glDisable(GL_CULL_FACE);
                ui.DrawSprite(*it.sprite, viewProj);
            } else if (it.particles) {
                glDisable(GL_CULL_FACE);
                ui.DrawParticles(*it.particles, viewProj, cam.GetTransform()->Right(),
                                 cam.GetTransform()->Up());
            }
        }
        glDisable(GL_CULL_FACE);
    }

    // The scene's picture onto the output, stretched to its size: from a
    // texture by a draw (a multisampled picture resolved into one first),
    // but a multisampled one of the output's own size resolves straight into
    // an offscreen output.
    void Upscale(const RenderTarget& picture, GLuint outFbo, int outW, int outH) {
        const int sw = picture.width, sh = picture.height;
        const RenderTarget* src = &picture;
        if (picture.samples > 1) {
            // Both targets are RGBA8 and of equal size here, which a multisample blit requires, so
            // the extra copy and the draw can be skipped.
            if (!toWindow && sw == outW && sh == outH) {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, picture.fbo);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, outFbo);
                glBlitFramebuffer(0, 0, sw, sh, 0, 0, outW, outH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                return;
            }
            // A multisampled target resolves only at its own size, and only
            // into a framebuffer of its own format (a window's may differ).
            if (!resolve.Ensure(sw, sh, 0))
                return;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, picture.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve.fbo);
            glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            src = &resolve;
        }
        // The qualifier is needed: inside this nested class, plain Present would find Renderer's
        // method before the program kind.
        Program* p = programs.Get(RenderDetail::Present);
        if (!p)
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, outFbo);
        glViewport(0, 0, outW, outH);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(p->id);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, src->color);
        glBindVertexArray(emptyVao);
        // One triangle with no vertex attributes supplied; the shader has to derive its corners
        // from the vertex index.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Not left bound: the next frame draws into that texture.
        glBindTexture(GL_TEXTURE_2D, 0);
        owner.stats.drawCalls++;
        owner.stats.triangles++;
    }

    // The first camera paints the background; later ones draw over its
    // picture with a fresh depth buffer.
    void RenderCamera(Camera& cam, const RenderTarget& target, const std::vector<RenderHook*>& hooks,
                      bool first) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, target.width, target.height);
        // glClear obeys the depth mask, and earlier passes turn it off; without this the depth
        // buffer would keep its old contents.
        glDepthMask(GL_TRUE);
        if (first) {
            glClearColor(cam.ClearColor.r, cam.ClearColor.g, cam.ClearColor.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (cam.UseSkyGradient)
                DrawSky(programs, cam.SkyTop, cam.SkyBottom, emptyVao, owner.stats);
        } else {
            glClear(GL_DEPTH_BUFFER_BIT);
        }

        const CameraView view = Collect(cam);
        Light* light = Light::Main();
        Matrix4 shadowMat(1.0f);
        bool shadows = false;
        if (ShadowPass::Wanted(light)) {
            // The map is drawn anew for each camera, as it takes the camera as input. Rendering it
            // moves the framebuffer and viewport elsewhere, so both are set back afterwards.
            shadows = shadow.Render(cam, *light, view.casters, shadowMat);
            glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
            glViewport(0, 0, target.width, target.height);
        }

        Program* lit = programs.Get(Lit);
        DrawOpaque(lit, cam, view, light, shadows, shadowMat);
        DrawTransparent(lit, cam, view);
        for (RenderHook* h : hooks)
            h->DrawInCamera(owner, cam);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        owner.stats.cameras++;
    }
};

Renderer::Renderer(GraphicsContext& context) : impl(std::make_unique<Impl>(context, *this)) {}

// Limits the scene to MaxScenePixels. The pixel count grows with the square of the scale, hence
// the root: at four times the limit, the scale is halved. Casting the width first makes the whole
// product a double, which large sizes cannot overflow.
float Renderer::SceneScale(int width, int height, float scale) {
    const double pixels = static_cast<double>(width) * height * scale * scale;
    if (pixels > MaxScenePixels)
        scale *= static_cast<float>(std::sqrt(MaxScenePixels / pixels));
    return scale;
}

// With 1 as the upper bound, the factor can lower the quality level's scale but not raise it.
void Renderer::SetDynamicFactor(float factor) {
    dynamicFactor = std::clamp(factor, 0.1f, 1.0f);
}

Renderer::~Renderer() = default;

// Leaves the finished picture in the window's back buffer or the offscreen output; showing it is
// left to Present.
void Renderer::RenderFrame(int width, int height, const std::vector<RenderHook*>& hooks) {
    Impl& I = *impl;
    stats = {};
    I.gpu.FreeDestroyed();
    I.ui.FreeGone();
    // A window can report a size of zero, which no render target can have.
    outW = std::max(1, width);
    outH = std::max(1, height);
    // While a costly change is pending, the scale and sample count of earlier frames stay in
    // force, so the targets are not rebuilt in the meantime.
    if (!QualitySettings::ExpensiveChangesPending()) {
        levelScale = std::clamp(QualitySettings::Current().RenderScale, 0.1f, 2.0f);
        appliedSamples = std::clamp(QualitySettings::Current().MsaaSamples, 0, I.maxSamples);
    }
    // For a 1920 x 1080 output, level scale 0.75 and dynamic factor 0.8 give 0.6, so a scene of
    // 1152 x 648 unless the pixel cap lowers it further.
    appliedScale = SceneScale(outW, outH, levelScale * dynamicFactor);
    // A window (the page's canvas) is the output itself: the scene is
    // upscaled into it and the UI drawn there, with no full-size copy to
    // make each frame. Offscreen, the output is a target of its own, read
    // back for screenshots.
    I.toWindow = I.context.IsVisible();
    if (I.toWindow)
        I.output.Release();
    else if (!I.output.Ensure(outW, outH, 0))
        return;
    const GLuint outFbo = I.toWindow ? 0 : I.output.fbo;
    const int sw = std::max(1, static_cast<int>(std::lround(outW * appliedScale)));
    const int sh = std::max(1, static_cast<int>(std::lround(outH * appliedScale)));
    sceneW = sw;
    sceneH = sh;
    // The window's own framebuffer may lack a depth buffer: its scene always has a target.
    const bool direct = !I.toWindow && appliedSamples <= 1 && sw == outW && sh == outH;
    // A direct scene is drawn straight into the offscreen output: single-sampled and of the same
    // size, it needs no target of its own and no Upscale.
    const RenderTarget* sceneTarget = &I.output;
    if (!direct) {
        // Sample counts 0 and 1 are both passed as 0, so that moving between them does not rebuild
        // the target. If no scene target can be made, offscreen drawing falls back to the output
        // itself at full size; a window has no such target, so its frame is dropped.
        if (I.scene.Ensure(sw, sh, appliedSamples > 1 ? appliedSamples : 0))
            sceneTarget = &I.scene;
        else if (I.toWindow)
            return;
    } else {
        // The separate target is not needed in this mode, so its memory is given back.
        I.scene.Release();
    }

    const auto cameras = Camera::AllCameras();
    if (cameras.empty()) {
        // Otherwise the first camera clears the target itself.
        glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget->fbo);
        glViewport(0, 0, sceneTarget->width, sceneTarget->height);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (size_t i = 0; i < cameras.size(); ++i)
        I.RenderCamera(*cameras[i], *sceneTarget, hooks, i == 0);

    if (sceneTarget != &I.output)
        I.Upscale(*sceneTarget, outFbo, outW, outH);

    // Overlays at full resolution, over the scene.
    glBindFramebuffer(GL_FRAMEBUFFER, outFbo);
    glViewport(0, 0, outW, outH);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Runs once a frame, whereas DrawInCamera runs once for each camera.
    for (RenderHook* h : hooks)
        h->DrawOverlay(*this);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// A frame drawn into the window just needs a swap. The blit below serves a context that is visible
// now but whose last frame went to the offscreen output; it stretches that picture to the
// drawable's size, which may differ.
void Renderer::Present() {
    Impl& I = *impl;
    if (!I.context.IsVisible())
        return;
    if (I.toWindow) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        I.context.Swap();
        return;
    }
    if (!I.output.fbo)
        return;
    int dw = 0, dh = 0;
    I.context.DrawableSize(dw, dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, I.output.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, outW, outH, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    I.context.Swap();
}

void Renderer::Finish() {
    glFinish();
}

// Returns RGBA rows from the top down, with the size in the two arguments. It takes the size of
// whichever target the last frame used, and with nothing to read it returns before asking GL.
std::vector<uint8_t> Renderer::ReadPixels(int& width, int& height) {
    Impl& I = *impl;
    width = I.toWindow ? outW : I.output.width;
    height = I.toWindow ? outH : I.output.height;
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if ((!I.toWindow && !I.output.fbo) || out.empty())
        return out;
    std::vector<uint8_t> raw(out.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, I.toWindow ? 0 : I.output.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    const size_t row = static_cast<size_t>(width) * 4;
    // GL hands over the bottom row first, so the rows are reversed: with a height of 3, output row
    // 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(raw.data() + static_cast<size_t>(height - 1 - y) * row, row,
                    out.data() + static_cast<size_t>(y) * row);
    // Blending can leave partial alpha in the target; the image is meant to be opaque, so alpha is
    // overwritten.
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

void Renderer::Draw(const DrawList& list, const Matrix4& viewProjection) {
    impl->ui.Draw(list, viewProjection);
}

// Get waits for each program's link, so this blocks until they have been built or have failed;
// failures are not in the returned count. A 1 x 1 target is bound for the purpose, so the window
// and the frame's own targets are left alone. The viewport stays at 1 x 1, and RenderFrame sets
// its own.
int Renderer::WarmUp() {
    Impl& I = *impl;
    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    glViewport(0, 0, 1, 1);
    // Drawing once with each program makes drivers finish their lazy compiles now.
    for (int k = 0; k < ProgramCount; ++k)
        if (Program* p = I.programs.Get(static_cast<ProgramKind>(k))) {
            glUseProgram(p->id);
            glBindVertexArray(I.emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 0);
        }
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &rb);
    glDeleteFramebuffers(1, &fbo);
    return CompiledPrograms();
}

int Renderer::CompiledPrograms() const {
    return impl->programs.Compiled();
}

// Meshes and textures added together; the UI's kept lists are counted separately.
size_t Renderer::GpuCopies() const {
    return impl->gpu.MeshCount() + impl->gpu.TextureCount();
}

size_t Renderer::UiListCopies() const {
    return impl->ui.KeptCount();
}

} // namespace Engine

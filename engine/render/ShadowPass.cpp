/*
 * Draws the casters' depth along the light into a square map and hands that map to the lit
 * program. Render fits an orthographic box around the casters, fills the map and gives back the
 * matrix from world to shadow clip space; BindForLighting then puts the map, or a one-texel
 * texture that shadows nothing, on ShadowTextureUnit. Both targets are made on first use and kept
 * until the destructor, whose GL calls need the context current. Render leaves its own framebuffer
 * and viewport set, so the caller has to select its target again before drawing the scene.
 */
#include "engine/render/detail/ShadowPass.hpp"

#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/detail/GpuCache.hpp"
#include "engine/render/detail/Programs.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>

namespace Engine::RenderDetail {

namespace {

// The shadowed region: the casters' bounds, limited to a sphere around the
// part of the view that matters most.
void ShadowedRegion(const Camera& cam, const std::vector<MeshRenderer*>& casters, Vector3& centre,
                    float& radius) {
    // Starts inside out so that the first corner replaces both bounds. This relies on at least one
    // caster, which Render checks beforehand.
    Vector3 lo(1e30f), hi(-1e30f);
    for (MeshRenderer* r : casters) {
        const Mesh* m = r->Mesh.Get();
        const Matrix4& w = r->GetTransform()->LocalToWorldMatrix();
        const Vector3 a = m->BoundsMin(), b = m->BoundsMax();
        // The bits of i pick the low or high end of each axis: i = 5 takes high x, low y, high z.
        // All eight corners are transformed because a rotation can make any of them the outermost.
        for (int i = 0; i < 8; ++i) {
            const Vector3 c((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z);
            const Vector3 wc = Vector3(w * Vector4(c, 1));
            lo = glm::min(lo, wc);
            hi = glm::max(hi, wc);
        }
    }
    centre = (lo + hi) * 0.5f;
    // Half the diagonal of the box plus a margin: bounds of 6 x 8 x 0 give 5.5. The margin also
    // keeps the radius above zero for a single point.
    radius = glm::length(hi - lo) * 0.5f + 0.5f;
    const float maxRadius = 60.0f;
    // A larger region would spread the map's texels too thin. The sphere is instead centred 30
    // units ahead of the camera, reaching from 30 behind it to 90 in front, and casters outside
    // the resulting box are clipped.
    if (radius > maxRadius) {
        centre = cam.GetTransform()->GetPosition() + cam.GetTransform()->Forward() * (maxRadius * 0.5f);
        radius = maxRadius;
    }
}

} // namespace

ShadowPass::~ShadowPass() {
    for (DepthTarget* t : {&map, &unshadowed}) {
        if (t->fbo)
            glDeleteFramebuffers(1, &t->fbo);
        if (t->texture)
            glDeleteTextures(1, &t->texture);
    }
}

// A null light is allowed and means no shadows. The light's own switch and the quality level both
// have to be on.
bool ShadowPass::Wanted(const Light* light) {
    return light && light->Shadows && QualitySettings::Current().Shadows;
}

// A target that exists is returned as it is, whatever the size asked for. Making one leaves its
// framebuffer bound, so callers set or restore theirs. On failure both names return to 0, so a
// later call tries again.
bool ShadowPass::MakeTarget(DepthTarget& t, int size) {
    if (t.fbo)
        return true;
    // Made on the shadow map's own unit: a texture left bound on the unit
    // another program samples would turn that program's draws away.
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + ShadowTextureUnit));
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // With depth comparison on, linear filtering blends comparison results rather than depths,
    // which softens the shadow's edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // sampler2DShadow needs this mode. A lookup passes where the reference depth is no farther
    // from the light than the stored one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.texture, 0);
    // There is no colour attachment, and on desktop GL a draw or read buffer naming a missing one
    // can make the framebuffer incomplete.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("The shadow map target ({0} x {0}) is incomplete; shadows are off", size);
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.texture);
        t.fbo = t.texture = 0;
        return false;
    }
    return true;
}

// Pass true only when Render succeeded for this view: the map keeps its old contents between
// calls, and those would be sampled otherwise.
void ShadowPass::BindForLighting(bool shadows) {
    GLuint texture = map.texture;
    if (!shadows || !texture) {
        // The lit program's shadow sampler reads its unit whether or not the
        // frame has shadows, and WebGL wants a depth-compare texture there:
        // one texel at the far plane (the default clear depth), where
        // everything is lit.
        if (!unshadowed.fbo) {
            // This can run while the scene's target is bound, and making the texture changes both
            // framebuffer and viewport, so they are saved here and restored below.
            GLint target = 0, viewport[4] = {};
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
            glGetIntegerv(GL_VIEWPORT, viewport);
            if (MakeTarget(unshadowed, 1)) {
                glViewport(0, 0, 1, 1);
                // glClear leaves depth alone while depth writes are off, as an earlier pass may
                // have left them.
                glDepthMask(GL_TRUE);
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
        texture = unshadowed.texture;
    }
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + ShadowTextureUnit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
}

bool ShadowPass::Render(const Camera& cam, const Light& light, const std::vector<MeshRenderer*>& casters,
                        Matrix4& out) {
    // The empty test comes first, so a scene without casters never allocates the map. On each
    // false return out is left untouched.
    if (casters.empty() || !MakeTarget(map, size))
        return false;
    Program* p = programs.Get(Shadow);
    if (!p)
        return false;
    Vector3 centre;
    float radius = 0;
    ShadowedRegion(cam, casters, centre, radius);
    Vector3 dir = light.GetTransform()->Forward();
    // Normalizing a zero vector would put NaN in the matrix, so such a light shines straight down.
    if (glm::length(dir) < 1e-6f)
        dir = Vector3(0, -1, 0);
    dir = glm::normalize(dir);
    // lookAt breaks down when up is parallel to the view direction, so within about 8 degrees of
    // vertical the Z axis takes over.
    const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    // The eye stands two radii back, so the sphere spans depths from one to three radii, inside
    // the near and far planes. A radius of 5 gives 5 to 15 out of 20.
    const Matrix4 view = glm::lookAt(centre - dir * radius * 2.0f, centre, up);
    const Matrix4 proj = glm::ortho(-radius, radius, -radius, radius, 0.01f, radius * 4.0f);
    out = proj * view;

    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both sides of a triangle write depth, so open or single-sided meshes cast shadows whichever
    // way they face.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, more on steep slopes, which together with the lit
    // shader's bias keeps surfaces from shadowing themselves.
    glPolygonOffset(1.5f, 4.0f);
    glUseProgram(p->id);
    glUniformMatrix4fv(p->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(out));
    for (MeshRenderer* r : casters) {
        GpuMesh* g = gpu.Upload(*r->Mesh.Get());
        if (!g->indexCount)
            continue;
        glUniformMatrix4fv(p->Loc("uModel"), 1, GL_FALSE,
                           glm::value_ptr(r->GetTransform()->LocalToWorldMatrix()));
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
        stats.drawCalls++;
        stats.shadowCasters++;
    }
    // The offset is global GL state and would shift the depth of the draws that follow.
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
}

} // namespace Engine::RenderDetail

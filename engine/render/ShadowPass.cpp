/*
 * Draws the shadow casters into a square depth texture through an orthographic view along the
 * light's direction. Render creates the target on first use, fits the view around the casters and
 * returns the matrix with which the lit shader looks the depth up. After a successful pass the
 * shadow framebuffer and viewport are still set and culling is off, so whatever draws next must
 * set its own state. All of it, the destructor included, needs a current GL context.
 */
#include "engine/render/ShadowPass.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Mesh.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/GpuCache.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Programs.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/Renderer.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>

namespace Engine::RenderDetail {

namespace {

// The shadowed region: the casters' bounds, limited to a sphere around the
// part of the view that matters most.
void ShadowedRegion(const Camera& cam, const std::vector<MeshRenderer*>& casters, Vector3& centre,
                    float& radius) {
    // Starts inside out so that the first corner replaces both bounds. The list must not be empty,
    // which Render checks beforehand.
    Vector3 lo(1e30f), hi(-1e30f);
    for (MeshRenderer* r : casters) {
        const Mesh* m = r->Mesh.Get();
        const Matrix4& w = r->GetTransform()->LocalToWorldMatrix();
        const Vector3 a = m->BoundsMin(), b = m->BoundsMax();
        // Each bit of i picks the low or high side of one axis: i = 5 gives b.x, a.y, b.z. All
        // eight corners are transformed because a rotation can make any of them the outermost.
        for (int i = 0; i < 8; ++i) {
            const Vector3 c((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z);
            const Vector3 wc = Vector3(w * Vector4(c, 1));
            lo = glm::min(lo, wc);
            hi = glm::max(hi, wc);
        }
    }
    centre = (lo + hi) * 0.5f;
    // Half the diagonal plus a margin that keeps the radius above zero: bounds of 6 x 8 x 0 give
    // 5.5.
    radius = glm::length(hi - lo) * 0.5f + 0.5f;
    const float maxRadius = 60.0f;
    if (radius > maxRadius) {
        // Too large a region would spread the map's texels too thin. The sphere's centre moves 30
        // units ahead of the camera, so it reaches from 30 behind it to 90 in front.
        centre = cam.GetTransform()->GetPosition() + cam.GetTransform()->Forward() * (maxRadius * 0.5f);
        radius = maxRadius;
    }
}

} // namespace

ShadowPass::~ShadowPass() {
    if (shadowFbo)
        glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTex)
        glDeleteTextures(1, &shadowTex);
}

bool ShadowPass::Wanted(const Light* light) {
    return light && light->Shadows && QualitySettings::Current().Shadows;
}

bool ShadowPass::EnsureTarget() {
    // A nonzero id means a complete target; a failed attempt resets both ids to 0, so the next
    // call tries again.
    if (shadowFbo)
        return true;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a sampler2DShadow lookup return the result of the comparison: 1 where the reference
    // depth is no farther than the stored one, which means lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // There is no colour attachment, so drawing and reading colour are turned off; desktop GL can
    // otherwise report the framebuffer as incomplete.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("The shadow map target is incomplete; shadows are off");
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
        shadowFbo = shadowTex = 0;
        return false;
    }
    return true;
}

bool ShadowPass::Render(const Camera& cam, const Light& light, const std::vector<MeshRenderer*>& casters,
                        Matrix4& out) {
    if (casters.empty() || !EnsureTarget())
        return false;
    Program* p = programs.Get(Shadow);
    if (!p)
        return false;
    Vector3 centre;
    float radius = 0;
    ShadowedRegion(cam, casters, centre, radius);
    Vector3 dir = light.GetTransform()->Forward();
    // Normalising a zero vector would give NaN, so such a light shines straight down.
    if (glm::length(dir) < 1e-6f)
        dir = Vector3(0, -1, 0);
    dir = glm::normalize(dir);
    // lookAt breaks down when up is parallel to the view direction, so a nearly vertical light
    // uses Z.
    const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    // With radius 10 the eye sits 20 back, the sphere spans depths 10 to 30 and the far plane lies
    // at 40.
    const Matrix4 view = glm::lookAt(centre - dir * radius * 2.0f, centre, up);
    const Matrix4 proj = glm::ortho(-radius, radius, -radius, radius, 0.01f, radius * 4.0f);
    out = proj * view;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, size, size);
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, which the sky pass leaves off, so it must be on before the
    // clear.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, so that surfaces do not shadow themselves; the
    // lit shader subtracts a small bias as well.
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
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
}

} // namespace Engine::RenderDetail

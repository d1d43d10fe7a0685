/*
 * Owns an offscreen framebuffer with a colour and a depth attachment, rebuilt when its size or
 * sample count changes. Up to one sample, the colour is a texture that a later pass can sample;
 * above that it is a multisampled renderbuffer, which has to be resolved by a blit first.
 */
#include "engine/render/detail/RenderTarget.hpp"

#include "engine/core/util/Log.hpp"

namespace Engine::RenderDetail {

void RenderTarget::Release() {
    if (fbo)
        glDeleteFramebuffers(1, &fbo);
    if (color && ColorIsTexture())
        glDeleteTextures(1, &color);
    else if (color)
        glDeleteRenderbuffers(1, &color);
    if (depth)
        glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
    width = height = samples = 0;
}

// Samples are compared exactly: 0 and 1 give the same storage, yet switching between them rebuilds
// the target. A rebuild leaves the new framebuffer bound, while reuse binds nothing, so callers
// bind the target themselves.
bool RenderTarget::Ensure(int w, int h, int s) {
    if (fbo && w == width && h == height && s == samples)
        return true;
    // The texture's storage is immutable once allocated, so a new size needs new objects.
    Release();
    width = w;
    height = h;
    samples = s;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (s > 1) {
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    } else {
        // Creating the texture needs a binding point, so unit 0 is borrowed. Bindings belong to a
        // unit: unit 0 is selected before its binding is read, and that binding is restored before
        // the caller's unit.
        GLint unit = 0, bound = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping keeps linear filtering from blending in the opposite edge when the picture is
        // stretched.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        glActiveTexture(static_cast<GLenum>(unit));
    }
    // Depth alone: nothing draws with a stencil, and a software rasteriser
    // clears (and a GPU stores) every byte a pixel has.
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // Depth must have the same sample count as the colour, or the framebuffer is incomplete.
    if (s > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok)
        Log::Error("Render target {0} x {1} ({2} samples) is incomplete", w, h, s);
    return ok;
}

} // namespace Engine::RenderDetail

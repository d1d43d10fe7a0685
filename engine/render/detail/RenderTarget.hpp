#pragma once
// Internal to the renderer: an offscreen framebuffer.
#include "engine/render/Gl.hpp"

namespace Engine::RenderDetail {

// A framebuffer with a colour and a depth attachment. A target of one sample
// keeps its colour in a texture, to be drawn from (linear filtering, clamped
// at the edges); a multisampled one in a renderbuffer, to be resolved.
struct RenderTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    bool ColorIsTexture() const { return fbo && samples <= 1; }
    void Release();
    // Makes the target w x h with s samples (0: not multisampled), keeping it
    // when it already is; false (and an error) when the driver refuses it.
    bool Ensure(int w, int h, int s);
};

} // namespace Engine::RenderDetail

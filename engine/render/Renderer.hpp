#pragma once
#include "engine/core/util/Math.hpp"
#include "engine/core/world/World.hpp"
#include "engine/render/DrawList.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Engine {

class Camera;
class GraphicsContext;
class Mesh;
class Renderer;
class Texture;

// Something that draws with the renderer besides the 3D scene: the UI. A
// hook belongs to the world that was current when it was made and is drawn by
// that world's renderer for as long as it lives.
class RenderHook {
public:
    RenderHook();
    virtual ~RenderHook();
    RenderHook(const RenderHook&) = delete;
    RenderHook& operator=(const RenderHook&) = delete;
    World* OwnerWorld() const { return owner; }
    // Hooks of `world`, in the order they were made.
    static std::vector<RenderHook*> HooksOf(const World* world);
    // The same into `out` (emptied first): a caller keeping it allocates nothing per frame.
    static void HooksOf(const World* world, std::vector<RenderHook*>& out);
    // After the transparent pass of each camera (world-space canvases).
    virtual void DrawInCamera(Renderer& renderer, const Camera& camera) {
        (void)renderer;
        (void)camera;
    }
    // After every camera, over the whole screen at full resolution.
    virtual void DrawOverlay(Renderer& renderer) { (void)renderer; }

private:
    World* owner;
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int cameras = 0;
    int shadowCasters = 0;
    int uiUploads = 0; // UI triangle lists sent to the GPU (an unchanged canvas sends none)
};

// The OpenGL renderer: draws every enabled camera into an offscreen target
// (scaled by the quality level's render scale, multisampled by its sample
// count), upscales it into the full-size output (the window itself, or an
// offscreen target), and draws the overlays (the screen's UI) there at full
// size, so text stays sharp whatever the scene's scale.
class Renderer {
public:
    explicit Renderer(GraphicsContext& context);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame of `width` x `height` pixels.
    void RenderFrame(int width, int height, const std::vector<RenderHook*>& hooks);
    // Shows the last frame in the window (nothing offscreen). A visible
    // context's frames are drawn into the window's own framebuffer; an
    // offscreen one's into a target kept for ReadPixels.
    void Present();
    // Waits until the GPU has finished every command given so far.
    void Finish();
    // The last frame, RGBA8, top row first, opaque (offscreen: a window's
    // frame is gone once presented).
    std::vector<uint8_t> ReadPixels(int& width, int& height);

    // Draws unlit triangles with the current target and depth state.
    void Draw(const DrawList& list, const Matrix4& viewProjection);

    // Compiles every program and draws with each once; returns how many are ready.
    int WarmUp();
    int CompiledPrograms() const;
    // Meshes and textures with a copy on the GPU; a copy goes with its asset.
    size_t GpuCopies() const;
    // UI triangle lists (canvases) with a copy on the GPU; a copy goes with its list.
    size_t UiListCopies() const;

    const RenderStats& Stats() const { return stats; }
    int OutputWidth() const { return outW; }
    int OutputHeight() const { return outH; }
    // The sample count and scale in force: the quality level's, once applied,
    // the scale times the dynamic factor and within the pixel cap.
    int AppliedSamples() const { return appliedSamples; }
    float AppliedScale() const { return appliedScale; }
    // The size of the 3D scene's target in the last frame (the output's at scale 1).
    int SceneWidth() const { return sceneW; }
    int SceneHeight() const { return sceneH; }
    // A share of the level's scale, from the dynamic resolution controller (1: all of it).
    void SetDynamicFactor(float factor);
    float DynamicFactor() const { return dynamicFactor; }

    // The 3D scene draws at most this many pixels, about 1080 x 2400, whatever
    // the screen: past a phone's full resolution more pixels cost more than they show.
    static constexpr double MaxScenePixels = 1080.0 * 2400.0;
    // The scale a width x height output gives its 3D scene for `scale`, within the cap.
    static float SceneScale(int width, int height, float scale);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
    RenderStats stats;
    int outW = 0, outH = 0;
    int appliedSamples = 0;
    float levelScale = 1;
    float appliedScale = 1;
    float dynamicFactor = 1;
    int sceneW = 0, sceneH = 0;
    friend struct Impl;
};

} // namespace Engine

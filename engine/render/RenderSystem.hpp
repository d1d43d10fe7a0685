#pragma once
#include "engine/core/world/World.hpp"
#include "engine/render/DynamicResolution.hpp"
#include "engine/render/Renderer.hpp"

#include <filesystem>
#include <memory>

namespace Engine {

class GraphicsContext;

// The engine system that renders the world each frame once the host has
// given it a graphics context; without one (headless) it draws nothing, the
// null renderer.
class RenderSystem : public EngineSystem {
public:
    RenderSystem();
    ~RenderSystem() override;
    int Order() const override { return 1000; }
    void OnRender() override;

    // The host hands over its context (which must outlive the attachment).
    void Attach(GraphicsContext* context);
    void Detach();
    bool HasRenderer() const { return static_cast<bool>(renderer); }
    Renderer* GetRenderer() const { return renderer.get(); }
    GraphicsContext* Context() const { return context; }

    // Whether the 3D scene's resolution follows the frame times (see
    // DynamicResolution). On for a context the player sees (a window, the
    // page's canvas), whose frames take real time; off offscreen, where the
    // clock is a manual one and screenshots must not depend on the machine.
    void SetDynamicResolution(bool on);
    bool DynamicResolutionOn() const { return dynamicOn; }
    const DynamicResolution& Resolution() const { return resolution; }

    // A minimised window draws nothing: frames still run, nothing is rendered.
    void SetSuspended(bool on) { suspended = on; }
    bool Suspended() const { return suspended; }
    int64_t FramesRendered() const { return framesRendered; }

    // Figures of the last rendered frame (zero for the null renderer).
    RenderStats LastStats() const;
    // Writes the last rendered frame as a PNG; false without a renderer.
    bool SaveScreenshot(const std::filesystem::path& file);

    static RenderSystem& Get() { return World::Get().GetOrAddSystem<RenderSystem>(); }

private:
    GraphicsContext* context = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::vector<RenderHook*> hooks; // this frame's, kept so that a frame allocates none
    bool suspended = false;
    int64_t framesRendered = 0;
    DynamicResolution resolution;
    bool dynamicOn = false;
    int resolutionLevel = -1; // the quality level the controller judged frames for
};

} // namespace Engine

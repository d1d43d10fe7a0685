/*
 * Connects the engine's frame loop to a Renderer that exists while a graphics context is attached.
 * Attach builds the renderer and installs the shader warm-up handler; Detach undoes both. Each
 * OnRender feeds the frame time to the resolution controller, passes its factor on, gathers the
 * current world's hooks, then renders and presents.
 */
#include "engine/render/RenderSystem.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/Screen.hpp"
#include "engine/render/Texture.hpp"

#include <algorithm>

namespace Engine {

RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() {
    Detach();
}

// Any earlier renderer goes first, so a null context amounts to a plain Detach. The context is
// made current before the Renderer is built, because its constructor already calls GL.
void RenderSystem::Attach(GraphicsContext* c) {
    Detach();
    if (!c)
        return;
    context = c;
    context->MakeCurrent();
    renderer = std::make_unique<Renderer>(*context);
    Renderer* r = renderer.get();
    // The handler holds a raw pointer to the renderer, which is why Detach clears it before
    // destroying the renderer.
    QualitySettings::SetWarmUpHandler([r] { return r->WarmUp(); });
    SetDynamicResolution(context->IsVisible());
}

void RenderSystem::SetDynamicResolution(bool on) {
    dynamicOn = on;
    resolution.Reset();
    if (renderer)
        renderer->SetDynamicFactor(1.0f);
}

void RenderSystem::Detach() {
    if (renderer) {
        QualitySettings::SetWarmUpHandler(nullptr);
        // Destroying the renderer deletes GL objects, which must happen in the context that owns
        // them.
        context->MakeCurrent();
        renderer.reset();
    }
    context = nullptr;
}

namespace {
std::vector<RenderHook*>& AllHooks() {
    static std::vector<RenderHook*> hooks;
    return hooks;
}
} // namespace

// A hook belongs to the world that is current when it is constructed, and is drawn in that world's
// frames alone.
RenderHook::RenderHook() : owner(World::Current()) {
    AllHooks().push_back(this);
}

RenderHook::~RenderHook() {
    auto& v = AllHooks();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<RenderHook*> RenderHook::HooksOf(const World* world) {
    std::vector<RenderHook*> out;
    HooksOf(world, out);
    return out;
}

// Refills the caller's vector; clearing keeps its capacity, so OnRender can reuse one from frame
// to frame.
void RenderHook::HooksOf(const World* world, std::vector<RenderHook*>& out) {
    out.clear();
    for (RenderHook* h : AllHooks())
        if (h->owner == world)
            out.push_back(h);
}

void RenderSystem::OnRender() {
    if (!renderer || suspended)
        return;
    ++framesRendered;
    if (dynamicOn) {
        // A quality the player picks starts at its own scale; the controller
        // then judges the frames it gives.
        if (resolutionLevel != QualitySettings::GetQualityLevel()) {
            // The stored level starts at -1, so the first dynamic frame resets the controller too.
            resolutionLevel = QualitySettings::GetQualityLevel();
            resolution.Reset();
        }
        resolution.AddFrame(Time::UnscaledDeltaTime());
        renderer->SetDynamicFactor(resolution.Factor());
    }
    RenderHook::HooksOf(World::Current(), hooks);
    renderer->RenderFrame(Screen::Width(), Screen::Height(), hooks);
    renderer->Present();
}

RenderStats RenderSystem::LastStats() const {
    return renderer ? renderer->Stats() : RenderStats{};
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& file) {
    if (!renderer) {
        Log::Error("Cannot write the screenshot '{0}': nothing is rendered headless", file.string());
        return false;
    }
    int w = 0, h = 0;
    auto px = renderer->ReadPixels(w, h);
    return WritePng(file, w, h, px);
}

} // namespace Engine

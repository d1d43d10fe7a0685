#pragma once
// The world of the benchmarks that measure drawing: a 540 x 960 screen drawn
// into a hidden target. Where no GL context can be made the world runs without
// drawing, and Finish waits for nothing.
#include "engine/core/world/World.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Screen.hpp"

#include <memory>

namespace Bench {

struct OffscreenWorld {
    OffscreenWorld() : world(Quiet()) {
        Engine::Screen::SetSize(540, 960);
        Engine::GraphicsContext::Options go;
        go.visible = false;
        context = Engine::GraphicsContext::Create(go);
        if (context)
            world.GetOrAddSystem<Engine::RenderSystem>().Attach(context.get());
    }
    // Waits until the driver has drawn what was sent, so a frame's time holds its drawing.
    void Finish() const {
        if (context)
            Engine::RenderSystem::Get().GetRenderer()->Finish();
    }
    static Engine::World::Options Quiet() {
        Engine::World::Options o;
        o.logToConsole = false;
        return o;
    }

    Engine::World world;
    std::unique_ptr<Engine::GraphicsContext> context;
};

} // namespace Bench

#pragma once
#include "engine/core/World.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/ui/EventSystem.hpp"

#include <vector>

namespace Engine {

class Canvas;
class Graphic;

struct UiStats {
    int canvases = 0;
    int graphics = 0;
    int glyphs = 0;
    int batches = 0; // draw calls the canvases need
    int vertices = 0;
};

// The UI's engine system: lays screen-space canvases out for the screen size
// and routes pointer events at the start of each frame; builds every canvas's
// geometry after LateUpdate and draws it through the renderer.
class UiSystem : public EngineSystem, public RenderHook {
public:
    UiSystem();
    ~UiSystem() override;
    int Order() const override { return -900; } // after input polling
    void OnFrameBegin() override;
    void OnLateFrame() override;
    void DrawInCamera(Renderer& renderer, const Camera& camera) override;
    void DrawOverlay(Renderer& renderer) override;

    // Makes geometry for every canvas now (also done each frame by OnLateFrame).
    UiStats BuildGeometry();
    const UiStats& LastStats() const { return stats; }
    UiEventRouter& Router() { return router; }

    // Graphics of a root canvas in drawing order, with their group state.
    struct Entry {
        Graphic* graphic;
        float alpha;
        bool raycastable;
    };
    static void CollectGraphics(Canvas& canvas, std::vector<Entry>& out);

    // Adds the UI system (and the input system) to the current world; a
    // canvas does it when it wakes.
    static UiSystem& Ensure();

private:
    UiEventRouter router;
    UiStats stats;
    // Kept from frame to frame so that a frame allocates none.
    std::vector<Canvas*> canvases, drawCanvases;
    std::vector<Entry> entries;
};

} // namespace Engine

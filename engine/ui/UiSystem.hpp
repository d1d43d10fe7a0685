#pragma once
#include "engine/core/world/World.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"

#include <vector>

namespace Engine {

struct UiStats {
    int canvases = 0;
    int graphics = 0;
    int glyphs = 0;
    int batches = 0; // draw calls the canvases need
    int vertices = 0;
    int built = 0; // canvases built again by this pass
};

// The UI's engine system: lays screen-space canvases out for the screen size
// and routes pointer events at the start of each frame; after LateUpdate it
// builds the geometry of every canvas that changed, and draws it through the
// renderer.
//
// A frame in which nothing changed walks no hierarchy and allocates nothing.
// A canvas keeps the list of its graphics; the list is collected again only
// when a graphic, canvas group or canvas is switched on or off or destroyed or
// an object changes parent (events that move the structure version). Then
// each graphic is asked whether anything it draws from changed (its pose
// version, rectangle and settings, compared with a copy it kept at the last
// build), and the canvas is built again on the first that did.
class UiSystem : public EngineSystem, public RenderHook {
public:
    UiSystem();
    ~UiSystem() override;
    int Order() const override { return -900; } // after input polling
    void OnFrameBegin() override;
    void OnLateFrame() override;
    void DrawInCamera(Renderer& renderer, const Camera& camera) override;
    void DrawOverlay(Renderer& renderer) override;

    // Makes the geometry of every canvas that changed now (also done each frame by OnLateFrame).
    UiStats BuildGeometry();
    const UiStats& LastStats() const { return stats; }
    // Canvases built again since the UI system was made (a canvas whose
    // geometry was kept counts nothing).
    uint64_t CanvasBuilds() const { return canvasBuilds; }
    UiEventRouter& Router() { return router; }

    // Graphics of a root canvas in drawing order, with their group state.
    using Entry = CanvasGraphic;
    static void CollectGraphics(Canvas& canvas, std::vector<Entry>& out);

    // Called by graphics, canvas groups and canvases as they come, go, or are
    // switched on or off: the canvases collect their graphics again.
    static void NoteStructureChanged() { ++structureVersion; }
    static uint64_t StructureVersion() { return structureVersion; }

    // Adds the UI system (and the input system) to the current world; a
    // canvas does it when it wakes.
    static UiSystem& Ensure();

private:
    // Whether the canvas must be built again; collects its graphics again first when the structure moved.
    bool NeedsBuild(Canvas& canvas, float pixelScale, bool screenSpace);
    // Root canvases in drawing order.
    const std::vector<Canvas*>& RootCanvases();

    UiEventRouter router;
    UiStats stats;
    uint64_t canvasBuilds = 0;
    static inline uint64_t structureVersion = 0;
    // Kept from frame to frame so that a frame allocates none.
    std::vector<Canvas*> canvases;
    bool rootsListed = false;
    uint64_t rootsStructure = 0, rootsHierarchy = 0;
    InputSystem* inputSystem = nullptr;
    RenderSystem* renderSystem = nullptr;
    std::vector<Entry> entries;
    std::vector<Canvas::BuiltFrom::Group> groups;
};

} // namespace Engine

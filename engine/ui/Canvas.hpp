#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/util/Math.hpp"
#include "engine/render/DrawList.hpp"

#include <vector>

namespace Engine {

class Camera;
class CanvasGroup;
class CanvasScaler;
class Graphic;

// A graphic of a root canvas in drawing order, with the state the canvas
// groups above it give it.
struct CanvasGraphic {
    Graphic* graphic;
    float alpha;
    bool raycastable;
};

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// The root of a UI hierarchy. A screen-space canvas covers the screen: its
// rectangle is the screen's size divided by the scale factor, so children lay
// out in canvas units, and world coordinates below it are screen pixels. A
// world-space canvas is a rectangle placed in the 3D scene like any object.
// Canvases draw in order of SortingOrder; screen-space ones over the 3D scene.
class Canvas : public Behaviour {
    FF_OBJECT(Canvas)
public:
    Engine::RenderMode RenderMode = Engine::RenderMode::ScreenSpaceOverlay;
    int SortingOrder = 0;
    // World space: the camera that sees it (for drawing and pointer rays);
    // none: every camera draws it and the main camera takes its pointers.
    Ref<Camera> WorldCamera;

    ~Canvas() override;
    bool IsRootCanvas() const;
    float ScaleFactor() const { return scaleFactor; }
    // Recomputes the screen-space rectangle from the screen size and scaler.
    void UpdateScreenLayout();
    // Enabled root canvases on active objects, in drawing order.
    static std::vector<Canvas*> AllRootCanvases();
    // The same into `out` (emptied first), so that a caller keeping the
    // vector allocates nothing from frame to frame.
    static void AllRootCanvases(std::vector<Canvas*>& out);
    // Whether the canvases stand in drawing order (by render mode and SortingOrder).
    static bool InDrawingOrder(const std::vector<Canvas*>& list);
    Camera* EventCamera() const;

    DrawList& Geometry() { return geometry; }

    // What the geometry was last built from, for the UI system to tell
    // whether it must build it again.
    struct BuiltFrom {
        bool built = false;
        // The versions the graphics were collected at: a graphic, canvas
        // group or canvas switched on or off or destroyed, or an object
        // moved to another parent, collects them again.
        uint64_t structure = 0;
        uint64_t hierarchy = 0;
        float pixelScale = 0;
        bool screenSpace = false;
        int glyphs = 0;
        std::vector<CanvasGraphic> graphics;
        // The canvas groups met while collecting, with the settings the
        // graphics' alpha came from.
        struct Group {
            const CanvasGroup* group;
            float alpha;
            bool ignoreParentGroups, blocksRaycasts;
        };
        std::vector<Group> groups;
    };
    BuiltFrom& GeometrySource() { return builtFrom; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    RectTransform* Rect() const;
    mutable RectTransform* rect = nullptr;
    mutable bool rectKnown = false;
    // The scaler found at this structure version (scalers tell as they come and go).
    CanvasScaler* scaler = nullptr;
    uint64_t scalerFoundAt = ~0ull;
    // What the scaler's last factor was worked out from.
    struct ScaledFrom {
        Vector2 screen{0};
        ScaleMode mode{};
        float factor = 0;
        Vector2 reference{0};
        float match = 0;
    } scaledFrom;
    bool scaledKnown = false;
    float scaledTo = 1;
    float scaleFactor = 1;
    Vector2 laidOutScreen{-1, -1};
    float laidOutScale = -1;
    bool screenLayoutApplied = false;
    DrawList geometry;
    BuiltFrom builtFrom;
};

// Scales a screen-space canvas: a constant factor, or from a reference
// resolution matched to the screen's width (0), height (1) or a blend.
class CanvasScaler : public Behaviour {
    FF_OBJECT(CanvasScaler)
public:
    Engine::ScaleMode UiScaleMode = Engine::ScaleMode::ScaleWithScreenSize;
    float ScaleFactor = 1;
    Vector2 ReferenceResolution{1080, 1920};
    float MatchWidthOrHeight = 0;

    float ComputeScale(const Vector2& screen) const;
    ~CanvasScaler() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Fades and blocks a whole branch: alpha multiplies into every graphic below,
// and with Interactable or BlocksRaycasts off the branch takes no pointer.
class CanvasGroup : public Behaviour {
    FF_OBJECT(CanvasGroup)
public:
    float Alpha = 1;
    bool Interactable = true;
    bool BlocksRaycasts = true;
    bool IgnoreParentGroups = false;
    ~CanvasGroup() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine

FF_ENUM(Engine::RenderMode, "Engine.RenderMode", {"ScreenSpaceOverlay", 0}, {"WorldSpace", 1})
FF_ENUM(Engine::ScaleMode, "Engine.ScaleMode", {"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1})

#pragma once
#include "engine/core/Behaviour.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/DrawList.hpp"

namespace Engine {

class Canvas;

// What a graphic needs to know while it adds its triangles.
struct UiDrawContext {
    float alpha = 1;      // canvas groups above it
    float pixelScale = 1; // screen pixels per canvas unit (text rasterises at this size)
    bool snapToPixels = false;
    int* glyphCounter = nullptr;
};

// Base of everything a canvas draws. Geometry is made in the rectangle of the
// object's RectTransform, in world coordinates.
class Graphic : public Behaviour {
    FF_OBJECT(Graphic)
public:
    Engine::Color Color{1, 1, 1, 1};
    bool RaycastTarget = true;

    RectTransform* GetRectTransform() const;
    // The root canvas above this graphic; none outside canvases.
    Canvas* GetCanvas() const;
    // A multiplier over Color for state tints (pressed buttons), kept apart
    // from the configured colour.
    void SetTint(const Engine::Color& c) { tint = c; }
    Engine::Color GetTint() const { return tint; }
    Engine::Color EffectiveColor(float alpha) const;

    virtual void Populate(DrawList& out, const UiDrawContext& ctx) = 0;
    // Everything Populate reads, folded into one number: the canvas builds its
    // geometry again only when the numbers of its graphics change. A class
    // with settings of its own adds them to its base's stamp.
    virtual uint64_t GeometryStamp() const;
    // Whether a screen point (already known inside the rectangle) hits.
    virtual bool HitTest(const Vector2& local) const {
        (void)local;
        return true;
    }

protected:
    // The rectangle transform and the colour to draw with; none when there is
    // nothing to draw (no rectangle, or fully transparent).
    RectTransform* DrawableRect(const UiDrawContext& ctx, Engine::Color& color) const;
    // Folds bytes into a stamp (FNV-1a).
    static uint64_t Stamp(uint64_t h, const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 0x100000001b3ull;
        return h;
    }
    template <class T> static uint64_t Stamp(uint64_t h, const T& value) {
        return Stamp(h, &value, sizeof value);
    }
    // An asset's identity, so that another asset at the same address differs.
    static uint64_t StampAsset(uint64_t h, const Object* o) {
        const int64_t id = o ? o->GetInstanceID() : 0;
        return Stamp(h, id);
    }

    // The corners of the local rectangle (x0, y0)-(x1, y1) in world space,
    // in the order DrawList::AddQuad takes them.
    static void LocalQuadCorners(const Matrix4& m, float x0, float y0, float x1, float y1, Vector3 (&out)[4]);
    // Adds that rectangle with texture coordinates (u0, v0)-(u1, v1); an empty one adds nothing.
    static void AddLocalQuad(DrawList& out, const Matrix4& m, float x0, float y0, float x1, float y1,
                             float u0, float v0, float u1, float v1, const Engine::Color& c,
                             const Texture* tex);

private:
    Engine::Color tint{1, 1, 1, 1};
};

} // namespace Engine

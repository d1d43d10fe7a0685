#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/util/Math.hpp"
#include "engine/render/DrawList.hpp"

#include <cstring>
#include <type_traits>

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
    // Whether anything Populate reads differs from when the canvas last built
    // this graphic (KeepBuiltState). Settings are plain fields that code and
    // scene data write directly, so each class compares them, field by field
    // and bit for bit, with a copy it keeps at the build; a class with
    // settings of its own adds them to its base's.
    virtual bool ChangedSinceBuilt() const;
    virtual void KeepBuiltState();
    // Asks for the memory ChangedSinceBuilt reads ahead of time: a canvas's
    // graphics lie all over the heap, and a walk over them that fetches a few
    // ahead waits on none in turn. The rectangle's part reads this graphic,
    // so it is asked for later than the graphic's own.
    void PrefetchSettings() const {
        const char* p = reinterpret_cast<const char*>(&Color);
        for (int line = 0; line < 5; ++line)
            __builtin_prefetch(p + line * 64);
    }
    void PrefetchRect() const {
        if (const RectTransform* rt = rectTransform) {
            const char* p = reinterpret_cast<const char*>(&rt->anchorMin);
            __builtin_prefetch(p - 64);
            __builtin_prefetch(p);
        }
    }
    // Whether a screen point (already known inside the rectangle) hits.
    virtual bool HitTest(const Vector2& local) const {
        (void)local;
        return true;
    }

protected:
    // The rectangle transform and the colour to draw with; none when there is
    // nothing to draw (no rectangle, or fully transparent).
    RectTransform* DrawableRect(const UiDrawContext& ctx, Engine::Color& color) const;
    void OnEnable() override;
    void OnDisable() override;
    ~Graphic() override;

    // Bitwise equality, so that a NaN setting compares equal to itself.
    template <class T> static bool Same(const T& a, const T& b) {
        static_assert(std::is_trivially_copyable_v<T>);
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    // An asset's identity, so that another asset at the same address differs.
    static int64_t AssetId(const Object* o) { return o ? o->GetInstanceID() : 0; }

    // The corners of the local rectangle (x0, y0)-(x1, y1) in world space,
    // in the order DrawList::AddQuad takes them.
    static void LocalQuadCorners(const Matrix4& m, float x0, float y0, float x1, float y1, Vector3 (&out)[4]);
    // Adds that rectangle with texture coordinates (u0, v0)-(u1, v1); an empty one adds nothing.
    static void AddLocalQuad(DrawList& out, const Matrix4& m, float x0, float y0, float x1, float y1,
                             float u0, float v0, float u1, float v1, const Engine::Color& c,
                             const Texture* tex);

private:
    Engine::Color tint{1, 1, 1, 1};
    mutable RectTransform* rectTransform = nullptr;
    mutable bool rectTransformKnown = false;
    struct Built {
        bool valid = false;
        uint64_t pose = 0;
        struct Layout {
            Vector2 anchorMin, anchorMax, pivot, sizeDelta;
        } layout{};
        Engine::Color color, tint;
    } built;
    static Built::Layout LayoutOf(const RectTransform& rt);
};

} // namespace Engine

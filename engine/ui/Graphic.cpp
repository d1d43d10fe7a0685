/*
 * Shared groundwork for canvas drawables: finding the rectangle and canvas, combining colours,
 * hashing geometry inputs and emitting quads. A derived Populate gets its rectangle and final
 * colour from DrawableRect, works out local coordinates, and hands them to AddLocalQuad, which
 * moves them into world space and appends them to the draw list. GeometryStamp is the base value
 * that derived classes extend with their own settings.
 */
#include "engine/ui/Graphic.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/Canvas.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

FF_TYPE(Graphic, "Engine.Graphic", Behaviour)
    .Field("Color", &Graphic::Color)
    .Field("RaycastTarget", &Graphic::RaycastTarget) FF_END

    RectTransform* Graphic::GetRectTransform() const {
    return GetGameObject()->GetRectTransform();
}

// Walks from this object up to the root and keeps overwriting the result, so with nested canvases
// the outermost one wins. Returning at the first hit would give the nearest instead.
Canvas* Graphic::GetCanvas() const {
    Canvas* found = nullptr;
    for (Transform* t = GetTransform(); t; t = t->GetParent())
        if (Canvas* c = t->GetGameObject()->GetComponent<Canvas>())
            found = c;
    return found;
}

uint64_t Graphic::GeometryStamp() const {
    uint64_t h = 0xcbf29ce484222325ull;
    // Without a RectTransform the stamp covers the two colours alone.
    if (const RectTransform* rt = GetRectTransform()) {
        h = Stamp(h, rt->PoseVersion());
        const RectTransform::Rect r = rt->GetRect();
        h = Stamp(h, r);
    }
    h = Stamp(h, Color);
    h = Stamp(h, tint);
    return h;
}

Engine::Color Graphic::EffectiveColor(float alpha) const {
    return {Color.r * tint.r, Color.g * tint.g, Color.b * tint.b, Color.a * tint.a * alpha};
}

// The colour is written before the transparency test, so a null result may still have changed it;
// with no rectangle it is left untouched.
RectTransform* Graphic::DrawableRect(const UiDrawContext& ctx, Engine::Color& color) const {
    RectTransform* rt = GetRectTransform();
    if (!rt)
        return nullptr;
    color = EffectiveColor(ctx.alpha);
    return color.a <= 0.0f ? nullptr : rt;
}

void Graphic::LocalQuadCorners(const Matrix4& m, float x0, float y0, float x1, float y1, Vector3 (&out)[4]) {
    out[0] = Vector3(m * Vector4(x0, y0, 0, 1));
    out[1] = Vector3(m * Vector4(x0, y1, 0, 1));
    out[2] = Vector3(m * Vector4(x1, y1, 0, 1));
    out[3] = Vector3(m * Vector4(x1, y0, 0, 1));
}

void Graphic::AddLocalQuad(DrawList& out, const Matrix4& m, float x0, float y0, float x1, float y1, float u0,
                           float v0, float u1, float v1, const Engine::Color& c, const Texture* tex) {
    // Inverted rectangles are dropped as well as empty ones. Sliced images rely on this when a
    // border is zero and its row or column has no extent.
    if (x1 <= x0 || y1 <= y0)
        return;
    Vector3 corners[4];
    LocalQuadCorners(m, x0, y0, x1, y1, corners);
    // Same corner order as LocalQuadCorners: lower left, upper left, upper right, lower right.
    // Changing one without the other would twist the picture.
    const Vector2 uvs[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    out.AddQuad(corners, uvs, c, tex);
}

} // namespace Engine

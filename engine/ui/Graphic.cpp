/*
 * Provides what all canvas graphics share: finding their rectangle and root canvas, mixing their
 * colour, telling whether their geometry is out of date, and emitting quads in world space.
 * KeepBuiltState copies the values that ChangedSinceBuilt later compares, so the two must cover
 * the same set. Enabling, disabling and destroying a graphic is reported to UiSystem as a
 * structure change.
 */
#include "engine/ui/Graphic.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UiSystem.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

FF_TYPE(Graphic, "Engine.Graphic", Behaviour) {
    t.Field("Color", &Graphic::Color).Field("RaycastTarget", &Graphic::RaycastTarget);
}

RectTransform* Graphic::GetRectTransform() const {
    // An object keeps the transform it was made with.
    if (!rectTransformKnown) {
        rectTransform = GetGameObject()->GetRectTransform();
        // The separate flag lets a null result be remembered too.
        rectTransformKnown = true;
    }
    return rectTransform;
}

Canvas* Graphic::GetCanvas() const {
    Canvas* found = nullptr;
    for (Transform* t = GetTransform(); t; t = t->GetParent())
        if (Canvas* c = t->GetGameObject()->GetComponent<Canvas>())
            found = c;
    return found;
}

Graphic::~Graphic() {
    UiSystem::NoteStructureChanged();
}

void Graphic::OnEnable() {
    UiSystem::NoteStructureChanged();
}

void Graphic::OnDisable() {
    UiSystem::NoteStructureChanged();
}

Graphic::Built::Layout Graphic::LayoutOf(const RectTransform& rt) {
    return {rt.anchorMin, rt.anchorMax, rt.pivot, rt.sizeDelta};
}

bool Graphic::ChangedSinceBuilt() const {
    // Nothing has been kept before the first build, so a new graphic counts as changed.
    if (!built.valid)
        return true;
    if (!Same(built.color, Color) || !Same(built.tint, tint))
        return true;
    if (const RectTransform* rt = GetRectTransform()) {
        // The pose version moves with every change of the world pose, and
        // with every new layout of this rectangle or one above it (a parent's
        // size is laid out into its children). The rectangle's own settings
        // are compared for values written directly.
        if (built.pose != rt->PoseVersion())
            return true;
        const Built::Layout layout = LayoutOf(*rt);
        return !Same(built.layout, layout);
    }
    return false;
}

void Graphic::KeepBuiltState() {
    built.valid = true;
    built.color = Color;
    built.tint = tint;
    if (const RectTransform* rt = GetRectTransform()) {
        built.pose = rt->PoseVersion();
        built.layout = LayoutOf(*rt);
    }
}

Engine::Color Graphic::EffectiveColor(float alpha) const {
    return {Color.r * tint.r, Color.g * tint.g, Color.b * tint.b, Color.a * tint.a * alpha};
}

RectTransform* Graphic::DrawableRect(const UiDrawContext& ctx, Engine::Color& color) const {
    RectTransform* rt = GetRectTransform();
    if (!rt)
        return nullptr;
    // The alpha test uses the final product, so a zero in the colour, the tint or the context's
    // alpha is enough to skip drawing.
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
    // Drops empty and inverted rectangles, such as the edge cells of a sliced image without
    // borders.
    if (x1 <= x0 || y1 <= y0)
        return;
    Vector3 corners[4];
    LocalQuadCorners(m, x0, y0, x1, y1, corners);
    // The order matches the corners: lower left, upper left, upper right, lower right.
    const Vector2 uvs[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    out.AddQuad(corners, uvs, c, tex);
}

} // namespace Engine

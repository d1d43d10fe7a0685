/*
 * Draws a texture as one quad over its rectangle, and reports a change when the texture or its UV
 * window differs from those last built.
 */
#include "engine/ui/RawImage.hpp"

namespace Engine {

FF_TYPE(RawImage, "Engine.RawImage", Graphic) {
    t.Field("Texture", &RawImage::Texture).Field("UvRect", &RawImage::UvRect);
}

bool RawImage::ChangedSinceBuilt() const {
    return Graphic::ChangedSinceBuilt() || builtTexture != AssetId(Texture.Get()) ||
           !Same(builtUvRect, UvRect);
}

void RawImage::KeepBuiltState() {
    Graphic::KeepBuiltState();
    builtTexture = AssetId(Texture.Get());
    builtUvRect = UvRect;
}

void RawImage::Populate(DrawList& out, const UiDrawContext& ctx) {
    Engine::Color c;
    RectTransform* rt = DrawableRect(ctx, c);
    if (!rt)
        return;
    const RectTransform::Rect r = rt->GetRect();
    // UvRect holds a corner and a size, so (0.25, 0, 0.5, 1) spans u from 0.25 to 0.75.
    AddLocalQuad(out, rt->LocalToWorldMatrix(), r.x, r.y, r.x + r.width, r.y + r.height, UvRect.x, UvRect.y,
                 UvRect.x + UvRect.z, UvRect.y + UvRect.w, c, Texture.Get());
}

} // namespace Engine

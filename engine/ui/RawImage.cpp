/*
 * Draws one quad over the whole rectangle, showing the part of the texture that UvRect selects,
 * and adds the texture's identity and that window to the base stamp.
 */
#include "engine/ui/RawImage.hpp"

namespace Engine {

FF_TYPE(RawImage, "Engine.RawImage", Graphic)
    .Field("Texture", &RawImage::Texture)
    .Field("UvRect", &RawImage::UvRect) FF_END

    uint64_t RawImage::GeometryStamp() const {
    uint64_t h = Graphic::GeometryStamp();
    h = StampAsset(h, Texture.Get());
    return Stamp(h, UvRect);
}

void RawImage::Populate(DrawList& out, const UiDrawContext& ctx) {
    Engine::Color c;
    RectTransform* rt = DrawableRect(ctx, c);
    if (!rt)
        return;
    const RectTransform::Rect r = rt->GetRect();
    // UvRect holds a width and height, so the far corner is a sum: (0.25, 0, 0.5, 1) shows u from
    // 0.25 to 0.75.
    AddLocalQuad(out, rt->LocalToWorldMatrix(), r.x, r.y, r.x + r.width, r.y + r.height, UvRect.x, UvRect.y,
                 UvRect.x + UvRect.z, UvRect.y + UvRect.w, c, Texture.Get());
}

} // namespace Engine

#pragma once
#include "engine/render/Texture.hpp"
#include "engine/ui/Graphic.hpp"

namespace Engine {

// A texture shown as is in the rectangle, through the UvRect window (x, y, width, height).
class RawImage : public Graphic {
    FF_OBJECT(RawImage)
public:
    Ref<Engine::Texture> Texture;
    Vector4 UvRect{0, 0, 1, 1};
    void Populate(DrawList& out, const UiDrawContext& ctx) override;
    uint64_t GeometryStamp() const override;
};

} // namespace Engine

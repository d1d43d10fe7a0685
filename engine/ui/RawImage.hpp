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
    bool ChangedSinceBuilt() const override;
    void KeepBuiltState() override;

private:
    int64_t builtTexture = 0;
    Vector4 builtUvRect{0};
};

} // namespace Engine

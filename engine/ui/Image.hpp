#pragma once
#include "engine/render/Texture.hpp"
#include "engine/ui/Graphic.hpp"

namespace Engine {

enum class ImageType { Simple = 0, Sliced = 1, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };

// A coloured or textured rectangle. Sliced images keep their borders (in
// texture pixels, left/bottom/right/top) at their size and stretch the rest;
// filled images show FillAmount of themselves from FillOrigin (linear: 0 from
// the left or bottom, 1 from the right or top; radial: 0 bottom, 1 right,
// 2 top, 3 left).
class Image : public Graphic {
    FF_OBJECT(Image)
public:
    Ref<Texture> Sprite;
    ImageType Type = ImageType::Simple;
    Vector4 SliceBorder{0, 0, 0, 0};
    float PixelsPerUnit = 1;
    bool FillCenter = true;
    Engine::FillMethod FillMethod = Engine::FillMethod::Horizontal;
    int FillOrigin = 0;
    float FillAmount = 1;
    bool FillClockwise = true;
    bool PreserveAspect = false;

    void SetFillAmount(float v) { FillAmount = Clamp01(v); }
    void Populate(DrawList& out, const UiDrawContext& ctx) override;
    bool ChangedSinceBuilt() const override;
    void KeepBuiltState() override;

private:
    // The settings the canvas last built this image with.
    struct Settings {
        int64_t sprite = 0;
        int width = 0, height = 0; // slices and kept aspect read the picture's size
        ImageType type{};
        Vector4 sliceBorder{0};
        float pixelsPerUnit = 0;
        bool fillCenter = false;
        Engine::FillMethod fillMethod{};
        int fillOrigin = 0;
        float fillAmount = 0;
        bool fillClockwise = false;
        bool preserveAspect = false;
        bool operator==(const Settings& o) const;
    };
    Settings Current() const;
    Settings built;

    void AddSliced(DrawList& out, const Matrix4& m, const RectTransform::Rect& r, const Engine::Color& c,
                   const Texture* tex) const;
    void AddFilled(DrawList& out, const Matrix4& m, const RectTransform::Rect& r, const Engine::Color& c,
                   const Texture* tex) const;
    void AddRadial(DrawList& out, const Matrix4& m, const RectTransform::Rect& r, const Engine::Color& c,
                   const Texture* tex, float amount) const;
};

} // namespace Engine

FF_ENUM(Engine::ImageType, "Engine.ImageType", {"Simple", 0}, {"Sliced", 1}, {"Filled", 3})
FF_ENUM(Engine::FillMethod, "Engine.FillMethod", {"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 4})

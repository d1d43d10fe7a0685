#pragma once
#include "engine/core/Behaviour.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Font.hpp"

#include <string>
#include <vector>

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
    // Whether a screen point (already known inside the rectangle) hits.
    virtual bool HitTest(const Vector2& local) const {
        (void)local;
        return true;
    }

private:
    Engine::Color tint{1, 1, 1, 1};
};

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
};

// A texture shown as is in the rectangle, through the UvRect window (x, y, width, height).
class RawImage : public Graphic {
    FF_OBJECT(RawImage)
public:
    Ref<Engine::Texture> Texture;
    Vector4 UvRect{0, 0, 1, 1};
    void Populate(DrawList& out, const UiDrawContext& ctx) override;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// A text label: "\n" breaks lines, long lines wrap at spaces (or anywhere in a
// word longer than the line), and characters the font lacks are drawn as the
// font's missing-glyph box. FontSize is in canvas units.
class Text : public Graphic {
    FF_OBJECT(Text)
public:
    std::string Value;
    Ref<Engine::Font> Font;
    int FontSize = 40;
    TextAnchor Alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode HorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode VerticalOverflow = VerticalWrapMode::Truncate;
    float LineSpacing = 1;

    Text();
    const std::string& GetText() const { return Value; }
    void SetText(const std::string& t) { Value = t; }
    // The font in use: Font, else the built-in default.
    Engine::Font* ResolvedFont() const;

    struct Line {
        std::u32string chars;
        float width = 0;
    };
    // Lines after breaking and wrapping at `pixelScale` (canvas units).
    std::vector<Line> LayoutLines(float pixelScale) const;
    float PreferredWidth() const;
    float PreferredHeight() const;

    void Populate(DrawList& out, const UiDrawContext& ctx) override;

private:
    struct CachedGlyph {
        Vector2 p0, p1, uv0, uv1;
        const Engine::Texture* page;
    };
    struct CacheKey {
        std::string text;
        const Engine::Font* font = nullptr;
        int fontSize = 0, pixelSize = 0;
        float x = 0, y = 0, w = 0, h = 0, spacing = 0;
        int align = 0, hOverflow = 0, vOverflow = 0;
        bool operator==(const CacheKey&) const = default;
    };
    CacheKey cacheKey;
    std::vector<CachedGlyph> cache;
    bool cacheValid = false;
};

} // namespace Engine

FF_ENUM(Engine::ImageType, "Engine.ImageType", {"Simple", 0}, {"Sliced", 1}, {"Filled", 3})
FF_ENUM(Engine::FillMethod, "Engine.FillMethod", {"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 4})
FF_ENUM(Engine::TextAnchor, "Engine.TextAnchor", {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2},
        {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
        {"LowerRight", 8})
FF_ENUM(Engine::HorizontalWrapMode, "Engine.HorizontalWrapMode", {"Wrap", 0}, {"Overflow", 1})
FF_ENUM(Engine::VerticalWrapMode, "Engine.VerticalWrapMode", {"Truncate", 0}, {"Overflow", 1})

#pragma once
#include "engine/render/Texture.hpp"
#include "engine/ui/Font.hpp"
#include "engine/ui/Graphic.hpp"

#include <string>
#include <vector>

namespace Engine {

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

// Chinese and Japanese put no spaces between words: a line may break between
// any two of their characters (ideographs, kana and their full-width forms).
bool IsIdeographic(char32_t c);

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
    bool ChangedSinceBuilt() const override;
    void KeepBuiltState() override;

private:
    // The settings the canvas last built this label with (next to the
    // settings, as the two are compared every frame).
    struct Built {
        std::string text;
        int64_t font = 0;
        bool fontLoaded = false;
        int fontSize = 0;
        TextAnchor alignment{};
        HorizontalWrapMode hOverflow{};
        VerticalWrapMode vOverflow{};
        float lineSpacing = 0;
    } built;

    void BuildGlyphs(Engine::Font& font, int px, float pixelScale, const RectTransform::Rect& r);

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

FF_ENUM(Engine::TextAnchor, "Engine.TextAnchor", {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2},
        {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
        {"LowerRight", 8})
FF_ENUM(Engine::HorizontalWrapMode, "Engine.HorizontalWrapMode", {"Wrap", 0}, {"Overflow", 1})
FF_ENUM(Engine::VerticalWrapMode, "Engine.VerticalWrapMode", {"Truncate", 0}, {"Overflow", 1})

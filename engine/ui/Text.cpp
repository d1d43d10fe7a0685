/*
 * Breaks a string into lines, places its glyphs in the rectangle and adds a quad for each drawable
 * one. LayoutLines does the breaking for both PreferredHeight and BuildGlyphs; Measure works in
 * atlas pixels, which toUnits turns into canvas units. Populate lays the text out again only when
 * its CacheKey differs, then transforms and colours the cached glyphs. ChangedSinceBuilt and
 * KeepBuiltState work one level above, telling the canvas whether the label must be built again.
 */
#include "engine/ui/Text.hpp"

#include "engine/core/object/GameObject.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Engine {

FF_TYPE(Text, "Engine.Text", Graphic) {
    t.Field("Text", &Text::Value)
        .Field("Font", &Text::Font)
        .Field("FontSize", &Text::FontSize)
        .Field("Alignment", &Text::Alignment)
        .Field("HorizontalOverflow", &Text::HorizontalOverflow)
        .Field("VerticalOverflow", &Text::VerticalOverflow)
        .Field("LineSpacing", &Text::LineSpacing);
}

namespace {

// Rounds the size on screen to a whole atlas size: 40 at a scale of 1.5 gives 60, while 400 at 2
// is held to 512. Callers divide FontSize by the atlas's own pixel size, so lengths stay in canvas
// units.
int PixelSize(int fontSize, float pixelScale) {
    return std::clamp(static_cast<int>(std::lround(static_cast<float>(fontSize) * pixelScale)), 1, 512);
}

// Closing punctuation, small kana and the prolonged sound mark never start a line.
bool NoBreakBefore(char32_t c) {
    static constexpr std::u32string_view closing =
        U")]}>,.:;!?%\u2019\u201D\u2026\u00BB\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01"
        U"\uFF09\uFF3D\uFF5D\u3015\u3009\u300B\u300D\u300F\u3011\u3019\u3017\u301F\u30FC\u309D\u309E"
        U"\u30FD\u30FE\u3005\u303B\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095"
        U"\u3096\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\uFF5E\u301C";
    return closing.find(c) != std::u32string_view::npos;
}

// Opening brackets and quotes never end a line.
bool NoBreakAfter(char32_t c) {
    static constexpr std::u32string_view opening =
        U"([{<\u2018\u201C\u00AB\uFF08\uFF3B\uFF5B\u3014\u3008\u300A\u300C\u300E\u3010\u3018\u3016\u301D";
    return opening.find(c) != std::u32string_view::npos;
}

// Whether a line may break between `prev` and `c` without a space. Korean
// separates its words with spaces, so Hangul breaks at spaces as Latin
// does, and inside a word only when the word is longer than the line.
bool BreaksBetween(char32_t prev, char32_t c) {
    // The punctuation rules come first because marks such as U+3001 also count as ideographic:
    // tested the other way round, a line could start with one.
    if (NoBreakBefore(c) || NoBreakAfter(prev))
        return false;
    return IsIdeographic(prev) || IsIdeographic(c);
}

// Kerning applies only between neighbours inside [from, to), so a line's first glyph gets none. An
// empty range gives 0.
float Measure(GlyphAtlas& atlas, const std::u32string& s, size_t from, size_t to) {
    float w = 0;
    const Glyph* prev = nullptr;
    for (size_t i = from; i < to; ++i) {
        const Glyph& g = atlas.Get(s[i]);
        if (prev)
            w += atlas.Kerning(*prev, g);
        w += g.advance;
        prev = &g;
    }
    return w;
}

// Calls `f` with the [start, end) of every line of the text ("\n" ends one;
// an empty text is one empty line).
template <class F> void ForEachParagraph(const std::u32string& all, F&& f) {
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos)
            end = all.size();
        f(start, end);
        // "a\n" does not stop here after its first line: the newline is at 1, below the size of 2,
        // so start becomes 2 and an empty line [2, 2) follows.
        if (end >= all.size())
            break;
        start = end + 1;
    }
}

} // namespace

// The gaps matter: Hangul syllables (U+AC00 to U+D7A3) fall between the second and third ranges,
// which leaves Korean text to break at spaces.
bool IsIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x312F) || (c >= 0x31C0 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF9F) || (c >= 0x20000 && c <= 0x3FFFF);
}

Text::Text() {
    RaycastTarget = true;
}

Engine::Font* Text::ResolvedFont() const {
    if (Engine::Font* f = Font.Get())
        return f;
    return Font::Default();
}

std::vector<Text::Line> Text::LayoutLines(float pixelScale) const {
    std::vector<Line> lines;
    Engine::Font* font = ResolvedFont();
    if (!font || !font->IsLoaded())
        return lines;
    if (!(pixelScale > 0))
        pixelScale = 1;
    GlyphAtlas& atlas = font->Atlas(PixelSize(FontSize, pixelScale));
    // Widths are measured in atlas pixels and reported in canvas units.
    const float toUnits = static_cast<float>(FontSize) / static_cast<float>(atlas.PixelSize());
    RectTransform* rt = GetRectTransform();
    // The limit is converted to atlas pixels to compare directly with summed advances. Without a
    // rectangle it is 0, which turns wrapping off.
    const float maxWidth = rt ? rt->GetRect().width / toUnits : 0;
    const bool wrap = HorizontalOverflow == HorizontalWrapMode::Wrap && maxWidth > 0;
    const std::u32string all = DecodeUtf8(Value);

    ForEachParagraph(all, [&](size_t start, size_t end) {
        std::u32string para = all.substr(start, end - start);
        if (!para.empty() && para.back() == U'\r')
            para.pop_back();
        if (!wrap) {
            lines.push_back({para, Measure(atlas, para, 0, para.size()) * toUnits});
        } else {
            size_t from = 0;
            if (para.empty())
                lines.push_back({U"", 0});
            while (from < para.size()) {
                // Longest run from `from` that fits, broken at the last opportunity.
                size_t i = from;
                size_t lastBreak = std::u32string::npos;
                float w = 0;
                const Glyph* prev = nullptr;
                for (; i < para.size(); ++i) {
                    const Glyph& g = atlas.Get(para[i]);
                    const float nw = w + g.advance + (prev ? atlas.Kerning(*prev, g) : 0);
                    const bool isSpace = para[i] == U' ';
                    // A break is noted before the width test, so a character that overflows can
                    // itself start the next line. At a space the break falls before the space.
                    if (i > from && (isSpace || BreaksBetween(para[i - 1], para[i])))
                        lastBreak = i;
                    // i > from gives each line at least one character, even one wider than the
                    // rectangle; without it the outer loop could stop advancing. Spaces may
                    // overflow, as they are trimmed below, and 0.01 absorbs rounding in the sum.
                    if (nw > maxWidth + 0.01f && i > from && !isSpace)
                        break;
                    w = nw;
                    prev = &g;
                }
                size_t lineEnd = i, next = i;
                if (i < para.size()) {
                    // With no break noted, the word is cut at i. With room for five equal glyphs,
                    // "ab cdef" overflows at e (5) after noting a break at 2: the line is "ab",
                    // and the next starts at c (3).
                    if (lastBreak != std::u32string::npos && lastBreak > from) {
                        lineEnd = lastBreak;
                        next = lastBreak;
                    }
                }
                // Trailing spaces do not count; leading spaces of a wrapped line go.
                size_t trimmed = lineEnd;
                while (trimmed > from && para[trimmed - 1] == U' ')
                    --trimmed;
                std::u32string line = para.substr(from, trimmed - from);
                // Measured again because w runs up to the overflow and may include glyphs past the
                // break and trailing spaces.
                lines.push_back({line, Measure(atlas, para, from, trimmed) * toUnits});
                from = next;
                while (from < para.size() && para[from] == U' ')
                    ++from;
            }
        }
    });
    return lines;
}

// Width of the widest line as split by newlines alone; the rectangle and the wrap mode play no
// part.
float Text::PreferredWidth() const {
    float w = 0;
    Engine::Font* font = ResolvedFont();
    if (!font || !font->IsLoaded())
        return 0;
    GlyphAtlas& atlas = font->Atlas(PixelSize(FontSize, 1));
    const float toUnits = static_cast<float>(FontSize) / static_cast<float>(atlas.PixelSize());
    const std::u32string all = DecodeUtf8(Value);
    ForEachParagraph(
        all, [&](size_t start, size_t end) { w = std::max(w, Measure(atlas, all, start, end) * toUnits); });
    return w;
}

float Text::PreferredHeight() const {
    Engine::Font* font = ResolvedFont();
    if (!font || !font->IsLoaded())
        return 0;
    GlyphAtlas& atlas = font->Atlas(PixelSize(FontSize, 1));
    const float toUnits = static_cast<float>(FontSize) / static_cast<float>(atlas.PixelSize());
    // With wrapping on, the line count depends on the rectangle's current width, so set the width
    // before asking for the height.
    return static_cast<float>(LayoutLines(1).size()) * atlas.LineHeight() * LineSpacing * toUnits;
}

// Lays out the glyphs of the current text in the rectangle, in canvas units.
void Text::BuildGlyphs(Engine::Font& font, int px, float pixelScale, const RectTransform::Rect& r) {
    cache.clear();
    GlyphAtlas& atlas = font.Atlas(px);
    const float toUnits = static_cast<float>(FontSize) / static_cast<float>(atlas.PixelSize());
    const auto lines = LayoutLines(pixelScale);
    const float ascent = atlas.Ascent() * toUnits;
    const float descent = atlas.Descent() * toUnits;
    const float lineHeight = atlas.LineHeight() * toUnits * LineSpacing;
    // The first line counts from ascent to descent, and each further one adds a line height:
    // ascent 30, descent -10, line height 50 and three lines give 40 + 100 = 140. The max keeps
    // the unsigned subtraction from wrapping when there are no lines.
    const float blockHeight =
        (ascent - descent) + lineHeight * static_cast<float>(std::max<size_t>(lines.size(), 1) - 1);
    const int a = static_cast<int>(Alignment);
    // Relies on TextAnchor's order, three columns to a row: MiddleRight is 5, giving row 1 and
    // column 2.
    const int row = a / 3, col = a % 3;
    float top;
    if (row == 0)
        top = r.y + r.height;
    else if (row == 1)
        top = r.y + r.height * 0.5f + blockHeight * 0.5f;
    else
        top = r.y + blockHeight;
    for (size_t li = 0; li < lines.size(); ++li) {
        const float baseline = top - ascent - lineHeight * static_cast<float>(li);
        // Truncation drops whole lines once one's bottom is over half a unit below the rectangle.
        // The first line stays however small the rectangle, and the top edge is not tested.
        if (VerticalOverflow == VerticalWrapMode::Truncate && li > 0 && baseline + descent < r.y - 0.5f)
            break;
        const Line& line = lines[li];
        float x = r.x;
        if (col == 1)
            x = r.x + (r.width - line.width) * 0.5f;
        else if (col == 2)
            x = r.x + r.width - line.width;
        // Pen positions in atlas pixels keep glyphs on whole pixels of the atlas size.
        float pen = 0;
        const Glyph* prev = nullptr;
        for (char32_t ch : line.chars) {
            const Glyph& g = atlas.Get(ch);
            if (prev)
                pen += atlas.Kerning(*prev, g);
            // A glyph with a negative page adds no quad, yet still moves the pen and takes part in
            // kerning.
            if (g.page >= 0) {
                const float gx = x + (std::round(pen) + g.offset.x) * toUnits;
                const float gy = baseline + g.offset.y * toUnits;
                cache.push_back({{gx, gy},
                                 {gx + g.size.x * toUnits, gy + g.size.y * toUnits},
                                 g.uvMin,
                                 g.uvMax,
                                 atlas.Page(g.page)});
            }
            pen += g.advance;
            prev = &g;
        }
    }
}

bool Text::ChangedSinceBuilt() const {
    if (Graphic::ChangedSinceBuilt())
        return true;
    const Engine::Font* font = ResolvedFont();
    // fontLoaded is compared because a label built before its font loaded drew nothing; the flag's
    // change gets it built again. Fields compared here must also be stored in KeepBuiltState.
    return built.text != Value || built.font != AssetId(font) ||
           built.fontLoaded != (font && font->IsLoaded()) || built.fontSize != FontSize ||
           built.alignment != Alignment || built.hOverflow != HorizontalOverflow ||
           built.vOverflow != VerticalOverflow || !Same(built.lineSpacing, LineSpacing);
}

void Text::KeepBuiltState() {
    Graphic::KeepBuiltState();
    const Engine::Font* font = ResolvedFont();
    built.text = Value;
    built.font = AssetId(font);
    built.fontLoaded = font && font->IsLoaded();
    built.fontSize = FontSize;
    built.alignment = Alignment;
    built.hOverflow = HorizontalOverflow;
    built.vOverflow = VerticalOverflow;
    built.lineSpacing = LineSpacing;
}

void Text::Populate(DrawList& out, const UiDrawContext& ctx) {
    RectTransform* rt = GetRectTransform();
    Engine::Font* font = ResolvedFont();
    if (!rt || !font || !font->IsLoaded() || Value.empty())
        return;
    const Engine::Color c = EffectiveColor(ctx.alpha);
    if (c.a <= 0.0f)
        return;
    const float pixelScale = ctx.pixelScale > 0 ? ctx.pixelScale : 1;
    const int px = PixelSize(FontSize, pixelScale);
    const RectTransform::Rect r = rt->GetRect();

    // Holds the inputs of glyph placement in local units, so a new pose or colour alone reuses the
    // cache. The values must follow the order of CacheKey's members.
    CacheKey key{Value,
                 font,
                 FontSize,
                 px,
                 r.x,
                 r.y,
                 r.width,
                 r.height,
                 LineSpacing,
                 static_cast<int>(Alignment),
                 static_cast<int>(HorizontalOverflow),
                 static_cast<int>(VerticalOverflow)};
    if (!cacheValid || !(key == cacheKey)) {
        BuildGlyphs(*font, px, pixelScale, r);
        cacheKey = key;
        cacheValid = true;
    }

    const Matrix4& m = rt->LocalToWorldMatrix();
    // On screen-space canvases glyphs land on whole pixels, as rasterised.
    const bool snap = ctx.snapToPixels;
    for (const CachedGlyph& g : cache) {
        Vector3 corners[4];
        LocalQuadCorners(m, g.p0.x, g.p0.y, g.p1.x, g.p1.y, corners);
        if (snap) {
            // One shift, taken from the first corner, moves all four, so the quad keeps its size:
            // a corner at (10.4, 20.7) gives (-0.4, 0.3).
            const Vector3 d(std::round(corners[0].x) - corners[0].x, std::round(corners[0].y) - corners[0].y,
                            0);
            for (auto& k : corners)
                k += d;
        }
        const Vector2 uvs[4] = {
            {g.uv0.x, g.uv0.y}, {g.uv0.x, g.uv1.y}, {g.uv1.x, g.uv1.y}, {g.uv1.x, g.uv0.y}};
        out.AddQuad(corners, uvs, c, g.page);
    }
    if (ctx.glyphCounter)
        *ctx.glyphCounter += static_cast<int>(cache.size());
}

} // namespace Engine

#pragma once
#include "engine/core/asset/Assets.hpp"
#include "engine/core/util/Math.hpp"
#include "engine/render/Texture.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

class Font;

// One rasterised glyph of an atlas. Metrics are pixels, y up from the baseline.
struct Glyph {
    bool present = false; // the font has the character (otherwise its missing-glyph box)
    int page = -1;        // -1: nothing to draw (a space)
    Vector2 uvMin{0}, uvMax{0};
    Vector2 size{0};   // bitmap size
    Vector2 offset{0}; // lower left corner of the bitmap from the pen position
    float advance = 0;
    int glyphIndex = 0;
};

// The glyphs of one font at one pixel size, rasterised on first use into
// pages of 1024 x 1024 (white, coverage in alpha).
class GlyphAtlas {
public:
    GlyphAtlas(Font& font, int pixelSize);
    const Glyph& Get(uint32_t codepoint);
    float Kerning(const Glyph& left, const Glyph& right) const;
    int PixelSize() const { return pixelSize; }
    float Ascent() const { return ascent; }
    float Descent() const { return descent; } // negative
    float LineHeight() const { return ascent - descent + lineGap; }
    const Texture* Page(int index) const { return pages.at(static_cast<size_t>(index)).get(); }
    int PageCount() const { return static_cast<int>(pages.size()); }

    static constexpr int PageSize = 1024;

private:
    bool Place(int w, int h, int& x, int& y);
    Font& font;
    int pixelSize;
    float scale = 0;
    float ascent = 0, descent = 0, lineGap = 0;
    std::unordered_map<uint32_t, Glyph> glyphs;
    std::vector<std::unique_ptr<Texture>> pages;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
};

// A TrueType font (.ttf, .ttc: the first face, .otf with TrueType outlines),
// loaded by the asset database by file name ("@Arial.ttf"). Atlases are made
// per pixel size on demand.
class Font : public Asset {
    FF_OBJECT(Font)
public:
    Font();
    ~Font() override;

    // False (and an error naming the file) when the file is not a readable font.
    bool LoadFile(const std::filesystem::path& file);
    bool LoadMemory(std::vector<unsigned char> bytes, const std::string& label);
    bool IsLoaded() const { return loaded; }

    bool HasCharacter(uint32_t codepoint) const;
    GlyphAtlas& Atlas(int pixelSize);
    // Every atlas page made so far (for batching statistics and tests).
    int AtlasCount() const { return static_cast<int>(atlases.size()); }

    // The built-in default font: the asset "Arial.ttf".
    static Font* Default();

    struct Impl;
    Impl& Internal() { return *impl; }

private:
    std::unique_ptr<Impl> impl;
    bool loaded = false;
    std::map<int, std::unique_ptr<GlyphAtlas>> atlases;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

} // namespace Engine

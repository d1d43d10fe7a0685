/*
 * Turns font bytes into metrics, glyph bitmaps and kerning for text drawing. Loading checks the
 * table directory first, then lets FontTables and stb_truetype read the bytes, and only a full
 * success marks the font as loaded. Atlas gives one GlyphAtlas per pixel size, whose Get
 * rasterises a character at its first request, packs it into the newest page and caches the
 * result. Character lookup and kerning go through FontTables, outlines and metrics through stb. A
 * new load drops the atlases and caches, since they describe the old bytes.
 */
#include "engine/ui/Font.hpp"

#include "engine/core/asset/FileRead.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/ui/detail/FontTables.hpp"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

FF_TYPE(Font, "Engine.Font", Asset) {}

// stb_truetype keeps a pointer into bytes instead of a copy, so the vector must not be resized or
// replaced while info is in use.
struct Font::Impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    std::unique_ptr<FontTables> tables;
    std::unordered_map<uint32_t, int> indexCache;
    int GlyphIndex(uint32_t cp) {
        auto it = indexCache.find(cp);
        if (it != indexCache.end())
            return it->second;
        // Index 0 is the font's missing-glyph box. It is cached like any other result, so an
        // absent character is looked up once.
        const int g = tables ? tables->GlyphIndex(cp) : 0;
        indexCache.emplace(cp, g);
        return g;
    }
};

namespace {
// The font reader trusts every offset in the file, so a file cut short would send
// it past the end of the bytes: every table the directory lists must be there.
bool TablesInside(const std::vector<unsigned char>& b, size_t offset) {
    // Font files are big-endian: the bytes 01 02 read as 0x0102. Neither reader checks its range,
    // so the size tests below must come before the reads they cover.
    const auto u16 = [&](size_t at) { return (static_cast<uint32_t>(b[at]) << 8) | b[at + 1]; };
    const auto u32 = [&](size_t at) { return (u16(at) << 16) | u16(at + 2); };
    if (offset + 12 > b.size())
        return false;
    // The directory has a 12-byte header and 16 bytes per table: ten tables at offset 0 need 172
    // bytes.
    const size_t tables = u16(offset + 4);
    if (tables == 0 || offset + 12 + 16 * tables > b.size())
        return false;
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = offset + 12 + 16 * i;
        // The sum is made in 64 bits, because offset plus length can wrap in 32 bits and then look
        // small. Table offsets count from the start of the file, even in a collection, so the
        // face's own offset is not added.
        if (static_cast<uint64_t>(u32(record + 8)) + u32(record + 12) > b.size())
            return false;
    }
    return true;
}
} // namespace

// Constructor and destructor are defined here because the header only declares Impl, and
// unique_ptr needs the complete type to delete it.
Font::Font() : impl(std::make_unique<Impl>()) {}
Font::~Font() = default;

bool Font::LoadFile(const std::filesystem::path& file) {
    std::vector<unsigned char> bytes;
    std::string error;
    // A file that cannot be read returns before LoadMemory, so a font loaded earlier stays usable.
    if (!ReadFileLimited(file, FileLimits::Font, bytes, error)) {
        Log::Error("Cannot read the font: {0}", error);
        return false;
    }
    return LoadMemory(std::move(bytes), file.string());
}

// Replaces the font's contents. References from Atlas and Get end here, whether the load succeeds
// or not, and after a failure the font counts as not loaded.
bool Font::LoadMemory(std::vector<unsigned char> bytes, const std::string& label) {
    impl->bytes = std::move(bytes);
    loaded = false;
    atlases.clear();
    impl->indexCache.clear();
    impl->tables.reset();
    if (impl->bytes.size() < 12) {
        Log::Error("The font '{0}' is not a TrueType font", label);
        return false;
    }
    const bool collection = std::equal(impl->bytes.begin(), impl->bytes.begin() + 4, "ttcf");
    // A collection stores the offset of its first face in bytes 12 to 15, so one shorter than 16
    // bytes is turned down before stb reads there.
    const int offset =
        collection && impl->bytes.size() < 16 ? -1 : stbtt_GetFontOffsetForIndex(impl->bytes.data(), 0);
    if (offset < 0 || !TablesInside(impl->bytes, static_cast<size_t>(offset))) {
        Log::Error("The font '{0}' is not a TrueType font", label);
        return false;
    }
    // The tables stay local until both readers accept the font, so a failure leaves impl->tables
    // null.
    auto tables = std::make_unique<FontTables>(impl->bytes);
    std::string why;
    if (!tables->Read(static_cast<size_t>(offset), why) ||
        !stbtt_InitFont(&impl->info, impl->bytes.data(), offset)) {
        Log::Error("The font '{0}' cannot be used: {1}", label, why.empty() ? "its tables are damaged" : why);
        return false;
    }
    impl->tables = std::move(tables);
    loaded = true;
    return true;
}

bool Font::HasCharacter(uint32_t cp) const {
    // The lookup may add to the index cache although this method is const, as constness does not
    // pass through the unique_ptr.
    return loaded && impl->GlyphIndex(cp) != 0;
}

GlyphAtlas& Font::Atlas(int pixelSize) {
    // Sizes outside 1 to 512 share the atlas of the nearest limit: 600 gives the 512 one.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto& a = atlases[pixelSize];
    if (!a)
        a = std::make_unique<GlyphAtlas>(*this, pixelSize);
    return *a;
}

Font* Font::Default() {
    return AssetDatabase::Load<Font>("Arial.ttf");
}

// ---------------------------------------------------------------------------
GlyphAtlas::GlyphAtlas(Font& f, int px) : font(f), pixelSize(px) {
    if (!font.IsLoaded())
        return;
    auto& info = font.Internal().info;
    // The scale is pixels per font unit: with 2048 units per em at 16 pixels it is 1/128, so an
    // advance of 1024 units becomes 8 pixels.
    scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px));
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    ascent = static_cast<float>(a) * scale;
    descent = static_cast<float>(d) * scale;
    lineGap = static_cast<float>(g) * scale;
}

// Packs boxes left to right on shelves, with a one-pixel gap around each. A 10 x 12 glyph on a
// fresh page lands at (1, 1), the next starts at x = 12, and the following shelf at y = 14.
// Earlier pages are not searched again for room.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    if (w + 2 > PageSize || h + 2 > PageSize)
        return false;
    if (pages.empty() || shelfX + w + 1 > PageSize) {
        shelfX = 1;
        shelfY += shelfHeight + 1;
        shelfHeight = 0;
    }
    // This is tested for every glyph, not just on a new shelf, since a taller one can overrun the
    // page bottom on a shelf already begun.
    if (pages.empty() || shelfY + h + 1 > PageSize) {
        auto page = std::make_unique<Texture>();
        page->Resize(PageSize, PageSize);
        // Coverage lives in alpha; colour stays white so tinting is a multiply.
        auto& px = page->MutablePixels();
        for (size_t i = 0; i < px.size(); i += 4)
            px[i] = px[i + 1] = px[i + 2] = 255;
        page->SetName("Glyphs " + std::to_string(pixelSize) + "px #" + std::to_string(pages.size()));
        pages.push_back(std::move(page));
        shelfX = 1;
        shelfY = 1;
        shelfHeight = 0;
    }
    x = shelfX;
    y = shelfY;
    shelfX += w + 1;
    shelfHeight = std::max(shelfHeight, h);
    return true;
}

// The returned reference survives later calls, because an unordered_map does not move its elements
// when it grows.
const Glyph& GlyphAtlas::Get(uint32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end())
        return it->second;
    Glyph g;
    if (!font.IsLoaded())
        return glyphs.emplace(cp, g).first->second;
    auto& info = font.Internal().info;
    const int index = font.Internal().GlyphIndex(cp);
    g.present = index != 0;
    g.glyphIndex = index;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
    g.advance = static_cast<float>(adv) * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A glyph whose outline is damaged keeps its advance and draws nothing.
    if (font.Internal().tables->OutlineReadable(index))
        stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    int px = 0, py = 0;
    // A space has an empty box, and a glyph over 1022 pixels in either direction fits no page.
    // Both keep page -1 and their advance.
    if (w > 0 && h > 0 && Place(w, h, px, py)) {
        std::vector<unsigned char> bitmap(static_cast<size_t>(w) * static_cast<size_t>(h));
        stbtt_MakeGlyphBitmap(&info, bitmap.data(), w, h, w, scale, scale, index);
        // Place puts its box on the last page, so that is the one to write to.
        Texture& page = *pages.back();
        auto& dst = page.MutablePixels();
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                dst[(static_cast<size_t>(py + yy) * PageSize + static_cast<size_t>(px + xx)) * 4 + 3] =
                    bitmap[static_cast<size_t>(yy) * static_cast<size_t>(w) + static_cast<size_t>(xx)];
        page.MarkChanged(px, py, w, h);
        g.page = static_cast<int>(pages.size()) - 1;
        // Texture rows are top first and v = 1 is the top row.
        const float inv = 1.0f / PageSize;
        // For py = 1 and h = 12, v runs from 1 - 13/1024 to 1 - 1/1024.
        g.uvMin = {static_cast<float>(px) * inv, 1.0f - static_cast<float>(py + h) * inv};
        g.uvMax = {static_cast<float>(px + w) * inv, 1.0f - static_cast<float>(py) * inv};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
        // stb's box is y down from the baseline.
        g.offset = {static_cast<float>(x0), static_cast<float>(-y1)};
    }
    return glyphs.emplace(cp, g).first->second;
}

float GlyphAtlas::Kerning(const Glyph& left, const Glyph& right) const {
    if (!font.IsLoaded() || !left.glyphIndex || !right.glyphIndex)
        return 0;
    return static_cast<float>(font.Internal().tables->Kerning(left.glyphIndex, right.glyphIndex)) * scale;
}

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c >> 5) == 0x6) {
            // The lead byte gives the top bits and each continuation byte adds six: C3 A9 gives 3,
            // then (3 << 6) | 0x29 = 0xE9.
            cp = c & 0x1F;
            len = 2;
        } else if ((c >> 4) == 0xE) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c >> 3) == 0x1E) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (i + static_cast<size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc >> 6) != 0x2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is given up, so the bytes after it are decoded afresh: E2 41 42
        // becomes U+FFFD, A, B.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

namespace {
// The initialiser runs at program start and registers one loader for the three extensions. The
// loader returns null on failure, after LoadFile has logged the reason.
const bool fontLoadersRegistered = [] {
    auto loader = [](const std::filesystem::path& file, const std::string& name) -> std::unique_ptr<Object> {
        auto f = std::make_unique<Font>();
        if (!f->LoadFile(file))
            return nullptr;
        f->SetName(name);
        return f;
    };
    AssetDatabase::RegisterLoader(".ttf", loader);
    AssetDatabase::RegisterLoader(".ttc", loader);
    AssetDatabase::RegisterLoader(".otf", loader);
    return true;
}();
} // namespace

} // namespace Engine

/*
 * Looks up and checks the shop's outfits, and paints the repeating texture for a patterned top.
 * Find goes through IndexOf, so both agree on which entry an id means. The texture is filled pixel
 * by pixel: OnMark chooses between mark and top colour, and Byte converts the channels. The
 * finished texture is stored under a name made from the outfit's id, which later calls find first.
 */
#include "game/shop/Outfit.hpp"

#include "engine/render/Texture.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace Game {

const Outfit* OutfitCatalog::Find(const std::string& id) const {
    const int i = IndexOf(id);
    // Points into the Outfits vector, so it is valid only until that vector is changed.
    return i < 0 ? nullptr : &Outfits[static_cast<size_t>(i)];
}

int OutfitCatalog::IndexOf(const std::string& id) const {
    for (size_t i = 0; i < Outfits.size(); ++i)
        if (Outfits[i].Id == id)
            return static_cast<int>(i);
    return -1;
}

// Stops at the first problem in list order. An empty catalog passes the loop and is reported as
// having no free outfit.
std::string OutfitCatalog::Problem() const {
    std::set<std::string> ids;
    bool anyFree = false;
    for (size_t i = 0; i < Outfits.size(); ++i) {
        const Outfit& o = Outfits[i];
        if (o.Id.empty())
            return GetName() + ": outfit " + std::to_string(i) + " has no id";
        if (!ids.insert(o.Id).second)
            return GetName() + ": outfit \"" + o.Id + "\" is listed twice";
        if (o.Price < 0)
            return GetName() + ": outfit \"" + o.Id + "\" has a negative price";
        anyFree = anyFree || o.Price == 0;
    }
    if (!anyFree)
        return GetName() + ": no outfit is free, so a new player would wear none";
    return {};
}

namespace {

uint8_t Byte(float v) {
    // Clamped before the cast, since a value outside 0..255 would not fit a byte; 0.5 becomes
    // 127.5 and rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Whether a point of the tile (0..1 both ways, repeating) lies on a mark.
bool OnMark(OutfitPattern pattern, float u, float v) {
    switch (pattern) {
    case OutfitPattern::Stripes:
        // Whole numbers of repeats per tile, here and below, let the pattern meet itself at the
        // tile's edges. At v = 0.3 the fraction is 0.2, which is on a stripe.
        return std::fmod(v * 4.0f, 1.0f) < 0.42f;
    case OutfitPattern::Dots: {
        const float x = std::fmod(u * 4.0f, 1.0f) - 0.5f, y = std::fmod(v * 4.0f, 1.0f) - 0.5f;
        return x * x + y * y < 0.07f;
    }
    case OutfitPattern::Stars: {
        // Five-pointed stars, one per cell: the radius swings with the angle.
        const float x = std::fmod(u * 3.0f, 1.0f) - 0.5f, y = std::fmod(v * 3.0f, 1.0f) - 0.5f;
        const float r = std::sqrt(x * x + y * y);
        const float a = std::atan2(y, x) + 1.5707963f;
        // The cosine's absolute value peaks five times per turn, so the edge swings between 0.17
        // and 0.34 of a cell; the cube narrows the points.
        const float edge = 0.17f + 0.17f * std::pow(std::fabs(std::cos(a * 2.5f)), 3.0f);
        return r < edge;
    }
    case OutfitPattern::None:
        break;
    }
    return false;
}

} // namespace

Engine::Texture* OutfitPatternTexture(const Outfit& outfit) {
    if (outfit.Pattern == OutfitPattern::None)
        return nullptr;
    const std::string name = "outfit_pattern_" + outfit.Id;
    // Only the id is compared, so the colours and pattern of the first call for an id are the ones
    // kept.
    if (Engine::AssetDatabase::Exists(name))
        return Engine::AssetDatabase::Load<Engine::Texture>(name);
    constexpr int Size = 64;
    std::vector<uint8_t> px(static_cast<size_t>(Size * Size * 4));
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            // Samples at pixel centres: the first pixel is at 0.5 / 64, not on the tile's edge.
            const float u = (static_cast<float>(x) + 0.5f) / Size, v = (static_cast<float>(y) + 0.5f) / Size;
            const Engine::Color& c = OnMark(outfit.Pattern, u, v) ? outfit.PatternColor : outfit.Top;
            uint8_t* o = &px[static_cast<size_t>((y * Size + x) * 4)];
            o[0] = Byte(c.r);
            o[1] = Byte(c.g);
            o[2] = Byte(c.b);
            o[3] = 255;
        }
    std::unique_ptr<Engine::Texture> texture = Engine::Texture::FromPixels(Size, Size, px);
    texture->Wrap = Engine::WrapMode::Repeat;
    texture->SetName(name);
    // Taken before the move below, which leaves the unique_ptr empty; the database then owns the
    // texture.
    Engine::Texture* kept = texture.get();
    Engine::AssetDatabase::Add(name, std::move(texture));
    return kept;
}

FF_STRUCT_TYPE(Outfit, "Game.Outfit") {
    t.Field("Id", &Outfit::Id)
        .Field("TitleKey", &Outfit::TitleKey)
        .Field("Price", &Outfit::Price)
        .Field("Top", &Outfit::Top)
        .Field("Bottom", &Outfit::Bottom)
        .Field("Hair", &Outfit::Hair)
        .Field("Shoes", &Outfit::Shoes)
        .Field("Skin", &Outfit::Skin)
        .Field("Pattern", &Outfit::Pattern)
        .Field("PatternColor", &Outfit::PatternColor)
        .Field("Helmet", &Outfit::Helmet)
        .Field("HelmetColor", &Outfit::HelmetColor)
        .Field("Cape", &Outfit::Cape)
        .Field("CapeColor", &Outfit::CapeColor);
}

FF_TYPE(OutfitCatalog, "Game.OutfitCatalog", Engine::Asset) {
    t.Field("Outfits", &OutfitCatalog::Outfits);
}

} // namespace Game

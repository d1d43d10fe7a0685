// The shop's pictures, painted by code when first asked for by name: the
// menu's shop icon "@icon_shop" (a shirt), and the layers of an outfit's
// figure on a shop card, each a white shape that the card tints:
// "@figure_skin", "@figure_hair", "@figure_top", "@figure_bottom",
// "@figure_shoes", "@figure_helmet", "@figure_cape" and the top's marks
// "@figure_top_stripes", "@figure_top_dots", "@figure_top_stars". The layers
// share one frame, so stacked in one rectangle they make the figure.
#include "engine/core/asset/Assets.hpp"
#include "engine/render/Texture.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Game {
namespace {

// Coverage at a point of the unit square (y up).
using Shape = std::function<bool(float x, float y)>;

std::unique_ptr<Engine::Texture> Paint(const std::string& name, int w, int h, const Shape& inside) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4), 255);
    constexpr int S = 4; // samples per side
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < S; ++sy)
                for (int sx = 0; sx < S; ++sx)
                    hits += inside((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / S) /
                                       static_cast<float>(w),
                                   1 - (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / S) /
                                           static_cast<float>(h))
                                ? 1
                                : 0;
            px[static_cast<size_t>((y * w + x) * 4 + 3)] = static_cast<uint8_t>(255 * hits / (S * S));
        }
    auto tex = Engine::Texture::FromPixels(w, h, px);
    tex->SetName(name);
    return tex;
}

bool Disc(float x, float y, float cx, float cy, float r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool RoundRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && Disc(x, y, cx, cy, r);
}

// The figure, in the frame of a card's picture (a little taller than wide).
bool Torso(float x, float y) {
    return RoundRect(x, y, 0.33f, 0.40f, 0.67f, 0.67f, 0.06f) ||
           RoundRect(x, y, 0.21f, 0.50f, 0.36f, 0.66f, 0.05f) ||
           RoundRect(x, y, 0.64f, 0.50f, 0.79f, 0.66f, 0.05f);
}
bool Skin(float x, float y) {
    return Disc(x, y, 0.5f, 0.8f, 0.13f) || RoundRect(x, y, 0.46f, 0.6f, 0.54f, 0.7f, 0.02f) ||
           RoundRect(x, y, 0.22f, 0.34f, 0.31f, 0.54f, 0.04f) ||
           RoundRect(x, y, 0.69f, 0.34f, 0.78f, 0.54f, 0.04f) ||
           RoundRect(x, y, 0.36f, 0.08f, 0.47f, 0.32f, 0.04f) ||
           RoundRect(x, y, 0.53f, 0.08f, 0.64f, 0.32f, 0.04f);
}
bool Hair(float x, float y) {
    // A bob: the top of the head and down both sides, the face left free.
    if (!Disc(x, y, 0.5f, 0.81f, 0.155f))
        return false;
    return y > 0.84f || std::fabs(x - 0.5f) > 0.1f;
}
bool Bottom(float x, float y) {
    const bool shorts = RoundRect(x, y, 0.34f, 0.27f, 0.66f, 0.43f, 0.03f);
    return shorts && !(y < 0.33f && std::fabs(x - 0.5f) < 0.02f);
}
bool Shoes(float x, float y) {
    return RoundRect(x, y, 0.33f, 0.03f, 0.48f, 0.1f, 0.03f) ||
           RoundRect(x, y, 0.52f, 0.03f, 0.67f, 0.1f, 0.03f);
}
bool Helmet(float x, float y) {
    return Disc(x, y, 0.5f, 0.8f, 0.165f) && y > 0.77f;
}
bool Cape(float x, float y) {
    if (y < 0.2f || y > 0.66f)
        return false;
    const float t = (0.66f - y) / 0.46f; // 0 at the shoulders, 1 at the hem
    const float half = 0.17f + 0.16f * t;
    return std::fabs(x - 0.5f) < half;
}
bool Stripes(float x, float y) {
    (void)x;
    return Torso(x, y) && std::fmod(y * 22.0f, 1.0f) < 0.45f;
}
bool Dots(float x, float y) {
    const float u = std::fmod(x * 14.0f, 1.0f) - 0.5f, v = std::fmod(y * 14.0f, 1.0f) - 0.5f;
    return Torso(x, y) && u * u + v * v < 0.08f;
}
bool Stars(float x, float y) {
    const float u = std::fmod(x * 9.0f, 1.0f) - 0.5f, v = std::fmod(y * 9.0f, 1.0f) - 0.5f;
    const float r = std::sqrt(u * u + v * v);
    const float a = std::atan2(v, u) + 1.5707963f;
    return Torso(x, y) && r < 0.16f + 0.18f * std::pow(std::fabs(std::cos(a * 2.5f)), 3.0f);
}
bool Shirt(float x, float y) {
    // The menu's icon: a T-shirt with a round neck.
    const bool body = RoundRect(x, y, 0.3f, 0.14f, 0.7f, 0.78f, 0.05f);
    const bool sleeves =
        RoundRect(x, y, 0.1f, 0.52f, 0.34f, 0.8f, 0.06f) || RoundRect(x, y, 0.66f, 0.52f, 0.9f, 0.8f, 0.06f);
    return (body || sleeves) && !Disc(x, y, 0.5f, 0.84f, 0.12f);
}

std::unique_ptr<Engine::Texture> Make(const std::string& name) {
    struct Layer {
        const char* name;
        bool (*shape)(float, float);
    };
    static const Layer layers[] = {
        {"figure_skin", Skin},       {"figure_hair", Hair},           {"figure_top", Torso},
        {"figure_bottom", Bottom},   {"figure_shoes", Shoes},         {"figure_helmet", Helmet},
        {"figure_cape", Cape},       {"figure_top_stripes", Stripes}, {"figure_top_dots", Dots},
        {"figure_top_stars", Stars},
    };
    for (const Layer& l : layers)
        if (name == l.name)
            return Paint(name, 120, 150, l.shape);
    if (name == "icon_shop")
        return Paint(name, 96, 96, Shirt);
    return nullptr;
}

const bool outfitArtProvided = [] {
    Engine::AssetDatabase::RegisterProvider(
        [](const std::string& name) -> std::unique_ptr<Engine::Object> { return Make(name); });
    return true;
}();

} // namespace
} // namespace Game

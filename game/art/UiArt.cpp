// The game's interface pictures, painted by code when first asked for by name:
// "@icon_pause", "@icon_gear", "@icon_coin", "@icon_star", "@icon_video", "@panel_round" (a
// white rounded panel for sliced images, borders of 40 pixels) and
// "@shadow_blob" (a soft marker on the ground plane) and "@depth_ring" (the
// outlined ring where a thrown object will cross the character's height). White shapes take their colour from
// the image.
#include "engine/core/asset/Assets.hpp"
#include "engine/render/Texture.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Game {
namespace {

constexpr float Pi = 3.14159265358979323846f;

// Colour and coverage at a point of the unit square (y up); 4 x 4 supersampled.
using Shader = std::function<void(float x, float y, float rgba[4])>;

std::unique_ptr<Engine::Texture> Paint(const char* name, int w, int h, const Shader& shade) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    float c[4] = {0, 0, 0, 0};
                    shade((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4) /
                              static_cast<float>(w),
                          1 - (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4) /
                                  static_cast<float>(h),
                          c);
                    // Premultiplied while summing, so edges keep their colour.
                    for (int k = 0; k < 3; ++k)
                        sum[k] += c[k] * c[3];
                    sum[3] += c[3];
                }
            uint8_t* o = &px[static_cast<size_t>((y * w + x) * 4)];
            const float a = sum[3] / 16;
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<uint8_t>(255.0f *
                                            std::clamp(sum[3] > 0 ? sum[k] / sum[3] : 1.0f, 0.0f, 1.0f));
            o[3] = static_cast<uint8_t>(255.0f * std::clamp(a, 0.0f, 1.0f));
        }
    auto tex = Engine::Texture::FromPixels(w, h, px);
    tex->SetName(name);
    return tex;
}

void Set(float c[4], float r, float g, float b, float a) {
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

bool InRoundRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

std::unique_ptr<Engine::Texture> Make(const std::string& name) {
    if (name == "icon_pause")
        return Paint("icon_pause", 96, 96, [](float x, float y, float c[4]) {
            const bool bar = InRoundRect(x, y, 0.24f, 0.2f, 0.42f, 0.8f, 0.06f) ||
                             InRoundRect(x, y, 0.58f, 0.2f, 0.76f, 0.8f, 0.06f);
            Set(c, 1, 1, 1, bar ? 1.0f : 0.0f);
        });
    if (name == "icon_gear")
        return Paint("icon_gear", 96, 96, [](float x, float y, float c[4]) {
            const float dx = x - 0.5f, dy = y - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::atan2(dy, dx);
            // Eight teeth: the outline swings between two radii.
            const float tooth = std::cos(a * 8) > 0.1f ? 0.43f : 0.33f;
            const bool in = r <= tooth && r >= 0.14f;
            Set(c, 1, 1, 1, in ? 1.0f : 0.0f);
        });
    if (name == "icon_coin")
        return Paint("icon_coin", 96, 96, [](float x, float y, float c[4]) {
            const float dx = x - 0.5f, dy = y - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > 0.46f)
                return Set(c, 0, 0, 0, 0);
            if (r > 0.4f)
                return Set(c, 0.86f, 0.58f, 0.05f, 1);
            // A raised face with a lighter upper left and a star-like mark.
            const float light = 0.12f * (dy - dx);
            const bool mark = std::abs(dx) < 0.07f && std::abs(dy) < 0.22f;
            if (mark)
                return Set(c, 0.9f, 0.62f, 0.06f, 1);
            Set(c, std::min(1.0f, 1.0f + light), std::min(1.0f, 0.8f + light), 0.22f + light, 1);
        });
    if (name == "icon_star")
        return Paint("icon_star", 128, 128, [](float x, float y, float c[4]) {
            float vx[10], vy[10];
            for (int i = 0; i < 10; ++i) {
                const float a = Pi / 2 + static_cast<float>(i) * Pi / 5;
                const float r = (i % 2 == 0) ? 0.48f : 0.22f;
                vx[i] = 0.5f + r * std::cos(a);
                vy[i] = 0.47f + r * std::sin(a);
            }
            bool in = false;
            for (int i = 0, j = 9; i < 10; j = i++)
                if (((vy[i] > y) != (vy[j] > y)) &&
                    (x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i]))
                    in = !in;
            Set(c, 1, 1, 1, in ? 1.0f : 0.0f);
        });
    // The mark of a rewarded offer: a play triangle on a small screen.
    if (name == "icon_video")
        return Paint("icon_video", 96, 96, [](float x, float y, float c[4]) {
            const bool screen = InRoundRect(x, y, 0.06f, 0.18f, 0.94f, 0.82f, 0.12f);
            // The triangle points right, its centre a little right of the screen's.
            const float tx = x - 0.38f, ty = y - 0.5f;
            const bool play = tx >= 0 && tx <= 0.3f && std::abs(ty) <= 0.19f * (1 - tx / 0.3f);
            Set(c, 1, 1, 1, screen && !play ? 1.0f : 0.0f);
        });
    if (name == "panel_round")
        return Paint("panel_round", 128, 128, [](float x, float y, float c[4]) {
            Set(c, 1, 1, 1, InRoundRect(x, y, 0, 0, 1, 1, 0.3f) ? 1.0f : 0.0f);
        });
    if (name == "shadow_blob")
        return Paint("shadow_blob", 128, 128, [](float x, float y, float c[4]) {
            const float dx = x - 0.5f, dy = y - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) * 2;
            // A bright ring round a faint dark disc: readable over clouds and sky alike.
            if (r > 1)
                return Set(c, 0, 0, 0, 0);
            if (r > 0.78f)
                return Set(c, 1, 1, 1, std::min(1.0f, (1 - r) / 0.06f));
            if (r > 0.7f)
                return Set(c, 0.1f, 0.12f, 0.2f, 0.7f);
            Set(c, 0.1f, 0.12f, 0.2f, 0.22f);
        });
    if (name == "depth_ring")
        return Paint("depth_ring", 128, 128, [](float x, float y, float c[4]) {
            const float dx = x - 0.5f, dy = y - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) * 2;
            // A white band (it takes the marker's colour) between two dark
            // outlines: one of them stands out over white cloud, the other over blue sky.
            if (r > 1)
                return Set(c, 0, 0, 0, 0);
            if (r > 0.9f)
                return Set(c, 0.05f, 0.05f, 0.08f, std::min(1.0f, (1 - r) / 0.03f));
            if (r > 0.7f)
                return Set(c, 1, 1, 1, 1);
            if (r > 0.6f)
                return Set(c, 0.05f, 0.05f, 0.08f, 1);
            Set(c, 0.05f, 0.05f, 0.08f, 0.2f);
        });
    return nullptr;
}

const bool uiArtProvided = [] {
    Engine::AssetDatabase::RegisterProvider(
        [](const std::string& name) -> std::unique_ptr<Engine::Object> { return Make(name); });
    return true;
}();

} // namespace
} // namespace Game

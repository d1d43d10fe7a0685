// Cloud sprites are painted by code when first asked for by name
// ("@cloud_puff", "@cloud_wide", "@cloud_small"): soft white heaps of
// overlapping discs, shaded towards their underside. A fixed seed per name
// keeps them the same run after run, independent of the game's random source.
#include "engine/core/asset/Assets.hpp"
#include "engine/render/Texture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Game {
namespace {

struct Puff {
    float x, y, r;
};

struct CloudStyle {
    const char* name;
    int width, height;
    int puffs;
    uint32_t seed;
};

const CloudStyle kStyles[] = {
    {"cloud_puff", 256, 160, 9, 17u},
    {"cloud_wide", 384, 128, 14, 29u},
    {"cloud_small", 128, 96, 6, 43u},
};

// A small generator of its own: the look must not depend on the game's seed.
struct Lcg {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
};

std::unique_ptr<Engine::Texture> Paint(const CloudStyle& style) {
    const int w = style.width, h = style.height;
    Lcg rng{style.seed};
    std::vector<Puff> puffs;
    for (int i = 0; i < style.puffs; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(style.puffs);
        // Bigger discs in the middle, a flat-ish bottom.
        const float r = (0.22f + 0.16f * std::sin(t * 3.14159f) + 0.06f * rng.Next()) * static_cast<float>(h);
        const float x = (0.12f + 0.76f * t + 0.04f * (rng.Next() - 0.5f)) * static_cast<float>(w);
        const float y = static_cast<float>(h) * 0.62f - r * (0.35f + 0.4f * rng.Next());
        puffs.push_back({x, y, r});
    }
    // Fit the heap inside the picture with a clear margin: a disc running off the
    // edge would show as a straight cut in the sky. The flat base stays where it is.
    float left = 1e9f, right = -1e9f, top = 1e9f;
    for (const Puff& p : puffs) {
        left = std::min(left, p.x - p.r);
        right = std::max(right, p.x + p.r);
        top = std::min(top, p.y - p.r);
    }
    const float margin = 0.06f * static_cast<float>(std::min(w, h));
    const float base = static_cast<float>(h) * 0.78f;
    const float fit = std::min({1.0f, (static_cast<float>(w) - 2 * margin) / (right - left),
                                (base - margin) / std::max(1.0f, base - top)});
    const float cx = (left + right) * 0.5f;
    for (Puff& p : puffs) {
        p.x = static_cast<float>(w) * 0.5f + (p.x - cx) * fit;
        p.y = base - (base - p.y) * fit;
        p.r *= fit;
    }
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4), 0);
    const float floor = static_cast<float>(h) * 0.78f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float cover = 0;
            float top = 1;
            for (const Puff& p : puffs) {
                const float dx = static_cast<float>(x) - p.x, dy = static_cast<float>(y) - p.y;
                const float d = std::sqrt(dx * dx + dy * dy) / p.r;
                const float c = std::clamp((1.0f - d) * 6.0f, 0.0f, 1.0f);
                if (c > cover) {
                    cover = c;
                    top = std::clamp(-dy / p.r * 0.5f + 0.5f, 0.0f, 1.0f);
                }
            }
            // Cut the bottom softly so the heap sits on a flat base.
            cover *=
                std::clamp((floor - static_cast<float>(y)) / (static_cast<float>(h) * 0.06f), 0.0f, 1.0f);
            const float shade = 0.80f + 0.20f * top;
            uint8_t* o = &px[static_cast<size_t>((y * w + x) * 4)];
            o[0] = static_cast<uint8_t>(255.0f * std::min(1.0f, shade * 0.97f + 0.03f));
            o[1] = static_cast<uint8_t>(255.0f * std::min(1.0f, shade * 0.98f + 0.02f));
            o[2] = static_cast<uint8_t>(255.0f * std::min(1.0f, shade));
            o[3] = static_cast<uint8_t>(255.0f * cover * 0.95f);
        }
    auto tex = Engine::Texture::FromPixels(w, h, px);
    tex->SetName(style.name);
    return tex;
}

const bool cloudTexturesProvided = [] {
    Engine::AssetDatabase::RegisterProvider([](const std::string& name) -> std::unique_ptr<Engine::Object> {
        for (const CloudStyle& s : kStyles)
            if (name == s.name)
                return Paint(s);
        return nullptr;
    });
    return true;
}();

} // namespace
} // namespace Game

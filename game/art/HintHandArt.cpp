// The pointing hand of the first-run hint, "@icon_hand", painted by code when
// first asked for: a white glove with a dark outline and a light cuff, the
// index finger up; it reads over sky and clouds alike.
#include "engine/core/asset/Assets.hpp"
#include "engine/render/Texture.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Game {
namespace {

float RoundRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return std::hypot(x - cx, y - cy) - r;
}

float Capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + dx * t), y - (ay + dy * t)) - r;
}

// Signed distance to the glove (negative inside), in units of the picture's side, y up.
float Glove(float x, float y) {
    float d = RoundRect(x, y, 0.38f, 0.40f, 0.55f, 0.96f, 0.085f);       // index finger
    d = std::min(d, RoundRect(x, y, 0.30f, 0.12f, 0.82f, 0.56f, 0.15f)); // palm
    d = std::min(d, Capsule(x, y, 0.60f, 0.52f, 0.62f, 0.56f, 0.075f));  // folded fingers
    d = std::min(d, Capsule(x, y, 0.70f, 0.49f, 0.71f, 0.53f, 0.07f));
    d = std::min(d, Capsule(x, y, 0.78f, 0.44f, 0.79f, 0.48f, 0.06f));
    d = std::min(d, Capsule(x, y, 0.18f, 0.46f, 0.33f, 0.30f, 0.075f)); // thumb
    return d;
}

std::unique_ptr<Engine::Texture> PaintHand() {
    constexpr int Side = 160;
    constexpr float Outline = 0.035f;
    std::vector<uint8_t> px(static_cast<size_t>(Side * Side * 4), 0);
    for (int py = 0; py < Side; ++py)
        for (int pxi = 0; pxi < Side; ++pxi) {
            float sum[4] = {0, 0, 0, 0};
            for (int s = 0; s < 16; ++s) {
                const float x = (static_cast<float>(pxi) + (static_cast<float>(s % 4) + 0.5f) / 4) / Side;
                const float y = 1 - (static_cast<float>(py) + (static_cast<float>(s / 4) + 0.5f) / 4) / Side;
                const float d = Glove(x, y);
                float c[4] = {0, 0, 0, 0};
                if (d < -Outline) {
                    // The cuff at the wrist, the glove white with a soft shade to one side.
                    const bool cuff = y < 0.2f;
                    const float shade = 0.9f + 0.1f * std::clamp((0.8f - x) * 1.5f, 0.0f, 1.0f);
                    c[0] = cuff ? 0.55f : shade;
                    c[1] = cuff ? 0.8f : shade;
                    c[2] = cuff ? 1.0f : shade;
                    c[3] = 1;
                } else if (d < 0) {
                    c[0] = 0.13f, c[1] = 0.15f, c[2] = 0.24f, c[3] = 1;
                }
                for (int k = 0; k < 3; ++k)
                    sum[k] += c[k] * c[3];
                sum[3] += c[3];
            }
            uint8_t* o = &px[static_cast<size_t>((py * Side + pxi) * 4)];
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<uint8_t>(255.0f *
                                            std::clamp(sum[3] > 0 ? sum[k] / sum[3] : 1.0f, 0.0f, 1.0f));
            o[3] = static_cast<uint8_t>(255.0f * std::clamp(sum[3] / 16, 0.0f, 1.0f));
        }
    auto tex = Engine::Texture::FromPixels(Side, Side, px);
    tex->SetName("icon_hand");
    return tex;
}

const bool hintHandProvided = [] {
    Engine::AssetDatabase::RegisterProvider([](const std::string& name) -> std::unique_ptr<Engine::Object> {
        if (name == "icon_hand")
            return PaintHand();
        return nullptr;
    });
    return true;
}();

} // namespace
} // namespace Game

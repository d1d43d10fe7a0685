// Generated sprites every UI can use without shipping image files:
// "UISprite" (a rounded rectangle for sliced images, borders of 12 pixels),
// "Knob" (a disc), "Star" (a five-pointed star for ratings) and "Checkmark".
#include "engine/core/asset/Assets.hpp"
#include "engine/render/Texture.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Draws white sprites from formulas, with the shape held in the alpha channel. Static
// initialisation registers Make with the asset database; Make picks an inside test by name and
// hands it to Rasterise, which samples it across the texture. The tests see coordinates from 0 to
// 1 with y pointing up.
constexpr float Pi = 3.14159265358979323846f;

// Coverage of a shape by 4 x 4 supersampling of its inside test.
template <class Inside> std::unique_ptr<Texture> Rasterise(int size, Inside inside) {
    auto t = std::make_unique<Texture>(size, size, std::vector<uint8_t>{});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float px = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4) /
                                     static_cast<float>(size);
                    const float py = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4) /
                                     static_cast<float>(size);
                    // Rows count downwards while the shapes have y up, hence the flip: row 0
                    // samples the top of the shape.
                    hits += inside(px, 1 - py) ? 1 : 0;
                }
            // Alpha is the share of the 16 samples inside, so 8 hits give 0.5 and a smooth edge.
            t->SetPixel(x, y, Color(1, 1, 1, static_cast<float>(hits) / 16.0f));
        }
    return t;
}

bool InStar(float x, float y) {
    // Point in polygon against the ten corners of the star.
    float vx[10], vy[10];
    for (int i = 0; i < 10; ++i) {
        const float a = Pi / 2 + static_cast<float>(i) * Pi / 5;
        // Even corners are the tips, odd ones the notches between them; corner 0 points straight
        // up.
        const float r = (i % 2 == 0) ? 0.5f : 0.2f;
        vx[i] = 0.5f + r * std::cos(a);
        vy[i] = 0.52f + r * std::sin(a);
    }
    bool in = false;
    for (int i = 0, j = 9; i < 10; j = i++)
        if (((vy[i] > y) != (vy[j] > y)) && (x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i]))
            in = !in;
    return in;
}

std::unique_ptr<Object> Make(const std::string& name) {
    std::unique_ptr<Texture> t;
    if (name == "UISprite") {
        t = Rasterise(32, [](float x, float y) {
            const float r = 10.0f / 32.0f;
            // The nearest point of the inner square: only near a corner do both axes differ, which
            // rounds it by 10 of the 32 pixels.
            const float cx = std::clamp(x, r, 1 - r), cy = std::clamp(y, r, 1 - r);
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
        });
    } else if (name == "Knob") {
        t = Rasterise(
            64, [](float x, float y) { return (x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) <= 0.24f; });
    } else if (name == "Star") {
        t = Rasterise(128, InStar);
    } else if (name == "Checkmark") {
        t = Rasterise(64, [](float x, float y) {
            auto dist = [](float px, float py, float ax, float ay, float bx, float by) {
                const float dx = bx - ax, dy = by - ay;
                // Clamping k to the segment's ends gives the strokes round caps and a closed joint
                // at their shared point.
                const float k =
                    std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                const float ex = ax + k * dx - px, ey = ay + k * dy - py;
                return std::sqrt(ex * ex + ey * ey);
            };
            return dist(x, y, 0.15f, 0.5f, 0.4f, 0.25f) < 0.08f ||
                   dist(x, y, 0.4f, 0.25f, 0.85f, 0.75f) < 0.08f;
        });
    }
    if (t)
        t->SetName(name);
    // Null for a name not handled here.
    return t;
}

// The variable exists only so that its initialiser runs the registration.
const bool builtInSpritesProvided = [] {
    AssetDatabase::RegisterProvider(Make);
    return true;
}();

} // namespace

} // namespace Engine

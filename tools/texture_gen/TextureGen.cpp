// Draws the loading-screen backgrounds: three skies for any scene and two
// views of the fall for the game scene. Deterministic, so every build ships
// the same pictures. Usage: ff_texture_gen <output folder>
//
// They are soft gradients and clouds with nothing to see through, so they are
// written as JPEG: a fifth to a tenth of the PNG's bytes, which the browser
// build downloads before the first frame.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Portrait picture size, shared by the pixel loop, the star grid and the aspect corrections.
// Height / Width is about 1.78, so a step in v covers that many times more pixels than the same
// step in u.
constexpr int Width = 540;
constexpr int Height = 960;

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Has zero slope at 0 and 1, so noise cells and cloud edges join without creases. Expects t
// already in 0..1.
float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Value noise on a lattice, summed over octaves.
class Noise {
public:
    explicit Noise(uint32_t seed) : values(256 * 256) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(0, 1);
        for (float& v : values)
            v = d(rng);
    }
    // Blends the four lattice values around the point. The & 255 wraps the indices, so the noise
    // repeats every 256 units and negative coordinates stay inside the table.
    float At(float x, float y) const {
        const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
        const float fx = Smooth(x - static_cast<float>(xi)), fy = Smooth(y - static_cast<float>(yi));
        auto v = [&](int i, int j) { return values[static_cast<size_t>((j & 255) * 256 + (i & 255))]; };
        const float a = v(xi, yi) + (v(xi + 1, yi) - v(xi, yi)) * fx;
        const float b = v(xi, yi + 1) + (v(xi + 1, yi + 1) - v(xi, yi + 1)) * fx;
        return a + (b - a) * fy;
    }
    // Each octave has about twice the detail and half the weight. The factor 2.03 rather than 2
    // keeps the octaves' lattice lines from stacking up. Dividing by total holds the result in
    // 0..1; octaves must be at least 1.
    float Fbm(float x, float y, int octaves) const {
        float sum = 0, amp = 0.5f, total = 0;
        for (int o = 0; o < octaves; ++o) {
            sum += At(x, y) * amp;
            total += amp;
            x *= 2.03f;
            y *= 2.03f;
            amp *= 0.5f;
        }
        return sum / total;
    }

private:
    std::vector<float> values;
};

using Shader = std::function<Rgb(float u, float v)>; // u: 0..1 left to right, v: 0..1 bottom to top

bool Write(const std::filesystem::path& file, const Shader& shade) {
    std::vector<uint8_t> rgb(static_cast<size_t>(Width) * Height * 3);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Rows are stored top first; v counts from the bottom.
            const Rgb c =
                shade((static_cast<float>(x) + 0.5f) / Width, 1.0f - (static_cast<float>(y) + 0.5f) / Height);
            uint8_t* p = &rgb[(static_cast<size_t>(y) * Width + static_cast<size_t>(x)) * 3];
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
        }
    std::vector<unsigned char> bytes;
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<unsigned char>*>(ctx);
        v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    // Quality 90: no banding in the gradients at a phone's size.
    if (!stbi_write_jpg_to_func(sink, &bytes, Width, Height, 3, rgb.data(), 90))
        return false;
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.close();
    // An older build's PNG of the same picture goes, or it would be packed too.
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(file).replace_extension(".png"), ec);
    return !f.fail();
}

// Cloud cover in 0..1 at a point: noise thresholded into soft-edged clouds.
float Clouds(const Noise& n, float u, float v, float scale, float cover) {
    const float aspect = static_cast<float>(Height) / Width;
    // The 0.55 makes clouds about 1.8 times wider than tall on screen.
    const float f = n.Fbm(u * scale, v * scale * aspect * 0.55f, 5);
    // A higher cover lowers the threshold. With cover 0.42, cloud starts at noise 0.58 and is full
    // at 0.76; noise 0.67 gives 0.5.
    return Smooth(std::clamp((f - (1.0f - cover)) / 0.18f, 0.0f, 1.0f));
}

Rgb Sky(float v, Rgb top, Rgb horizon) {
    // The exponent below 1 brings the top colour in sooner: halfway up, the mix is already about
    // 0.57. v must not be negative.
    return Mix(horizon, top, std::pow(v, 0.8f));
}

// Falls from 1 at the centre to about 0.37 at radius. Distances are in picture widths, so the glow
// is round on screen.
float Glow(float u, float v, float cu, float cv, float radius) {
    const float aspect = static_cast<float>(Height) / Width;
    const float du = u - cu, dv = (v - cv) * aspect;
    return std::exp(-(du * du + dv * dv) / (radius * radius));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ff_texture_gen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const Noise n1(11), n2(23), n3(37), n4(41), n5(53);
    bool ok = true;

    ok &= Write(out / "loading_sky_day.jpg", [&](float u, float v) {
        Rgb c = Sky(v, {0.16f, 0.42f, 0.86f}, {0.72f, 0.87f, 1.0f});
        c = Mix(c, {1.0f, 0.98f, 0.86f}, Glow(u, v, 0.78f, 0.84f, 0.22f));
        const float cloud = Clouds(n1, u, v, 3.2f, 0.42f);
        const float shade = n1.Fbm(u * 6 + 3, v * 10, 3);
        return Mix(c, Mix({0.86f, 0.9f, 0.97f}, {1, 1, 1}, shade), cloud * 0.95f);
    });
    ok &= Write(out / "loading_sky_sunset.jpg", [&](float u, float v) {
        Rgb c = Sky(v, {0.27f, 0.2f, 0.52f}, {1.0f, 0.58f, 0.32f});
        c = Mix(c, {1.0f, 0.86f, 0.5f}, Glow(u, v, 0.3f, 0.28f, 0.3f));
        const float cloud = Clouds(n2, u, v, 2.6f, 0.38f);
        const Rgb tint = Mix({0.95f, 0.5f, 0.55f}, {1.0f, 0.8f, 0.65f}, n2.Fbm(u * 5, v * 8 + 7, 3));
        return Mix(c, tint, cloud * 0.85f);
    });
    ok &= Write(out / "loading_sky_night.jpg", [&](float u, float v) {
        Rgb c = Sky(v, {0.03f, 0.05f, 0.16f}, {0.12f, 0.2f, 0.42f});
        c = Mix(c, {0.95f, 0.95f, 0.85f}, Glow(u, v, 0.25f, 0.8f, 0.05f) * 1.6f);
        c = Mix(c, {0.5f, 0.55f, 0.75f}, Glow(u, v, 0.25f, 0.8f, 0.18f) * 0.35f);
        // Stars: a few cells of a fine grid hold one, of random brightness.
        const int cx = static_cast<int>(u * Width / 6), cy = static_cast<int>(v * Height / 6);
        uint32_t h = static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cy) * 19349663u;
        h = (h ^ (h >> 13)) * 1274126177u;
        if ((h & 1023u) < 18u) {
            const float fx = u * Width / 6 - static_cast<float>(cx) - 0.5f,
                        fy = v * Height / 6 - static_cast<float>(cy) - 0.5f;
            const float brightness = 0.5f + static_cast<float>((h >> 10) & 255u) / 510.0f;
            c = Mix(c, {1, 1, 0.95f}, brightness * std::exp(-(fx * fx + fy * fy) * 18.0f));
        }
        const float cloud = Clouds(n3, u + 0.3f, v, 2.4f, 0.45f) * (1.0f - v * 0.7f);
        return Mix(c, {0.22f, 0.26f, 0.4f}, cloud * 0.8f);
    });
    ok &= Write(out / "loading_game_clouds.jpg", [&](float u, float v) {
        // Falling through a bank of clouds: bright below, deep blue above.
        Rgb c = Sky(v, {0.2f, 0.48f, 0.9f}, {0.62f, 0.82f, 1.0f});
        const float far = Clouds(n4, u, v * 0.8f, 4.5f, 0.5f);
        c = Mix(c, {0.9f, 0.94f, 1.0f}, far * 0.6f);
        const float nearCloud = Clouds(n4, u + 5, v * 0.6f + 2, 1.8f, 0.36f + 0.25f * (1 - v));
        return Mix(c, {1, 1, 1}, nearCloud);
    });
    ok &= Write(out / "loading_game_landing.jpg", [&](float u, float v) {
        // The ground far below with the finish zone, seen through thin clouds.
        const float aspect = static_cast<float>(Height) / Width;
        const int fx = static_cast<int>(std::floor(u * 6 + n5.At(u * 3, v * 3))),
                  fy = static_cast<int>(std::floor(v * aspect * 4 + n5.At(u * 3 + 9, v * 3)));
        const float field = static_cast<float>(((fx * 7 + fy * 13) % 5 + 5) % 5) / 4.0f;
        Rgb c = Mix({0.35f, 0.62f, 0.3f}, {0.72f, 0.78f, 0.38f}, field);
        const float du = u - 0.5f, dv = (v - 0.38f) * aspect;
        const float r = std::sqrt(du * du + dv * dv);
        if (r < 0.2f)
            c = std::fmod(r, 0.08f) < 0.04f ? Rgb{0.95f, 0.95f, 0.95f} : Rgb{0.9f, 0.25f, 0.2f};
        c = Mix(c, {0.7f, 0.84f, 1.0f}, 0.25f + 0.35f * v); // haze of the height
        const float cloud = Clouds(n5, u, v, 2.2f, 0.33f);
        return Mix(c, {1, 1, 1}, cloud * 0.85f);
    });
    if (!ok) {
        std::fprintf(stderr, "ff_texture_gen: could not write the pictures into %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}

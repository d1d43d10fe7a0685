/*
 * Keeps RGBA8 pictures in memory and moves them to and from image files. Pixels lie row by row,
 * four bytes each, and GetPixel and SetPixel compute their offsets from width. SetPixel only
 * writes bytes; MarkChanged raises the version and grows one rectangle of changed pixels, so code
 * that edits a picture calls it afterwards. Loading runs from the registered loaders through
 * LoadFile to ReadPng, and a failure comes back as null.
 */
#include "engine/render/Texture.hpp"

#include "engine/core/asset/FileRead.hpp"
#include "engine/core/util/Log.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace Engine {

FF_TYPE(Texture, "Engine.Texture", Asset) {}

namespace {
uint8_t ToByte(float v) {
    // Adding 0.5 rounds to nearest: 0.5 becomes 128, where plain truncation would give 127.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

Texture::Texture(int w, int h, std::vector<uint8_t> rgba) : width(w), height(h), pixels(std::move(rgba)) {
    // Makes the buffer fit the size: missing bytes become 0 (transparent black) and extra ones are
    // cut. Solid relies on this when it passes an empty vector.
    pixels.resize(static_cast<size_t>(std::max(0, w)) * static_cast<size_t>(std::max(0, h)) * 4);
}

// The old picture is dropped, not scaled: every pixel becomes transparent black.
void Texture::Resize(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    MarkChanged();
}

void Texture::MarkChanged(int x, int y, int w, int h) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
    // The version rises even when the clipped rectangle turns out empty.
    ++version;
    if (x1 <= x0 || y1 <= y0)
        return;
    // A zero size means nothing is recorded yet. Merging with it would wrongly draw its corner
    // into the result.
    if (changed.width == 0 || changed.height == 0) {
        changed = {x0, y0, x1 - x0, y1 - y0};
        return;
    }
    // Keeps one bounding rectangle, including untouched pixels in between: 4 x 4 at (2,2) joined
    // with 2 x 2 at (8,0) becomes 8 x 6 at (2,0).
    const int ux0 = std::min(changed.x, x0), uy0 = std::min(changed.y, y0);
    const int ux1 = std::max(changed.x + changed.width, x1), uy1 = std::max(changed.y + changed.height, y1);
    changed = {ux0, uy0, ux1 - ux0, uy1 - uy0};
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Color::Clear();
    const uint8_t* p =
        &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Positions outside the picture are ignored. The change is not recorded here, so a loop can set
// many pixels and call MarkChanged once.
void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

std::unique_ptr<Texture> Texture::FromPixels(int w, int h, const std::vector<uint8_t>& rgba) {
    return std::make_unique<Texture>(w, h, rgba);
}

std::unique_ptr<Texture> Texture::Solid(int w, int h, const Color& c) {
    auto t = std::make_unique<Texture>(w, h, std::vector<uint8_t>{});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y, c);
    return t;
}

std::unique_ptr<Texture> Texture::LoadFile(const std::filesystem::path& file) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!ReadPng(file, w, h, rgba)) {
        Log::Error("Cannot read the image '{0}'", file.string());
        return nullptr;
    }
    auto t = std::make_unique<Texture>(w, h, std::move(rgba));
    t->SetName(file.filename().string());
    return t;
}

// Created on the first call, once even if threads race. All callers share this one object, so
// editing its pixels would affect every user.
Texture* Texture::White() {
    static Texture* white = [] {
        auto* t = new Texture(1, 1, {255, 255, 255, 255}); // lives as long as the process
        t->SetName("White");
        return t;
    }();
    return white;
}

// Despite the name it takes whatever format stb_image recognises. rgba is replaced only on
// success.
bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<uint8_t>& rgba) {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!ReadFileLimited(file, FileLimits::Image, bytes, error)) {
        Log::Error("Cannot read the image: {0}", error);
        return false;
    }
    if (bytes.empty())
        return false;
    int channels = 0;
    // The final 4 forces RGBA output whatever the file holds, which the size computed below
    // depends on; channels receives the file's own count and is not used.
    unsigned char* data =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!data)
        return false;
    rgba.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(data);
    return true;
}

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
    // The signs are tested first because a negative size cast to size_t would become huge.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Log::Error("Cannot write the image '{0}': no pixels", file.string());
        return false;
    }
    std::vector<unsigned char> out;
    // The encoder takes a plain function pointer, so the lambda captures nothing and reaches the
    // output vector through ctx.
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<unsigned char>*>(ctx);
        v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    // The last argument is the length of a row in bytes: 400 for a width of 100.
    if (!stbi_write_png_to_func(sink, &out, width, height, 4, rgba.data(), width * 4)) {
        Log::Error("Cannot encode the image '{0}'", file.string());
        return false;
    }
    // The file is opened, and so truncated, only after encoding succeeded; a failed encode leaves
    // an existing file as it was.
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // The bytes may sit in the stream's buffer until the close: a full disk
    // shows only there.
    f.close();
    // The fail state persists, so this one test covers opening, writing and closing.
    if (f.fail()) {
        Log::Error("Cannot write the image '{0}': {1}", file.string(), std::strerror(errno));
        return false;
    }
    return true;
}

namespace {
// The image reader takes JPEG as well: photographic pictures (the loading
// backgrounds) ship as JPEG, a fraction of the bytes.
const bool imageLoadersRegistered = [] {
    // Replaces the file name set by LoadFile with the asset's name. A null result is passed on to
    // the caller.
    auto loader = [](const std::filesystem::path& file, const std::string& name) -> std::unique_ptr<Object> {
        auto t = Texture::LoadFile(file);
        if (t)
            t->SetName(name);
        return t;
    };
    // Runs while this unit's statics are initialised, so RegisterLoader has to work that early.
    AssetDatabase::RegisterLoader(".png", loader);
    AssetDatabase::RegisterLoader(".jpg", loader);
    return true;
}();
} // namespace

} // namespace Engine

#pragma once
#include "engine/core/asset/Assets.hpp"
#include "engine/core/util/Math.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

// An RGBA8 image, top row first. Loaded from .png files by the asset database
// ("@cloud.png") or made from pixels by code; renderers upload it on first use
// and again after MarkChanged.
class Texture : public Asset {
    FF_OBJECT(Texture)
public:
    Texture() = default;
    Texture(int width, int height, std::vector<uint8_t> rgba);

    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    std::vector<uint8_t>& MutablePixels() { return pixels; }
    // Resizes to width x height, every pixel transparent black.
    void Resize(int width, int height);
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);

    FilterMode Filter = FilterMode::Bilinear;
    WrapMode Wrap = WrapMode::Clamp;

    void MarkChanged() {
        ++version;
        changedSince = version;
        changed = {0, 0, 0, 0};
    }
    // Only the rectangle (x, y, w, h; top row first) changed: a renderer that
    // holds an upload from after the last whole change sends that part alone.
    void MarkChanged(int x, int y, int w, int h);
    uint64_t Version() const { return version; }
    struct PixelRect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The union of the rectangles marked since version ChangedSince(); an
    // upload older than that needs every pixel.
    PixelRect ChangedRect() const { return changed; }
    uint64_t ChangedSince() const { return changedSince; }
    // A renderer uploaded the current pixels: the union starts again from
    // here (another renderer holding an older upload then sends every pixel).
    void ChangesSent() const {
        changedSince = version;
        changed = {0, 0, 0, 0};
    }

    // A texture from pixels; the row order is top row first.
    static std::unique_ptr<Texture> FromPixels(int width, int height, const std::vector<uint8_t>& rgba);
    // One colour, for solid fills.
    static std::unique_ptr<Texture> Solid(int width, int height, const Color& c);
    // A PNG (or any format the image decoder reads) from a file; none and an
    // error naming the file when it cannot be read.
    static std::unique_ptr<Texture> LoadFile(const std::filesystem::path& file);

    // A shared 1 x 1 opaque white texture for untextured drawing.
    static Texture* White();

private:
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint64_t version = 1;
    mutable uint64_t changedSince = 1;
    mutable PixelRect changed;
};

// Writes RGBA8 pixels (top row first) as a PNG file; false and an error when it fails.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba);
// Reads a PNG into RGBA8 pixels; false when the file is not a readable image.
bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<uint8_t>& rgba);

} // namespace Engine

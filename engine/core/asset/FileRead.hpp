#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

// Size limits of the files the game reads. A file beyond its limit is refused
// with an error naming it: a device such as /dev/zero never ends, and a huge
// file would only exhaust memory before failing anyway.
namespace FileLimits {
constexpr size_t Data = size_t(32) << 20;       // scenes, object templates, data assets, text
constexpr size_t Font = size_t(64) << 20;       // the bundled CJK font is about 5 MB
constexpr size_t Image = size_t(64) << 20;      // PNG textures
constexpr size_t InputScript = size_t(8) << 20; // replayed input
constexpr size_t Sound = size_t(64) << 20;      // WAV or OGG: about six minutes of 16-bit stereo WAV
} // namespace FileLimits

// Reads a whole file of at most `maxBytes`. False, with `error` naming the
// file, when it is missing, a folder, unreadable or larger than the limit; a
// regular file whose size is beyond the limit is refused before any reading.
bool ReadFileLimited(const std::filesystem::path& file, size_t maxBytes, std::string& out,
                     std::string& error);
bool ReadFileLimited(const std::filesystem::path& file, size_t maxBytes, std::vector<unsigned char>& out,
                     std::string& error);

} // namespace Engine

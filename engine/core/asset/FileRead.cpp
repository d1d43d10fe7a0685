/*
 * Loads a whole file into a string or a byte vector, up to a size limit given by the caller. Both
 * ReadFileLimited overloads run one template, which turns away folders and oversized regular files
 * first, then reads by chunks and counts as it goes. When it returns false, the buffer is empty
 * and the error names the file.
 */
#include "engine/core/asset/FileRead.hpp"

#include "engine/core/util/Log.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Engine {

namespace {

template <class Buffer>
bool ReadInto(const std::filesystem::path& file, size_t maxBytes, Buffer& out, std::string& error) {
    out.clear();
    // A failed file_size returns the largest uintmax_t, which would look like an oversized file,
    // so the size test below also requires ec to be clear.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        error = fmt::format("{0} is a folder, not a file", Quote(file.string(), 300));
        return false;
    }
    auto tooLarge = [&] {
        out.clear();
        error = fmt::format("{0} is larger than {1} MB, the limit for this file", Quote(file.string(), 300),
                            maxBytes >> 20);
        return false;
    };
    // A huge (or sparse) file is refused by its size, not after a read up to the limit.
    if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > maxBytes && !ec)
        return tooLarge();
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        error = fmt::format("cannot read {0}: {1}", Quote(file.string(), 300), std::strerror(errno));
        return false;
    }
    // Read by chunks rather than trusting the reported size: devices and
    // pipes report none.
    char chunk[1 << 16];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
        // Tested before the append, so out stays within maxBytes; a file of exactly maxBytes still
        // passes.
        if (out.size() + n > maxBytes)
            return tooLarge();
        out.insert(out.end(), chunk, chunk + n);
        // A short read means the end or an error, told apart by ferror below. A file of exactly
        // 65536 bytes takes a second read, which returns 0.
        if (n < sizeof chunk)
            break;
    }
    if (std::ferror(f.get())) {
        out.clear();
        error = fmt::format("cannot read {0}: read error", Quote(file.string(), 300));
        return false;
    }
    return true;
}

} // namespace

bool ReadFileLimited(const std::filesystem::path& file, size_t maxBytes, std::string& out,
                     std::string& error) {
    return ReadInto(file, maxBytes, out, error);
}

bool ReadFileLimited(const std::filesystem::path& file, size_t maxBytes, std::vector<unsigned char>& out,
                     std::string& error) {
    return ReadInto(file, maxBytes, out, error);
}

} // namespace Engine

/*
 * Reads a whole file into a string or byte vector through one template, refusing folders and
 * anything longer than the caller's limit; a false return comes with a message in error and an
 * empty buffer.
 */
#include "engine/core/FileRead.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Engine {

namespace {

std::string Megabytes(size_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

template <class Buffer>
bool ReadInto(const std::filesystem::path& file, size_t maxBytes, Buffer& out, std::string& error) {
    out.clear();
    std::error_code ec;
    // Tested first because on Linux fopen can open a folder for reading and only the later read
    // fails, with a vaguer message.
    if (std::filesystem::is_directory(file, ec)) {
        error = "'" + file.string() + "' is a folder, not a file";
        return false;
    }
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        error = "cannot read '" + file.string() + "': " + std::strerror(errno);
        return false;
    }
    // Read by chunks rather than trusting the reported size: devices and
    // pipes report none.
    char chunk[1 << 16];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
        // Compared before the append, so the buffer never grows past maxBytes; a file of exactly
        // maxBytes still passes.
        if (out.size() + n > maxBytes) {
            out.clear();
            error =
                "'" + file.string() + "' is larger than " + Megabytes(maxBytes) + ", the limit for this file";
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
        if (n < sizeof chunk)
            break;
    }
    // A short count ends the loop at the end of the file and on a failed read alike; only ferror
    // tells them apart.
    if (std::ferror(f.get())) {
        out.clear();
        error = "cannot read '" + file.string() + "': read error";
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

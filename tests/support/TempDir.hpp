#pragma once
// A folder of one test or benchmark's own, removed with all it holds when the
// helper goes. Made by mkdtemp, so suites run in parallel (and tests of one
// suite) never share one, and a folder left by a crashed run is never reused.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Testing {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "ff_test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder " + pattern);
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path / relative; }

    // Writes `content` to a file below the folder, making the folders on the way.
    std::filesystem::path Write(const std::filesystem::path& relative, const std::string& content) const {
        const std::filesystem::path file = path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << content;
        if (!out)
            throw std::runtime_error("cannot write " + file.string());
        return file;
    }
    // What a file below the folder holds; empty when there is none.
    std::string Read(const std::filesystem::path& relative) const {
        std::ifstream in(path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Makes a folder below this one (and those on the way).
    std::filesystem::path MakeFolder(const std::filesystem::path& relative) const {
        std::filesystem::create_directories(path / relative);
        return path / relative;
    }

private:
    std::filesystem::path path;
};

} // namespace Testing

#pragma once
// Internal to the renderer: compiled shader programs, built on first use.
#include "engine/render/Shaders.hpp"

#include "engine/render/Gl.hpp"

#include <array>
#include <string>
#include <unordered_map>

namespace Engine::RenderDetail {

struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locations;
    GLint Loc(const char* name);
};

class ProgramCache {
public:
    explicit ProgramCache(bool gles) : gles(gles) {}
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program, compiled and linked on first use; none (and an error
    // once) when it does not build.
    Program* Get(ProgramKind k);
    int Compiled() const;

private:
    GLuint Compile(GLenum kind, const char* body, const char* label);

    bool gles;
    std::array<Program, ProgramCount> programs;
    std::array<bool, ProgramCount> failed{};
};

} // namespace Engine::RenderDetail

#pragma once
// Internal to the renderer: compiled shader programs, built on first use.
#include "engine/render/detail/Shaders.hpp"

#include "engine/render/Gl.hpp"

#include <array>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine::RenderDetail {

struct Program {
    GLuint id = 0;
    const char* label = "";
    std::unordered_map<std::string, GLint> locations;
    GLint Loc(const char* name);
    // The texture units the program's samplers read, and whether each is a
    // depth-compare (shadow) sampler.
    struct SamplerUse {
        int unit = 0;
        bool shadow = false;
    };
    std::vector<SamplerUse> samplers;
    bool samplersFound = false;
};

class ProgramCache {
public:
    explicit ProgramCache(bool gles) : gles(gles) {}
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program, compiled and linked on first use (or finished then, when
    // StartAll began it); none (and an error once) when it does not build.
    Program* Get(ProgramKind k);
    // Hands every program to the driver to compile and link, asking nothing
    // back, so that it works on them while the caller goes on (a browser's
    // GPU process compiles beside the page) and Get later finds them done.
    void StartAll();
    int Compiled() const;

    // Before a draw with `p`: whether every sampler it has finds a texture of
    // its kind on its unit, as WebGL demands of each draw (a desktop driver
    // draws on and samples undefined values). A mismatch is logged once per
    // program and unit. Does nothing while checks are off.
    void CheckSamplers(Program& p);
    static void SetSamplerChecks(bool on);
    static bool SamplerChecks();

private:
    // A program handed to the driver and not asked about yet.
    struct Pending {
        GLuint vertex = 0, fragment = 0, program = 0;
        explicit operator bool() const { return program != 0; }
    };
    GLuint Compile(GLenum kind, const char* body);
    void Start(ProgramKind k);
    static void LogFailure(const Pending& w, const char* label);

    static void FindSamplers(Program& p);

    bool gles;
    std::array<Program, ProgramCount> programs;
    std::set<std::pair<GLuint, int>> reported; // (program, unit) mismatches already logged
    std::array<bool, ProgramCount> failed{};
    std::array<Pending, ProgramCount> pending{};
};

} // namespace Engine::RenderDetail

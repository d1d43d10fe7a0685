/*
 * Builds shader programs on demand and keeps them until the cache is destroyed. Get compiles both
 * stages through Compile, links them and records the outcome per kind, so neither success nor
 * failure is worked out twice. Loc then remembers uniform locations per program. The GL calls need
 * a current context, in the destructor too.
 */
#include "engine/render/Programs.hpp"

#include "engine/core/Log.hpp"

namespace Engine::RenderDetail {

GLint Program::Loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end())
        return it->second;
    // A name the program lacks yields -1, which is cached as well; glUniform calls ignore that
    // location, so callers need no check.
    const GLint l = glGetUniformLocation(id, name);
    locations.emplace(name, l);
    return l;
}

ProgramCache::~ProgramCache() {
    for (auto& p : programs)
        if (p.id)
            glDeleteProgram(p.id);
}

GLuint ProgramCache::Compile(GLenum kind, const char* body, const char* label) {
    const std::string src = ShaderHeader(gles) + body;
    const char* s = src.c_str();
    GLuint sh = glCreateShader(kind);
    glShaderSource(sh, 1, &s, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(sh, sizeof log, nullptr, log);
        Log::Error("Shader '{0}' does not compile: {1}", label, log);
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

Program* ProgramCache::Get(ProgramKind k) {
    Program& p = programs[k];
    if (p.id || failed[k])
        return p.id ? &p : nullptr;
    const ShaderSource source = SourceOf(k);
    GLuint vs = Compile(GL_VERTEX_SHADER, source.vertex, source.label);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, source.fragment, source.label);
    if (!vs || !fs) {
        failed[k] = true;
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return nullptr;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // While attached, the shaders are only marked for deletion; GL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        Log::Error("Shader program '{0}' does not link: {1}", source.label, log);
        glDeleteProgram(id);
        failed[k] = true;
        return nullptr;
    }
    p.id = id;
    // Sampler units are program state, so the program must be current here; set once, they last.
    // For i = 1, uTex[1] reads unit 1.
    glUseProgram(id);
    if (UiSlots(k) > 0) {
        for (int i = 0; i < UiSlots(k); ++i)
            glUniform1i(p.Loc(("uTex[" + std::to_string(i) + "]").c_str()), i);
    } else if (k == Lit) {
        glUniform1i(p.Loc("uTex"), 0);
        glUniform1i(p.Loc("uShadowMap"), 1);
    }
    return &p;
}

int ProgramCache::Compiled() const {
    int n = 0;
    for (const auto& p : programs)
        n += p.id ? 1 : 0;
    return n;
}

} // namespace Engine::RenderDetail

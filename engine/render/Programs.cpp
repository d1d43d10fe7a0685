/*
 * Builds GL programs in two halves, so that a driver able to compile in the background can do so
 * while the CPU goes on. StartAll issues the compiles and links without asking for results; Get
 * later waits for one link, points the program's samplers at their texture units and keeps it. A
 * kind leaves the pending table for either the built programs or the failed flags, and does not
 * come back. A separate check, switchable at run time, compares the textures bound before a draw
 * with the sampler types the program declares. The GL work here needs the context to be current.
 */
#include "engine/render/detail/Programs.hpp"

#include "engine/core/util/Log.hpp"

namespace Engine::RenderDetail {

// A name the program lacks gives -1, which is cached like any other answer; glUniform calls ignore
// location -1, so callers need not test for it.
GLint Program::Loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end())
        return it->second;
    const GLint l = glGetUniformLocation(id, name);
    locations.emplace(name, l);
    return l;
}

// Runs with the context still current. Programs that were started but never asked for sit in the
// pending table with their shaders, so they are freed separately from the built ones.
ProgramCache::~ProgramCache() {
    for (auto& p : programs)
        if (p.id)
            glDeleteProgram(p.id);
    for (const Pending& w : pending)
        if (w.program) {
            glDeleteShader(w.vertex);
            glDeleteShader(w.fragment);
            glDeleteProgram(w.program);
        }
}

// Leaves the compile status unasked, because asking would block until the compile is done;
// LogFailure asks once a link has failed. GL copies the source text, so the local string may go
// when this returns.
GLuint ProgramCache::Compile(GLenum kind, const char* body) {
    const std::string src = ShaderHeader(gles) + body;
    const char* s = src.c_str();
    GLuint sh = glCreateShader(kind);
    glShaderSource(sh, 1, &s, nullptr);
    glCompileShader(sh);
    return sh;
}

// Does nothing for a kind that is built, under way or failed, so a second call neither leaks GL
// objects nor retries a broken shader.
void ProgramCache::Start(ProgramKind k) {
    Program& p = programs[k];
    if (p.id || pending[k] || failed[k])
        return;
    const ShaderSource source = SourceOf(k);
    Pending& w = pending[k];
    w.vertex = Compile(GL_VERTEX_SHADER, source.vertex);
    w.fragment = Compile(GL_FRAGMENT_SHADER, source.fragment);
    w.program = glCreateProgram();
    glAttachShader(w.program, w.vertex);
    glAttachShader(w.program, w.fragment);
    glLinkProgram(w.program);
}

void ProgramCache::StartAll() {
    for (int k = 0; k < ProgramCount; ++k)
        Start(static_cast<ProgramKind>(k));
}

// Why a program did not link: its shaders' logs first (a shader that does not
// compile is the usual cause), else the link's own.
void ProgramCache::LogFailure(const Pending& w, const char* label) {
    for (GLuint sh : {w.vertex, w.fragment}) {
        GLint ok = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(sh, sizeof log, nullptr, log);
            Log::Error("Shader '{0}' does not compile: {1}", label, log);
            return;
        }
    }
    char log[2048] = {};
    glGetProgramInfoLog(w.program, sizeof log, nullptr, log);
    Log::Error("Shader program '{0}' does not link: {1}", label, log);
}

Program* ProgramCache::Get(ProgramKind k) {
    Program& p = programs[k];
    if (p.id || failed[k])
        return p.id ? &p : nullptr;
    // Returns at once when StartAll has already begun this kind; otherwise the build starts here
    // and the link query below waits for the whole of it.
    Start(k);
    Pending w = pending[k];
    // The entry is emptied as ownership moves to the local copy, or the destructor would delete
    // the same objects again.
    pending[k] = Pending{};
    const ShaderSource source = SourceOf(k);
    // The one question asked of a program: each answer waits for the
    // driver's work queued before it, which a question per shader would
    // pay again and again.
    GLint ok = 0;
    glGetProgramiv(w.program, GL_LINK_STATUS, &ok);
    if (!ok)
        LogFailure(w, source.label);
    // Deleting an attached shader just marks it; GL frees it together with its program. The logs
    // therefore have to be read before this.
    glDeleteShader(w.vertex);
    glDeleteShader(w.fragment);
    if (!ok) {
        glDeleteProgram(w.program);
        // Remembered so that later calls return null straight away and the error is logged once,
        // not at each frame.
        failed[k] = true;
        return nullptr;
    }
    p.id = w.program;
    p.label = source.label;
    // glUniform1i writes to the program in use, so it is made current first. Sampler units are
    // program state and stay set: uTex[3] reads unit 3 from here on.
    glUseProgram(p.id);
    if (UiSlots(k) > 0) {
        for (int i = 0; i < UiSlots(k); ++i)
            glUniform1i(p.Loc(("uTex[" + std::to_string(i) + "]").c_str()), i);
    } else if (k == Lit) {
        glUniform1i(p.Loc("uTex"), 0);
        glUniform1i(p.Loc("uShadowMap"), ShadowTextureUnit);
    } else if (k == Present) {
        glUniform1i(p.Loc("uScene"), 0);
    }
    return &p;
}

// Records the unit of each 2D and 2D shadow sampler, read back from the program. The list is kept,
// so a sampler moved to another unit afterwards would still be checked at its old one.
void ProgramCache::FindSamplers(Program& p) {
    p.samplersFound = true;
    GLint count = 0;
    glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    for (GLuint i = 0; i < static_cast<GLuint>(count); ++i) {
        char name[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.id, i, sizeof name, &length, &size, &type, name);
        if (type != GL_SAMPLER_2D && type != GL_SAMPLER_2D_SHADOW)
            continue;
        // An array's elements each have a unit: "uTex[0]" names the first.
        std::string base(name, static_cast<size_t>(length));
        if (const auto bracket = base.find('['); bracket != std::string::npos)
            base.resize(bracket);
        // An array is reported as one uniform with a size: "uTex[0]" of size 4 becomes uTex[0] to
        // uTex[3], each looked up for its own unit.
        for (GLint k = 0; k < size; ++k) {
            const std::string element = size > 1 ? base + "[" + std::to_string(k) + "]" : base;
            GLint unit = 0;
            glGetUniformiv(p.id, glGetUniformLocation(p.id, element.c_str()), &unit);
            p.samplers.push_back({unit, type == GL_SAMPLER_2D_SHADOW});
        }
    }
}

namespace {
#ifdef NDEBUG
// Off by default in release builds, as each check makes several GL queries before a draw.
bool samplerChecks = false;
#else
bool samplerChecks = true;
#endif
} // namespace

void ProgramCache::SetSamplerChecks(bool on) {
    samplerChecks = on;
}
bool ProgramCache::SamplerChecks() {
    return samplerChecks;
}

void ProgramCache::CheckSamplers(Program& p) {
    if (!samplerChecks)
        return;
    // Found when first checked: the questions are not asked of a build that never checks.
    if (!p.samplersFound)
        FindSamplers(p);
    if (p.samplers.empty())
        return;
    // Binding queries answer for the active unit, so the loop has to switch units; the caller's is
    // put back at the end.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (const Program::SamplerUse& s : p.samplers) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + s.unit));
        GLint texture = 0, compare = GL_NONE;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        if (texture)
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
        const bool comparing = compare == GL_COMPARE_REF_TO_TEXTURE;
        const char* fault = !texture                 ? "no texture is bound there"
                            : s.shadow && !comparing ? "the texture there does not compare depths"
                            : !s.shadow && comparing ? "the texture there compares depths"
                                                     : nullptr;
        // The set holds pairs of program and unit, so a fault repeated at each draw is logged the
        // first time only.
        if (fault && reported.insert({p.id, s.unit}).second)
            Log::Error("Shader program '{0}' samples texture unit {1} through a {2}, but {3}", p.label,
                       s.unit, s.shadow ? "shadow sampler" : "colour sampler", fault);
    }
    glActiveTexture(static_cast<GLenum>(active));
}

// Counts what Get has finished; a program merely started has no id here yet.
int ProgramCache::Compiled() const {
    int n = 0;
    for (const auto& p : programs)
        n += p.id ? 1 : 0;
    return n;
}

} // namespace Engine::RenderDetail

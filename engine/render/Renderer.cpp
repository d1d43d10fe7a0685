#include "engine/render/Renderer.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Mesh.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/RenderRegistry.hpp"
#include "engine/render/Screen.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Engine {

namespace {

// Shader bodies keep to what GLSL ES 3.00 accepts; only the header differs.
const char* LitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uShadowMat;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vShadow;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
    vUv = aUv;
    vShadow = uShadowMat * w;
    gl_Position = uViewProj * w;
}
)";

const char* LitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vShadow;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uFlat;
uniform int uUseTex;
uniform sampler2D uTex;
uniform int uShadowOn;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 n;
    if (uFlat == 1) {
        n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
        if (dot(n, uCameraPos - vWorld) < 0.0)
            n = -n;
    } else {
        n = normalize(vNormal);
    }
    float diffuse = max(dot(n, -uLightDir), 0.0);
    float lit = 1.0;
    if (uShadowOn == 1 && diffuse > 0.0) {
        vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
            float bias = 0.0015;
            lit = 0.0;
            lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z - bias));
            lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, p.z - bias));
            lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, p.z - bias));
            lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, p.z - bias));
            lit *= 0.25;
        }
    }
    vec4 base = uColor * vColor;
    if (uUseTex == 1)
        base *= texture(uTex, vUv);
    oColor = vec4(base.rgb * (uAmbient + uLightColor * diffuse * lit), base.a);
}
)";

const char* SkyVertex = R"(
out float vT;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vT = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* SkyFragment = R"(
in float vT;
uniform vec4 uTop;
uniform vec4 uBottom;
layout(location = 0) out vec4 oColor;
void main() {
    oColor = mix(uBottom, uTop, clamp(vT, 0.0, 1.0));
}
)";

const char* UiVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSlot;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vSlot;
void main() {
    vUv = aUv;
    vColor = aColor;
    vSlot = aSlot;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Sampling a batch's textures takes one branch per slot, and software
// rasterisers run every branch: each batch uses the program with the fewest
// slots that holds its textures.
// A binary tree of branches over the slots [from, from + count).
std::string SlotTree(int from, int count, const std::string& indent) {
    if (count == 1)
        return indent + "t = texture(uTex[" + std::to_string(from) + "], vUv);\n";
    const int half = count / 2;
    return indent + "if (s < " + std::to_string(from + half) + ") {\n" +
           SlotTree(from, half, indent + "    ") + indent + "} else {\n" +
           SlotTree(from + half, count - half, indent + "    ") + indent + "}\n";
}

std::string UiFragment(int slots) {
    std::string src = "in vec2 vUv;\nin vec4 vColor;\nin float vSlot;\n";
    src += "uniform sampler2D uTex[" + std::to_string(slots) + "];\n";
    src +=
        "layout(location = 0) out vec4 oColor;\nvoid main() {\n    int s = int(vSlot + 0.5);\n    vec4 t;\n";
    src += SlotTree(0, slots, "    ");
    src += "    oColor = vColor * t;\n}\n";
    return src;
}

const char* ShadowVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * uModel * vec4(aPos, 1.0);
}
)";

const char* ShadowFragment = R"(
layout(location = 0) out vec4 oColor;
void main() {
    oColor = vec4(1.0);
}
)";

enum ProgramKind { Lit, Sky, Ui1, Ui2, Ui4, Ui8, Shadow, ProgramCount };

int UiSlots(ProgramKind k) {
    return k == Ui1 ? 1 : k == Ui2 ? 2 : k == Ui4 ? 4 : k == Ui8 ? 8 : 0;
}

ProgramKind UiProgramFor(int textures) {
    return textures <= 1 ? Ui1 : textures <= 2 ? Ui2 : textures <= 4 ? Ui4 : Ui8;
}

struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locations;
    GLint Loc(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end())
            return it->second;
        const GLint l = glGetUniformLocation(id, name);
        locations.emplace(name, l);
        return l;
    }
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    uint64_t version = 0;
    int64_t lastUsed = 0;
};

struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
    int width = 0, height = 0;
    int64_t lastUsed = 0;
};

// A framebuffer with a colour and a depth attachment.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    void Release() {
        if (fbo)
            glDeleteFramebuffers(1, &fbo);
        if (color)
            glDeleteRenderbuffers(1, &color);
        if (depth)
            glDeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
        width = height = samples = 0;
    }
    bool Ensure(int w, int h, int s) {
        if (fbo && w == width && h == height && s == samples)
            return true;
        Release();
        width = w;
        height = h;
        samples = s;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        if (s > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        if (s > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!ok)
            Log::Error("Render target {0} x {1} ({2} samples) is incomplete", w, h, s);
        return ok;
    }
};

Vector4 V4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

} // namespace

struct Renderer::Impl {
    GraphicsContext& context;
    Renderer& owner;
    std::array<Program, ProgramCount> programs;
    std::array<bool, ProgramCount> failed{};
    std::unordered_map<int64_t, GpuMesh> meshes;
    std::unordered_map<int64_t, GpuTexture> textures;
    Target output, scene, resolve;
    GLuint emptyVao = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiVboSize = 0, uiIboSize = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 2048;
    int64_t frame = 0;
    int maxSamples = 0;

    Impl(GraphicsContext& c, Renderer& o) : context(c), owner(o) {
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        glGenVertexArrays(1, &emptyVao);
        glGenVertexArrays(1, &uiVao);
        glGenBuffers(1, &uiVbo);
        glGenBuffers(1, &uiIbo);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
        const GLsizei stride = sizeof(DrawList::Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(DrawList::Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(DrawList::Vertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(DrawList::Vertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(DrawList::Vertex, slot)));
        glBindVertexArray(0);
    }

    ~Impl() {
        for (auto& p : programs)
            if (p.id)
                glDeleteProgram(p.id);
        for (auto& [id, m] : meshes)
            FreeMesh(m);
        for (auto& [id, t] : textures)
            glDeleteTextures(1, &t.id);
        output.Release();
        scene.Release();
        resolve.Release();
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteVertexArrays(1, &uiVao);
        glDeleteBuffers(1, &uiVbo);
        glDeleteBuffers(1, &uiIbo);
        if (shadowFbo)
            glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex)
            glDeleteTextures(1, &shadowTex);
    }

    static void FreeMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }

    // ---- programs
    GLuint Compile(GLenum kind, const char* body, const char* label) {
        const std::string header = context.IsGles() ? "#version 300 es\nprecision highp float;\nprecision "
                                                      "highp int;\nprecision highp sampler2DShadow;\n"
                                                    : "#version 330 core\n";
        const std::string src = header + body;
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

    Program* Get(ProgramKind k) {
        Program& p = programs[k];
        if (p.id || failed[k])
            return p.id ? &p : nullptr;
        static const std::string ui[4] = {UiFragment(1), UiFragment(2), UiFragment(4), UiFragment(8)};
        static const char* sources[ProgramCount][3] = {
            {LitVertex, LitFragment, "lit"},          {SkyVertex, SkyFragment, "sky"},
            {UiVertex, ui[0].c_str(), "ui1"},         {UiVertex, ui[1].c_str(), "ui2"},
            {UiVertex, ui[2].c_str(), "ui4"},         {UiVertex, ui[3].c_str(), "ui8"},
            {ShadowVertex, ShadowFragment, "shadow"},
        };
        GLuint vs = Compile(GL_VERTEX_SHADER, sources[k][0], sources[k][2]);
        GLuint fs = Compile(GL_FRAGMENT_SHADER, sources[k][1], sources[k][2]);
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
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            Log::Error("Shader program '{0}' does not link: {1}", sources[k][2], log);
            glDeleteProgram(id);
            failed[k] = true;
            return nullptr;
        }
        p.id = id;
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

    // ---- resources
    GpuMesh* Upload(const Mesh& m) {
        GpuMesh& g = meshes[m.GetInstanceID()];
        g.lastUsed = frame;
        if (g.vao && g.version == m.Version())
            return &g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        struct V {
            float p[3], n[3];
            uint32_t c;
            float uv[2];
        };
        const size_t n = m.positions.size();
        std::vector<V> verts(n);
        for (size_t i = 0; i < n; ++i) {
            V& v = verts[i];
            const Vector3 p = m.positions[i];
            const Vector3 nr = i < m.normals.size() ? m.normals[i] : Vector3(0, 1, 0);
            v.p[0] = p.x, v.p[1] = p.y, v.p[2] = p.z;
            v.n[0] = nr.x, v.n[1] = nr.y, v.n[2] = nr.z;
            v.c = DrawList::Pack(i < m.colors.size() ? m.colors[i] : Color::White());
            const Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2(0);
            v.uv[0] = uv.x, v.uv[1] = uv.y;
        }
        std::vector<uint32_t> idx;
        idx.reserve(m.indices.size());
        for (uint32_t i : m.indices)
            if (i < n)
                idx.push_back(i);
        idx.resize(idx.size() / 3 * 3);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V)), verts.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                     idx.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(V);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, p)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, n)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(V, c)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, uv)));
        glBindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(idx.size());
        g.version = m.Version();
        return &g;
    }

    GLuint Bind(const Texture* t, int unit) {
        if (!t)
            t = Texture::White();
        GpuTexture& g = textures[t->GetInstanceID()];
        g.lastUsed = frame;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        if (!g.id)
            glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        if (g.version != t->Version()) {
            const int w = std::max(1, t->Width()), h = std::max(1, t->Height());
            const bool sizeOk = t->Pixels().size() >= static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
            static const uint8_t magenta[4] = {255, 0, 255, 255};
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Textures are stored top row first; texture coordinate v = 1 is the top.
            std::vector<uint8_t> flipped;
            const uint8_t* data = magenta;
            int uw = 1, uh = 1;
            if (sizeOk && t->Width() > 0 && t->Height() > 0) {
                uw = w;
                uh = h;
                flipped.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
                const size_t row = static_cast<size_t>(w) * 4;
                for (int y = 0; y < h; ++y)
                    std::copy_n(t->Pixels().data() + static_cast<size_t>(h - 1 - y) * row, row,
                                flipped.data() + static_cast<size_t>(y) * row);
                data = flipped.data();
            }
            if (g.width == uw && g.height == uh && g.version != 0)
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, uw, uh, GL_RGBA, GL_UNSIGNED_BYTE, data);
            else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, uw, uh, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
            g.width = uw;
            g.height = uh;
            const GLint filter = t->Filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            const GLint wrap = t->Wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            g.version = t->Version();
        }
        return g.id;
    }

    // GPU copies of meshes and textures nobody drew for a while go; their
    // owners may be long destroyed (assets die without telling the renderer).
    void Evict() {
        for (auto it = meshes.begin(); it != meshes.end();)
            if (frame - it->second.lastUsed > 600) {
                FreeMesh(it->second);
                it = meshes.erase(it);
            } else
                ++it;
        for (auto it = textures.begin(); it != textures.end();)
            if (frame - it->second.lastUsed > 600) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else
                ++it;
    }

    // ---- drawing
    void DrawSky(const Camera& cam) {
        Program* p = Get(Sky);
        if (!p)
            return;
        glUseProgram(p->id);
        glUniform4fv(p->Loc("uTop"), 1, glm::value_ptr(V4(cam.SkyTop)));
        glUniform4fv(p->Loc("uBottom"), 1, glm::value_ptr(V4(cam.SkyBottom)));
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        owner.stats.drawCalls++;
        owner.stats.triangles++;
    }

    bool ShadowsWanted(const Light* light) const {
        return light && light->Shadows && QualitySettings::Current().Shadows;
    }

    bool EnsureShadowMap() {
        if (shadowFbo)
            return true;
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("The shadow map target is incomplete; shadows are off");
            glDeleteFramebuffers(1, &shadowFbo);
            glDeleteTextures(1, &shadowTex);
            shadowFbo = shadowTex = 0;
            return false;
        }
        return true;
    }

    // Renders the depth of every caster seen by the camera's neighbourhood
    // from the light; returns the matrix from world to shadow clip space.
    bool RenderShadowMap(const Camera& cam, const Light& light, const std::vector<MeshRenderer*>& casters,
                         Matrix4& out) {
        if (casters.empty() || !EnsureShadowMap())
            return false;
        Program* p = Get(Shadow);
        if (!p)
            return false;
        // The shadowed region: the casters' bounds, limited to a sphere
        // around the part of the view that matters most.
        Vector3 lo(1e30f), hi(-1e30f);
        for (MeshRenderer* r : casters) {
            const Mesh* m = r->Mesh.Get();
            const Matrix4& w = r->GetTransform()->LocalToWorldMatrix();
            const Vector3 a = m->BoundsMin(), b = m->BoundsMax();
            for (int i = 0; i < 8; ++i) {
                const Vector3 c((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z);
                const Vector3 wc = Vector3(w * Vector4(c, 1));
                lo = glm::min(lo, wc);
                hi = glm::max(hi, wc);
            }
        }
        Vector3 centre = (lo + hi) * 0.5f;
        float radius = glm::length(hi - lo) * 0.5f + 0.5f;
        const float maxRadius = 60.0f;
        if (radius > maxRadius) {
            centre = cam.GetTransform()->GetPosition() + cam.GetTransform()->Forward() * (maxRadius * 0.5f);
            radius = maxRadius;
        }
        Vector3 dir = light.GetTransform()->Forward();
        if (glm::length(dir) < 1e-6f)
            dir = Vector3(0, -1, 0);
        dir = glm::normalize(dir);
        const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        const Matrix4 view = glm::lookAt(centre - dir * radius * 2.0f, centre, up);
        const Matrix4 proj = glm::ortho(-radius, radius, -radius, radius, 0.01f, radius * 4.0f);
        out = proj * view;

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 4.0f);
        glUseProgram(p->id);
        glUniformMatrix4fv(p->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(out));
        for (MeshRenderer* r : casters) {
            GpuMesh* g = Upload(*r->Mesh.Get());
            if (!g->indexCount)
                continue;
            glUniformMatrix4fv(p->Loc("uModel"), 1, GL_FALSE,
                               glm::value_ptr(r->GetTransform()->LocalToWorldMatrix()));
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
            owner.stats.drawCalls++;
            owner.stats.shadowCasters++;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        return true;
    }

    void DrawMesh(Program& p, MeshRenderer& r) {
        const Mesh* m = r.Mesh.Get();
        GpuMesh* g = Upload(*m);
        if (!g->indexCount)
            return;
        const Matrix4& model = r.GetTransform()->LocalToWorldMatrix();
        const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix4fv(p.Loc("uModel"), 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(p.Loc("uNormalMat"), 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform4fv(p.Loc("uColor"), 1, glm::value_ptr(V4(r.Color)));
        glUniform1i(p.Loc("uFlat"), r.FlatShading ? 1 : 0);
        const bool tex = static_cast<bool>(r.MainTexture);
        glUniform1i(p.Loc("uUseTex"), tex ? 1 : 0);
        if (tex)
            Bind(r.MainTexture.Get(), 0);
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
        owner.stats.drawCalls++;
        owner.stats.triangles += g->indexCount / 3;
    }

    void DrawSprite(SpriteRenderer& s, const Matrix4& viewProj) {
        DrawList list;
        const Matrix4& w = s.GetTransform()->LocalToWorldMatrix();
        const Vector2 h = s.Size * 0.5f;
        const Vector3 c[4] = {Vector3(w * Vector4(-h.x, -h.y, 0, 1)), Vector3(w * Vector4(-h.x, h.y, 0, 1)),
                              Vector3(w * Vector4(h.x, h.y, 0, 1)), Vector3(w * Vector4(h.x, -h.y, 0, 1))};
        const float u0 = s.FlipX ? 1.0f : 0.0f, u1 = 1.0f - u0;
        const float v0 = s.FlipY ? 1.0f : 0.0f, v1 = 1.0f - v0;
        const Vector2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        list.AddQuad(c, uv, s.Color, s.Texture ? s.Texture.Get() : nullptr);
        DrawUi(list, viewProj);
    }

    void DrawUi(const DrawList& list, const Matrix4& viewProj) {
        if (list.Empty())
            return;
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        const size_t vbytes = list.vertices.size() * sizeof(DrawList::Vertex);
        if (vbytes > uiVboSize) {
            uiVboSize = std::max(vbytes, uiVboSize * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVboSize), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), list.vertices.data());
        const size_t ibytes = list.indices.size() * sizeof(uint32_t);
        if (ibytes > uiIboSize) {
            uiIboSize = std::max(ibytes, uiIboSize * 2);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiIboSize), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), list.indices.data());
        Program* current = nullptr;
        for (const DrawList::Batch& b : list.batches) {
            if (!b.indexCount)
                continue;
            const ProgramKind kind = UiProgramFor(b.textureCount);
            Program* p = Get(kind);
            if (!p)
                continue;
            if (p != current) {
                glUseProgram(p->id);
                glUniformMatrix4fv(p->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
                current = p;
            }
            for (int i = 0; i < UiSlots(kind); ++i)
                Bind(i < b.textureCount ? b.textures[static_cast<size_t>(i)] : nullptr, i);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
            owner.stats.drawCalls++;
            owner.stats.triangles += static_cast<int>(b.indexCount / 3);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // The first camera paints the background; later ones draw over its
    // picture with a fresh depth buffer.
    void RenderCamera(Camera& cam, const Target& target, const std::vector<RenderHook*>& hooks, bool first) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, target.width, target.height);
        glDepthMask(GL_TRUE);
        if (first) {
            glClearColor(cam.ClearColor.r, cam.ClearColor.g, cam.ClearColor.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (cam.UseSkyGradient)
                DrawSky(cam);
        } else {
            glClear(GL_DEPTH_BUFFER_BIT);
        }

        const Matrix4 viewProj = cam.ViewProjection();
        const Vector3 camPos = cam.GetTransform()->GetPosition();
        const Vector3 camFwd = cam.GetTransform()->Forward();
        Light* light = Light::Main();

        std::vector<MeshRenderer*> opaque, transparent, casters;
        for (MeshRenderer* r : RenderRegistry::Get().meshes) {
            if (!r->IsActiveAndEnabled() || !r->Mesh)
                continue;
            if (!(cam.CullingMask & (1 << (r->GetGameObject()->GetLayer() & 31))))
                continue;
            if (r->Transparent || r->Color.a < 1.0f)
                transparent.push_back(r);
            else
                opaque.push_back(r);
            if (r->CastShadows && !(r->Transparent || r->Color.a < 1.0f))
                casters.push_back(r);
        }

        Matrix4 shadowMat(1.0f);
        bool shadows = false;
        if (ShadowsWanted(light)) {
            shadows = RenderShadowMap(cam, *light, casters, shadowMat);
            glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
            glViewport(0, 0, target.width, target.height);
        }

        Program* lit = Get(Lit);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Front faces wind clockwise on screen (see Mesh).
        glFrontFace(GL_CW);
        if (lit) {
            glUseProgram(lit->id);
            glUniformMatrix4fv(lit->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
            Vector3 dir(0.3f, -1.0f, 0.4f);
            Color lc(0, 0, 0, 1);
            Color amb(1, 1, 1, 1);
            if (light) {
                dir = light->GetTransform()->Forward();
                lc = light->Color;
                lc = Color(lc.r * light->Intensity, lc.g * light->Intensity, lc.b * light->Intensity, 1);
                amb = light->Ambient;
            }
            if (glm::length(dir) > 1e-6f)
                dir = glm::normalize(dir);
            glUniform3fv(lit->Loc("uLightDir"), 1, glm::value_ptr(dir));
            glUniform3f(lit->Loc("uLightColor"), lc.r, lc.g, lc.b);
            glUniform3f(lit->Loc("uAmbient"), amb.r, amb.g, amb.b);
            glUniform3fv(lit->Loc("uCameraPos"), 1, glm::value_ptr(camPos));
            glUniform1i(lit->Loc("uShadowOn"), shadows ? 1 : 0);
            glUniformMatrix4fv(lit->Loc("uShadowMat"), 1, GL_FALSE, glm::value_ptr(shadowMat));
            glUniform1f(lit->Loc("uShadowTexel"), 1.0f / static_cast<float>(shadowSize));
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
            glActiveTexture(GL_TEXTURE0);
            for (MeshRenderer* r : opaque)
                DrawMesh(*lit, *r);
        }

        // Transparent pass: meshes and sprites together, farthest first.
        struct Item {
            float depth;
            int order;
            MeshRenderer* mesh;
            SpriteRenderer* sprite;
        };
        std::vector<Item> items;
        for (MeshRenderer* r : transparent)
            items.push_back({glm::dot(r->GetTransform()->GetPosition() - camPos, camFwd), 0, r, nullptr});
        for (SpriteRenderer* s : RenderRegistry::Get().sprites) {
            if (!s->IsActiveAndEnabled())
                continue;
            if (!(cam.CullingMask & (1 << (s->GetGameObject()->GetLayer() & 31))))
                continue;
            items.push_back(
                {glm::dot(s->GetTransform()->GetPosition() - camPos, camFwd), s->SortingOrder, nullptr, s});
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.order != b.order)
                return a.order < b.order;
            return a.depth > b.depth;
        });
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const Item& it : items) {
            if (it.mesh && lit) {
                glEnable(GL_CULL_FACE);
                glUseProgram(lit->id);
                DrawMesh(*lit, *it.mesh);
            } else if (it.sprite) {
                glDisable(GL_CULL_FACE);
                DrawSprite(*it.sprite, viewProj);
            }
        }
        glDisable(GL_CULL_FACE);
        for (RenderHook* h : hooks)
            h->DrawInCamera(owner, cam);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        owner.stats.cameras++;
    }
};

Renderer::Renderer(GraphicsContext& context) : impl(std::make_unique<Impl>(context, *this)) {}

Renderer::~Renderer() = default;

void Renderer::RenderFrame(int width, int height, const std::vector<RenderHook*>& hooks) {
    Impl& I = *impl;
    ++I.frame;
    stats = {};
    outW = std::max(1, width);
    outH = std::max(1, height);
    if (!QualitySettings::ExpensiveChangesPending()) {
        appliedScale = std::clamp(QualitySettings::Current().RenderScale, 0.1f, 2.0f);
        appliedSamples = std::clamp(QualitySettings::Current().MsaaSamples, 0, I.maxSamples);
    }
    if (!I.output.Ensure(outW, outH, 0))
        return;
    const int sw = std::max(1, static_cast<int>(std::lround(outW * appliedScale)));
    const int sh = std::max(1, static_cast<int>(std::lround(outH * appliedScale)));
    const bool direct = appliedSamples <= 1 && sw == outW && sh == outH;
    const Target* sceneTarget = &I.output;
    if (!direct) {
        if (!I.scene.Ensure(sw, sh, appliedSamples > 1 ? appliedSamples : 0))
            sceneTarget = &I.output;
        else
            sceneTarget = &I.scene;
    } else {
        I.scene.Release();
    }

    const auto cameras = Camera::AllCameras();
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget->fbo);
    glViewport(0, 0, sceneTarget->width, sceneTarget->height);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (size_t i = 0; i < cameras.size(); ++i)
        I.RenderCamera(*cameras[i], *sceneTarget, hooks, i == 0);

    if (sceneTarget != &I.output) {
        const Target* src = sceneTarget;
        if (sceneTarget->samples > 1 && (sw != outW || sh != outH)) {
            // A multisampled target resolves only at its own size.
            I.resolve.Ensure(sw, sh, 0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneTarget->fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, I.resolve.fbo);
            glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            src = &I.resolve;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src->fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, I.output.fbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, outW, outH, GL_COLOR_BUFFER_BIT,
                          (sw == outW && sh == outH) ? GL_NEAREST : GL_LINEAR);
    }

    // Overlays at full resolution, over the scene.
    glBindFramebuffer(GL_FRAMEBUFFER, I.output.fbo);
    glViewport(0, 0, outW, outH);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (RenderHook* h : hooks)
        h->DrawOverlay(*this);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (I.frame % 120 == 0)
        I.Evict();
}

void Renderer::Present() {
    Impl& I = *impl;
    if (!I.context.IsVisible() || !I.output.fbo)
        return;
    int dw = 0, dh = 0;
    I.context.DrawableSize(dw, dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, I.output.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, outW, outH, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    I.context.Swap();
}

void Renderer::Finish() {
    glFinish();
}

std::vector<uint8_t> Renderer::ReadPixels(int& width, int& height) {
    Impl& I = *impl;
    width = I.output.width;
    height = I.output.height;
    std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!I.output.fbo || out.empty())
        return out;
    std::vector<uint8_t> raw(out.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, I.output.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(raw.data() + static_cast<size_t>(height - 1 - y) * row, row,
                    out.data() + static_cast<size_t>(y) * row);
    for (size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

void Renderer::Draw(const DrawList& list, const Matrix4& viewProjection) {
    impl->DrawUi(list, viewProjection);
}

int Renderer::WarmUp() {
    Impl& I = *impl;
    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    glViewport(0, 0, 1, 1);
    // Drawing once with each program makes drivers finish their lazy compiles now.
    for (int k = 0; k < ProgramCount; ++k)
        if (Program* p = I.Get(static_cast<ProgramKind>(k))) {
            glUseProgram(p->id);
            glBindVertexArray(I.emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 0);
        }
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &rb);
    glDeleteFramebuffers(1, &fbo);
    return CompiledPrograms();
}

int Renderer::CompiledPrograms() const {
    int n = 0;
    for (const auto& p : impl->programs)
        n += p.id ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------
RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() {
    Detach();
}

void RenderSystem::Attach(GraphicsContext* c) {
    Detach();
    if (!c)
        return;
    context = c;
    context->MakeCurrent();
    renderer = std::make_unique<Renderer>(*context);
    Renderer* r = renderer.get();
    QualitySettings::SetWarmUpHandler([r] { return r->WarmUp(); });
}

void RenderSystem::Detach() {
    if (renderer) {
        QualitySettings::SetWarmUpHandler(nullptr);
        context->MakeCurrent();
        renderer.reset();
    }
    context = nullptr;
}

namespace {
std::vector<RenderHook*>& AllHooks() {
    static std::vector<RenderHook*> hooks;
    return hooks;
}
} // namespace

RenderHook::RenderHook() : owner(World::Current()) {
    AllHooks().push_back(this);
}

RenderHook::~RenderHook() {
    auto& v = AllHooks();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<RenderHook*> RenderHook::HooksOf(const World* world) {
    std::vector<RenderHook*> out;
    for (RenderHook* h : AllHooks())
        if (h->owner == world)
            out.push_back(h);
    return out;
}

void RenderSystem::OnRender() {
    if (!renderer)
        return;
    renderer->RenderFrame(Screen::Width(), Screen::Height(), RenderHook::HooksOf(World::Current()));
    renderer->Present();
}

RenderStats RenderSystem::LastStats() const {
    return renderer ? renderer->Stats() : RenderStats{};
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& file) {
    if (!renderer) {
        Log::Error("Cannot write the screenshot '{0}': nothing is rendered headless", file.string());
        return false;
    }
    int w = 0, h = 0;
    auto px = renderer->ReadPixels(w, h);
    return WritePng(file, w, h, px);
}

} // namespace Engine

/*
 * Holds the GLSL text behind each ProgramKind. The bodies carry no version line: ShaderHeader
 * supplies it with the precision lines, and it has to be put in front of both bodies because GLSL
 * wants the version first. SourceOf pairs a vertex and a fragment body with a name. The UI
 * fragment shader is generated for 1, 2, 4 and 8 texture slots, and UiProgramFor picks the
 * smallest that fits. Uniforms are looked up by name from C++, so a rename here has to be made
 * there too.
 */
#include "engine/render/detail/Shaders.hpp"

namespace Engine::RenderDetail {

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

// With uFlat the normal comes from the screen-space derivatives of the world position, one per
// face, and is turned towards the camera because the cross product's sign is not dependable.
// Points outside the shadow map count as lit. Inside, four depth comparisons half a uShadowTexel
// off centre are averaged: three passing and one failing give 0.75. The bias keeps a surface from
// shadowing itself. Shadow dims only the directional light, never the ambient part.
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

// Needs no vertex buffer: ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one triangle that covers
// the whole clip square. vT runs from 0 at the bottom edge to 1 at the top.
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

// The slot is interpolated like the other outputs, so the three vertices of a triangle have to
// carry the same slot, or pixels between them would sample other textures.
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
    // The index is written out as a literal because GLSL ES 3.00 accepts only constant expressions
    // as indices into a sampler array.
    if (count == 1)
        return indent + "t = texture(uTex[" + std::to_string(from) + "], vUv);\n";
    const int half = count / 2;
    // For slots 0 to 3 this tests s < 2, then s < 1 or s < 3, so two comparisons reach any slot.
    // With 8 slots it takes three.
    return indent + "if (s < " + std::to_string(from + half) + ") {\n" +
           SlotTree(from, half, indent + "    ") + indent + "} else {\n" +
           SlotTree(from + half, count - half, indent + "    ") + indent + "}\n";
}

std::string UiFragment(int slots) {
    std::string src = "in vec2 vUv;\nin vec4 vColor;\nin float vSlot;\n";
    src += "uniform sampler2D uTex[" + std::to_string(slots) + "];\n";
    // Adding 0.5 before the truncation rounds to the nearest slot: an interpolated 2.9999 gives 3,
    // not 2.
    src +=
        "layout(location = 0) out vec4 oColor;\nvoid main() {\n    int s = int(vSlot + 0.5);\n    vec4 t;\n";
    src += SlotTree(0, slots, "    ");
    src += "    oColor = vColor * t;\n}\n";
    return src;
}

// The position sits at location 0 as in LitVertex, so the same mesh vertex array can feed both
// programs.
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

// The scene's picture stretched over the output: a triangle covering it,
// sampled with the texture's own (linear) filter. A software rasteriser runs
// this as it runs any draw, where a scaling framebuffer blit may take a far
// slower path of its own.
const char* PresentVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* PresentFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
layout(location = 0) out vec4 oColor;
void main() {
    oColor = texture(uScene, vUv);
}
)";

} // namespace

// Gives 0 for the kinds that are not UI programs.
int UiSlots(ProgramKind k) {
    return k == Ui1 ? 1 : k == Ui2 ? 2 : k == Ui4 ? 4 : k == Ui8 ? 8 : 0;
}

// Three textures get Ui4. Anything above 8 still gets Ui8, so a batch has to be split before it
// exceeds 8 textures.
ProgramKind UiProgramFor(int textures) {
    return textures <= 1 ? Ui1 : textures <= 2 ? Ui2 : textures <= 4 ? Ui4 : Ui8;
}

ShaderSource SourceOf(ProgramKind k) {
    // These strings own the text that the c_str pointers below refer to. They are static and never
    // modified, so the pointers stay valid after the return.
    static const std::string ui[4] = {UiFragment(1), UiFragment(2), UiFragment(4), UiFragment(8)};
    // Indexed directly by ProgramKind: the rows have to stay in the enum's order, and a new kind
    // needs its row at the same position.
    static const ShaderSource sources[ProgramCount] = {
        {LitVertex, LitFragment, "lit"},          {SkyVertex, SkyFragment, "sky"},
        {UiVertex, ui[0].c_str(), "ui1"},         {UiVertex, ui[1].c_str(), "ui2"},
        {UiVertex, ui[2].c_str(), "ui4"},         {UiVertex, ui[3].c_str(), "ui8"},
        {ShadowVertex, ShadowFragment, "shadow"}, {PresentVertex, PresentFragment, "present"},
    };
    return sources[k];
}

// GLSL ES has no default precision for floats in fragment shaders, nor for sampler2DShadow, so
// both are declared; desktop GLSL needs neither.
std::string ShaderHeader(bool gles) {
    return gles ? "#version 300 es\nprecision highp float;\nprecision "
                  "highp int;\nprecision highp sampler2DShadow;\n"
                : "#version 330 core\n";
}

} // namespace Engine::RenderDetail

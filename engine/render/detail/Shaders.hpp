#pragma once
// Internal to the renderer: the GLSL sources of its programs.
#include <string>

namespace Engine::RenderDetail {

enum ProgramKind { Lit, Sky, Ui1, Ui2, Ui4, Ui8, Shadow, Present, ProgramCount };

// The unit the lit program reads the shadow map from: past the UI programs'
// eight, so a depth-compare texture is never on a unit a plain sampler reads
// (WebGL refuses such a draw even when the shader would not use the result).
constexpr int ShadowTextureUnit = 8;

// The texture slots of a UI program (0 for the others).
int UiSlots(ProgramKind k);
// The UI program with the fewest slots that holds `textures` textures.
ProgramKind UiProgramFor(int textures);

struct ShaderSource {
    const char* vertex;
    const char* fragment;
    const char* label; // for messages
};

// The bodies of a program's shaders, without the version header (the
// context decides that).
ShaderSource SourceOf(ProgramKind k);
// The version and precision lines for desktop GL or GL ES.
std::string ShaderHeader(bool gles);

} // namespace Engine::RenderDetail

#pragma once
// Internal to the renderer: the vertical gradient a camera may paint behind
// everything it draws.
#include "engine/core/util/Math.hpp"

#include "engine/render/Gl.hpp"

namespace Engine {
struct RenderStats;
} // namespace Engine

namespace Engine::RenderDetail {

class ProgramCache;

// One triangle over the whole target from the bottom colour to the top one,
// with depth testing and writing off; `emptyVao` has no attributes.
void DrawSky(ProgramCache& programs, const Color& top, const Color& bottom, GLuint emptyVao,
             RenderStats& stats);

} // namespace Engine::RenderDetail

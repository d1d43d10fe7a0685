/*
 * Fills the current target with a vertical gradient between two colours, using one oversized
 * triangle whose corners come from the vertex shader.
 */
#include "engine/render/detail/SkyPass.hpp"

#include "engine/render/Renderer.hpp"
#include "engine/render/detail/Programs.hpp"

namespace Engine::RenderDetail {

void DrawSky(ProgramCache& programs, const Color& top, const Color& bottom, GLuint emptyVao,
             RenderStats& stats) {
    Program* p = programs.Get(Sky);
    if (!p)
        return;
    glUseProgram(p->id);
    glUniform4f(p->Loc("uTop"), top.r, top.g, top.b, top.a);
    glUniform4f(p->Loc("uBottom"), bottom.r, bottom.g, bottom.b, bottom.a);
    // Depth testing and writing remain off on return, so the next pass has to enable what it
    // needs.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls++;
    stats.triangles++;
}

} // namespace Engine::RenderDetail

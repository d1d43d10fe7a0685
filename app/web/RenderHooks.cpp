// What the page (and the browser test and bench driving it) may ask the
// renderer: the quality in force and the resolution the 3D scene is drawn at.
// Only reads, like the page's other questions.
#include "engine/core/world/World.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/RenderSystem.hpp"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {
std::string answer; // kept until the next call, so the page can read it
} // namespace

extern "C" {

// {"quality":I,"name":N,"levelScale":S,"scale":S,"dynamic":B,"factor":F,
//  "output":[W,H],"scene":[W,H]}: the quality level, its render scale, the
// scale in force (the level's times the dynamic factor, within the pixel cap)
// and the sizes of the full-resolution output and of the 3D scene's target.
EMSCRIPTEN_KEEPALIVE const char* ff_web_render() {
    const Engine::QualityLevel& level = Engine::QualitySettings::Current();
    nlohmann::json out{{"quality", Engine::QualitySettings::GetQualityLevel()},
                       {"name", level.Name},
                       {"levelScale", level.RenderScale}};
    const Engine::RenderSystem* rs = Engine::World::Get().FindSystem<Engine::RenderSystem>();
    if (const Engine::Renderer* r = rs ? rs->GetRenderer() : nullptr) {
        out["scale"] = r->AppliedScale();
        out["dynamic"] = rs->DynamicResolutionOn();
        out["factor"] = r->DynamicFactor();
        out["output"] = {r->OutputWidth(), r->OutputHeight()};
        out["scene"] = {r->SceneWidth(), r->SceneHeight()};
    }
    answer = out.dump();
    return answer.c_str();
}

} // extern "C"

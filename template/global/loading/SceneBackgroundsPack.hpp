#pragma once
#include "engine/render/Texture.hpp"

#include <string>
#include <vector>

namespace Quorvane::Template::Global::Loading {

// The loading backgrounds shown when the named scene is being loaded.
struct SceneBackgroundsPack {
    FF_STRUCT(SceneBackgroundsPack)
    std::string SceneName;
    std::vector<Engine::Ref<Engine::Texture>> Backgrounds;
};

} // namespace Quorvane::Template::Global::Loading

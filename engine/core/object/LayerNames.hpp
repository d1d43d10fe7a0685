#pragma once
#include "engine/core/asset/Assets.hpp"

#include <string>
#include <vector>

namespace Engine {

// One named layer of a project.
struct LayerName {
    FF_STRUCT(LayerName)
    int Layer = 0;
    std::string Name;
};

// Data asset "Layers": the names a project gives its layers (beside the
// engine's own "Default", "UI" and the like). A world reads it when it starts,
// before any scene or template names a layer.
// {"type": "Engine.LayerNames", "Names": [{"Layer": 8, "Name": "Player"}]}
class LayerNames : public Asset {
    FF_OBJECT(LayerNames)
public:
    std::vector<LayerName> Names;

    // The engine's names, then these; a name given twice or a layer outside
    // 0..31 is reported and left out.
    void Apply() const;
};

// Back to the engine's own layer names only (a world does this as it starts).
void ResetLayerNames();

} // namespace Engine

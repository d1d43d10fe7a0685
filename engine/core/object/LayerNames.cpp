/*
 * Checks a project's layer names and writes the good ones into the shared table, then registers
 * both types' fields for reflection.
 */
#include "engine/core/object/LayerNames.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"

namespace Engine {

void LayerNames::Apply() const {
    ResetLayerNames();
    for (const LayerName& n : Names) {
        if (n.Layer < 0 || n.Layer > 31 || n.Name.empty()) {
            Log::Error("{0}: layer names: {1} '{2}' is not a layer from 0 to 31 with a name; left out",
                       GetName(), n.Layer, Excerpt(n.Name));
            continue;
        }
        // Looks in the live table, so engine names and earlier entries both count: "UI" for layer
        // 8 finds 5 and is left out, "UI" for 5 passes. A new name for layer 5 replaces "UI".
        const int taken = Layers::NameToLayer(n.Name);
        if (taken >= 0 && taken != n.Layer) {
            Log::Error("{0}: layer names: '{1}' is layer {2} already; left out for {3}", GetName(),
                       Excerpt(n.Name), taken, n.Layer);
            continue;
        }
        Layers::SetName(n.Layer, n.Name);
    }
}

} // namespace Engine

FF_STRUCT_TYPE(Engine::LayerName, "Engine.LayerName") {
    t.Field("Layer", &Engine::LayerName::Layer).Field("Name", &Engine::LayerName::Name);
}

FF_TYPE(Engine::LayerNames, "Engine.LayerNames", Engine::Asset) {
    t.Field("Names", &Engine::LayerNames::Names);
}

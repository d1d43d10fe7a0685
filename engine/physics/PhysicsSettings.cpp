/*
 * Copies gravity, the solver substeps and the ignored layer pairs from a scene component into the
 * current world's PhysicsWorld as soon as the object wakes. Apply may be called again later, but
 * it only adds ignored pairs: one taken off the list stays ignored in that world.
 */
#include "engine/physics/PhysicsSettings.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace Engine {

void PhysicsSettings::Awake() {
    Apply();
}

bool PhysicsSettings::Apply() const {
    PhysicsWorld& pw = PhysicsWorld::Get();
    pw.SetGravity(Gravity);
    if (SolverSubsteps < 1)
        Log::Warning("{0}: physics settings: SolverSubsteps {1} is below 1; 1 is used",
                     GetGameObject()->GetName(), SolverSubsteps);
    pw.SetSubsteps(SolverSubsteps);
    bool ok = true;
    for (const std::string& pair : IgnoredLayerPairs) {
        // A pair without a slash gets -1 for both layers, so it ends in the same error as an
        // unknown name; the pairs after it are still applied.
        const auto slash = pair.find('/');
        const int a = slash == std::string::npos ? -1 : Layers::NameToLayer(pair.substr(0, slash));
        const int b = slash == std::string::npos ? -1 : Layers::NameToLayer(pair.substr(slash + 1));
        if (a < 0 || b < 0) {
            Log::Error("{0}: physics settings: '{1}' is not a pair of known layers (\"Layer/Layer\")",
                       GetGameObject()->GetName(), pair);
            ok = false;
            continue;
        }
        pw.IgnoreLayerCollision(a, b, true);
    }
    return ok;
}

} // namespace Engine

FF_TYPE(Engine::PhysicsSettings, "Engine.PhysicsSettings", Engine::Component) {
    t.Field("Gravity", &Engine::PhysicsSettings::Gravity)
        .Field("IgnoredLayerPairs", &Engine::PhysicsSettings::IgnoredLayerPairs)
        .Field("SolverSubsteps", &Engine::PhysicsSettings::SolverSubsteps);
}

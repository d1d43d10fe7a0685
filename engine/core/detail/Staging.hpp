#pragma once
// Internal to the engine core: the one door through which the scene reader
// and the cloner make staged objects (template objects outside any scene,
// lifecycle-free) and fill in what a finished object keeps private.
#include "engine/core/object/Component.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/world/World.hpp"

#include <memory>
#include <string>

namespace Engine {

struct StagingAccess {
    static GameObject* Create(World& world, const std::string& name, bool rect) {
        return world.CreateTemplateObject(name, rect);
    }
    // Before the hierarchy is live: no parent-changed events, no activation.
    static void Adopt(Transform* parent, GameObject* child) {
        child->GetTransform()->parent = parent;
        parent->AppendChild(child->GetTransform());
    }
    static void SetActiveSelf(GameObject* go, bool on) { go->activeSelf = on; }
    static void SetTag(GameObject* go, std::string tag) { go->tag = std::move(tag); }
    static void SetLayer(GameObject* go, int layer) { go->layer = layer; }
    static Component* Add(GameObject* go, std::unique_ptr<Component> c) {
        c->gameObject = go;
        go->components.push_back(std::move(c));
        return go->components.back().get();
    }
    // `source` is the original when cloning, none when reading a file.
    static void SettingsLoaded(Component* c, const Component* source) { c->OnSettingsLoaded(source); }
};

} // namespace Engine

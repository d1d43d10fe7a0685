#pragma once
// Internal: reading scene files, object templates and data assets through the
// type registry, and cloning object hierarchies.
#include "engine/core/GameObject.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

class World;

struct SceneFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SceneFile {
public:
    ~SceneFile();

    // {"objects": [...]}: every object staged outside the scene, lifecycle-free.
    static std::unique_ptr<SceneFile> ParseScene(World& world, const std::string& text,
                                                 const std::string& label);
    // {"object": {...}}: one template root (stays a template).
    static GameObject* ParseTemplate(World& world, const std::string& text, const std::string& label);
    static bool IsTemplateText(const std::string& text);
    // {"type": "Full.Name", ...settings}
    static std::unique_ptr<Object> ParseDataAsset(const std::string& text, const std::string& label);

    // Copies a hierarchy as staged template objects, settings copied and
    // references into the hierarchy remapped.
    static GameObject* CloneStaged(World& world, const GameObject* original);

    // Staged objects become the caller's.
    std::vector<GameObject*> TakeRoots();
    const std::vector<GameObject*>& Roots() const { return roots; }

private:
    struct Parser;
    static void RunSettingsHook(Component* c, const Component* source);
    std::vector<GameObject*> roots;
    std::vector<GameObject*> all;
    bool taken = false;
    World* world = nullptr;
};

} // namespace Engine

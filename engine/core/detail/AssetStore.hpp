#pragma once
// Internal: the asset index and cache of one world.
#include "engine/core/asset/Assets.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Engine {

class World;
class GameObject;

class AssetStore {
public:
    AssetStore(World& world, std::filesystem::path root);
    ~AssetStore();

    GameObject* LoadTemplate(const std::string& name);
    Object* Load(const std::string& name, const TypeInfo& expected);
    bool Exists(const std::string& name) const;
    void Add(const std::string& name, std::unique_ptr<Object> asset);
    std::optional<std::filesystem::path> FindFile(const std::string& name) const;
    std::optional<std::filesystem::path> SceneFile(const std::string& name) const;
    std::vector<std::string> NamesUnder(const std::string& folder) const;
    const std::filesystem::path& Root() const { return root; }
    // Drops loaded objects (before the world's objects go).
    void Release();

private:
    void Index();
    Object* LoadAny(const std::string& name);

    World& world;
    std::filesystem::path root;
    std::map<std::string, std::filesystem::path> files;      // asset name -> file
    std::map<std::string, std::filesystem::path> byRelative; // relative path (no ext too) -> file
    std::map<std::string, std::filesystem::path> scenes;
    std::map<std::string, std::unique_ptr<Object>> loaded;
    std::map<std::string, GameObject*> templates;
    std::set<std::string> failed;
    std::set<std::string> loading;
};

} // namespace Engine

#pragma once
// Internal to the engine core: what the scene reader shares between its
// parts. The value readers turn JSON into registered fields; the parser
// turns object descriptions into staged objects, one at a time, and reads
// their settings once every object of the file exists.
#include "engine/core/object/GameObject.hpp"
#include "engine/core/reflect/TypeInfo.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Engine {

class World;

// Where a read is: errors name the file, the object and the field.
struct ParseContext {
    std::string file;
    std::string objectPath;
    std::string field;
    World* world = nullptr;
    // The file's top-level objects, once made: what references resolve in.
    const std::vector<GameObject*>* roots = nullptr;

    [[noreturn]] void Fail(const std::string& what) const;
};

// A short quote of a value for a message.
std::string Show(const nlohmann::json& j);
// A field by its name, else by its name in any case.
const FieldInfo* FindFieldLoose(const TypeInfo& t, const std::string& name);
// Writes the value into the field of `self` (an object of `type`), range included.
void ReadField(const nlohmann::json& j, const TypeInfo& type, void* self, const FieldInfo& f,
               ParseContext& c);

class SceneParser {
public:
    SceneParser(World& world, const std::string& label);

    // Deeper hierarchies are refused rather than read: every walk over an
    // object's children (cloning, destroying) recurses.
    static constexpr int MaxDepth = 256;

    // Makes a top-level object; its children wait in the queue.
    GameObject* ParseRoot(const nlohmann::json& description);
    // Makes the next waiting child (its own children join the queue); false
    // when none waits.
    bool ParseNextChild();
    bool ChildrenWaiting() const { return !waiting.empty(); }

    // Components whose settings are still to be read, in file order.
    size_t PendingCount() const { return pending.size(); }
    void ReadSettingsOf(size_t index);
    size_t CreatedCount() const { return created.size(); }
    // After a failure: staged roots the file does not hold yet go with it.
    void CollectStray(std::vector<GameObject*>& roots) const;

    ParseContext ctx;

private:
    struct Pending {
        Component* component;
        const nlohmann::json* settings;
        std::string path;
    };
    // An object description whose parent exists and which is still to be made.
    struct Waiting {
        const nlohmann::json* description;
        Transform* parent;
        std::string parentPath;
        int depth; // the parent's
    };

    GameObject* ParseObject(const nlohmann::json& j, Transform* parent, const std::string& parentPath);
    void CheckKeys(const nlohmann::json& j);
    GameObject* MakeObject(const nlohmann::json& j, std::string name);
    void ReadObjectFields(const nlohmann::json& j, GameObject* go);
    void ReadTransform(const nlohmann::json& j, GameObject* go, const char* key);
    void AddComponent(GameObject* go, const nlohmann::json& cj, const std::string& path, size_t index);

    World& world;
    int depth = 0;
    std::vector<Pending> pending;
    std::vector<GameObject*> created;
    // Last child on top: taken from the top, objects are made in file order.
    std::vector<Waiting> waiting;
};

} // namespace Engine

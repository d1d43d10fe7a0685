// Object descriptions to staged objects: names, flags, layers, transforms and
// components made first, settings read once every object of the file exists
// (references may point forward), children made one at a time so that a
// large file can be built across frames.
#include "engine/core/detail/SceneParser.hpp"

#include "engine/core/detail/AssetStore.hpp"
#include "engine/core/detail/ObjectCloner.hpp"
#include "engine/core/detail/Staging.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <iterator>

namespace Engine {

using json = nlohmann::json;

namespace {

// "Arm" under "Body" gives "Body/Arm"; a root has an empty parent path and gets no leading slash.
std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

} // namespace

SceneParser::SceneParser(World& w, const std::string& label) : world(w) {
    ctx.file = label;
    ctx.world = &w;
}

// The depth is reset because ParseNextChild leaves it at the level of the last child's parent.
GameObject* SceneParser::ParseRoot(const json& description) {
    depth = 0;
    return ParseObject(description, nullptr, "");
}

// Builds one waiting child and leaves its own children waiting in turn. False means that none is
// left and the caller can start the next root.
bool SceneParser::ParseNextChild() {
    if (waiting.empty())
        return false;
    // Taken out before parsing, since ParseObject pushes onto the same vector and could move its
    // elements.
    Waiting next = std::move(waiting.back());
    waiting.pop_back();
    // Restores the parent's level. A root is parsed at depth 1 and its children wait with 1, so
    // they are parsed at depth 2.
    depth = next.depth;
    ParseObject(*next.description, next.parent, next.parentPath);
    return true;
}

// Makes one object with its components and queues its children. The queued entries point into the
// JSON document, which must stay alive and unchanged until the last child is made and the last
// settings are read. The code after each check relies on ctx.Fail not returning.
GameObject* SceneParser::ParseObject(const json& j, Transform* parent, const std::string& parentPath) {
    // Raises the depth for the length of this call and lowers it again on every way out, a throw
    // included.
    struct DepthGuard {
        int& d;
        explicit DepthGuard(int& v) : d(++v) {}
        ~DepthGuard() { --d; }
    } guard(depth);
    ctx.objectPath = parentPath;
    ctx.field.clear();
    if (depth > MaxDepth) {
        ctx.field = "children";
        ctx.Fail("objects are nested more than " + std::to_string(MaxDepth) + " levels deep");
    }
    if (!j.is_object())
        ctx.Fail("expected an object description, found " + Show(j));
    // A name of the wrong type is read as empty here, so that the path in the error message is set
    // before CheckKeys rejects it.
    std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    ctx.objectPath = ChildPath(parentPath, name.empty() ? "?" : name);
    CheckKeys(j);
    GameObject* go = MakeObject(j, std::move(name));
    // Recorded before anything else can fail, so that CollectStray can find the object if a later
    // step throws.
    created.push_back(go);
    if (parent)
        StagingAccess::Adopt(parent, go);
    const std::string path = ctx.objectPath;
    ReadObjectFields(j, go);
    if (j.contains("components")) {
        ctx.field = "components";
        const json& list = j["components"];
        if (!list.is_array())
            ctx.Fail("expected an array of components");
        for (size_t i = 0; i < list.size(); ++i)
            AddComponent(go, list[i], path, i);
    }
    if (j.contains("children")) {
        ctx.objectPath = path;
        ctx.field = "children";
        const json& list = j["children"];
        if (!list.is_array())
            ctx.Fail("expected an array of objects");
        // Pushed last to first, since ParseNextChild takes from the back. For children A and B, A
        // is built first, and A's own children then land above B, so the whole of A's branch comes
        // before B.
        for (size_t i = list.size(); i-- > 0;)
            waiting.push_back({&list[i], go->GetTransform(), path, depth});
    }
    ctx.objectPath = path;
    return go;
}

// An unknown key is an error, so a misspelt one is reported instead of being silently ignored.
void SceneParser::CheckKeys(const json& j) {
    static const char* known[] = {"name", "active",     "layer",    "tag",   "transform",
                                  "rect", "components", "children", "prefab"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
            std::end(known)) {
            ctx.field = it.key();
            ctx.Fail("unknown key of an object");
        }
    if (j.contains("name") && !j["name"].is_string()) {
        ctx.field = "name";
        ctx.Fail("expected a string");
    }
}

// A copy of an object template, or a new object of its own.
GameObject* SceneParser::MakeObject(const json& j, std::string name) {
    // Without a template the name is required. The mere presence of "rect" picks the kind of
    // transform; its contents are read later by ReadTransform.
    if (!j.contains("prefab")) {
        if (name.empty()) {
            ctx.field = "name";
            ctx.Fail("an object needs a name");
        }
        return StagingAccess::Create(world, name, j.contains("rect"));
    }
    ctx.field = "prefab";
    if (!j["prefab"].is_string())
        ctx.Fail("expected the name of an object template");
    std::string pn = j["prefab"].get<std::string>();
    // A leading '@' is optional: "@Door" and "Door" load the same template.
    if (!pn.empty() && pn[0] == '@')
        pn = pn.substr(1);
    GameObject* tmpl = world.Assets().LoadTemplate(pn);
    if (!tmpl)
        ctx.Fail("no object template '" + Excerpt(pn) + "'");
    // The clone arrives with its components and their settings, and none of them is added to the
    // pending list.
    GameObject* go = ObjectCloner::CloneStaged(world, tmpl);
    // Without a name in the description, the copy keeps the template's name.
    if (!name.empty())
        go->SetName(name);
    return go;
}

// Applies just the keys that are present, so a copy of a template keeps the template's values for
// the others.
void SceneParser::ReadObjectFields(const json& j, GameObject* go) {
    if (j.contains("active")) {
        ctx.field = "active";
        if (!j["active"].is_boolean())
            ctx.Fail("expected true or false");
        StagingAccess::SetActiveSelf(go, j["active"].get<bool>());
    }
    if (j.contains("layer")) {
        ctx.field = "layer";
        const json& l = j["layer"];
        // Stays -1 for a value that is neither a string nor an integer, such as 2.5, and the range
        // check below then rejects it. An unsigned 40 is turned into -1 as well, while a negative
        // number is caught by the check itself.
        int64_t layer = -1;
        if (l.is_string())
            layer = Layers::NameToLayer(l.get<std::string>());
        else if (l.is_number_integer())
            layer = l.is_number_unsigned() && l.get<uint64_t>() > 31 ? -1 : l.get<int64_t>();
        if (layer < 0 || layer > 31)
            ctx.Fail("unknown layer " + Show(l) + " (a layer name or a number from 0 to 31)");
        StagingAccess::SetLayer(go, static_cast<int>(layer));
    }
    if (j.contains("tag")) {
        ctx.field = "tag";
        if (!j["tag"].is_string())
            ctx.Fail("expected a string");
        StagingAccess::SetTag(go, j["tag"].get<std::string>());
    }
    for (const char* key : {"transform", "rect"})
        if (j.contains(key))
            ReadTransform(j[key], go, key);
}

void SceneParser::ReadTransform(const json& j, GameObject* go, const char* key) {
    ctx.field = key;
    if (!j.is_object())
        ctx.Fail("expected an object of transform settings");
    // Can happen with a prefab: MakeObject then takes the template's kind of transform, whatever
    // "rect" says.
    if (std::string(key) == "rect" && !dynamic_cast<RectTransform*>(go->GetTransform()))
        ctx.Fail("a rectangle layout needs an object made with \"rect\"");
    Transform* t = go->GetTransform();
    const TypeInfo& type = t->GetType();
    void* self = type.FromObject(t);
    // Transform values are read at once, unlike component settings, which wait until the objects
    // of the file exist.
    for (auto it = j.begin(); it != j.end(); ++it) {
        ctx.field = "transform." + it.key();
        const FieldInfo* f = FindFieldLoose(type, it.key());
        if (!f)
            ctx.Fail("unknown field of " + type.FullName());
        ReadField(it.value(), type, self, *f, ctx);
    }
    ctx.field.clear();
}

// Creates the component and puts off its settings, because they may refer to objects not made yet.
// The pending entry keeps a pointer to the JSON and a copy of the path for later error messages.
void SceneParser::AddComponent(GameObject* go, const json& cj, const std::string& path, size_t index) {
    ctx.objectPath = path;
    ctx.field = "components[" + std::to_string(index) + "]";
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        ctx.Fail("a component is an object with a \"type\"");
    const std::string typeName = cj["type"].get<std::string>();
    const TypeInfo* type = TypeInfo::Find(typeName);
    // An unknown type does not stop the load. A placeholder keeps the type name and the slot, and
    // the early return means that its settings are not read.
    if (!type) {
        Log::Warning("{0}: object '{1}': unknown component type '{2}'; the slot is left empty", ctx.file,
                     Excerpt(path, 200), Excerpt(typeName));
        StagingAccess::Add(go, std::make_unique<MissingComponent>(typeName));
        return;
    }
    // Transforms are refused because an object receives its own when it is created.
    if (!type->Is(Component::StaticType()) || !type->CanCreate() || type->Is(Transform::StaticType()))
        ctx.Fail("'" + Excerpt(typeName) + "' is not a component that can be added");
    std::unique_ptr<Object> o = type->CreateObject();
    // The object takes ownership; the plain pointer that comes back serves the pending list.
    Component* comp =
        StagingAccess::Add(go, std::unique_ptr<Component>(static_cast<Component*>(o.release())));
    if (cj.contains("enabled")) {
        ctx.field = "enabled";
        auto* b = dynamic_cast<Behaviour*>(comp);
        if (!cj["enabled"].is_boolean() || !b)
            ctx.Fail("\"enabled\" is true or false, on behaviours only");
        b->SetEnabled(cj["enabled"].get<bool>());
    }
    pending.push_back({comp, &cj, path});
}

// Call this after the last object is made, with an index below PendingCount. It restores the path
// saved by AddComponent, so that errors name the right object.
void SceneParser::ReadSettingsOf(size_t index) {
    const Pending& p = pending[index];
    ctx.objectPath = p.path;
    const TypeInfo& type = p.component->GetType();
    void* self = type.FromObject(p.component);
    for (auto it = p.settings->begin(); it != p.settings->end(); ++it) {
        // AddComponent has already used these two keys, and they are not fields of the type.
        if (it.key() == "type" || it.key() == "enabled")
            continue;
        ctx.field = type.Name() + "." + it.key();
        const FieldInfo* f = FindFieldLoose(type, it.key());
        if (!f)
            ctx.Fail("unknown field of " + type.FullName());
        if (!f->writable)
            ctx.Fail("the field cannot be written");
        ReadField(it.value(), type, self, *f, ctx);
    }
    ctx.field.clear();
}

// For use after a failure. A root that threw inside ParseRoot was never returned, so it is missing
// from the caller's list; adding it there lets it be destroyed with the rest. Objects with a
// parent are skipped, since they hang under another one.
void SceneParser::CollectStray(std::vector<GameObject*>& roots) const {
    for (GameObject* g : created)
        if (!g->GetTransform()->GetParent() && std::find(roots.begin(), roots.end(), g) == roots.end())
            roots.push_back(g);
}

} // namespace Engine

// A context's reports: what it holds, and the dependency tree of its pooled objects.
#include "template/kestrin/core/BaseKestrinContext.hpp"

#include "engine/core/util/Log.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace Quorvane::Template::Kestrin::Core {

using Engine::Component;
using Engine::GameObject;

namespace {

// A bean without a component behind it prints as null, so a report can be made of a half-broken
// context.
std::string BeanText(IBean* bean) {
    Component* c = ComponentOf(bean);
    return c ? c->ToString() : std::string("null");
}

int64_t BeanId(IBean* bean) {
    Component* c = ComponentOf(bean);
    return c ? c->GetInstanceID() : 0;
}

} // namespace

// Builds three sections: singletons, pooled objects with their local beans, and the master-child
// tree. A bean registered under several types is listed once under each of them.
std::string BaseKestrinContext::DebugContext() const {
    std::string text = "Singltones: \n";
    for (const auto& [type, first] : *singletonContext) {
        text += "\t" + type->FullName() + ": \n";
        singletonContext->ForEachValue(
            type, [&](IBean* b) { text += fmt::format("\t \t{0} (id = {1}),\n", BeanText(b), BeanId(b)); });
    }
    text += "Prototypes: \n";
    for (const auto& [go, local] : gameObjectToLocalContexts) {
        // The key of a destroyed object is still in the map, but its name and id can no longer be
        // read.
        if (!IsAlivePooled(go))
            continue;
        text += fmt::format("\t{0} (id = {1}),: \n", go->GetName(), go->GetInstanceID());
        for (const auto& [type, first] : local) {
            text += "\t \t" + type->FullName() + ": \n";
            local.ForEachValue(type, [&](IBean* b) {
                text += fmt::format("\t \t \t{0} (id = {1}),\n", BeanText(b), BeanId(b));
            });
        }
    }
    text += "Context tree: \n";
    for (const auto& [go, local] : gameObjectToLocalContexts) {
        if (!IsAlivePooled(go))
            continue;
        GameObject* master = MasterOf(go);
        // A child is a root of its own when its master has no local context or was destroyed;
        // otherwise it would be missing from the report.
        if (master && gameObjectToLocalContexts.Contains(master) && IsAlivePooled(master))
            continue; // printed under its master
        DebugDependencyTree(text, go, 1);
    }
    return text;
}

// An object without an in-use record counts as alive; only a record whose handle is empty marks a
// destroyed one.
bool BaseKestrinContext::IsAlivePooled(GameObject* pooledObject) const {
    const PooledObject* rec = itemsInUse.Find(pooledObject);
    return !rec || rec->handle.Get() != nullptr;
}

void BaseKestrinContext::DebugDependencyTree(std::string& text, GameObject* gameObject, int deep) const {
    if (!IsAlivePooled(gameObject))
        return;
    // One tab per level: a root at 1 gets one tab, its child two. The clamp keeps a negative depth
    // from becoming a huge size_t.
    text += std::string(static_cast<size_t>(std::max(deep, 0)), '\t');
    text += fmt::format("{0} (id = {1}),\n", gameObject->GetName(), gameObject->GetInstanceID());
    auto it = masterToChild.find(gameObject);
    if (it == masterToChild.end())
        return;
    for (GameObject* child : it->second)
        DebugDependencyTree(text, child, deep + 1);
}

void BaseKestrinContext::LogAdditionalInfo() const {
    // The report walks every registry, so it is built only when it will be logged.
    if (IsDebug || Engine::Log::IsDebugBuild())
        Engine::Log::Warning(DebugContext());
}

} // namespace Quorvane::Template::Kestrin::Core

#pragma once
#include "template/kestrin/core/OrderedMap.hpp"

#include "engine/core/object/GameObject.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {

// A pool of clones of one object template; the template's name is the pool's name.
class PoolConfig {
public:
    Engine::Ref<Engine::GameObject> Prefab;
    int InitialCount = 2;
    int MaximumCount = 100;
    // The concrete classes of the template's bean components, in order of first appearance.
    OrderedSet<const Engine::TypeInfo*> IBeanComponents;
    // The bean types of each bean component of the template, one component after the other.
    std::vector<const Engine::TypeInfo*> BeanTypes;

    Engine::GameObject* Wrapper() const { return wrapper.Get(); }
    void SetWrapper(Engine::GameObject* w) { wrapper = Engine::Ref<Engine::GameObject>(w); }
    int ItemsInUse() const { return itemsInUse; }
    void SetItemsInUse(int n) { itemsInUse = n; }

    // The types of BeanTypes, in order, of which a component of the class is an
    // instance. A type shared by several components is listed once per component
    // in BeanTypes; each component is registered under it once.
    const std::vector<const Engine::TypeInfo*>& TypesOf(const Engine::TypeInfo& componentClass) {
        auto it = typesOfClass.find(&componentClass);
        if (it != typesOfClass.end())
            return it->second;
        std::vector<const Engine::TypeInfo*> types;
        for (const Engine::TypeInfo* t : BeanTypes)
            if (componentClass.Is(*t) && std::find(types.begin(), types.end(), t) == types.end())
                types.push_back(t);
        return typesOfClass.emplace(&componentClass, std::move(types)).first->second;
    }

    // The pool's name, kept from creation so that it stays known if the template goes.
    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }

private:
    Engine::Ref<Engine::GameObject> wrapper;
    int itemsInUse = 0;
    std::string name;
    std::unordered_map<const Engine::TypeInfo*, std::vector<const Engine::TypeInfo*>> typesOfClass;
};

} // namespace Quorvane::Template::Kestrin::Core

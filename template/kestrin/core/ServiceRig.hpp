#pragma once
// A few services run alone, without a context (suites and benchmarks of the
// services): components on one kept-alive object, injected through their
// registered injection points and started in the order they were added.
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/world/World.hpp"

#include <string>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {

class ServiceRig {
public:
    explicit ServiceRig(const std::string& name = "Services") {
        root = Engine::GameObject::Create(name);
        // Inactive until started, as the container keeps its singletons.
        root->SetActive(false);
        Engine::DontDestroyOnLoad(root);
    }

    template <class T> T* Add() {
        T* c = root->AddComponent<T>();
        services.push_back(c);
        return c;
    }

    // Fills every injection point whose type one of the services has.
    void Wire() {
        for (Engine::Component* c : services)
            for (const Engine::TypeInfo* level = &c->GetType(); level; level = level->BaseClass())
                for (const Engine::InjectPoint& p : level->OwnInjectPoints()) {
                    if (p.kind != Engine::InjectKind::Single)
                        continue;
                    const Engine::TypeInfo& wanted = *p.valueType();
                    for (Engine::Component* s : services)
                        if (s != c && s->Is(wanted)) {
                            p.setSingle(c->As(*level), s->As(wanted));
                            break;
                        }
                }
    }

    // Wires, post-resolves in order of addition, then activates.
    void Start() {
        Wire();
        for (Engine::Component* c : services)
            if (auto* pr = c->As<IPostResolved>())
                pr->PostResolved();
        root->SetActive(true);
    }

    Engine::GameObject* Root() const { return root; }

private:
    Engine::GameObject* root;
    std::vector<Engine::Component*> services;
};

} // namespace Quorvane::Template::Kestrin::Core

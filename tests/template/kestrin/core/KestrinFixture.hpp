#pragma once
#include "tests/support/TestWorld.hpp"
#include "tests/template/kestrin/core/TestBeans.hpp"

#include "engine/core/world/World.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace KestrinTests {

// A context that starts only when told to, so that a test sees the failure itself
// (the engine logs exceptions of creation hooks and goes on).
class ManualContext : public BaseKestrinContext {
public:
    using BaseKestrinContext::InitBeans;
};

class KestrinTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        Journal::Clear();
        ASSERT_TRUE(tw.LoadSceneText("Main", R"({"objects": []})"));
    }

    // A root object of the active scene holding one component of T.
    template <class T> T* Root(const std::string& name, bool active = true) {
        Engine::GameObject* go = Engine::GameObject::Create(name);
        go->SetActive(false);
        T* t = go->AddComponent<T>();
        go->SetActive(active);
        return t;
    }
    template <class T> T* Child(Engine::GameObject* parent, const std::string& name, bool active = true) {
        Engine::GameObject* go = Engine::GameObject::Create(name, parent->GetTransform());
        go->SetActive(false);
        T* t = go->AddComponent<T>();
        go->SetActive(active);
        return t;
    }
    // An object template (outside every scene) holding one component of T.
    template <class T> T* Template(const std::string& name, bool active = false) {
        Engine::GameObject* go = tw.World().CreateTemplateObject(name, false);
        go->SetActive(active);
        return go->AddComponent<T>();
    }
    // A context on a new root object; `configure` sets its settings before it starts.
    template <class C> C* Context(const std::string& name, const std::function<void(C&)>& configure = {}) {
        Engine::GameObject* go = Engine::GameObject::Create(name);
        go->SetActive(false);
        C* c = go->AddComponent<C>();
        if (configure)
            configure(*c);
        go->SetActive(true);
        return c;
    }

    // Whether the start-up of the context on `objectName` failed with `message`.
    bool StartUpFailed(const std::string& objectName, const std::string& contextType,
                       const std::string& message) {
        return tw.Log().Contains(Engine::LogLevel::Error, "Exception in Awake of " + objectName +
                                                              " (Quorvane.Template.Kestrin.Core." +
                                                              contextType + "): " + message);
    }

    static std::vector<std::string> Calls() { return Journal::Calls(); }
    static std::vector<std::string> Names(const OrderedSet<IBean*>& beans) {
        std::vector<std::string> out;
        for (IBean* b : beans)
            out.push_back(ComponentOf(b)->GetName() + ":" + ComponentOf(b)->GetType().Name());
        return out;
    }
};

} // namespace KestrinTests

/*
 * Lets tests see which engine hooks ran and in what order. The hooks of a Recorder pass through
 * one private method, which adds a line to the journal and then calls the test's own callback. The
 * journal lasts as long as the process, so lines of an earlier test stay until it is cleared.
 */
#pragma once
// Behaviours that write every hook they receive into one shared journal.
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

#include <functional>
#include <string>
#include <vector>

namespace CoreTests {

struct Journal {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Add(const std::string& s) { Lines().push_back(s); }
    static void Clear() { Lines().clear(); }
};

class Recorder : public Engine::Behaviour {
    FF_OBJECT(Recorder)
public:
    std::string Tag = "R";
    int Value = 0;
    // May stay empty; Hook checks it before the call.
    std::function<void(Recorder*, const std::string&)> onHook;

    void Awake() override { Hook("Awake"); }
    void OnEnable() override { Hook("OnEnable"); }
    void Start() override { Hook("Start"); }
    void Update() override { Hook("Update"); }
    void LateUpdate() override { Hook("LateUpdate"); }
    void FixedUpdate() override { Hook("FixedUpdate"); }
    void OnDisable() override { Hook("OnDisable"); }
    void OnDestroy() override { Hook("OnDestroy"); }
    void OnApplicationPause(bool p) override { Hook(p ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Hook("Quit"); }

private:
    void Hook(const std::string& h) {
        // Gives "R:Awake" with the default tag. Written before the callback runs, so hooks set off
        // by the callback are journaled after this one.
        Journal::Add(Tag + ":" + h);
        if (onHook)
            onHook(this, h);
    }
};

// Only the creation hook: never placed in the per-frame lists.
class Quiet : public Engine::Behaviour {
    FF_OBJECT(Quiet)
public:
    int awakes = 0;
    void Awake() override { ++awakes; }
};

} // namespace CoreTests

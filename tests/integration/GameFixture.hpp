#pragma once
// A headless run of the game scene (which loads the global scene first),
// driven through the input system like a player's finger.
#include "tests/support/TestWorld.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Math.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Testing {

class GameFixture : public ::testing::Test {
public:
    // An active object by "Root/Child" path in any loaded scene; none otherwise.
    static Engine::GameObject* Active(const std::string& path);
    // The text of the label at `path`; "<none>" when there is no active label there.
    static std::string TextOf(const std::string& path);
    // Whether the loading screen covers the game.
    static bool LoadingShown();
    // Steps frames of `dt` until `done` holds or `seconds` of unscaled time have passed.
    bool WaitFor(const std::function<bool()>& done, float seconds = 5, float dt = 1.0f / 30.0f);
    // Presses and releases the pointer over the widget at `path`; false when it is not on screen.
    bool Tap(const std::string& path);
    // Presses and releases the back key.
    void Back();
    // The bean of the scene context, or none while the scene is not up.
    template <class T> static T* Bean();
    // Waits for an advertisement after a result and closes it as a player would; true when none is left.
    bool CloseAds();
    // Tap Start and wait for the girl to be in play (down from the airplane).
    void StartLevel();
    // Clip names of the sounds playing now.
    static std::vector<std::string> PlayingClips();
    // Destroys every thrown object that is not a coin (the thrower "disabled" for obstacles).
    static void RemoveThrownObstacles();
    static void RemoveAllThrown();

protected:
    TestWorld tw;

    // Loads "Game" and waits for its menu.
    void SetUp() override;
};

} // namespace Testing

#include "template/kestrin/core/SceneContext.hpp"

template <class T> T* Testing::GameFixture::Bean() {
    try {
        return Quorvane::Template::Kestrin::Core::SceneContext::Instance().GetBean<T>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

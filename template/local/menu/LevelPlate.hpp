#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <vector>

namespace Quorvane::Template::Local::Menu {

// One level on the menu's path: its number and the best stars won on it, in
// the look of its state (won, the one to play next, or still to come).
class LevelPlate : public Engine::Behaviour {
    FF_OBJECT(LevelPlate)
public:
    enum class State { Won, Next, Locked };

    // Scene settings.
    Engine::Ref<Engine::Image> face;
    Engine::Ref<Engine::Text> number;
    // Three stars; the ones not won (all of them on a level still to play) show as dim slots.
    std::vector<Engine::Ref<Engine::Image>> stars;
    Engine::Color wonColor{1, 1, 1, 0.94f};
    Engine::Color nextColor{1.0f, 0.55f, 0.2f, 1};
    Engine::Color lockedColor{0.55f, 0.6f, 0.72f, 0.7f};
    Engine::Color starColor{1, 0.8f, 0.25f, 1};
    Engine::Color slotColor{0.3f, 0.34f, 0.45f, 0.35f};

    // `level` zero-based (shown as level + 1).
    void Show(int level, int bestStars, State state);

    int ShownLevel() const { return shownLevel; }
    int ShownStars() const { return shownStars; }
    State ShownState() const { return shownState; }

private:
    int shownLevel = -1;
    int shownStars = 0;
    State shownState = State::Locked;
};

} // namespace Quorvane::Template::Local::Menu

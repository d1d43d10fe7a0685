#pragma once
#include "app/autoplay/Pilot.hpp"
#include "engine/core/object/Transform.hpp"

#include <vector>

namespace App::Autoplay {

// The steering bot that reads the game's own state: where every thrown object
// will cross her height and when, and where the throws still to come can
// cross. It keeps her far from those crossings and near coins; no player
// could see this much, so it shows whether a level can be won at all.
class ExpertPilot : public Pilot {
public:
    void Begin(uint64_t seed) override;
    void Fly(Finger& finger, double now) override;

private:
    // What the steering sees in a frame: where the point and she are (world x
    // and z), the play area, her speed, and the crossings of her height to come.
    struct Threat {
        Engine::Vector2 at;
        float seconds;
        bool coin;
    };
    struct Sight {
        Engine::Vector2 point{0};
        Engine::Vector2 girl{0};
        Engine::RectTransform::Rect zone;
        float speed = 0;
        std::vector<Threat> threats;
        std::vector<Engine::Vector2> descent;
    };
    // How far from where it came down the bot's finger is held.
    static constexpr float DragPixels = 80;

    Engine::Vector2 BestPoint(const Sight& s) const;
    void DragTowards(Finger& finger, const Engine::Vector2& go);

    Sight sight;
    Engine::Vector2 goal{0};
    bool hasGoal = false;
};

} // namespace App::Autoplay

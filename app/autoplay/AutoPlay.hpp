#pragma once
#include "engine/core/object/Transform.hpp"
#include "engine/core/util/Math.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace App::Autoplay {

// A player for the game scene that goes through the real input path: it taps
// Start where the button is on screen, steers with pointer drags away from the
// thrown obstacles that will cross the girl's height and towards coins, and
// after each result taps Menu for the next run. One line per run, then a summary.
class AutoPlay {
public:
    struct Options {
        int runs = 1;
        uint64_t seed = 1;
        // False: taps Start and never steers (the level's difficulty check).
        bool steer = true;
        // A folder for screenshots of the menu, the play and the result (first run only).
        std::string shotsDir;
        // One line per run on stdout.
        bool print = true;
        // Game seconds after which a run without a result counts as lost.
        double runLimit = 120;
    };
    struct Run {
        bool won = false;
        bool timedOut = false;
        int coins = 0;
        double seconds = 0;
    };

    // Writes the current frame to a PNG file; false when it cannot.
    using Screenshot = std::function<bool(const std::string& file)>;

    AutoPlay(Options options, Screenshot screenshot = {});

    // Looks at the frame just run and queues the input of the next one; false once every run is over.
    bool AfterFrame();

    const std::vector<Run>& Runs() const { return runs; }
    int Wins() const;
    // The summary line.
    std::string Summary() const;

private:
    enum class Phase { WaitMenu, Playing, Result, Leaving, Done };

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

    void WaitMenu(double now);
    void Play(double now);
    // True while the bot gives the first level its first drag.
    bool Nudge();
    // False once every run is over.
    bool LookAtResult(double now);
    void Tap(const Engine::Vector2& at);
    void Steer();
    Engine::Vector2 BestPoint(const Sight& s) const;
    void DragTowards(const Engine::Vector2& go);
    void Release();
    void Shot(const std::string& name);
    bool ButtonCentre(const std::string& path, Engine::Vector2& out) const;
    // Whether an advertisement covers the game, and where its close button is (x < 0: none yet).
    bool AdInTheWay(Engine::Vector2& close) const;

    Options options;
    Screenshot screenshot;
    Phase phase = Phase::WaitMenu;
    std::vector<Run> runs;
    double phaseStart = 0; // unscaled time
    double adSince = -1;   // unscaled time an ad came up over the result, or -1
    bool resultShot = false;
    double runStart = 0; // game time at Start
    bool pressed = false;
    // The first-level drag that starts the thrower: 0 before it, 3 once done.
    int nudge = 0;
    bool tapUp = false;
    Engine::Vector2 tapAt{0};
    Engine::Vector2 anchor{0};
    bool menuShot = false;
    Engine::Vector2 goal{0};
    bool hasGoal = false;
    int nextShot = 0;
};

} // namespace App::Autoplay

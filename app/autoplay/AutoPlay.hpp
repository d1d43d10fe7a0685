#pragma once
#include "app/autoplay/Finger.hpp"
#include "app/autoplay/Pilot.hpp"
#include "engine/core/util/Math.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace App::Autoplay {

// A player for the game scene that goes through the real input path: it taps
// Start where the button is on screen, lets its pilot steer her with pointer
// drags, and after each result taps Menu for the next run. One line per run,
// then a summary. It never opens the shop and leaves every rewarded video it
// is offered, so its figures stay comparable.
class AutoPlay {
public:
    // Who steers: the expert reads where every throw will cross (whether a level
    // can be won); the human sees only the screen, with a person's reaction
    // and aim (how hard a level is); the idle one never steers.
    enum class Bot { Expert, Human, Idle };
    // The names the command line takes, "expert", "human" and "idle"; false for another.
    static bool BotNamed(const std::string& name, Bot& out);

    struct Options {
        int runs = 1;
        uint64_t seed = 1;
        Bot bot = Bot::Expert;
        // The level every run plays, numbered as shown (1 is the first); 0 goes
        // on from the stored progress, one level after another as they are won.
        int level = 0;
        // A folder for screenshots of the menu, the play and the result (first run only).
        std::string shotsDir;
        // One line per run on stdout.
        bool print = true;
        // Game seconds after which a run without a result counts as lost.
        double runLimit = 120;
    };
    struct Run {
        int level = 0; // as shown
        bool won = false;
        bool timedOut = false;
        int coins = 0;
        double seconds = 0;
    };

    // Writes the current frame to a PNG file; false when it cannot.
    using Screenshot = std::function<bool(const std::string& file)>;

    AutoPlay(Options options, Screenshot screenshot = {});
    ~AutoPlay();

    // Looks at the frame just run and queues the input of the next one; false once every run is over.
    bool AfterFrame();

    const std::vector<Run>& Runs() const { return runs; }
    int Wins() const;
    // The summary line.
    std::string Summary() const;

private:
    enum class Phase { WaitMenu, Playing, Result, Leaving, Done };

    void WaitMenu(double now);
    void Play(double now);
    void EndRun(bool won, bool lost, double played);
    // True while the bot gives the first level its first drag.
    bool Nudge();
    // False once every run is over.
    bool LookAtResult(double now);
    // Puts the asked level in the stored progress, where the level flow reads it.
    void SetLevel() const;
    void Shot(const std::string& name);
    bool ButtonCentre(const std::string& path, Engine::Vector2& out) const;
    // Whether an advertisement covers the game, and where its close button is (x < 0: none yet).
    bool AdInTheWay(Engine::Vector2& close) const;
    // Closes an advertisement over the game as a player would; true while one is there.
    bool DealWithAd(double now);

    Options options;
    Screenshot screenshot;
    std::unique_ptr<Pilot> pilot;
    Finger finger;
    Phase phase = Phase::WaitMenu;
    std::vector<Run> runs;
    double phaseStart = 0; // unscaled time
    double adSince = -1;   // unscaled time an ad came up, or -1
    bool resultShot = false;
    double runStart = 0; // game time at Start
    bool menuShot = false;
    int nextShot = 0;
    int playingLevel = 0; // as shown, once the level flow has started it
    // The first-level drag that starts the thrower: 0 before it, 3 once done.
    int nudge = 0;
};

} // namespace App::Autoplay

#pragma once
#include "app/autoplay/Pilot.hpp"
#include "engine/core/object/Transform.hpp"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace App::Autoplay {

// A bot that plays as a person does, to measure how hard a level is for one.
// It sees only the frame: her body and the warning rings drawn where thrown
// objects will cross her height, where the camera shows them, on the part
// of the screen that neither the heads-up display nor the banner covers. It
// does not know where anything goes before its ring shows, and reads how
// soon from how firmly the ring is drawn. It acts on what it saw a reaction
// time ago, takes a fresh look about ten times a second, keeps in mind where
// its own drag is taking her, drags with a finger that slides at a finger's
// speed for a drag's length, and misses the direction it means by a hand's
// error. What it draws from chance comes from a source of its own, so the
// game's own draws stay those of the seed.
//
// The figures below are fixed from what people do, not fitted to the
// results of any level: measuring levels against a bot tuned to win them
// would say nothing.
class HumanPilot : public Pilot {
public:
    // From a thing showing on the screen to the finger starting to answer it:
    // a simple visual reaction of an adult, 200 to 300 ms.
    static constexpr double ReactionSeconds = 0.25;
    static constexpr double ReactionSpread = 0.05; // drawn evenly, plus or minus, for each look
    // An aimed movement is corrected about ten times a second.
    static constexpr double LookSeconds = 0.1;
    // Spread (one standard deviation) of a drag's direction about the one meant.
    static constexpr float AimSpreadDegrees = 12;
    // A drag is 1 to 2.5 cm of a phone's glass: 15 to 35 % of a 6.5 cm wide screen.
    static constexpr float DragShortest = 0.15f, DragLongest = 0.35f; // of the screen width
    // A finger slides about 20 cm a second: three widths of a phone's screen.
    static constexpr float FingerSpeed = 3; // screen widths a second
    // Where on her plane one judges a thing to be (one standard deviation, world units:
    // about a tenth of her body's length).
    static constexpr float SeeingSpread = 0.2f;
    // Where she is, as the player keeps it in mind: carried by their own drag,
    // pulled towards where they see her body; a swinging body is followed by
    // where it swings about, so the eye's pull is slow (a share a second).
    static constexpr float SightPull = 1.5f;
    // How soon a ring's object arrives is read from how firmly the ring is
    // drawn, against the warning time a player learns from a few throws;
    // such short intervals are judged with an error of about 15 %, one error
    // for each ring as long as it stays in sight.
    static constexpr float TimingSpread = 0.15f;

    void Begin(uint64_t seed) override;
    void Fly(Finger& finger, double now) override;

private:
    // A warning ring on the screen: where it lies on her plane (world x and
    // z) and in how many seconds its object is judged to arrive.
    struct Ring {
        Engine::Vector2 at{0};
        float seconds = 0;
        bool coin = false;
    };
    // A ring followed from look to look: when it was last in sight, and the
    // error this player makes in timing it.
    struct Followed {
        int64_t id;
        double last;
        float timing;
    };
    // One frame as the player saw it.
    struct View {
        double time = -1;
        bool herSeen = false;
        Engine::Vector2 her{0};
        std::vector<Ring> rings;
    };
    // A ring as the player judges it when deciding.

    void Look(double now);
    // The ring of object `id`, drawn as firm as `seconds` before its
    // crossing: in how many seconds its object is judged to arrive.
    float Judge(int64_t id, double now, float seconds);
    // The newest view at least `age` seconds old, or none.
    const View* ViewAged(double now, double age) const;
    void Follow(const Finger& finger, double now);
    void Decide(double now, Finger& finger);
    Engine::Vector2 BestPoint(const Engine::Vector2& her) const;
    void Slide(Finger& finger, double now);
    // The usable part of the screen in pixels: below the heads-up display, above the banner.
    static Engine::RectTransform::Rect Visible();

    std::mt19937_64 rng;
    // The last second of views, oldest overwritten first.
    std::array<View, 64> views;
    size_t newest = 0;
    double nextLook = 0;
    double lastSlide = -1;
    std::vector<Followed> followed;
    const std::vector<Ring>* judged = nullptr; // the rings of the view decided on
    Engine::RectTransform::Rect zone;
    float speed = 5;
    Engine::Vector2 settle{0};
    bool placed = false;
    Engine::Vector2 goal{0};
    bool hasGoal = false;
    // The stroke in progress: the direction meant (in screen axes), the one
    // the hand gives, and where the finger is headed.
    Engine::Vector2 meant{0};
    Engine::Vector2 target{0};
};

} // namespace App::Autoplay

#pragma once
#include "engine/core/asset/Assets.hpp"
#include "engine/core/reflect/TypeInfo.hpp"
#include "engine/core/util/Math.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

// One object template the thrower may pick, and how often against the others.
struct LevelThrow {
    FF_STRUCT(LevelThrow)
    // The template's asset name ("Crate").
    std::string Item;
    float Weight = 1;
};

enum class CoinShape { Line = 0, Arc = 1, Ring = 2 };

// Coins thrown one after another so that where they cross her height draws a
// shape she can follow. Points are in the play area's own measure: -1 and 1
// are its edges (x: left to right, y: near to far).
struct CoinPattern {
    FF_STRUCT(CoinPattern)
    CoinShape Shape = CoinShape::Line;
    // Seconds after throwing starts when its first coin is thrown.
    float At = 5;
    int Count = 6;
    // Line and arc: from `From` to `To`; the arc bulges sideways by `Bend`
    // (in the same measure, to the left of its way). Ring: around `From`.
    Engine::Vector2 From{-0.6f, -0.4f};
    Engine::Vector2 To{0.6f, 0.4f};
    float Bend = 0.5f;
    // Ring: its radius in world units.
    float Radius = 1.2f;
    // Seconds between two of its coins (0: all at once).
    float Spacing = 0.2f;
    // An obstacle is thrown with its middle coin, crossing right beside it.
    bool Risky = false;
};

// What makes one level differ from another.
struct LevelDesign {
    FF_STRUCT(LevelDesign)
    // How far below its stop the finish starts, in world units (it rises at its own speed).
    float Length = 117;
    // Seconds from the start of throwing to the first throw, then the range of the intervals.
    float FirstThrow = 1;
    float IntervalMin = 0.1f;
    float IntervalMax = 2;
    // Speed of the common kinds, units per second; a kind's own speed is scaled by Speed / 20.
    float Speed = 20;
    // Seconds every throw is on screen before it crosses her height.
    float Lead = 1.2f;
    // The first obstacles of the level are aimed away from her.
    int Teach = 3;
    // The templates thrown at random, with their weights: the kinds unlocked so far.
    std::vector<LevelThrow> Throws;
    std::vector<CoinPattern> Coins;

    float TotalWeight() const;
};

// The level designs, a data asset (assets/data/Levels.json):
// {"type": "Game.LevelCatalog", "Levels": [{...level 1...}, ...], "Ceiling": {...}}
// Past the authored levels, a level is made from its number: the last
// authored one, growing harder level by level towards `Ceiling`.
class LevelCatalog : public Engine::Asset {
    FF_OBJECT(LevelCatalog)
public:
    std::vector<LevelDesign> Levels;
    // The hardest a made level gets: its intervals, speed, lead and teaching.
    LevelDesign Ceiling;
    // Made levels reach the ceiling after this many levels past the authored ones.
    int LevelsToCeiling = 40;
    // Kinds a made level may add to the last authored level's throws (asset names).
    std::vector<LevelThrow> Extra;

    // The design of the zero-based level `level` (the stored "level"). Made
    // levels are drawn from the level number alone: the same number, the same level.
    LevelDesign Design(int level) const;
    // What is wrong with the catalog, naming the level and the item; empty when sound.
    std::string Problem() const;
};

// The level design a game without a catalog plays (the first level's timings and chances).
LevelDesign DefaultLevel();

// A seed for a level's own random stream: the run's seed and the level number
// mixed, so two levels differ and one level twice is the same.
uint64_t LevelSeed(uint64_t runSeed, int level);

} // namespace Game

FF_ENUM(Game::CoinShape, "Game.CoinShape", {"Line", 0}, {"Arc", 1}, {"Ring", 2})

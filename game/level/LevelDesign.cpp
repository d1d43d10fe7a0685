/*
 * Supplies the design of a level by its number and checks the catalog the designs come from.
 * Design hands out an authored level as it stands; past the last one it copies that level, moves
 * its numbers towards Ceiling and draws variation and new coin patterns from one random stream.
 * That stream is seeded by the level number alone and read in a fixed order, so an added, removed
 * or moved draw changes what follows it in every made level. The tables at the end tie the fields
 * to their names in the data.
 */
#include "game/level/LevelDesign.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace Game {

// A negative weight counts as 0, so it cannot cancel another: weights 2 and -2 sum to 2, not 0.
float LevelDesign::TotalWeight() const {
    float sum = 0;
    for (const LevelThrow& t : Throws)
        sum += std::max(0.0f, t.Weight);
    return sum;
}

LevelDesign DefaultLevel() {
    LevelDesign d;
    // The thrower's own list decides what is thrown when the design names nothing.
    return d;
}

// Unsigned overflow wraps here by design. Each step can be undone (odd multipliers, xor with a
// shifted self), so under one run seed two different levels never get the same result.
uint64_t LevelSeed(uint64_t runSeed, int level) {
    // splitmix64 over the pair: neighbouring seeds and levels give unrelated streams.
    uint64_t z = runSeed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(static_cast<int64_t>(level)) +
                 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

float Lerp(float a, float b, float f) {
    return a + (b - a) * f;
}

float Draw(std::mt19937_64& g, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(g);
}

// A coin pattern of a made level: a shape at a time, somewhere in the play area.
CoinPattern MadePattern(std::mt19937_64& g, float at, bool risky) {
    CoinPattern p;
    // The bounds are the first and last values of CoinShape; a new shape needs a higher one and
    // its own case below.
    p.Shape = static_cast<CoinShape>(std::uniform_int_distribution<int>(0, 2)(g));
    p.At = at;
    p.Risky = risky;
    // Side mirrors a line or an arc: 1 runs it left to right, -1 right to left.
    const float side = Draw(g, 0, 1) < 0.5f ? -1.0f : 1.0f;
    switch (p.Shape) {
    case CoinShape::Line:
        p.Count = 6;
        p.From = {-0.7f * side, Draw(g, -0.7f, 0.7f)};
        p.To = {0.7f * side, Draw(g, -0.7f, 0.7f)};
        break;
    case CoinShape::Arc:
        p.Count = 7;
        p.From = {-0.7f * side, Draw(g, -0.6f, -0.2f)};
        p.To = {0.7f * side, Draw(g, 0.2f, 0.6f)};
        // The bulge is measured to the left of the way, which flips with the direction;
        // multiplying by side keeps it towards the far edge both times.
        p.Bend = Draw(g, 0.3f, 0.6f) * side;
        break;
    case CoinShape::Ring:
        p.Count = 8;
        p.From = {Draw(g, -0.4f, 0.4f), Draw(g, -0.5f, 0.5f)};
        p.Radius = 1.1f;
        // Eight coins 0.08 seconds apart: the last is thrown 0.56 seconds after the first.
        p.Spacing = 0.08f;
        break;
    }
    return p;
}

} // namespace

LevelDesign LevelCatalog::Design(int level) const {
    if (Levels.empty())
        return DefaultLevel();
    level = std::max(0, level);
    if (static_cast<size_t>(level) < Levels.size())
        return Levels[static_cast<size_t>(level)];
    const LevelDesign& last = Levels.back();
    // Counts from 1: with 10 authored levels, level 10 is the first made one, and at 40 levels to
    // the ceiling its f is 1/40 = 0.025. From level 49 on f stays 1.
    const int past = level - static_cast<int>(Levels.size()) + 1;
    const float f =
        std::min(1.0f, static_cast<float>(past) / static_cast<float>(std::max(1, LevelsToCeiling)));
    // Drawn from the level number alone: level 37 is the same level in every run.
    std::mt19937_64 g(LevelSeed(0x4C6576656C73ull, level));
    LevelDesign d = last;
    d.Length = Lerp(last.Length, Ceiling.Length, f) * Draw(g, 0.94f, 1.06f);
    d.FirstThrow = last.FirstThrow;
    d.IntervalMin = Lerp(last.IntervalMin, Ceiling.IntervalMin, f);
    d.IntervalMax = Lerp(last.IntervalMax, Ceiling.IntervalMax, f) * Draw(g, 0.92f, 1.04f);
    // The draw above can push the maximum under the minimum: 1.0 and 1.05 * 0.92 = 0.966 would be
    // an empty range, so it is lifted to 1.05.
    d.IntervalMax = std::max(d.IntervalMax, d.IntervalMin + 0.05f);
    d.Speed = Lerp(last.Speed, Ceiling.Speed, f) * Draw(g, 0.96f, 1.04f);
    // The variation may not undercut the ceiling's lead: at f = 1 a lead of 0.8 * 0.97 = 0.776
    // goes back to 0.8.
    d.Lead = std::max(Ceiling.Lead, Lerp(last.Lead, Ceiling.Lead, f) * Draw(g, 0.97f, 1.03f));
    d.Teach = static_cast<int>(
        std::lround(Lerp(static_cast<float>(last.Teach), static_cast<float>(Ceiling.Teach), f)));
    // The same kinds, their mix shifted a little from level to level, and the
    // extra kinds coming in as the levels grow.
    for (LevelThrow& t : d.Throws)
        t.Weight *= Draw(g, 0.75f, 1.25f);
    // Extra kinds fade in with f: at f = 0.25 a weight of 2 becomes 0.375 to 0.625. One that ends
    // at 0 is left out.
    for (const LevelThrow& extra : Extra) {
        LevelThrow t = extra;
        t.Weight *= f * Draw(g, 0.75f, 1.25f);
        if (t.Weight > 0)
            d.Throws.push_back(t);
    }
    // The copy still holds the last authored level's patterns.
    d.Coins.clear();
    const int patterns = 3 + std::uniform_int_distribution<int>(0, 2)(g);
    const float span = std::max(8.0f, d.Length / 3.0f - 10.0f);
    for (int i = 0; i < patterns; ++i) {
        // Each pattern starts within 0.1 to 0.6 of its own slot, so starts stay in order and at
        // least half a slot apart. Length 117 gives a span of 29; with 3 patterns the first starts
        // between about 4 and 8.8 seconds.
        const float at =
            3.0f + span * (static_cast<float>(i) + Draw(g, 0.1f, 0.6f)) / static_cast<float>(patterns);
        // The risky draw is an argument, so it is taken before the pattern's own draws. Its chance
        // grows from 0.3 towards 0.7.
        d.Coins.push_back(MadePattern(g, at, Draw(g, 0, 1) < 0.3f + 0.4f * f));
    }
    return d;
}

// Stops at the first problem found. Levels are numbered from 1 in the messages, while Design
// counts from 0.
std::string LevelCatalog::Problem() const {
    auto check = [&](const LevelDesign& d, const std::string& which) -> std::string {
        // Written as a negated comparison, here and below, so that a NaN is refused too.
        if (!(d.Length > 0))
            return which + ": \"Length\" must be above 0";
        if (!(d.FirstThrow >= 0))
            return which + ": \"FirstThrow\" must not be negative";
        if (!(d.IntervalMin > 0) || !(d.IntervalMax >= d.IntervalMin))
            return which + ": the intervals need 0 < \"IntervalMin\" <= \"IntervalMax\"";
        if (!(d.Speed > 0))
            return which + ": \"Speed\" must be above 0";
        if (!(d.Lead >= 0.7f))
            return which + ": \"Lead\" must be at least 0.7 seconds (a throw must be seen before it arrives)";
        if (d.Teach < 0)
            return which + ": \"Teach\" must not be negative";
        for (size_t i = 0; i < d.Throws.size(); ++i) {
            const LevelThrow& t = d.Throws[i];
            const std::string item = which + ": throw " + std::to_string(i + 1);
            if (t.Item.empty())
                return item + " names no template";
            if (!(t.Weight >= 0))
                return item + " (\"" + t.Item + "\") has a negative weight";
            if (!Engine::AssetDatabase::LoadTemplate(t.Item))
                return item + ": there is no object template \"" + t.Item + "\"";
        }
        // An empty list passes, since the thrower then uses its own; a list with nothing to pick
        // from does not.
        if (!d.Throws.empty() && !(d.TotalWeight() > 0))
            return which + ": every throw has weight 0";
        for (size_t i = 0; i < d.Coins.size(); ++i) {
            const CoinPattern& c = d.Coins[i];
            const std::string item = which + ": coin pattern " + std::to_string(i + 1);
            if (c.Count < 1)
                return item + " has no coins";
            if (!(c.At >= 0) || !(c.Spacing >= 0))
                return item + ": \"At\" and \"Spacing\" must not be negative";
        }
        return {};
    };
    if (Levels.empty())
        return GetName() + ": no levels";
    for (size_t i = 0; i < Levels.size(); ++i)
        if (std::string p = check(Levels[i], GetName() + ": level " + std::to_string(i + 1)); !p.empty())
            return p;
    // The ceiling must pass the same checks as a level, even for fields Design does not read from
    // it.
    if (std::string p = check(Ceiling, GetName() + ": \"Ceiling\""); !p.empty())
        return p;
    for (size_t i = 0; i < Extra.size(); ++i)
        if (Extra[i].Item.empty() || !Engine::AssetDatabase::LoadTemplate(Extra[i].Item))
            return GetName() + ": extra throw " + std::to_string(i + 1) + ": there is no object template \"" +
                   Extra[i].Item + "\"";
    if (LevelsToCeiling < 1)
        return GetName() + ": \"LevelsToCeiling\" must be at least 1";
    return {};
}

FF_STRUCT_TYPE(LevelThrow, "Game.LevelThrow") {
    t.Field("Item", &LevelThrow::Item).Field("Weight", &LevelThrow::Weight);
}

FF_STRUCT_TYPE(CoinPattern, "Game.CoinPattern") {
    t.Field("Shape", &CoinPattern::Shape)
        .Field("At", &CoinPattern::At)
        .Field("Count", &CoinPattern::Count)
        .Field("From", &CoinPattern::From)
        .Field("To", &CoinPattern::To)
        .Field("Bend", &CoinPattern::Bend)
        .Field("Radius", &CoinPattern::Radius)
        .Field("Spacing", &CoinPattern::Spacing)
        .Field("Risky", &CoinPattern::Risky);
}

FF_STRUCT_TYPE(LevelDesign, "Game.LevelDesign") {
    t.Field("Length", &LevelDesign::Length)
        .Field("FirstThrow", &LevelDesign::FirstThrow)
        .Field("IntervalMin", &LevelDesign::IntervalMin)
        .Field("IntervalMax", &LevelDesign::IntervalMax)
        .Field("Speed", &LevelDesign::Speed)
        .Field("Lead", &LevelDesign::Lead)
        .Field("Teach", &LevelDesign::Teach)
        .Field("Throws", &LevelDesign::Throws)
        .Field("Coins", &LevelDesign::Coins);
}

// The quoted names are the keys used in the catalog's JSON, so renaming one means changing the
// data with it.
FF_TYPE(LevelCatalog, "Game.LevelCatalog", Engine::Asset) {
    t.Field("Levels", &LevelCatalog::Levels)
        .Field("Ceiling", &LevelCatalog::Ceiling)
        .Field("LevelsToCeiling", &LevelCatalog::LevelsToCeiling)
        .Field("Extra", &LevelCatalog::Extra);
}

} // namespace Game

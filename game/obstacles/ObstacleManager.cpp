/*
 * Runs a level's throwing against a clock of game time: Update counts the seconds, throws one
 * drawn item whenever the current interval is over, and then releases the coins whose pattern time
 * has come. A throw picks a template, chooses a point (x, z) at her height, clones the template
 * and hands the clone's Obstacle its flight. The random choices all use one seeded stream, so
 * adding, dropping or reordering a draw changes the throws after it. BeginLevel must come before
 * StartGame, because StartGame only lets the clock run and resets nothing.
 */
#include "game/obstacles/ObstacleManager.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "game/feedback/GameEvents.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/WayLine.hpp"
#include "game/player/PlayArea.hpp"
#include "game/scenery/AirPlaneFlying.hpp"

#include <algorithm>
#include <cmath>

namespace Game {

namespace {
constexpr float Tau = 6.28318531f;
// Teaching throws keep at least this far (x and z) from her.
constexpr float TeachDistance = 2.5f;
} // namespace

void ObstacleManager::BeginLevel(int level) {
    // Set first, so that a missing or faulty catalog still leaves a complete design to play.
    design = DefaultLevel();
    if (!Levels.empty()) {
        const LevelCatalog* catalog = Engine::AssetDatabase::Load<LevelCatalog>(Levels);
        if (!catalog)
            Engine::Log::Error("{0}: the level designs \"{1}\" cannot be used; the level plays the first "
                               "level's timings",
                               GetGameObject()->GetName(), Levels);
        else if (const std::string problem = catalog->Problem(); !problem.empty())
            Engine::Log::Error("{0}; the level plays the first level's timings", problem);
        else
            design = catalog->Design(level);
    }
    // Reseeding makes a level's draws independent of how many values earlier levels used.
    stream.seed(LevelSeed(Engine::Random::Seed(), level));
    timeSpawn = design.FirstThrow;
    timerSpawn = 0;
    sinceStart = 0;
    thrown.clear();
    obstaclesThrown = 0;
    // One counter of released coins for each pattern, sharing its index with design.Coins.
    // coinsThrown is not reset here, since it runs on across levels.
    coinsOfPattern.assign(design.Coins.size(), 0);
}

float ObstacleManager::Draw(float min, float max) {
    // Both ends included, as the shared source draws.
    const uint64_t bits = stream() >> 40;
    // The shift leaves 24 bits, so the largest value is 16777215 and divides to exactly 1, which
    // gives `max`; zero gives `min`.
    return min + (max - min) * static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

int ObstacleManager::DrawIndex(int count) {
    // A count of 0 or 1 takes nothing from the stream. Zero also returns index 0, so callers must
    // rule out an empty list first.
    if (count <= 1)
        return 0;
    return static_cast<int>(stream() % static_cast<uint64_t>(count));
}

void ObstacleManager::Update() {
    if (!isSpawn)
        return;
    const float dt = Engine::Time::DeltaTime();
    timerSpawn += dt;
    sinceStart += dt;
    // At most one interval throw a frame: the timer restarts from zero and time past the interval
    // is not carried over.
    if (timeSpawn <= timerSpawn) {
        timeSpawn = Draw(design.IntervalMin, design.IntervalMax);
        timerSpawn = 0;
        Throw();
    }
    ThrowCoins();
}

// Draws again, up to 16 times, while `obstacleOnly` is set and the result is a coin or null.
// Without it the first draw is returned as it is, even null, so callers have to check.
Engine::GameObject* ObstacleManager::PickItem(bool obstacleOnly) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        Engine::GameObject* item = nullptr;
        if (design.Throws.empty()) {
            if (AllItem.empty())
                return nullptr;
            item = AllItem[static_cast<size_t>(DrawIndex(static_cast<int>(AllItem.size())))].Get();
        } else {
            float at = Draw(0, design.TotalWeight());
            // Stands when rounding leaves the draw just above the last weight and the loop picks
            // nothing.
            const LevelThrow* pick = &design.Throws.back();
            for (const LevelThrow& t : design.Throws) {
                const float w = std::max(0.0f, t.Weight);
                // Walks the weights, taking each from the draw: with weights 3 and 1, a draw of
                // 3.5 passes the first, leaves 0.5 and picks the second. The test for w > 0 keeps
                // a draw of exactly 0 from picking an entry without weight.
                if (w > 0 && at <= w) {
                    pick = &t;
                    break;
                }
                at -= w;
            }
            item = Engine::AssetDatabase::LoadTemplate(pick->Item);
        }
        if (!obstacleOnly || (item && item->GetLayer() != Layers::Coin()))
            return item;
    }
    return nullptr;
}

Engine::GameObject* ObstacleManager::Clone(Engine::GameObject* item) {
    const Engine::Transform* spawn = SpawnPoint.Get();
    // For an unaimed throw this is where the flight starts; a planned one is placed anew by its
    // Launch.
    const Engine::Vector3 at = spawn ? spawn->GetPosition() : GetTransform()->GetPosition();
    Engine::GameObject* clone = Engine::Instantiate(item, at, Engine::Quaternion(1, 0, 0, 0), nullptr);
    if (clone)
        clone->GetTransform()->SetParent(nullptr);
    return clone;
}

// Returns x and world z, the latter in the vector's y. Without bottom points it is the origin, and
// no value is drawn.
Engine::Vector2 ObstacleManager::CrossingFor(bool teach) {
    const WayLine* line = Bottom.Get();
    std::vector<Engine::Vector2> points;
    if (line)
        for (const auto& p : line->Lines)
            if (const Engine::Transform* t = p.Get())
                points.emplace_back(t->GetPosition().x, t->GetPosition().z);
    if (points.empty())
        return {0, 0};
    if (teach)
        if (const Engine::GameObject* girl = Character.Get()) {
            // A first throw shows what comes without hitting: one of the spots well away from her.
            const Engine::Vector3 g = girl->GetTransform()->GetPosition();
            const Engine::Vector2 her(g.x, g.z);
            std::vector<Engine::Vector2> away;
            for (const Engine::Vector2& p : points)
                if (glm::length(p - her) >= TeachDistance)
                    away.push_back(p);
            // She is within reach of all the points, so the farthest is taken without a draw.
            if (away.empty()) {
                auto far = std::max_element(points.begin(), points.end(), [&](auto& a, auto& b) {
                    return glm::length(a - her) < glm::length(b - her);
                });
                return *far;
            }
            return away[static_cast<size_t>(DrawIndex(static_cast<int>(away.size())))];
        }
    return points[static_cast<size_t>(DrawIndex(static_cast<int>(points.size())))];
}

// Maps a fraction of the play area to world x and z: 0 is the centre, -1 and 1 are near the edges.
// Without an area it is scaled about the origin and not clamped.
Engine::Vector2 ObstacleManager::AreaPoint(Engine::Vector2 f) const {
    const PlayArea* area = Area.Get();
    if (!area)
        return f * Engine::Vector2(2.0f, 4.5f);
    const Engine::RectTransform::Rect r = area->World();
    // A little inside the edges: a coin on the edge is half out of her reach.
    const float hx = r.width * 0.45f, hz = r.height * 0.45f;
    // With a width of 4, hx is 1.8, so a fraction of 1 lands 0.2 inside the edge.
    return {r.x + r.width / 2 + std::clamp(f.x, -1.0f, 1.0f) * hx,
            r.y + r.height / 2 + std::clamp(f.y, -1.0f, 1.0f) * hz};
}

// False means there was no item or no character; a clone that could not be made still returns
// true. The crossing takes her height at this moment, so it does not follow her later.
bool ObstacleManager::Planned(Engine::GameObject* item, Engine::Vector2 at, bool patterned) {
    const Engine::GameObject* girl = Character.Get();
    if (!item || !girl)
        return false;
    Engine::GameObject* clone = Clone(item);
    if (!clone)
        return true;
    auto* obstacle = clone->GetComponent<Obstacle>();
    if (!obstacle)
        obstacle = clone->AddComponent<Obstacle>();
    Obstacle::Aim aim;
    aim.view = Engine::Camera::Main();
    aim.crossing = Engine::Vector3(at.x, girl->GetTransform()->GetPosition().y, at.y);
    // The search moves at most 60 steps of 0.1, or 6 units, and then keeps the last spot. With
    // ScreenTop 0.8 and a screen 1000 pixels high, it stops at 760 or below.
    if (aim.view) {
        // A crossing the player cannot see (under the heads-up display at the
        // far end of the area) comes nearer, down the screen, until it is seen.
        for (int step = 0; step < 60; ++step) {
            const Engine::Vector3 s = aim.view->WorldToScreenPoint(aim.crossing);
            if (s.y <= (ScreenTop - 0.04f) * static_cast<float>(Engine::Screen::Height()))
                break;
            aim.crossing.z -= 0.1f;
        }
    }
    // A bounce comes back up somewhere else.
    Engine::Vector2 second = CrossingFor(false);
    // Draws again while the second crossing is within 1 unit of the first. The limit of four ends
    // the loop when there is just one bottom point.
    for (int attempt = 0; attempt < 4 && glm::length(second - at) < 1; ++attempt)
        second = CrossingFor(false);
    aim.second = Engine::Vector3(second.x, 0, second.y);
    const WayLine* line = Bottom.Get();
    aim.bottomHeight = line ? line->GetTransform()->GetPosition().y : aim.crossing.y - 22;
    aim.topHeight = Top.Get() ? Top->GetPosition().y : aim.crossing.y + 40;
    aim.lead = design.Lead;
    // A design speed of 20 leaves the template's own Speed unchanged; 30 makes it 1.5 times as
    // fast.
    aim.speedScale = design.Speed / 20.0f;
    aim.side = Draw(0, 1) < 0.5f ? -1.0f : 1.0f;
    aim.screenTop = ScreenTop;
    aim.depth = SpawnDepth;
    obstacle->Launch(aim, Character.Get());
    // The time is that of the throw; the crossing itself comes `lead` seconds later.
    thrown.push_back({sinceStart, item->GetName(), at, patterned});
    if (clone->GetLayer() == Layers::Coin())
        ++coinsThrown;
    // Raised after Launch, so that listeners get an obstacle whose path is already laid out.
    if (GameEvents* events = GameEvents::Of(Character.Get()))
        events->Throw.Raise({obstacle});
    return true;
}

void ObstacleManager::Throw() {
    if (AllItem.empty() && design.Throws.empty()) {
        Engine::Log::Error("{0}: there are no object templates to throw", GetGameObject()->GetName());
        return;
    }
    Engine::GameObject* item = PickItem(false);
    if (!item)
        return;
    if (!Character.Get() || !Bottom.Get()) {
        // Nothing to aim at: down to a bottom point, as the path draws it.
        if (Engine::GameObject* clone = Clone(item)) {
            Launch(clone);
            thrown.push_back({sinceStart, item->GetName(), {0, 0}, false});
        }
        return;
    }
    const bool coin = item->GetLayer() == Layers::Coin();
    // With Teach at 2, the first two obstacle throws keep their distance. Coins do not use these
    // up, and a pair counts as one.
    const bool teach = !coin && obstaclesThrown < design.Teach;
    Engine::Vector2 at = CrossingFor(teach);
    if (!coin)
        ++obstaclesThrown;
    const auto* kind = item->GetComponent<Obstacle>();
    if (kind && kind->Gap > 0) {
        // Side by side with the gap between them where the throw was aimed,
        // both over the play area.
        const float half = kind->Gap / 2 + kind->HalfWidth;
        if (const PlayArea* area = Area.Get()) {
            const Engine::RectTransform::Rect r = area->World();
            // std::clamp needs its low bound not above the high one, so an area too narrow for the
            // pair centres it instead.
            if (r.width > 2 * half)
                at.x = std::clamp(at.x, r.x + half, r.x + r.width - half);
            else
                at.x = r.x + r.width / 2;
        }
        Planned(item, at - Engine::Vector2(half, 0), false);
        Planned(item, at + Engine::Vector2(half, 0), false);
        return;
    }
    Planned(item, at, false);
}

void ObstacleManager::ThrowCoins() {
    Engine::GameObject* coin = CoinItem.Get();
    // The counters stand still while she is missing, so coins that fell due meanwhile all come in
    // one frame once she is set.
    if (!coin || !Character.Get())
        return;
    for (size_t i = 0; i < design.Coins.size() && i < coinsOfPattern.size(); ++i) {
        const CoinPattern& p = design.Coins[i];
        int& k = coinsOfPattern[i];
        // A loop, not a single test, so a long frame releases all the coins due in it. With At 5
        // and Spacing 0.25, coin 2 is due at 5.5 seconds.
        while (k < p.Count && sinceStart >= p.At + p.Spacing * static_cast<float>(k)) {
            // Runs from 0 at the first coin to 1 at the last; a lone coin sits in the middle,
            // which also avoids dividing by zero.
            const float t = p.Count > 1 ? static_cast<float>(k) / static_cast<float>(p.Count - 1) : 0.5f;
            Engine::Vector2 at;
            Engine::Vector2 across(1, 0);
            switch (p.Shape) {
            case CoinShape::Line:
            case CoinShape::Arc: {
                const Engine::Vector2 a = AreaPoint(p.From), b = AreaPoint(p.To);
                at = a + (b - a) * t;
                const Engine::Vector2 chord = b - a;
                // When both ends coincide there is no direction to turn, and `across` stays along
                // x.
                if (glm::length(chord) > 1e-3f)
                    across = Engine::Vector2(-chord.y, chord.x) / glm::length(chord);
                if (p.Shape == CoinShape::Arc) {
                    const float scale = glm::length(AreaPoint({1, 1}) - AreaPoint({0, 0})) / 1.414f;
                    // 4t(1 - t) is 0 at both ends and 1 halfway, so the arc starts and ends on the
                    // line and bulges by Bend times `scale` in its middle.
                    at += across * (p.Bend * scale * 4 * t * (1 - t));
                }
                break;
            }
            case CoinShape::Ring: {
                // Divided by Count, not Count - 1, so the last coin does not land on the first: 8
                // coins stand 45 degrees apart.
                const float angle = Tau * static_cast<float>(k) / static_cast<float>(std::max(1, p.Count));
                at = AreaPoint(p.From) + Engine::Vector2(std::cos(angle), std::sin(angle)) * p.Radius;
                // Points outward from the ring's centre; the tiny offset keeps normalize from
                // getting a zero vector when the radius is 0.
                across = glm::normalize(at - AreaPoint(p.From) + Engine::Vector2(1e-4f, 0));
                break;
            }
            }
            Planned(coin, at, true);
            if (p.Risky && k == p.Count / 2) {
                // The coin worth a risk: an obstacle crosses right beside it, at the same moment.
                Engine::Vector2 beside = at + across * 1.7f;
                const Engine::Vector2 centre = AreaPoint({0, 0});
                // Of the two sides, takes the one nearer the centre of the area.
                if (glm::length(beside - centre) > glm::length(at - across * 1.7f - centre))
                    beside = at - across * 1.7f;
                Planned(PickItem(true), beside, true);
            }
            // Counts the coin whether or not Planned threw it; otherwise a failed throw would keep
            // this loop running forever.
            ++k;
        }
    }
}

// The unaimed way in: the Obstacle draws its own bottom point later. It adds nothing to `thrown`;
// Throw does that itself.
Obstacle* ObstacleManager::Launch(Engine::GameObject* clone) {
    auto* obstacle = clone->GetComponent<Obstacle>();
    if (!obstacle)
        obstacle = clone->AddComponent<Obstacle>();
    const Engine::Transform* top = Top.Get();
    const float topHeight = top ? top->GetPosition().y : clone->GetTransform()->GetPosition().y;
    obstacle->Launch(Bottom.Get(), topHeight, Character.Get());
    if (GameEvents* events = GameEvents::Of(Character.Get()))
        events->Throw.Raise({obstacle});
    if (clone->GetLayer() == Layers::Coin())
        ++coinsThrown;
    return obstacle;
}

// Appends to `out` without clearing it.
void ObstacleManager::DescentCrossings(float y, std::vector<Engine::Vector2>& out) const {
    const WayLine* bottom = Bottom.Get();
    if (!bottom)
        return;
    if (!Character.Get()) {
        // Unaimed throws fly from the spawn point down to a bottom point.
        const Engine::Transform* spawn = SpawnPoint.Get();
        if (!spawn)
            return;
        const Engine::Vector3 s = spawn->GetPosition();
        for (const auto& line : bottom->Lines)
            if (const Engine::Transform* b = line.Get()) {
                const Engine::Vector3 e = b->GetPosition();
                // A level path never crosses another height, and the division below would be by
                // zero.
                if (std::abs(e.y - s.y) < 1e-3f)
                    continue;
                // The share of the way down at which `y` is reached: from 20 to -42, a height of
                // -11 gives 0.5. Heights at or beyond either end are left out.
                const float f = (y - s.y) / (e.y - s.y);
                if (f > 0 && f < 1)
                    out.emplace_back(s.x + (e.x - s.x) * f, s.z + (e.z - s.z) * f);
            }
        return;
    }
    // Aimed throws cross her height over a bottom point.
    for (const auto& line : bottom->Lines)
        if (const Engine::Transform* b = line.Get())
            out.emplace_back(b->GetPosition().x, b->GetPosition().z);
}

void ObstacleManager::DelayStartGame(float sec) {
    StartCoroutine(DelayStartGameRoutine(sec));
}

Engine::Routine ObstacleManager::DelayStartGameRoutine(float sec) {
    // The service may be destroyed during the wait, so it is looked up through the reference
    // afterwards instead of using `this`.
    Engine::Ref<ObstacleManager> self(this);
    co_await Engine::WaitForSeconds{sec};
    if (ObstacleManager* m = self.Get())
        m->StartGame();
}

void ObstacleManager::Aim(Engine::GameObject* character) {
    Character = Engine::Ref<Engine::GameObject>(character);
    if (AirPlaneFlying* plane = airPlane.Get())
        plane->Girl = Engine::Ref<Engine::GameObject>(character);
}

// Update does nothing until this sets isSpawn, so the level clock starts here.
void ObstacleManager::StartGame() {
    if (AirPlaneFlying* plane = airPlane.Get())
        plane->Crash();
    isSpawn = true;
}

} // namespace Game

// Lists the references and settings a scene supplies. The design, stream and timers are left out,
// since BeginLevel sets them.
FF_TYPE(Game::ObstacleManager, "Game.ObstacleManager", Engine::Behaviour) {
    t.Field("SpawnPoint", &Game::ObstacleManager::SpawnPoint)
        .Field("Top", &Game::ObstacleManager::Top)
        .Field("Bottom", &Game::ObstacleManager::Bottom)
        .Field("airPlane", &Game::ObstacleManager::airPlane)
        .Field("AllItem", &Game::ObstacleManager::AllItem)
        .Field("Character", &Game::ObstacleManager::Character)
        .Field("Levels", &Game::ObstacleManager::Levels)
        .Field("CoinItem", &Game::ObstacleManager::CoinItem)
        .Field("Area", &Game::ObstacleManager::Area)
        .Field("ScreenTop", &Game::ObstacleManager::ScreenTop)
        .Field("SpawnDepth", &Game::ObstacleManager::SpawnDepth);
}

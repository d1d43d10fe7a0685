#include "game/AutoPlay.hpp"

#include "engine/ads/AdsSdk.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/core/world/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "game/GameManager.hpp"
#include "game/Obstacle.hpp"
#include "game/ObstacleManager.hpp"
#include "game/PlayerMove.hpp"
#include "game/WayLine.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace Game {

namespace {

// An object by "Root/Child" path in any loaded scene; none when it is not there or not active.
Engine::GameObject* FindActive(const std::string& path) {
    Engine::World& w = Engine::World::Get();
    const auto slash = path.find('/');
    const std::string root = path.substr(0, slash);
    std::vector<Engine::Scene> scenes;
    for (int i = 0; i < w.SceneCount(); ++i)
        scenes.push_back(w.GetSceneAt(i));
    // The global scene's objects live on across loads, in a scene of their own.
    scenes.push_back(w.DontDestroyOnLoadScene());
    for (const Engine::Scene& scene : scenes)
        for (Engine::GameObject* r : scene.GetRootGameObjects()) {
            if (r->GetName() != root)
                continue;
            Engine::Transform* t = slash == std::string::npos
                                       ? r->GetTransform()
                                       : r->GetTransform()->Find(path.substr(slash + 1));
            if (t && t->GetGameObject()->IsActiveInHierarchy())
                return t->GetGameObject();
        }
    return nullptr;
}

// Where a thrown object will cross the plane at `planeY`, and in how many seconds;
// false when its path does not cross it any more.
bool Crossing(const Game::Obstacle& o, const Engine::Vector3& p, float planeY, float bottomY,
              Engine::Vector2& at, float& seconds) {
    const Engine::Vector3 to = o.Target() - p;
    const float len = glm::length(to);
    if (len < 1e-3f)
        return false;
    const Engine::Vector3 d = to / len;
    if (std::abs(d.y) > 0.05f) {
        const float along = (planeY - p.y) / d.y;
        if (along > 0 && along <= len + 1) {
            const Engine::Vector3 c = p + d * along;
            at = {c.x, c.z};
            seconds = along / Game::Obstacle::speed;
            return true;
        }
    }
    // Still going down past the plane: it comes back straight up over its bottom point.
    if (o.State() == Game::Obstacle::WayState::Eject && d.y < 0) {
        at = {o.Target().x, o.Target().z};
        seconds = (len + (planeY - bottomY)) / Game::Obstacle::speed;
        return true;
    }
    return false;
}

// Distance from a point to the girl's body lying along z around `at` (feet behind, head ahead).
float BodyDistance(const Engine::Vector2& at, const Engine::Vector2& p) {
    const float z = std::clamp(p.y, at.y - 1.1f, at.y + 1.0f);
    return glm::length(Engine::Vector2(p.x - at.x, p.y - z));
}

} // namespace

bool AutoPlay::AdInTheWay(Engine::Vector2& close) const {
    // The simulated network's interstitial, drawn over everything.
    if (Engine::Ads::AdsSdk::Get().ShownInterstitial())
        if (Engine::GameObject* overlay = Engine::Ads::AdsSdk::Get().OverlayRoot()) {
            Engine::Transform* x = overlay->GetTransform()->Find("Interstitial/CloseButton");
            auto* rt = x ? dynamic_cast<Engine::RectTransform*>(x) : nullptr;
            if (rt && x->GetGameObject()->IsActiveInHierarchy()) {
                Engine::Vector3 c[4];
                rt->GetWorldCorners(c);
                close = Engine::Vector2((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
                return true;
            }
        }
    // The application's own full-screen page: a promotion offline, the cover while an ad loads.
    if (FindActive("AdsCanvas/AdsFullScreen")) {
        if (!ButtonCentre("AdsCanvas/AdsFullScreen/AppRoot/CloseButton", close))
            close = Engine::Vector2(-1);
        return true;
    }
    return false;
}

AutoPlay::AutoPlay(Options o, Screenshot shot) : options(std::move(o)), screenshot(std::move(shot)) {
    if (!options.shotsDir.empty())
        std::filesystem::create_directories(options.shotsDir);
}

int AutoPlay::Wins() const {
    return static_cast<int>(std::count_if(runs.begin(), runs.end(), [](const Run& r) { return r.won; }));
}

std::string AutoPlay::Summary() const {
    int coins = 0;
    double seconds = 0;
    for (const Run& r : runs) {
        coins += r.coins;
        seconds += r.seconds;
    }
    return fmt::format("summary: {} wins of {} runs, {} losses, {} coins, {:.1f} s a run on average", Wins(),
                       runs.size(), runs.size() - static_cast<size_t>(Wins()), coins,
                       runs.empty() ? 0.0 : seconds / static_cast<double>(runs.size()));
}

bool AutoPlay::ButtonCentre(const std::string& path, Engine::Vector2& out) const {
    Engine::GameObject* go = FindActive(path);
    auto* rt = go ? dynamic_cast<Engine::RectTransform*>(go->GetTransform()) : nullptr;
    if (!rt)
        return false;
    Engine::Vector3 c[4];
    rt->GetWorldCorners(c);
    out = Engine::Vector2((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
    return true;
}

void AutoPlay::Tap(const Engine::Vector2& at) {
    Engine::InputSystem::Get().MouseMove(at);
    Engine::InputSystem::Get().MouseDown(at);
    tapUp = true;
    tapAt = at;
}

void AutoPlay::Release() {
    if (pressed)
        Engine::InputSystem::Get().MouseUp(anchor);
    pressed = false;
}

void AutoPlay::Shot(const std::string& name) {
    if (options.shotsDir.empty() || runs.size() > 0)
        return;
    const std::string file = (std::filesystem::path(options.shotsDir) / name).string();
    if (screenshot && screenshot(file))
        std::printf("screenshot: %s\n", file.c_str());
}

bool AutoPlay::AfterFrame() {
    // A tap is a press in one frame and a release in the next.
    if (tapUp) {
        Engine::InputSystem::Get().MouseUp(tapAt);
        tapUp = false;
        return true;
    }
    const double now = Engine::Time::UnscaledTime();
    switch (phase) {
    case Phase::WaitMenu: {
        Engine::Vector2 start;
        if (!ButtonCentre("UI/Menu/StartButton", start)) {
            phaseStart = now;
            return true;
        }
        // Let the menu and its airplane show a moment, as a player would look at it.
        if (now - phaseStart < 1.5)
            return true;
        if (runs.empty() && !menuShot) {
            menuShot = true;
            Shot("menu.png");
            return true;
        }
        Engine::Random::InitState(options.seed + runs.size());
        Tap(start);
        runStart = Engine::Time::GameTime();
        nextShot = 0;
        phase = Phase::Playing;
        phaseStart = now;
        return true;
    }
    case Phase::Playing: {
        const bool won = FindActive("UI/GameResult/Win") != nullptr;
        const bool lost = FindActive("UI/GameResult/Loose") != nullptr;
        const double played = Engine::Time::GameTime() - runStart;
        if (won || lost || played > options.runLimit) {
            Release();
            Run r;
            r.won = won;
            r.timedOut = !won && !lost;
            const Game::GameManager* level = Game::GameManager::instance.Get();
            r.coins = level ? level->Coin : 0;
            r.seconds = played;
            runs.push_back(r);
            if (options.print) {
                std::printf("run %zu: %s, coins %d, %.1f s\n", runs.size(),
                            r.won        ? "win"
                            : r.timedOut ? "loss (no result in time)"
                                         : "loss",
                            r.coins, r.seconds);
                std::fflush(stdout);
            }
            phase = Phase::Result;
            phaseStart = now;
            return true;
        }
        static const int shotTimes[] = {5, 10, 20, 30};
        if (nextShot < 4 && played >= shotTimes[nextShot]) {
            Shot(fmt::format("play-{:02d}s.png", shotTimes[nextShot]));
            ++nextShot;
        }
        if (options.steer)
            Steer();
        return true;
    }
    case Phase::Result: {
        // An advertisement after a win comes first: it is closed as a player would.
        Engine::Vector2 close;
        // The result's own wait starts once no ad covers it any more.
        if (AdInTheWay(close)) {
            if (adSince < 0)
                adSince = now;
            if (close.x >= 0 && now - adSince > 0.8) {
                Tap(close);
                adSince = -1;
            }
            phaseStart = now;
            return true;
        }
        adSince = -1;
        if (now - phaseStart < 1.0)
            return true;
        const bool won = !runs.empty() && runs.back().won;
        if (runs.size() == 1 && !options.shotsDir.empty() && !resultShot) {
            // Written here rather than through Shot(), which stops once a run is counted.
            resultShot = true;
            const std::string name = won ? "result-win.png" : "result-loss.png";
            const std::string file = (std::filesystem::path(options.shotsDir) / name).string();
            if (screenshot && screenshot(file))
                std::printf("screenshot: %s\n", file.c_str());
            return true;
        }
        if (now - phaseStart < 1.5)
            return true;
        if (static_cast<int>(runs.size()) >= options.runs) {
            phase = Phase::Done;
            return false;
        }
        Engine::Vector2 menu;
        const std::string root =
            won ? "UI/GameResult/Win/Panel/MenuButton" : "UI/GameResult/Loose/Panel/MenuButton";
        if (ButtonCentre(root, menu)) {
            Tap(menu);
            phase = Phase::Leaving;
            phaseStart = now;
        }
        return true;
    }
    case Phase::Leaving:
        // The reloaded scene's menu comes up without the result screen.
        if (!FindActive("UI/GameResult"))
            phase = Phase::WaitMenu, phaseStart = now;
        return true;
    case Phase::Done:
        return false;
    }
    return true;
}

void AutoPlay::Steer() {
    const Game::GameManager* level = Game::GameManager::instance.Get();
    const Game::ObstacleManager* thrower = Game::ObstacleManager::Instance.Get();
    Engine::GameObject* point = FindActive("Player/ControlPoint");
    Engine::GameObject* girl = level ? level->Girl.Get() : nullptr;
    if (!point || !girl || !thrower || !girl->IsActiveInHierarchy()) {
        hasGoal = false;
        Release();
        return;
    }
    const Engine::Vector3 c3 = point->GetTransform()->GetPosition();
    const Engine::Vector2 c(c3.x, c3.z);
    // She hangs behind the point she follows: danger is judged where she is.
    const Engine::Vector3 g3 = girl->GetTransform()->GetPosition();
    const Engine::Vector2 g(g3.x, g3.z);
    const float planeY = girl->GetTransform()->GetPosition().y;
    const float bottomY = thrower->Bottom ? thrower->Bottom->GetTransform()->GetPosition().y : planeY - 30;
    const Engine::RectTransform::Rect& zone = thrower->WorldGameZone;

    struct Threat {
        Engine::Vector2 at;
        float seconds;
        bool coin;
    };
    std::vector<Threat> threats;
    for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects()) {
        const auto* o = r->GetComponent<Game::Obstacle>();
        if (!o || !r->IsActiveInHierarchy())
            continue;
        Threat t;
        if (!Crossing(*o, r->GetTransform()->GetPosition(), planeY, bottomY, t.at, t.seconds))
            continue;
        t.coin = r->GetLayer() == Engine::Physics::CoinLayer;
        if (t.seconds < 4)
            threats.push_back(t);
    }

    // Where the next throws will cross on their way down: one of the bottom
    // points is drawn for each, so the spots under the airplane stay risky
    // even before anything is thrown.
    std::vector<Engine::Vector2> descent;
    if (const Engine::Transform* spawn = thrower->SpawnPoint.Get())
        if (const Game::WayLine* bottom = thrower->Bottom.Get()) {
            const Engine::Vector3 s = spawn->GetPosition();
            for (const auto& line : bottom->Lines)
                if (const Engine::Transform* b = line.Get()) {
                    const Engine::Vector3 e = b->GetPosition();
                    if (std::abs(e.y - s.y) < 1e-3f)
                        continue;
                    const float f = (planeY - s.y) / (e.y - s.y);
                    if (f > 0 && f < 1)
                        descent.emplace_back(s.x + (e.x - s.x) * f, s.z + (e.z - s.z) * f);
                }
        }

    // The best point of the zone: far from every crossing that comes before
    // she could leave, near coins, and not far to go.
    constexpr float Speed = Game::PlayerMove::MoveSpeed;
    // Half an obstacle, half her body and a margin for the swing of her spring.
    constexpr float Reach = 2.2f;
    constexpr float CoinW = 1.5f;
    constexpr float Keep = 0.6f;
    constexpr float DescW = 2.0f;
    Engine::Vector2 best = c;
    float bestCost = std::numeric_limits<float>::max();
    float keptCost = std::numeric_limits<float>::max();
    const float x0 = zone.x + 0.1f, x1 = zone.x + zone.width - 0.1f;
    const float z0 = zone.y + 0.1f, z1 = zone.y + zone.height - 0.1f;
    for (float x = x0; x <= x1 + 1e-3f; x += (x1 - x0) / 14) {
        for (float z = z0; z <= z1 + 1e-3f; z += (z1 - z0) / 24) {
            const Engine::Vector2 cand(x, z);
            const float dist = glm::length(cand - c);
            float cost = dist * 0.15f + 0.02f * glm::length(cand);
            for (const Engine::Vector2& d : descent) {
                const float near = BodyDistance(cand, d);
                if (near < Reach)
                    cost += DescW * (1 - near / Reach);
            }
            for (const Threat& t : threats) {
                // Where she is when it crosses, on her way to the candidate.
                const float gd = glm::length(cand - g);
                const float f = gd > 1e-4f ? std::min(1.0f, Speed * t.seconds / gd) : 1.0f;
                const Engine::Vector2 at = g + (cand - g) * f;
                const float d = BodyDistance(at, t.at);
                const float urgency = 1.0f / (t.seconds + 0.25f);
                if (t.coin)
                    cost -= d < 1.0f ? CoinW * urgency : 0.0f;
                else if (d < Reach)
                    cost += 40.0f * (1 - d / Reach + 0.3f) * urgency;
            }
            if (cost < bestCost) {
                bestCost = cost;
                best = cand;
            }
            if (hasGoal && glm::length(cand - goal) < 0.2f)
                keptCost = std::min(keptCost, cost);
        }
    }
    // Keep the goal unless another point is clearly better: a plan that
    // changes every frame drags her across the danger it meant to avoid.
    if (hasGoal && keptCost < bestCost + Keep)
        best = goal;
    goal = best;
    hasGoal = true;

    const Engine::Vector2 go = best - c;
    if (glm::length(go) < 0.12f) {
        Release();
        return;
    }
    const Engine::Vector2 dir = glm::normalize(go);
    if (!pressed) {
        anchor = Engine::Vector2(static_cast<float>(Engine::Screen::Width()) * 0.5f,
                                 static_cast<float>(Engine::Screen::Height()) * 0.45f);
        Engine::InputSystem::Get().MouseMove(anchor);
        Engine::InputSystem::Get().MouseDown(anchor);
        pressed = true;
        return;
    }
    // Screen right is world +x, screen up is world +z.
    Engine::InputSystem::Get().MouseMove(anchor + dir * 80.0f);
}

} // namespace Game

#include "app/autoplay/AutoPlay.hpp"

#include "engine/ads/AdsSdk.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/core/world/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "game/level/GameManager.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/player/PlayArea.hpp"
#include "game/player/PlayerMove.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace App::Autoplay {

namespace {

Engine::GameObject* FindActive(const std::string& path) {
    return Engine::World::Get().FindByPath(path, true);
}

// The first component of type T in the active scene (a root's own first), or none.
template <class T> T* FindComponent() {
    const std::vector<Engine::GameObject*> roots = Engine::World::Get().GetActiveScene().GetRootGameObjects();
    for (Engine::GameObject* r : roots)
        if (T* c = r->GetComponent<T>())
            return c;
    for (Engine::GameObject* r : roots)
        if (T* c = r->GetComponentInChildren<T>(true))
            return c;
    return nullptr;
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
    case Phase::WaitMenu:
        WaitMenu(now);
        return true;
    case Phase::Playing:
        Play(now);
        return true;
    case Phase::Result:
        return LookAtResult(now);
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

void AutoPlay::WaitMenu(double now) {
    Engine::Vector2 start;
    if (!ButtonCentre("UI/Menu/StartButton", start)) {
        phaseStart = now;
        return;
    }
    // Let the menu and its airplane show a moment, as a player would look at it.
    if (now - phaseStart < 1.5)
        return;
    if (runs.empty() && !menuShot) {
        menuShot = true;
        Shot("menu.png");
        return;
    }
    Engine::Random::InitState(options.seed + runs.size());
    Tap(start);
    nudge = 0;
    runStart = Engine::Time::GameTime();
    nextShot = 0;
    phase = Phase::Playing;
    phaseStart = now;
}

void AutoPlay::Play(double now) {
    const bool won = FindActive("UI/GameResult/Win") != nullptr;
    const bool lost = FindActive("UI/GameResult/Loose") != nullptr;
    const double played = Engine::Time::GameTime() - runStart;
    if (won || lost || played > options.runLimit) {
        Release();
        Run r;
        r.won = won;
        r.timedOut = !won && !lost;
        const Game::GameManager* level = FindComponent<Game::GameManager>();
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
        return;
    }
    if (Nudge())
        return;
    static const int shotTimes[] = {5, 10, 20, 30};
    if (nextShot < 4 && played >= shotTimes[nextShot]) {
        Shot(fmt::format("play-{:02d}s.png", shotTimes[nextShot]));
        ++nextShot;
    }
    if (options.steer)
        Steer();
}

bool AutoPlay::LookAtResult(double now) {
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

bool AutoPlay::Nudge() {
    // The first level of a fresh install holds its throws until she has been
    // dragged once. A bot does that at once, by input as a player would (so
    // that a recording of the run plays back the same): pressed, moved two
    // pixels for one frame, lifted; she moves a few centimetres.
    const Game::GameManager* level = FindComponent<Game::GameManager>();
    if (nudge == 0 && !(level && level->IsFirstRun() && !level->HasDragged()))
        return false;
    auto& input = Engine::InputSystem::Get();
    const Engine::Vector2 at(static_cast<float>(Engine::Screen::Width()) * 0.5f,
                             static_cast<float>(Engine::Screen::Height()) * 0.45f);
    switch (nudge) {
    case 0:
        input.MouseMove(at);
        input.MouseDown(at);
        nudge = 1;
        return true;
    case 1:
        input.MouseMove(at + Engine::Vector2(2, 0));
        nudge = 2;
        return true;
    case 2:
        input.MouseUp(at + Engine::Vector2(2, 0));
        nudge = 3;
        return true;
    default:
        return false;
    }
}

void AutoPlay::Steer() {
    const Game::GameManager* level = FindComponent<Game::GameManager>();
    const Game::ObstacleManager* thrower = FindComponent<Game::ObstacleManager>();
    const Game::PlayerMove* move = FindComponent<Game::PlayerMove>();
    const Game::PlayArea* area = move ? move->playArea.Get() : nullptr;
    Engine::GameObject* point = move ? move->ControlPoint.Get() : nullptr;
    Engine::GameObject* girl = level ? level->Girl.Get() : nullptr;
    if (!point || !girl || !thrower || !area || !point->IsActiveInHierarchy() ||
        !girl->IsActiveInHierarchy()) {
        hasGoal = false;
        Release();
        return;
    }
    Sight s;
    const Engine::Vector3 c3 = point->GetTransform()->GetPosition();
    s.point = Engine::Vector2(c3.x, c3.z);
    // She hangs behind the point she follows: danger is judged where she is.
    const Engine::Vector3 g3 = girl->GetTransform()->GetPosition();
    s.girl = Engine::Vector2(g3.x, g3.z);
    const float planeY = girl->GetTransform()->GetPosition().y;
    s.zone = area->World();
    s.speed = move->MoveSpeed;
    for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects()) {
        const auto* o = r->GetComponent<Game::Obstacle>();
        Game::Obstacle::Crossing crossing;
        if (!o || !r->IsActiveInHierarchy() || !o->NextCrossing(planeY, crossing))
            continue;
        if (crossing.seconds < 4)
            s.threats.push_back({Engine::Vector2(crossing.at.x, crossing.at.z), crossing.seconds,
                                 r->GetLayer() == Game::Layers::Coin()});
    }
    // Where the next throws will cross on their way down: one of the bottom
    // points is drawn for each, so the spots under the airplane stay risky
    // even before anything is thrown.
    thrower->DescentCrossings(planeY, s.descent);

    const Engine::Vector2 best = BestPoint(s);
    goal = best;
    hasGoal = true;
    DragTowards(best - s.point);
}

Engine::Vector2 AutoPlay::BestPoint(const Sight& s) const {
    // The best point of the zone: far from every crossing that comes before
    // she could leave, near coins, and not far to go.
    // Half an obstacle, half her body and a margin for the swing of her spring.
    constexpr float Reach = 2.2f;
    constexpr float CoinW = 1.5f;
    constexpr float Keep = 0.6f;
    constexpr float DescW = 2.0f;
    Engine::Vector2 best = s.point;
    float bestCost = std::numeric_limits<float>::max();
    float keptCost = std::numeric_limits<float>::max();
    const float x0 = s.zone.x + 0.1f, x1 = s.zone.x + s.zone.width - 0.1f;
    const float z0 = s.zone.y + 0.1f, z1 = s.zone.y + s.zone.height - 0.1f;
    for (float x = x0; x <= x1 + 1e-3f; x += (x1 - x0) / 14) {
        for (float z = z0; z <= z1 + 1e-3f; z += (z1 - z0) / 24) {
            const Engine::Vector2 cand(x, z);
            const float dist = glm::length(cand - s.point);
            float cost = dist * 0.15f + 0.02f * glm::length(cand);
            for (const Engine::Vector2& d : s.descent) {
                const float near = BodyDistance(cand, d);
                if (near < Reach)
                    cost += DescW * (1 - near / Reach);
            }
            for (const Threat& t : s.threats) {
                // Where she is when it crosses, on her way to the candidate.
                const float gd = glm::length(cand - s.girl);
                const float f = gd > 1e-4f ? std::min(1.0f, s.speed * t.seconds / gd) : 1.0f;
                const Engine::Vector2 at = s.girl + (cand - s.girl) * f;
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
    return hasGoal && keptCost < bestCost + Keep ? goal : best;
}

void AutoPlay::DragTowards(const Engine::Vector2& go) {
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
    // Screen right is world +x, screen up is world +z; only the direction
    // steers, so any length past a few pixels does.
    Engine::InputSystem::Get().MouseMove(anchor + dir * DragPixels);
}

} // namespace App::Autoplay

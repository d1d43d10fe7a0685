#include "app/autoplay/HumanPilot.hpp"

#include "app/autoplay/Finger.hpp"
#include "app/autoplay/SceneLookup.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "game/level/GameManager.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/DepthCue.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/player/PlayArea.hpp"
#include "game/player/PlayerMove.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace App::Autoplay {
namespace {

constexpr float Pi = 3.14159265f;

// Whether a screen point (z: distance in front of the camera) lies on the usable screen.
bool OnScreen(const Engine::Vector3& p, const Engine::RectTransform::Rect& visible) {
    return p.z > 0 && visible.Contains(Engine::Vector2(p.x, p.y));
}

// A widget's corners in screen pixels: lowest and highest y, and the middle's.
bool WidgetSpan(const Engine::GameObject* go, float& low, float& high) {
    auto* rt =
        go && go->IsActiveInHierarchy() ? dynamic_cast<Engine::RectTransform*>(go->GetTransform()) : nullptr;
    if (!rt)
        return false;
    Engine::Vector3 c[4];
    rt->GetWorldCorners(c);
    low = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
    high = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    return true;
}

Engine::Vector2 Turned(const Engine::Vector2& v, float degrees) {
    const float a = degrees * Pi / 180;
    return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
}

} // namespace

Engine::RectTransform::Rect HumanPilot::Visible() {
    const float w = static_cast<float>(Engine::Screen::Width());
    const float h = static_cast<float>(Engine::Screen::Height());
    float top = h, bottom = 0;
    // The heads-up display's widgets along the top edge.
    if (Engine::GameObject* hud = FindActive("UI/Game"))
        for (Engine::Transform* child : hud->GetTransform()->Children()) {
            float low = 0, high = 0;
            if (WidgetSpan(child->GetGameObject(), low, high) && low + high > h)
                top = std::min(top, low);
        }
    // The network's banner strip or the application's own offline one, along the bottom.
    for (const char* banner : {"AdsSdkOverlay/Banner", "AdsCanvas/AdsBanner/OfflineBanner"}) {
        float low = 0, high = 0;
        if (WidgetSpan(FindActive(banner), low, high) && low + high < h)
            bottom = std::max(bottom, high);
    }
    return {0, bottom, w, std::max(0.0f, top - bottom)};
}

void HumanPilot::Begin(uint64_t seed) {
    rng.seed(seed * 0x9E3779B97F4A7C15ull + 0x5DEECE66Dull);
    for (View& v : views)
        v.time = -1;
    nextLook = 0;
    lastSlide = -1;
    hasGoal = false;
    placed = false;
    judged = nullptr;
    meant = target = Engine::Vector2(0);
}

void HumanPilot::Look(double now) {
    newest = (newest + 1) % views.size();
    View& v = views[newest];
    v.time = now;
    v.herSeen = false;
    v.rings.clear();
    const Engine::Camera* camera = Engine::Camera::Main();
    const Game::GameManager* level = FindComponent<Game::GameManager>();
    Engine::GameObject* girl = level ? level->Girl.Get() : nullptr;
    if (!camera || !girl || !girl->IsActiveInHierarchy())
        return;
    const Engine::RectTransform::Rect visible = Visible();
    std::normal_distribution<float> blur(0, SeeingSpread);
    const Engine::Vector3 g = girl->GetTransform()->GetPosition();
    v.herSeen = OnScreen(camera->WorldToScreenPoint(g), visible);
    v.her = Engine::Vector2(g.x + blur(rng), g.z + blur(rng));
    for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects()) {
        const auto* cue = r->IsActiveInHierarchy() ? r->GetComponent<Game::DepthCue>() : nullptr;
        if (!cue || !cue->IsShown())
            continue;
        const Engine::Vector3 mark = cue->MarkerPosition();
        if (!OnScreen(camera->WorldToScreenPoint(mark), visible))
            continue;
        Ring seen;
        seen.at = Engine::Vector2(mark.x + blur(rng), mark.z + blur(rng));
        seen.coin = r->GetLayer() == Game::Layers::Coin();
        seen.seconds = Judge(r->GetInstanceID(), now, (1 - cue->Firmness()) * cue->Warning);
        v.rings.push_back(seen);
    }
    // A ring out of sight for a moment is a new one when it shows again (an
    // object comes back up where it went down), judged afresh.
    followed.erase(std::remove_if(followed.begin(), followed.end(),
                                  [now](const Followed& f) { return now - f.last > 0.2; }),
                   followed.end());
}

float HumanPilot::Judge(int64_t id, double now, float seconds) {
    auto f = std::find_if(followed.begin(), followed.end(), [id](const Followed& x) { return x.id == id; });
    if (f == followed.end()) {
        std::normal_distribution<float> error(1, TimingSpread);
        followed.push_back({id, now, std::clamp(error(rng), 0.5f, 1.5f)});
        f = followed.end() - 1;
    }
    f->last = now;
    return seconds * f->timing;
}

void HumanPilot::Follow(const Finger& finger, double now) {
    // Her place as the hand knows it: the drag carries it at her steering speed...
    const float dt = Engine::Time::DeltaTime();
    if (finger.IsDown() && glm::length(finger.At() - finger.PressedAt()) > 1)
        settle += glm::normalize(finger.At() - finger.PressedAt()) * speed * dt;
    settle = glm::clamp(settle, zone.Min(), zone.Max());
    // ...and the eye, a reaction time late, pulls it towards where her body swings about.
    const View* seen = ViewAged(now, ReactionSeconds);
    if (!seen || !seen->herSeen)
        return;
    if (!placed) {
        settle = seen->her;
        placed = true;
        return;
    }
    settle += (seen->her - settle) * std::min(1.0f, SightPull * dt);
}

const HumanPilot::View* HumanPilot::ViewAged(double now, double age) const {
    for (size_t i = 0; i < views.size(); ++i) {
        const View& v = views[(newest + views.size() - i) % views.size()];
        if (v.time < 0)
            return nullptr;
        if (now - v.time >= age - 1e-6)
            return &v;
    }
    return nullptr;
}

void HumanPilot::Fly(Finger& finger, double now) {
    const Game::PlayerMove* move = FindComponent<Game::PlayerMove>();
    const Game::PlayArea* area = move ? move->playArea.Get() : nullptr;
    if (!move || !area || move->IsPush()) {
        hasGoal = false;
        finger.Release();
        return;
    }
    // Where she can be steered, as a player learns it from the edges she stops at.
    zone = area->World();
    speed = move->MoveSpeed;
    Look(now);
    Follow(finger, now);
    if (now >= nextLook) {
        std::uniform_real_distribution<double> spread(-ReactionSpread, ReactionSpread);
        nextLook = now + LookSeconds;
        Decide(now - (ReactionSeconds + spread(rng)), finger);
    }
    Slide(finger, now);
}

void HumanPilot::Decide(double seenAt, Finger& finger) {
    const View* v = ViewAged(seenAt, 0);
    if (!v || !v->herSeen) {
        // She is not in sight: nothing to steer by, the hand stays as it is.
        return;
    }
    Engine::Vector2 her = settle;
    judged = &v->rings;
    const Engine::Vector2 best = BestPoint(her);
    goal = best;
    hasGoal = true;
    const Engine::Vector2 go = best - her;
    if (glm::length(go) < 0.3f) {
        // There: the finger comes off.
        finger.Release();
        return;
    }
    const Engine::Vector2 dir = glm::normalize(go); // world x and z are screen right and up
    const float width = static_cast<float>(Engine::Screen::Width());
    const float height = static_cast<float>(Engine::Screen::Height());
    std::uniform_real_distribution<float> unit(0, 1);
    std::normal_distribution<float> aim(0, AimSpreadDegrees);
    const bool newStroke = !finger.IsDown() || glm::dot(dir, meant) < std::cos(25 * Pi / 180);
    if (!newStroke)
        return;
    meant = dir;
    const float length = width * (DragShortest + (DragLongest - DragShortest) * unit(rng));
    if (!finger.IsDown()) {
        // The thumb comes down somewhere about the middle of the screen.
        finger.Press(Engine::Vector2(width * (0.3f + 0.4f * unit(rng)), height * (0.25f + 0.3f * unit(rng))));
        lastSlide = -1;
    }
    target = finger.PressedAt() + Turned(dir, aim(rng)) * length;
}

void HumanPilot::Slide(Finger& finger, double now) {
    if (!finger.IsDown())
        return;
    const float dt = lastSlide < 0 ? 0.0f : static_cast<float>(now - lastSlide);
    lastSlide = now;
    const Engine::Vector2 to = target - finger.At();
    const float step = FingerSpeed * static_cast<float>(Engine::Screen::Width()) * dt;
    const float left = glm::length(to);
    if (left < 0.5f)
        return;
    finger.MoveTo(left <= step ? target : finger.At() + to / left * step);
}

Engine::Vector2 HumanPilot::BestPoint(const Engine::Vector2& her) const {
    // The same judgement a careful player makes: away from the red rings
    // whose objects arrive before she could leave, towards the gold ones, not
    // far to go, not hugging an edge. Half an object, half her body and a
    // margin for the swing of her spring.
    constexpr float Reach = 2.2f;
    constexpr float CoinW = 1.5f;
    constexpr float Keep = 0.6f;
    Engine::Vector2 best = her;
    float bestCost = std::numeric_limits<float>::max();
    float keptCost = std::numeric_limits<float>::max();
    const float x0 = zone.x + 0.2f, x1 = zone.x + zone.width - 0.2f;
    const float z0 = zone.y + 0.2f, z1 = zone.y + zone.height - 0.2f;
    // A coarser choice than a grid of every spot: left, right, up, down a little or a lot.
    for (float x = x0; x <= x1 + 1e-3f; x += (x1 - x0) / 8) {
        for (float z = z0; z <= z1 + 1e-3f; z += (z1 - z0) / 12) {
            const Engine::Vector2 cand(x, z);
            const float gd = glm::length(cand - her);
            float cost = gd * 0.15f + 0.02f * glm::length(cand - zone.Center());
            for (const Ring& t : *judged) {
                // Where she is when it crosses, on her way to the candidate.
                const float f = gd > 1e-4f ? std::min(1.0f, speed * t.seconds / gd) : 1.0f;
                const Engine::Vector2 at = her + (cand - her) * f;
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
            if (hasGoal && glm::length(cand - goal) < 0.3f)
                keptCost = std::min(keptCost, cost);
        }
    }
    // A player sticks to a plan unless another is clearly better.
    return hasGoal && keptCost < bestCost + Keep ? goal : best;
}

} // namespace App::Autoplay

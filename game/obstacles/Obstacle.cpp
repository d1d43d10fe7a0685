#include "game/obstacles/Obstacle.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/WayLine.hpp"

#include <algorithm>
#include <cmath>

namespace Game {

void Obstacle::Launch(WayLine* line, float top, Engine::GameObject* watched) {
    bottom = Engine::Ref<WayLine>(line);
    topHeight = top;
    character = Engine::Ref<Engine::GameObject>(watched);
    launched = true;
}

void Obstacle::Launch(const Aim& aim, Engine::GameObject* watched) {
    character = Engine::Ref<Engine::GameObject>(watched);
    topHeight = aim.topHeight;
    launched = true;
    Plan(aim);
}

namespace {

float ScreenW() {
    return static_cast<float>(std::max(1, Engine::Screen::Width()));
}
float ScreenH() {
    return static_cast<float>(std::max(1, Engine::Screen::Height()));
}

// The world point at a place of the screen (fractions, 0 at the lower left) and a distance from the camera.
Engine::Vector3 OnScreen(const Engine::Camera& view, float x, float y, float depth) {
    return view.ScreenToWorldPoint({x * ScreenW(), y * ScreenH(), depth});
}

// The point straight above `c` that the camera shows at the screen height `top`
// (a fraction), no higher than `most` units above it.
float HeightShownAt(const Engine::Camera& view, const Engine::Vector3& c, float top, float most) {
    float lo = 0.5f, hi = most;
    if (view.WorldToScreenPoint(c + Engine::Vector3(0, hi, 0)).y / ScreenH() <= top)
        return hi;
    for (int i = 0; i < 24; ++i) {
        const float mid = (lo + hi) / 2;
        const Engine::Vector3 s = view.WorldToScreenPoint(c + Engine::Vector3(0, mid, 0));
        if (s.z > 0.5f && s.y / ScreenH() <= top)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

bool Shown(const Engine::Camera& view, const Engine::Vector3& p, float top) {
    const Engine::Vector3 at = view.WorldToScreenPoint(p);
    const float x = at.x / ScreenW(), y = at.y / ScreenH();
    return at.z > 1.5f && x >= 0.04f && x <= 0.96f && y >= 0.04f && y <= top;
}

// `from`, or the point nearest to it on the way to `to` that the camera shows
// under the screen height `top`: where a throw appears must be on screen.
Engine::Vector3 InView(const Engine::Camera& view, const Engine::Vector3& from, const Engine::Vector3& to,
                       float top) {
    if (Shown(view, from, top) || !Shown(view, to, top))
        return from;
    float lo = 0, hi = 1;
    for (int i = 0; i < 24; ++i) {
        const float mid = (lo + hi) / 2;
        if (Shown(view, from + (to - from) * mid, top))
            hi = mid;
        else
            lo = mid;
    }
    return from + (to - from) * hi;
}

} // namespace

Engine::Vector3 Obstacle::PlanDrop(const Aim& a, float full) {
    // Seen hanging over the spot, then down at once: the weight is in the drop.
    const Engine::Vector3 c = a.crossing;
    const float h = a.view ? HeightShownAt(*a.view, c, a.screenTop, 3.5f) : 3.5f;
    Engine::Vector3 s = c + Engine::Vector3(0, h, 0);
    if (a.view)
        s = InView(*a.view, s, c + Engine::Vector3(0, 0.5f, 0), a.screenTop);
    const float fall = std::max(0.1f, s.y - c.y);
    way.push_back({s, full, std::max(0.0f, a.lead - fall / full)});
    way.push_back({Engine::Vector3(c.x, a.bottomHeight, c.z), full, 0});
    if (RisesAgain)
        way.push_back({Engine::Vector3(c.x, a.topHeight, c.z), full, 0});
    return s;
}

Engine::Vector3 Obstacle::PlanGlide(const Aim& a) {
    // In from the edge of the screen at about her distance, a little above her.
    const Engine::Vector3 c = a.crossing;
    Engine::Vector3 s;
    if (a.view) {
        const Engine::Vector3 at = a.view->WorldToScreenPoint(c);
        s = OnScreen(*a.view, a.side < 0 ? 0.03f : 0.97f, at.y / ScreenH() + 0.04f, at.z);
    } else {
        s = c + Engine::Vector3(a.side * 5, 1.5f, 0);
    }
    s.y = std::max(s.y, c.y + 0.6f);
    if (a.view)
        s = InView(*a.view, s, c, a.screenTop);
    const Engine::Vector3 across = c - s;
    way.push_back({c + across * 2.0f, glm::length(across) / a.lead, 0});
    return s;
}

Engine::Vector3 Obstacle::PlanFall(const Aim& a, float full) {
    const Engine::Vector3 c = a.crossing;
    Engine::Vector3 s;
    if (a.view) {
        float x = a.view->WorldToScreenPoint(c).x / ScreenW();
        // A drift comes from the far side of the screen, so it crosses over.
        if (Path == PathKind::Drift)
            x = x > 0.58f ? 0.08f : x < 0.42f ? 0.92f : 0.5f + 0.42f * a.side;
        s = OnScreen(*a.view, std::clamp(x, 0.08f, 0.92f), a.screenTop, a.depth);
    } else {
        s = c + Engine::Vector3(Path == PathKind::Drift ? a.side * 3 : 0, 6, 2);
    }
    s.y = std::max(s.y, c.y + 1);
    if (a.view)
        s = InView(*a.view, s, c + Engine::Vector3(0, 0.5f, 0), a.screenTop);
    const Engine::Vector3 in = glm::normalize(c - s);
    // The way in ends a little past her height, so the turn comes after the crossing.
    const Engine::Vector3 past = c + in * 2.0f;
    way.push_back({past, glm::length(c - s) / a.lead, 0});
    if (Path == PathKind::Drift) {
        // On down the same slant to the bottom line.
        const float down = (a.bottomHeight - past.y) / std::min(-0.05f, in.y);
        way.push_back({past + in * down, full, 0});
        if (RisesAgain)
            way.push_back({Engine::Vector3(way.back().to.x, a.topHeight, way.back().to.z), full, 0});
        return s;
    }
    const Engine::Vector3 low(past.x, a.bottomHeight, past.z);
    way.push_back({low, full, 0});
    if (Path == PathKind::Bounce) {
        // Off the bottom line and back up through the second crossing, a little slower.
        const Engine::Vector3 c2(a.second.x, c.y, a.second.z);
        const float f = (a.topHeight - low.y) / std::max(0.1f, c.y - low.y);
        way.push_back({low + (c2 - low) * f, full * 0.8f, 0});
    } else if (RisesAgain) {
        way.push_back({Engine::Vector3(low.x, a.topHeight, low.z), full, 0});
    }
    return s;
}

void Obstacle::Plan(const Aim& aim) {
    Aim a = aim;
    a.lead = std::max(0.1f, a.lead);
    const float full = std::max(0.1f, Speed * a.speedScale);
    way.clear();
    Engine::Vector3 s;
    switch (Path) {
    case PathKind::Drop:
        s = PlanDrop(a, full);
        break;
    case PathKind::Glide:
        s = PlanGlide(a);
        break;
    case PathKind::Dive:
    case PathKind::Bounce:
    case PathKind::Drift:
        s = PlanFall(a, full);
        break;
    }
    GetTransform()->SetPosition(s);
    flown = s;
    leg = 0;
    waited = 0;
    target = way.front().to;
    targetDrawn = true;
    planned = true;
    currentState = WayState::Eject;
}

void Obstacle::Start() {
    Engine::GameObject* go = GetGameObject();
    auto* mesh = go->GetComponent<Engine::MeshCollider>();
    if (!mesh)
        mesh = go->AddComponent<Engine::MeshCollider>();
    mesh->Convex = true;
    coll = Engine::Ref<Engine::MeshCollider>(mesh);

    if (go->GetLayer() != Layers::Coin())
        go->SetLayer(Layers::Obstacle());

    // A second body on one object would be two simulations fighting; a template
    // that already carries one has it set up instead.
    auto* body = go->GetComponent<Engine::Rigidbody>();
    if (!body)
        body = go->AddComponent<Engine::Rigidbody>();
    body->UseGravity = false;
    body->Mass = Mass;
    body->Drag = Drag;
    body->AngularDrag = AngularDrag;
    rigidbody = Engine::Ref<Engine::Rigidbody>(body);

    if (targetDrawn)
        return;
    // Not planned by a thrower: down to a point of the bottom line, drawn now,
    // and straight back up when it rises again.
    const WayLine* line = bottom.Get();
    target = line ? line->GetRandomPoint() : GetTransform()->GetPosition();
    targetDrawn = true;
    if (!launched)
        topHeight = target.y;
    way.clear();
    way.push_back({target, Speed, 0});
    if (RisesAgain)
        way.push_back({Engine::Vector3(target.x, topHeight, target.z), Speed, 0});
    leg = 0;
    currentState = WayState::Eject;
}

void Obstacle::FixedUpdate() {
    Engine::Rigidbody* body = rigidbody.Get();
    if (!body)
        return;
    const Engine::Vector3 axis = Engine::Random::OnUnitSphere();
    const int on = Engine::Random::Range(0, 2);
    body->AddTorque(axis * static_cast<float>(on), Engine::ForceMode::Force);
}

void Obstacle::Update() {
    if (leg >= way.size())
        return;
    const float dt = Engine::Time::DeltaTime();
    if (planned) {
        FlyPlanned(dt);
        return;
    }
    if (waited < way[leg].wait) {
        waited += dt;
        return;
    }
    Engine::Transform* t = GetTransform();
    const Engine::Vector3 position = t->GetPosition();
    const float speed = way[leg].speed;
    dir = target - position;
    const Engine::Vector3 step = dir;
    if (glm::length(dir) < 1)
        EndOfWay();
    const float len = glm::length(step);
    const Engine::Vector3 n = len > 1e-5f ? step / len : Engine::Vector3(0);
    t->SetPosition(position + n * Engine::Clamp01(dt * speed));
}

void Obstacle::FlyPlanned(float dt) {
    // Exactly along its stretches, turning at their ends, so that what it
    // answers about its crossings holds to the frame: a knock from another
    // thrown object turns it for a moment, it does not move its way.
    Engine::Transform* t = GetTransform();
    Engine::Vector3 p = flown;
    float left = dt;
    while (left > 0 && leg < way.size()) {
        const Leg& l = way[leg];
        if (waited < l.wait) {
            const float use = std::min(left, l.wait - waited);
            waited += use;
            left -= use;
            continue;
        }
        const Engine::Vector3 to = l.to;
        const float d = glm::length(to - p);
        const float reach = l.speed * left;
        if (d > reach) {
            p += (to - p) / d * reach;
            break;
        }
        p = to;
        left -= l.speed > 0 ? d / l.speed : left;
        ++leg;
        waited = 0;
    }
    flown = p;
    t->SetPosition(p);
    if (leg >= way.size()) {
        Engine::Destroy(GetGameObject());
        return;
    }
    target = way[leg].to;
    currentState = leg == 0 ? WayState::Eject : WayState::Finish;
}

void Obstacle::EndOfWay() {
    // The first arrival is marked for a frame (the target stays), every later
    // one turns onto the next stretch; past the last it is gone.
    if (currentState == WayState::Eject) {
        currentState = WayState::Line;
        return;
    }
    ++leg;
    waited = 0;
    if (leg >= way.size()) {
        Engine::Destroy(GetGameObject());
        return;
    }
    target = way[leg].to;
    currentState = WayState::Finish;
}

bool Obstacle::CharacterHeight(float& y) const {
    const Engine::GameObject* girl = character.Get();
    if (!girl || !girl->IsActiveInHierarchy())
        return false;
    y = girl->GetTransform()->GetPosition().y;
    return true;
}

bool Obstacle::NextCrossing(float y, Crossing& out) const {
    // Before its first frame an unplanned path is not known yet.
    if (!targetDrawn || leg >= way.size())
        return false;
    Engine::Vector3 from = planned ? flown : GetTransform()->GetPosition();
    float seconds = 0;
    // Whether a turn comes before the stretch looked at (a wait in place is none).
    bool turned = false;
    for (size_t i = leg; i < way.size(); ++i) {
        const Leg& l = way[i];
        seconds += i == leg ? std::max(0.0f, l.wait - waited) : l.wait;
        const Engine::Vector3 to = l.to;
        const Engine::Vector3 span = to - from;
        const float len = glm::length(span);
        if (len < 1e-3f || l.speed <= 0) {
            from = to;
            continue;
        }
        const Engine::Vector3 d = span / len;
        if (std::abs(d.y) > 0.05f) {
            const float along = (y - from.y) / d.y;
            // On this stretch (a little past its end counts: the turn is made
            // within a unit of the target).
            if (along > 0 && along <= len + 1) {
                out.at = from + d * along;
                out.seconds = seconds + along / l.speed;
                out.thisLeg = !turned;
                return true;
            }
        }
        seconds += len / l.speed;
        from = to;
        if (len >= 1)
            turned = true;
    }
    return false;
}

} // namespace Game

FF_TYPE(Game::Obstacle, "Game.Obstacle", Engine::Behaviour) {
    t.Field("Speed", &Game::Obstacle::Speed)
        .Field("Mass", &Game::Obstacle::Mass)
        .Field("Drag", &Game::Obstacle::Drag)
        .Field("AngularDrag", &Game::Obstacle::AngularDrag)
        .Field("RisesAgain", &Game::Obstacle::RisesAgain)
        .Field("Path", &Game::Obstacle::Path)
        .Field("Gap", &Game::Obstacle::Gap)
        .Field("HalfWidth", &Game::Obstacle::HalfWidth);
}

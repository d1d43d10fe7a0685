/*
 * Follows thrown obstacles from the throw until they cross her height, and raises Close for those
 * that passed near enough. OnThrown fills the list, Update runs Follow on each entry and drops the
 * finished ones, and OnHit cancels crossings still waiting for confirmation. Both handlers sit on
 * the GameEvents of this same object, so without that component nothing is tracked.
 */
#include "game/feedback/NearMissWatch.hpp"

#include "game/level/Layers.hpp"
#include "game/obstacles/Obstacle.hpp"

#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/MeshRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace Game {

namespace {

// How far an object's shape can reach from its centre, whichever way it is turned.
float ReachOf(const Engine::GameObject& go) {
    const Engine::Mesh* mesh = nullptr;
    // The collider's mesh comes first and the drawn one is the fallback; with neither, the reach
    // is 0 and distance is measured to the centre.
    if (const auto* c = go.GetComponent<Engine::MeshCollider>())
        mesh = c->Mesh.Get();
    if (!mesh)
        if (const auto* r = go.GetComponent<Engine::MeshRenderer>())
            mesh = r->Mesh.Get();
    if (!mesh)
        return 0;
    // Takes the larger side on each axis, as a mesh need not be centred on its origin: bounds from
    // -1 to 2 count as 2. The length is then that of the farthest corner, about 1.73 for a cube of
    // half size 1.
    const Engine::Vector3 extent = glm::max(glm::abs(mesh->BoundsMin()), glm::abs(mesh->BoundsMax()));
    return glm::length(extent * glm::abs(go.GetTransform()->GetLossyScale()));
}

} // namespace

void NearMissWatch::Start() {
    // OnThrown stops at this capacity, so the reservation is also the limit on entries, and adding
    // one never moves the others.
    tracked.reserve(static_cast<size_t>(std::max(MaxTracked, 0)));
    GameEvents* e = GetGameObject()->GetComponent<GameEvents>();
    events = Engine::Ref<GameEvents>(e);
    if (!e)
        return;
    e->Throw.Add(this, [this](const GameEvents::Thrown& t) { OnThrown(t); });
    e->Hit.Add(this, [this](const GameEvents::ObstacleHit& h) { OnHit(h); });
}

void NearMissWatch::OnDestroy() {
    if (GameEvents* e = events.Get()) {
        e->Throw.Remove(this);
        e->Hit.Remove(this);
    }
}

void NearMissWatch::OnThrown(const GameEvents::Thrown& e) {
    if (!e.obstacle || tracked.size() >= tracked.capacity())
        return;
    Engine::GameObject* go = e.obstacle->GetGameObject();
    // Coins are thrown too; the layer of an obstacle is only set on its first frame.
    if (go->GetLayer() == Layers::Coin())
        return;
    Tracked t;
    t.object = Engine::Ref<Engine::GameObject>(go);
    // The starting side has to be known here, or the first Follow could mistake it for a crossing.
    t.lastDy = go->GetTransform()->GetPosition().y - GetTransform()->TransformPoint(Center).y;
    tracked.push_back(std::move(t));
}

// Cancelled entries keep `crossed` set, so the next Follow drops them.
void NearMissWatch::OnHit(const GameEvents::ObstacleHit&) {
    // Whatever crossed close just before is no near miss now: she was hit.
    for (Tracked& t : tracked)
        t.confirmIn = -1;
    quietFor = QuietAfterHit;
}

bool NearMissWatch::Follow(Tracked& t, const Engine::Vector3& middle, float dt) {
    const Engine::GameObject* go = t.object.Get();
    if (!go)
        return false;
    if (t.confirmIn >= 0) {
        t.confirmIn -= dt;
        if (t.confirmIn >= 0)
            return true;
        if (GameEvents* e = events.Get())
            e->Close.Raise({t.at, t.distance});
        return false;
    }
    if (t.crossed)
        return false;
    const Engine::Vector3 p = go->GetTransform()->GetPosition();
    const float dy = p.y - middle.y;
    // A height of exactly 0 belongs to the lower side: going from 0.5 to 0 crosses, going on from
    // 0 to -0.5 does not cross again.
    const bool crossing = (dy <= 0) != (t.lastDy <= 0);
    t.lastDy = dy;
    if (!crossing)
        return true;
    t.crossed = true;
    t.distance = std::max(0.0f, std::hypot(p.x - middle.x, p.z - middle.z) - ReachOf(*go));
    if (t.distance > Distance || quietFor > 0)
        return false;
    t.at = p;
    // A negative delay is raised to 0, since a value below 0 means "not waiting" and the crossing
    // would be dropped untold.
    t.confirmIn = std::max(ConfirmDelay, 0.0f);
    return true;
}

void NearMissWatch::Update() {
    const float dt = Engine::Time::DeltaTime();
    quietFor = std::max(0.0f, quietFor - dt);
    const Engine::Vector3 middle = GetTransform()->TransformPoint(Center);
    for (size_t i = 0; i < tracked.size();) {
        if (Follow(tracked[i], middle, dt)) {
            ++i;
            continue;
        }
        // The last entry fills the gap, so `i` stays put and that entry still gets its turn this
        // frame.
        tracked[i] = std::move(tracked.back());
        tracked.pop_back();
    }
}

} // namespace Game

FF_TYPE(Game::NearMissWatch, "Game.NearMissWatch", Engine::Behaviour) {
    t.Field("Distance", &Game::NearMissWatch::Distance)
        .Field("Center", &Game::NearMissWatch::Center)
        .Field("ConfirmDelay", &Game::NearMissWatch::ConfirmDelay)
        .Field("QuietAfterHit", &Game::NearMissWatch::QuietAfterHit)
        .Field("MaxTracked", &Game::NearMissWatch::MaxTracked)
        .Range(0, 256);
}

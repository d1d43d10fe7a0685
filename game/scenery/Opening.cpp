#include "game/scenery/Opening.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/scenery/AirPlaneFlying.hpp"
#include "game/scenery/AirPlaneInMenu.hpp"
#include "game/scenery/MainCamera.hpp"

#include <algorithm>

namespace Game {

namespace {

PlayerMove* MoverOf(Engine::GameObject* girl) {
    Engine::Transform* parent = girl ? girl->GetTransform()->GetParent() : nullptr;
    return parent ? parent->GetGameObject()->GetComponent<PlayerMove>() : nullptr;
}

} // namespace

void Opening::Begin(Engine::GameObject* character) {
    if (begun)
        return;
    begun = true;
    girl = Engine::Ref<Engine::GameObject>(character);
    if (AirPlaneInMenu* plane = airPlaneInMenu.Get())
        plane->Crash();
    StartCoroutine(Run());
}

Engine::Routine Opening::Run() {
    Engine::Ref<Opening> self(this);
    co_await Engine::WaitForSeconds{DropAfter};
    if (Opening* o = self.Get())
        o->LiftPoint();
    // A kinematic body's speed is taken from how far it moved in a step: the
    // point's jump up must be over before her spring holds on to it.
    co_await Engine::NextFrame{};
    if (Opening* o = self.Get())
        o->Drop();
    co_await Engine::WaitForSeconds{CameraLag};
    if (Opening* o = self.Get())
        if (MainCamera* cam = o->MainGameCamera.Get())
            cam->Descend(o->FallTime);
}

void Opening::LiftPoint() {
    Engine::GameObject* g = girl.Get();
    PlayerMove* move = MoverOf(g);
    Engine::GameObject* p = move ? move->ControlPoint.Get() : nullptr;
    if (!g || !p)
        return;
    point = Engine::Ref<Engine::GameObject>(p);
    const float playY = move->GetTransform()->GetPosition().y;
    // She takes the passenger's place under the airplane; without one she
    // starts just under where the camera first looks.
    float fromY = playY;
    if (const AirPlaneInMenu* plane = airPlaneInMenu.Get(); plane && plane->ManInMenu.Get())
        fromY = plane->ManInMenu.Get()->GetTransform()->GetPosition().y - PassengerDrop;
    else if (MainCamera* cam = MainGameCamera.Get())
        fromY = cam->GetTransform()->GetPosition().y - 1;
    dropHeight = std::max(0.0f, fromY - playY);
    Engine::Transform* pt = p->GetTransform();
    const Engine::Vector3 c = pt->GetPosition();
    pt->SetPosition(Engine::Vector3(c.x, playY + dropHeight, c.z));
}

void Opening::Drop() {
    dropped = true;
    fallDone = 0;
    Engine::GameObject* g = girl.Get();
    if (g && point.Get()) {
        // Where the point was held up there (the steering has since put it
        // down at her play height for this frame).
        HoldPoint(dropHeight);
        g->GetTransform()->SetPosition(point.Get()->GetTransform()->GetPosition() +
                                       g->GetTransform()->GetLocalPosition());
    } else {
        fallDone = FallTime;
    }
    AirPlaneInMenu* menuPlane = airPlaneInMenu.Get();
    AirPlaneFlying* plane = airPlane.Get();
    if (menuPlane && plane)
        plane->TakeOver(*menuPlane->GetTransform());
    if (menuPlane)
        menuPlane->HandOver();
    if (plane) {
        plane->Girl = Engine::Ref<Engine::GameObject>(g);
        plane->Crash();
    }
    if (g)
        g->SetActive(true);
}

float Opening::HeightAbovePlay() const {
    if (!point.Get() || IsOver())
        return 0;
    const float u = std::clamp(fallDone / FallTime, 0.0f, 1.0f);
    return dropHeight * (1 - u * u * (3 - 2 * u));
}

void Opening::HoldPoint(float above) {
    Engine::GameObject* p = point.Get();
    PlayerMove* move = MoverOf(girl.Get());
    if (!p || !move)
        return;
    // The steering puts the point at her play height every frame (x and z
    // stay its own); the opening lifts it back up to where her fall has come.
    Engine::Transform* pt = p->GetTransform();
    const Engine::Vector3 c = pt->GetPosition();
    pt->SetPosition(Engine::Vector3(c.x, move->GetTransform()->GetPosition().y + above, c.z));
}

void Opening::LateUpdate() {
    if (!point.Get() || IsOver())
        return;
    if (dropped)
        fallDone = std::min(FallTime, fallDone + Engine::Time::DeltaTime());
    HoldPoint(HeightAbovePlay());
}

} // namespace Game

FF_TYPE(Game::Opening, "Game.Opening", Engine::Behaviour) {
    t.Field("MainGameCamera", &Game::Opening::MainGameCamera)
        .Field("airPlaneInMenu", &Game::Opening::airPlaneInMenu)
        .Field("airPlane", &Game::Opening::airPlane)
        .Field("DropAfter", &Game::Opening::DropAfter)
        .Field("FallTime", &Game::Opening::FallTime)
        .Field("CameraLag", &Game::Opening::CameraLag)
        .Field("PassengerDrop", &Game::Opening::PassengerDrop);
}

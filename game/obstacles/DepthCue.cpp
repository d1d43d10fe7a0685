#include "game/obstacles/DepthCue.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/render/Texture.hpp"
#include "game/obstacles/Obstacle.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace Game {

void DepthCue::Start() {
    // Composed in room kept from the last marker: one is made with every throw.
    static thread_local std::string markerName;
    markerName.assign(GetGameObject()->GetName());
    markerName += " cue";
    Engine::GameObject* go = Engine::GameObject::Create(markerName);
    go->GetTransform()->SetEulerAngles({90, 0, 0});
    auto* sprite = go->AddComponent<Engine::SpriteRenderer>();
    sprite->Texture =
        Engine::Ref<Engine::Texture>(Engine::AssetDatabase::Load<Engine::Texture>("depth_ring"));
    sprite->Size = Engine::Vector2(Size, Size);
    sprite->Color = Engine::Color(Color.r, Color.g, Color.b, 0);
    marker = Engine::Ref<Engine::SpriteRenderer>(sprite);
}

void DepthCue::OnDestroy() {
    if (Engine::SpriteRenderer* m = marker.Get())
        Engine::Destroy(m->GetGameObject());
}

bool DepthCue::IsShown() const {
    const Engine::SpriteRenderer* m = marker.Get();
    return m && m->Color.a > 0;
}

Engine::Vector3 DepthCue::MarkerPosition() const {
    const Engine::SpriteRenderer* m = marker.Get();
    return m ? m->GetTransform()->GetPosition() : Engine::Vector3(0);
}

void DepthCue::Update() {
    Engine::SpriteRenderer* m = marker.Get();
    if (!m)
        return;
    float alpha = 0;
    float planeY = 0;
    const Obstacle* thrown = GetComponent<Obstacle>();
    Obstacle::Crossing crossing;
    // Only a crossing still ahead on the stretch it flies now.
    if (thrown && thrown->CharacterHeight(planeY) && thrown->NextCrossing(planeY, crossing) &&
        crossing.thisLeg) {
        alpha = std::clamp(1.0f - crossing.seconds / Warning, 0.0f, 1.0f);
        m->GetTransform()->SetPosition(crossing.at);
    }
    firmness = alpha;
    m->Color = Engine::Color(Color.r, Color.g, Color.b,
                             Color.a * (0.45f + 0.55f * alpha) * (alpha > 0 ? 1.0f : 0.0f));
    // Firmer and larger as the object closes in: the ring is the size of the object when it arrives.
    const float size = Size * (0.6f + 0.4f * alpha);
    m->Size = Engine::Vector2(size, size);
}

} // namespace Game

FF_TYPE(Game::DepthCue, "Game.DepthCue", Engine::Behaviour) {
    t.Field("Color", &Game::DepthCue::Color)
        .Field("Size", &Game::DepthCue::Size)
        .Field("Warning", &Game::DepthCue::Warning);
}

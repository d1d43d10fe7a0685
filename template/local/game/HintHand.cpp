#include "template/local/game/HintHand.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"

#include <cmath>

namespace Quorvane::Template::Local::Game {

void HintHand::OnEnable() {
    auto* rt = dynamic_cast<Engine::RectTransform*>(GetTransform());
    if (rt && !homeTaken) {
        home = rt->GetAnchoredPosition();
        homeTaken = true;
    }
    // Every showing starts from the middle, pressing.
    phase = 0;
    Place();
}

void HintHand::Update() {
    if (Period > 0)
        phase = std::fmod(phase + Engine::Time::DeltaTime() / Period, 1.0f);
    Place();
}

void HintHand::Place() {
    auto* rt = dynamic_cast<Engine::RectTransform*>(GetTransform());
    if (!rt)
        return;
    constexpr float TwoPi = 6.2831853f;
    const float a = phase * TwoPi;
    // Sideways there and back; pressed (a little smaller and lower) while it
    // moves fastest through the middle, as a thumb pressing on glass.
    const float press = 0.5f + 0.5f * std::cos(2 * a);
    rt->SetAnchoredPosition(home + Engine::Vector2(Travel * std::sin(a), -14 * press));
    const float scale = 1 - 0.1f * press;
    rt->SetLocalScale(Engine::Vector3(scale, scale, 1));
}

FF_TYPE(HintHand, "Quorvane.Template.Local.Game.HintHand", Engine::Behaviour) {
    t.Field("Travel", &HintHand::Travel).Field("Period", &HintHand::Period);
}

} // namespace Quorvane::Template::Local::Game

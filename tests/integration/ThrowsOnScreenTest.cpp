// What a player sees of the throws: each one is on screen, under the heads-up
// display, for a while before it reaches her height (longest at the first
// level, never less than 0.7 s), seen through the game's own camera.
#include "tests/integration/GameFixture.hpp"

#include "engine/core/world/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "engine/ui/Graphic.hpp"
#include "game/level/GameManager.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/player/Player.hpp"

#include <map>

using Testing::GameFixture;

namespace {

struct Case {
    // As shown on the plate.
    int level;
    // Seconds on screen before it reaches her height, at least.
    double least;
};

class ThrowsOnScreenTest : public GameFixture, public ::testing::WithParamInterface<Case> {};

// The lowest screen row (pixels from the bottom) the heads-up display covers.
float HudBottom() {
    float bottom = static_cast<float>(Engine::Screen::Height());
    for (const char* part :
         {"UI/Game/Coins", "UI/Game/PauseButton", "UI/Game/LevelPlate", "UI/Game/Progress"})
        if (Engine::GameObject* go = GameFixture::Active(part))
            for (Engine::Graphic* g : go->GetComponentsInChildren<Engine::Graphic>()) {
                Engine::Vector3 c[4];
                g->GetRectTransform()->GetWorldCorners(c);
                for (const Engine::Vector3& p : c)
                    bottom = std::min(bottom, p.y);
            }
    return bottom;
}

struct Seen {
    double since = -1;
    float lastY = 0;
    // Her height when it was thrown: the height it is aimed at.
    float aimedY = 0;
    bool crossed = false;
    std::string kind;
    Engine::Vector3 first{0}, firstOnScreen{0}, lastOff{0};
};

TEST_P(ThrowsOnScreenTest, EveryThrowIsSeenUnderTheHudBeforeItReachesHer) {
    const Case c = GetParam();
    {
        Engine::KeyValueStore::Get().SetInt("level", c.level - 1);
        // The first run's hint holds the thrower back until a drag; not what is watched here.
        auto* flow = Bean<Game::GameManager>();
        ASSERT_NE(flow, nullptr);
        flow->SkipFirstRunHint();
        StartLevel();
        Engine::GameObject* girl = Active("Player/Girl");
        ASSERT_NE(girl, nullptr);
        // Nothing may end the level while it is watched.
        girl->GetComponent<Game::Player>()->SetEnabled(false);
        const float hud = HudBottom();
        ASSERT_LT(hud, static_cast<float>(Engine::Screen::Height()));
        std::map<int64_t, Seen> seen;
        std::map<std::string, int> measured;
        double now = 0;
        const float dt = 1.0f / 60.0f;
        for (int frame = 0; frame < 25 * 60; ++frame) {
            tw.Step(1, dt);
            now += dt;
            const Engine::Camera* cam = Engine::Camera::Main();
            ASSERT_NE(cam, nullptr);
            const float herY = girl->GetTransform()->GetPosition().y;
            for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects()) {
                if (!r->GetComponent<Game::Obstacle>())
                    continue;
                const Engine::Vector3 p = r->GetTransform()->GetPosition();
                auto [it, fresh] = seen.try_emplace(r->GetInstanceID());
                Seen& s = it->second;
                if (fresh) {
                    s.kind = r->GetName();
                    s.lastY = p.y;
                    s.first = p;
                    s.aimedY = herY;
                }
                const Engine::Vector3 at = cam->WorldToScreenPoint(p);
                const bool shown = at.z > cam->NearClip && at.x >= 0 &&
                                   at.x <= static_cast<float>(Engine::Screen::Width()) && at.y >= 0 &&
                                   at.y <= hud;
                if (!shown) {
                    s.since = -1;
                    s.lastOff = at;
                } else if (s.since < 0)
                    s.since = now;
                if (!s.crossed && s.lastY > s.aimedY && p.y <= s.aimedY) {
                    s.crossed = true;
                    // Shown in every frame since it appeared (or a frame less: it is made mid-frame).
                    EXPECT_GE(s.since < 0 ? 0 : now - s.since, c.least - 1.5 * dt)
                        << s.kind << " from " << s.first.x << " " << s.first.y << " " << s.first.z << " to "
                        << p.x << " " << p.z << ", last off screen at " << s.lastOff.x << " " << s.lastOff.y
                        << " " << s.lastOff.z << " (hud " << hud << ")";
                    ++measured[s.kind];
                }
                s.lastY = p.y;
            }
        }
        int total = 0;
        for (const auto& [kind, n] : measured)
            total += n;
        EXPECT_GT(total, 12);
    }
}

// The first level, one of the authored ones, one made from its number.
INSTANTIATE_TEST_SUITE_P(Levels, ThrowsOnScreenTest,
                         ::testing::Values(Case{1, 1.2}, Case{12, 0.7}, Case{31, 0.7}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return "Level" + std::to_string(i.param.level);
                         });

} // namespace

/*
 * Runs the real game scene frame by frame and acts on it through the input system, so a test takes
 * the same way through the screens as a player. SetUp brings up the menu, and StartLevel, which
 * needs that menu, goes on from there into play. Waiting goes through WaitFor, which steps the
 * world itself, and objects are found by path again on each call, so a lookup reflects the scene
 * as it is at that moment.
 */
#include "tests/integration/GameFixture.hpp"

#include "engine/ads/AdsSdk.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/world/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/ui/Text.hpp"
#include "game/level/GameManager.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/scenery/Opening.hpp"
#include "template/global/sound/Playback.hpp"
#include "template/global/sound/SoundManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/menu/MenuView.hpp"

namespace Testing {

void GameFixture::SetUp() {
    ASSERT_TRUE(tw.LoadScene("Game"));
    // The bean is null until the scene context is up, and the view may exist before it is active.
    // The loading screen must be gone too, since it covers the button a test taps next.
    ASSERT_TRUE(WaitFor([] {
        auto* menu = Bean<Quorvane::Template::Local::Menu::MenuView>();
        return menu && menu->IsActive() && Active("UI/Menu/StartButton") && !LoadingShown();
    })) << "the menu did not come up";
}

bool GameFixture::LoadingShown() {
    return Active("LoadingView") != nullptr;
}

Engine::GameObject* GameFixture::Active(const std::string& path) {
    return Engine::World::Get().FindByPath(path, true);
}

std::string GameFixture::TextOf(const std::string& path) {
    Engine::GameObject* go = Active(path);
    auto* t = go ? go->GetComponent<Engine::Text>() : nullptr;
    return t ? t->GetText() : std::string("<none>");
}

// The limit is in unscaled time, so slow motion or a stopped game cannot hold the wait up. `done`
// is asked before each step, so a condition that already holds costs no frame, and once more at
// the end, so the last step still counts.
bool GameFixture::WaitFor(const std::function<bool()>& done, float seconds, float dt) {
    const double until = Engine::Time::UnscaledTime() + seconds;
    while (Engine::Time::UnscaledTime() < until) {
        if (done())
            return true;
        tw.Step(1, dt);
    }
    return done();
}

bool GameFixture::Tap(const std::string& path) {
    Engine::GameObject* go = Active(path);
    // Only a RectTransform has corners to aim at. A missing object or any other transform returns
    // false before any input is sent.
    auto* rt = go ? dynamic_cast<Engine::RectTransform*>(go->GetTransform()) : nullptr;
    if (!rt)
        return false;
    Engine::Vector3 c[4];
    rt->GetWorldCorners(c);
    // Corners 0 and 2 lie opposite each other, so their average is the middle: (100, 40) and (300,
    // 100) give (200, 70).
    const Engine::Vector2 at((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
    auto& input = Engine::InputSystem::Get();
    input.MouseMove(at);
    // Press and release fall into separate frames, so the interface sees the button held for one
    // frame and then let go.
    input.MouseDown(at);
    tw.Step(1);
    input.MouseUp(at);
    tw.Step(1);
    return true;
}

bool GameFixture::CloseAds() {
    // Nothing on screen for a second and a half: no ad is coming.
    double quietSince = Engine::Time::UnscaledTime();
    // Succeeds only after more than 1.5 s in a row without an advertisement, and gives up after 20
    // s. An ad that goes at 3.0 s means true just after 4.5 s.
    return WaitFor(
        [&] {
            Engine::Ads::AdsSdk& sdk = Engine::Ads::AdsSdk::Get();
            Engine::GameObject* overlay = sdk.ShownInterstitial() ? sdk.OverlayRoot() : nullptr;
            const bool cover = Active("AdsCanvas/AdsFullScreen") != nullptr;
            if (!overlay && !cover)
                return Engine::Time::UnscaledTime() - quietSince > 1.5;
            // Any ad on screen restarts the quiet time, so one that follows another is caught as
            // well.
            quietSince = Engine::Time::UnscaledTime();
            if (overlay) {
                // The button is searched for below the overlay's own root, not by a scene path, so
                // the press is made here instead of through Tap. Until the button exists, the loop
                // just keeps waiting.
                Engine::Transform* x = overlay->GetTransform()->Find("Interstitial/CloseButton");
                auto* rt = x ? dynamic_cast<Engine::RectTransform*>(x) : nullptr;
                if (rt) {
                    Engine::Vector3 c[4];
                    rt->GetWorldCorners(c);
                    const Engine::Vector2 at((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
                    Engine::InputSystem::Get().MouseMove(at);
                    Engine::InputSystem::Get().MouseDown(at);
                    tw.Step(1);
                    Engine::InputSystem::Get().MouseUp(at);
                }
            } else if (Active("AdsCanvas/AdsFullScreen/AppRoot/CloseButton")) {
                Tap("AdsCanvas/AdsFullScreen/AppRoot/CloseButton");
            }
            // Closing an ad never ends the wait by itself; only the quiet time above does.
            return false;
        },
        20);
}

// The key is held for one frame, and the release gets a frame of its own before the test goes on.
void GameFixture::Back() {
    auto& input = Engine::InputSystem::Get();
    input.KeyDown(Engine::KeyCode::Escape);
    tw.Step(1);
    input.KeyUp(Engine::KeyCode::Escape);
    tw.Step(1);
}

// The steps depend on each other: the loading screen must be gone before the tap, and the tap must
// land before the girl can appear.
void GameFixture::StartLevel() {
    ASSERT_TRUE(WaitFor([] { return !LoadingShown(); })) << "the loading screen stays up";
    ASSERT_TRUE(Tap("UI/Menu/StartButton"));
    ASSERT_TRUE(WaitFor([] { return Active("Player/Girl") != nullptr; }, 8))
        << "the girl never came into play";
    // She drops from the airplane first: in play once she is down.
    Engine::GameObject* shot = Active("Sky/Opening");
    // A scene without an active opening counts as one that is already over, so the wait below ends
    // at once.
    const auto* opening = shot ? shot->GetComponent<Game::Opening>() : nullptr;
    ASSERT_TRUE(WaitFor([&] { return !opening || opening->IsOver(); }, 8)) << "the opening never ended";
}

std::vector<std::string> GameFixture::PlayingClips() {
    std::vector<std::string> out;
    using Quorvane::Template::Global::Sound::SoundManager;
    SoundManager* sound = nullptr;
    // The lookup may throw when there is no sound manager to be had; that reads as nothing
    // playing, not as an error.
    try {
        sound = dynamic_cast<SoundManager*>(Quorvane::Template::Kestrin::Core::GlobalContext::Instance()
                                                .GetBean<Quorvane::Template::Global::Sound::ISoundManager>());
    } catch (const std::exception&) {
        return out;
    }
    if (!sound)
        return out;
    // Ids count up from 1; the live ones are the last few hundred at most.
    for (int id = 1; id < 4000; ++id)
        if (auto* p = sound->FindPlayback(id))
            if (Engine::AudioSource* s = p->Source())
                if (s->Clip)
                    out.push_back(s->Clip->GetName());
    return out;
}

// Coins carry the Obstacle component too, so the layer is what tells them apart and spares them.
void GameFixture::RemoveThrownObstacles() {
    for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects())
        if (r->GetComponent<Game::Obstacle>() && r->GetLayer() != Game::Layers::Coin())
            Engine::Destroy(r);
}

// Looks only at root objects of the active scene, so an obstacle placed under a parent stays.
void GameFixture::RemoveAllThrown() {
    for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects())
        if (r->GetComponent<Game::Obstacle>())
            Engine::Destroy(r);
}

} // namespace Testing

#include "app/autoplay/AutoPlay.hpp"

#include "app/autoplay/ExpertPilot.hpp"
#include "app/autoplay/HumanPilot.hpp"
#include "app/autoplay/SceneLookup.hpp"
#include "engine/ads/AdsSdk.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/render/Screen.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "game/level/GameManager.hpp"
#include "template/common/keys/ProgressKeysContainer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace App::Autoplay {

bool AutoPlay::BotNamed(const std::string& name, Bot& out) {
    if (name == "expert")
        out = Bot::Expert;
    else if (name == "human")
        out = Bot::Human;
    else if (name == "idle")
        out = Bot::Idle;
    else
        return false;
    return true;
}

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

bool AutoPlay::DealWithAd(double now) {
    Engine::Vector2 close;
    if (!AdInTheWay(close)) {
        adSince = -1;
        return false;
    }
    if (adSince < 0)
        adSince = now;
    if (close.x >= 0 && now - adSince > 0.8) {
        finger.Tap(close);
        adSince = -1;
    }
    return true;
}

AutoPlay::AutoPlay(Options o, Screenshot shot) : options(std::move(o)), screenshot(std::move(shot)) {
    if (!options.shotsDir.empty())
        std::filesystem::create_directories(options.shotsDir);
    if (options.bot == Bot::Expert)
        pilot = std::make_unique<ExpertPilot>();
    else if (options.bot == Bot::Human)
        pilot = std::make_unique<HumanPilot>();
    SetLevel();
}

AutoPlay::~AutoPlay() = default;

void AutoPlay::SetLevel() const {
    if (options.level > 0)
        Engine::KeyValueStore::Get().SetInt(
            Quorvane::Template::Common::KeysContrainers::ProgressKeysContainer::LevelKey, options.level - 1);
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

void AutoPlay::Shot(const std::string& name) {
    if (options.shotsDir.empty() || runs.size() > 0)
        return;
    const std::string file = (std::filesystem::path(options.shotsDir) / name).string();
    if (screenshot && screenshot(file))
        std::printf("screenshot: %s\n", file.c_str());
}

bool AutoPlay::AfterFrame() {
    // A tap is a press in one frame and a release in the next.
    if (finger.Settle())
        return true;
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
        // An advertisement may come as the result is left; the reloaded
        // scene's menu comes up without the result screen.
        if (!DealWithAd(now) && !FindActive("UI/GameResult"))
            phase = Phase::WaitMenu, phaseStart = now;
        return true;
    case Phase::Done:
        return false;
    }
    return true;
}

void AutoPlay::WaitMenu(double now) {
    Engine::Vector2 start;
    if (DealWithAd(now) || !ButtonCentre("UI/Menu/StartButton", start)) {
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
    SetLevel();
    const uint64_t seed = options.seed + runs.size();
    Engine::Random::InitState(seed);
    if (pilot)
        pilot->Begin(seed);
    finger.Tap(start);
    nudge = 0;
    runStart = Engine::Time::GameTime();
    nextShot = 0;
    playingLevel = 0;
    phase = Phase::Playing;
    phaseStart = now;
}

void AutoPlay::Play(double now) {
    const bool won = FindActive("UI/GameResult/Win") != nullptr;
    const bool lost = FindActive("UI/GameResult/Loose") != nullptr;
    const double played = Engine::Time::GameTime() - runStart;
    // The number the level flow shows, read once it has started the level (a win raises it).
    if (playingLevel == 0)
        if (const Game::GameManager* level = FindComponent<Game::GameManager>();
            level && level->IsLevelStarted())
            playingLevel = level->Level + 1;
    if (won || lost || played > options.runLimit) {
        EndRun(won, lost, played);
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
    if (pilot)
        pilot->Fly(finger, now);
}

void AutoPlay::EndRun(bool won, bool lost, double played) {
    finger.Release();
    Run r;
    r.won = won;
    r.timedOut = !won && !lost;
    const Game::GameManager* level = FindComponent<Game::GameManager>();
    r.coins = level ? level->Coin : 0;
    r.level = playingLevel;
    r.seconds = played;
    runs.push_back(r);
    if (!options.print)
        return;
    std::printf("run %zu: level %d, %s, coins %d, %.1f s\n", runs.size(), r.level,
                r.won        ? "win"
                : r.timedOut ? "loss (no result in time)"
                             : "loss",
                r.coins, r.seconds);
    std::fflush(stdout);
}

bool AutoPlay::Nudge() {
    // The first level of a fresh install holds its throws until she has been
    // dragged once. A bot does that at once, by input as a player would (so
    // that a recording of the run plays back the same): pressed, moved two
    // pixels for one frame, lifted; she moves a few centimetres.
    const Game::GameManager* level = FindComponent<Game::GameManager>();
    if (nudge == 0 && !(level && level->IsFirstRun() && !level->HasDragged()))
        return false;
    const Engine::Vector2 at(static_cast<float>(Engine::Screen::Width()) * 0.5f,
                             static_cast<float>(Engine::Screen::Height()) * 0.45f);
    switch (nudge) {
    case 0:
        finger.Press(at);
        nudge = 1;
        return true;
    case 1:
        finger.MoveTo(at + Engine::Vector2(2, 0));
        nudge = 2;
        return true;
    case 2:
        finger.Release();
        nudge = 3;
        return true;
    default:
        return false;
    }
}

bool AutoPlay::LookAtResult(double now) {
    // An advertisement first: it is closed as a player would, and the
    // result's own wait starts once no ad covers it any more.
    if (DealWithAd(now)) {
        phaseStart = now;
        return true;
    }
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
        finger.Tap(menu);
        phase = Phase::Leaving;
        phaseStart = now;
    }
    return true;
}

} // namespace App::Autoplay

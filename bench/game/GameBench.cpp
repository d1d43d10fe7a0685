// Figures of the whole game (release build):
//   cold_start_ms      a new process, headless, until the menu takes a tap: its Start button on
//                      screen and the loading screen gone (the global scene and the game scene
//                      loaded, every service started)
//   first_frame_ms     a new process with a window (offscreen GL without a display; Mesa's
//                      software rasteriser here) until the first frame showing that menu is done
//   game_frame_ms      main-thread CPU per frame, headless, while the bot plays a level: thrower
//                      busy, ragdoll, clouds, HUD and the bot's own planning
//   bot_wins_of_20     levels the expert bot wins of 20 seeded runs, going on from level to level
//   idle_losses_of_20  levels lost of 20 by a bot that taps Start and never steers
//   human_wins_level_N_of_20   runs of level N (as shown) won of 20 by the bot that plays as a
//                      person does (sees the screen only, reacts late, aims roughly), for N = 1, 10, 30
//   expert_wins_level_30_of_20 the same for the expert bot at level 30: a hard level stays fair
//   idle_losses_level_1_of_20  runs of level 1 lost of 20 by the idle bot
//                      Each of these is four child processes of five runs, each with seeds of its
//                      own, a few at a time.
//   game_frame_allocs  main-thread heap allocations per frame, headless, in 600 frames of a level
//                      the bot plays with its finger on the screen (from 2 s after Start on, after
//                      600 frames of the idle menu). The allocations of cloning and destroying the
//                      thrown objects are left out, told apart by their call stack (it passes
//                      through the obstacles' own code); game_frame_thrown_allocs counts those.
//   game_menu_frame_allocs  the same in the 600 frames of the idle menu before (after 600 of
//                      warm-up). FF_ALLOC_SITES=1 prints the allocations' stacks.
//                      In those 600 played frames every feedback effect fires over and over on
//                      top of what the play brings: a coin's burst, "+1" and sound every quarter
//                      second, "Close!" every 1.5 s, a hit's shake, flash and slow motion every
//                      3.3 s, the win's confetti and the man's wave from the middle on.
//   game_frame_effects_ms  main-thread CPU per frame in those 600 frames.
// The two start-up figures are medians of 5 child processes.
#include "app/autoplay/AutoPlay.hpp"
#include "bench/AllocCount.hpp"
#include "bench/BenchSupport.hpp"
#include "engine/app/AppHost.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/device/Device.hpp"
#include "game/feedback/GameEvents.hpp"
#include "game/level/GameManager.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using Bench::ThreadCpuMs;

Engine::GameObject* FindActive(const std::string& root, const std::string& child) {
    return Engine::World::Get().FindByPath(child.empty() ? root : root + "/" + child, true);
}

// The game scene's level flow, once its context has started it.
const Game::GameManager* LevelFlow() {
    Engine::GameObject* go = FindActive("GameManager", "");
    return go ? go->GetComponent<Game::GameManager>() : nullptr;
}

bool MenuReady() {
    return FindActive("UI", "Menu/StartButton") && !FindActive("LoadingView", "");
}

// A child process: start the game and say "ready" once the menu takes input.
int Child(bool windowed) {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    Engine::World::Options wo;
    wo.logToConsole = false;
    char dir[] = "/tmp/ff_bench_game_XXXXXX";
    if (mkdtemp(dir))
        wo.dataDir = dir;
    Engine::World world(wo);
    if (!world.LoadSceneNow("Game"))
        return 1;
    Engine::AppHost::Options o;
    o.headless = !windowed;
    o.vsync = false;
    Engine::AppHost host(world, o);
    std::string error;
    if (!host.Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (int frame = 0; frame < 2000 && host.Step(); ++frame)
        if (MenuReady()) {
            std::printf("ready\n");
            std::fflush(stdout);
            std::string rm = std::string("rm -rf ") + dir;
            if (std::system(rm.c_str()) != 0)
                return 1;
            return 0;
        }
    return 1;
}

// Milliseconds from spawning `self mode` to its "ready" line; negative on failure.
double TimeChild(const char* self, const char* mode) {
    const std::string cmd = std::string("'") + self + "' " + mode;
    const auto t0 = Clock::now();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char line[64] = {0};
    const bool ok = std::fgets(line, sizeof line, p) && std::strncmp(line, "ready", 5) == 0;
    const auto t1 = Clock::now();
    const int status = pclose(p);
    if (!ok || status != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double MedianOfChildren(const char* self, const char* mode) {
    std::vector<double> v;
    for (int i = 0; i < 5; ++i) {
        const double ms = TimeChild(self, mode);
        if (ms < 0)
            return -1;
        v.push_back(ms);
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct BotFigures {
    int wins = 0;
    int runs = 0;
    double cpuPerPlayFrame = 0;
};

// The runs `freefall --autoplay --bot KIND --level LEVEL --seed SEED` plays (0: the stored level).
BotFigures PlayBot(App::Autoplay::AutoPlay::Bot kind, int runs, uint64_t seed, int level) {
    Engine::World::Options wo;
    wo.logToConsole = false;
    wo.seed = seed;
    char dir[] = "/tmp/ff_bench_game_XXXXXX";
    if (mkdtemp(dir))
        wo.dataDir = dir;
    BotFigures f;
    {
        Engine::World world(wo);
        if (!world.LoadSceneNow("Game"))
            return f;
        Engine::AppHost::Options o;
        o.headless = true;
        Engine::AppHost host(world, o);
        std::string error;
        if (!host.Start(error))
            return f;
        App::Autoplay::AutoPlay::Options a;
        a.runs = runs;
        a.seed = seed;
        a.bot = kind;
        a.level = level;
        // The bench prints its figures only.
        a.print = false;
        App::Autoplay::AutoPlay bot(a);
        double cpu = 0;
        long frames = 0;
        for (;;) {
            const double c0 = ThreadCpuMs();
            if (!host.Step())
                break;
            const bool more = bot.AfterFrame();
            const double c1 = ThreadCpuMs();
            const Game::GameManager* level = LevelFlow();
            if (level && level->IsLevelStarted() && FindActive("Player", "Girl") &&
                !FindActive("UI", "GameResult")) {
                cpu += c1 - c0;
                ++frames;
            }
            if (!more)
                break;
        }
        f.wins = bot.Wins();
        f.runs = static_cast<int>(bot.Runs().size());
        f.cpuPerPlayFrame = frames ? cpu / static_cast<double>(frames) : -1;
        world.NotifyApplicationQuit();
    }
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0)
        return f;
    return f;
}

// Fires the feedback's effects as a busy level would, `frame` counting the
// level's measured frames. Outside the bots' figures: the sounds draw from the
// game's random source, which would change the levels the bots play.
void FireEffects(int frame) {
    Engine::GameObject* girl = FindActive("Player", "Girl");
    Game::GameEvents* events = Game::GameEvents::Of(girl);
    if (!events)
        return;
    const Engine::Vector3 at = girl->GetTransform()->GetPosition();
    if (frame % 15 == 0)
        events->Coin.Raise({at + Engine::Vector3(0.3f * static_cast<float>(frame % 7 - 3), 0, 0)});
    if (frame % 90 == 45)
        events->Close.Raise({at + Engine::Vector3(1.5f, 0, 0), 0.5f});
    if (frame % 200 == 100)
        events->Hit.Raise({nullptr, at});
    if (frame == 300)
        events->Won.Raise({at});
}

struct AllocFigures {
    bool ok = false;
    double cpuPerFrame = 0;
    long frames = 0;
    long all = 0;
    long thrown = 0;
    long menu = 0; // over as many frames of the idle menu, the thrown objects' left out
};

// The thrown objects' code: an allocation whose stack passes through it is theirs.
const std::vector<std::string> kThrownCode = {"Game::ObstacleManager::", "Game::Obstacle::"};

AllocFigures CountGameFrames() {
    Engine::World::Options wo;
    wo.logToConsole = false;
    wo.seed = 7;
    char dir[] = "/tmp/ff_bench_game_XXXXXX";
    if (mkdtemp(dir))
        wo.dataDir = dir;
    AllocFigures f;
    long thrownCaptured = 0;
    // By call stack: the thrown objects' and the rest.
    std::map<AllocCount::Stack, long> sites, thrownSites;
    {
        Engine::World world(wo);
        if (!world.LoadSceneNow("Game"))
            return f;
        Engine::AppHost::Options o;
        o.headless = true;
        Engine::AppHost host(world, o);
        std::string error;
        if (!host.Start(error))
            return f;
        constexpr int kFrames = 600;
        const bool bySite = AllocCount::SitesWanted();
        AllocCount::RecordSites(true);
        // Every frame's allocations with the stacks they came from.
        auto step = [&]() -> bool {
            const long before = AllocCount::Total();
            bool going;
            const double c0 = ThreadCpuMs();
            {
                AllocCount::Counting counting;
                going = host.Step();
            }
            f.cpuPerFrame += ThreadCpuMs() - c0;
            f.all += AllocCount::Total() - before;
            ++f.frames;
            AllocCount::TakeSites([&](const AllocCount::Stack& stack, long n) {
                if (AllocCount::StackMentions(stack, kThrownCode)) {
                    thrownSites[stack] += n;
                    thrownCaptured += n;
                } else {
                    sites[stack] += n;
                }
            });
            return going;
        };
        for (int i = 0; i < 3000 && !MenuReady(); ++i)
            if (!host.Step())
                return f;
        for (int i = 0; i < kFrames; ++i)
            if (!host.Step())
                return f;
        for (int i = 0; i < kFrames; ++i)
            if (!step())
                return f;
        const long menuAll = f.all;
        const long menuThrown = thrownCaptured;
        if (bySite) {
            AllocCount::PrintSites("game_menu_frame_allocs", sites, kFrames);
            AllocCount::PrintSites("game_menu_frame_allocs, thrown objects", thrownSites, kFrames);
        }
        sites.clear();
        thrownSites.clear();
        f.all = 0;
        f.frames = 0;
        f.cpuPerFrame = 0;
        thrownCaptured = 0;

        App::Autoplay::AutoPlay::Options a;
        a.runs = 1;
        a.seed = 1;
        a.print = false;
        App::Autoplay::AutoPlay bot(a);
        double playSince = -1;
        int played = 0;
        while (played < kFrames) {
            const Game::GameManager* level = LevelFlow();
            const bool playing = level && level->IsLevelStarted() && FindActive("Player", "Girl") &&
                                 !FindActive("UI", "GameResult");
            if (playing && playSince < 0)
                playSince = Engine::Time::UnscaledTime();
            if (playing && Engine::Time::UnscaledTime() - playSince > 2.0) {
                FireEffects(played);
                if (!step())
                    return f;
                ++played;
            } else if (!host.Step()) {
                return f;
            }
            if (!bot.AfterFrame())
                break;
            if (!playing && playSince >= 0)
                break; // the run ended before enough frames were seen
        }
        if (played < kFrames) {
            std::fprintf(stderr, "bench_game: the level ended after %d counted frames\n", played);
            return f;
        }
        if (bySite) {
            AllocCount::PrintSites("game_frame_allocs", sites, kFrames, 30);
            AllocCount::PrintSites("game_frame_thrown_allocs", thrownSites, kFrames, 8);
        }
        f.menu = menuAll - menuThrown;
        std::fprintf(
            stderr,
            "game_frame_allocs: %ld in %d menu frames (%ld thrown objects'), %ld in %d played frames "
            "(%ld thrown objects')\n",
            menuAll, kFrames, menuThrown, f.all, kFrames, thrownCaptured);
        AllocCount::RecordSites(false);
        world.NotifyApplicationQuit();
    }
    std::string rm = std::string("rm -rf ") + dir;
    if (std::system(rm.c_str()) != 0)
        return f;
    f.thrown = thrownCaptured;
    f.cpuPerFrame /= static_cast<double>(std::max(f.frames, 1L));
    f.ok = true;
    return f;
}

// A child process: `bots KIND LEVEL SEED RUNS` plays and prints "wins W runs R".
int BotsChild(char** argv) {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    // Offline, as tools/difficulty-curve.py plays: the banner (which hides the
    // bottom of the screen from the human bot) is then the same on every machine.
    Engine::Device::SetReachabilityOverride(Engine::Device::ReachabilityOverride::Offline);
    App::Autoplay::AutoPlay::Bot kind;
    if (!App::Autoplay::AutoPlay::BotNamed(argv[2], kind))
        return 2;
    const BotFigures f =
        PlayBot(kind, std::atoi(argv[5]), std::strtoull(argv[4], nullptr, 10), std::atoi(argv[3]));
    std::printf("wins %d runs %d\n", f.wins, f.runs);
    return 0;
}

struct LevelFigure {
    const char* name;
    const char* bot;
    int level;
    bool losses; // the figure counts losses rather than wins
    int wins = 0, runs = 0;
};

// Plays every figure's 20 runs as four children of five runs (seeds 1, 1001,
// 2001 and 3001 onwards), at most `parallel` children at a time.
bool PlayLevelFigures(const char* self, std::vector<LevelFigure>& figures, int parallel) {
    constexpr int Children = 4, RunsEach = 5;
    struct Child {
        FILE* pipe;
        LevelFigure* figure;
    };
    std::vector<std::string> commands;
    std::vector<LevelFigure*> of;
    for (LevelFigure& f : figures)
        for (int c = 0; c < Children; ++c) {
            commands.push_back(
                fmt::format("'{}' bots {} {} {} {}", self, f.bot, f.level, 1 + 1000 * c, RunsEach));
            of.push_back(&f);
        }
    std::vector<Child> running;
    bool ok = true;
    size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        while (next < commands.size() && static_cast<int>(running.size()) < parallel) {
            FILE* p = popen(commands[next].c_str(), "r");
            if (!p)
                return false;
            running.push_back({p, of[next]});
            ++next;
        }
        // Children of one figure take about as long: the oldest is waited for first.
        Child c = running.front();
        running.erase(running.begin());
        int wins = 0, runs = 0;
        const bool read = std::fscanf(c.pipe, "wins %d runs %d", &wins, &runs) == 2;
        if (pclose(c.pipe) != 0 || !read || runs != RunsEach)
            ok = false;
        c.figure->wins += wins;
        c.figure->runs += runs;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "cold") == 0)
        return Child(false);
    if (argc > 1 && std::strcmp(argv[1], "first-frame") == 0)
        return Child(true);
    if (argc > 5 && std::strcmp(argv[1], "bots") == 0)
        return BotsChild(argv);
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    const char* self = "/proc/self/exe";
    char exe[4096] = {0};
    const ssize_t n = readlink(self, exe, sizeof exe - 1);
    if (n <= 0)
        return 1;

    const AllocFigures allocs = CountGameFrames();
    const double cold = MedianOfChildren(exe, "cold");
    const double first = MedianOfChildren(exe, "first-frame");
    using Bot = App::Autoplay::AutoPlay::Bot;
    const BotFigures steering = PlayBot(Bot::Expert, 20, 1, 0);
    const BotFigures idle = PlayBot(Bot::Idle, 20, 1, 0);
    std::vector<LevelFigure> levels = {{"human_wins_level_1_of_20", "human", 1, false},
                                       {"human_wins_level_10_of_20", "human", 10, false},
                                       {"human_wins_level_30_of_20", "human", 30, false},
                                       {"expert_wins_level_30_of_20", "expert", 30, false},
                                       {"idle_losses_level_1_of_20", "idle", 1, true}};
    // A few at a time: the machine may be shared.
    const bool levelsOk = PlayLevelFigures(exe, levels, 4);
    if (!allocs.ok || cold < 0 || first < 0 || steering.runs != 20 || idle.runs != 20 || !levelsOk) {
        std::fprintf(stderr, "bench_game: a run failed (cold %.1f, first frame %.1f, runs %d and %d%s)\n",
                     cold, first, steering.runs, idle.runs, levelsOk ? "" : ", a level figure's child");
        return 1;
    }
    std::printf("cold_start_ms %.1f ms\n", cold);
    std::printf("first_frame_ms %.1f ms\n", first);
    std::printf("game_frame_ms %.3f ms\n", steering.cpuPerPlayFrame);
    std::printf("game_frame_allocs %.2f count\n",
                static_cast<double>(allocs.all - allocs.thrown) / static_cast<double>(allocs.frames));
    std::printf("game_frame_effects_ms %.3f ms\n", allocs.cpuPerFrame);
    std::printf("game_menu_frame_allocs %.2f count\n",
                static_cast<double>(allocs.menu) / static_cast<double>(allocs.frames));
    std::printf("game_frame_thrown_allocs %.2f count\n",
                static_cast<double>(allocs.thrown) / static_cast<double>(allocs.frames));
    std::printf("bot_wins_of_20 %d runs\n", steering.wins);
    std::printf("idle_losses_of_20 %d runs\n", idle.runs - idle.wins);
    for (const LevelFigure& f : levels)
        std::printf("%s %d runs\n", f.name, f.losses ? f.runs - f.wins : f.wins);
    return 0;
}

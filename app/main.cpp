// The freefall executable: command line, first scene, main loop.
#include "app/autoplay/AutoPlay.hpp"
#include "app/replay/ReplaySession.hpp"
#include "engine/ads/AdsSdk.hpp"
#include "engine/app/AppHost.hpp"
#include "engine/app/Host.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/device/Device.hpp"

#include <CLI/CLI.hpp>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Settings {
    bool headless = false;
    int frames = -1;
    double seconds = -1;
    // The game scene; it loads the global scene first.
    std::string scene = "Game";
    uint64_t seed = 0;
    std::string dataDir;
    std::string assetsDir;
    std::string logLevel = "info";
    std::string screenshot;
    std::string size = "540x960";
    std::string input;
    bool mute = false;
    Engine::Ads::AdsSdk::Settings ads;
    bool offline = false, online = false;
    bool autoplay = false;
    int runs = 1;
    bool idleBot = false;
    std::string bot = "expert";
    int level = 0;
    std::string shots;
    std::string replay;
};

// The bot as the command line sets it up.
App::Autoplay::AutoPlay::Options BotOptions(const Settings& s) {
    App::Autoplay::AutoPlay::Options a;
    a.runs = s.runs;
    a.seed = s.seed;
    App::Autoplay::AutoPlay::BotNamed(s.bot, a.bot);
    if (s.idleBot)
        a.bot = App::Autoplay::AutoPlay::Bot::Idle;
    a.level = s.level;
#ifndef __EMSCRIPTEN__
    // A page has no folder to write screenshots to: the browser test takes its own.
    a.shotsDir = s.shots;
#endif
    return a;
}

// The bot's summary line, once every run is over (or the run ended first).
// A page is told it too: its test waits for it.
void ReportBot(const App::Autoplay::AutoPlay& bot) {
    const std::string summary = bot.Summary();
    std::printf("%s\n", summary.c_str());
    std::fflush(stdout);
#ifdef __EMSCRIPTEN__
    EM_ASM({ Module.ffAutoplaySummary = UTF8ToString($0); }, summary.c_str());
#endif
}

// The lines every run ends with.
void PrintRunFigures(int64_t frames, double simulatedSeconds, double wallSeconds) {
    std::printf("frames run: %lld\nsimulated seconds: %.3f\nframes per second (wall clock): %.1f\n",
                static_cast<long long>(frames), simulatedSeconds,
                wallSeconds > 0 ? static_cast<double>(frames) / wallSeconds : 0.0);
}

// Runs the frames through the platform's host: on a desktop a window when a
// display is there, otherwise (or with --headless) without graphics, a
// screenshot rendering offscreen; in a browser the page's animation callback,
// where this never returns.
int Run(Engine::World& world, const Settings& s, int width, int height, App::Replay::Recorder* recorder) {
    Engine::HostOptions o;
    o.headless = s.headless;
    o.width = width;
    o.height = height;
    o.screenshot = s.screenshot;
    // The bot's screenshots need the offscreen target; the last frame is kept too.
    if (s.autoplay && !s.shots.empty() && o.screenshot.empty())
        o.screenshot = s.shots + "/last-frame.png";
    o.frames = s.frames;
    o.seconds = s.seconds;
    o.inputScript = s.input;
    if (recorder)
        o.beforeFrame = [recorder](float& dt) { recorder->BeforeFrame(dt); };
    std::unique_ptr<Engine::Host> host = Engine::MakeHost(world, o);
    std::string error;
    if (!host->Start(error)) {
        std::fprintf(stderr, "freefall: %s\n", error.c_str());
        return 2;
    }
    if (!s.autoplay) {
        const Engine::RunResult r = host->Run();
        PrintRunFigures(r.frames, r.simulatedSeconds, r.wallSeconds);
        return r.exitCode;
    }
    App::Autoplay::AutoPlay bot(BotOptions(s),
                                [&host](const std::string& file) { return host->SaveScreenshot(file); });
    bool reported = false;
    const Engine::RunResult r = host->Run([&] {
        if (bot.AfterFrame())
            return true;
        ReportBot(bot);
        reported = true;
        return false;
    });
    if (!reported)
        ReportBot(bot);
    PrintRunFigures(r.frames, r.simulatedSeconds, r.wallSeconds);
    return static_cast<int>(bot.Runs().size()) == s.runs ? r.exitCode : 1;
}

// Command-line numbers are checked here rather than by CLI11's range check,
// which lets NaN through and calls a word "not in range".
std::string Quote(const std::string& text) {
    return "'" + Engine::Excerpt(text) + "'";
}

// Builds a check for CLI11, which takes an empty string as acceptance and other text as the error
// message. Both bounds are allowed values.
CLI::Validator WholeNumber(long long lo, long long hi) {
    return CLI::Validator(
        [lo, hi](std::string& text) -> std::string {
            // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE
            // would make a good number fail.
            errno = 0;
            char* end = nullptr;
            const long long v = std::strtoll(text.c_str(), &end, 10);
            // strtoll stops at the first character it cannot use, so "12x" leaves end at the x and
            // is refused. It also skips leading blanks, hence the separate test of the first
            // character.
            if (text.empty() || *end || errno == ERANGE || std::isspace(static_cast<unsigned char>(text[0])))
                return Quote(text) + " is not a whole number";
            if (v < lo || v > hi)
                return Quote(text) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) +
                       ")";
            return "";
        },
        "INT in [" + std::to_string(lo) + " - " + std::to_string(hi) + "]");
}

CLI::Validator FiniteNumber(double lo, double hi) {
    return CLI::Validator(
        [lo, hi](std::string& text) -> std::string {
            errno = 0;
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (text.empty() || *end || std::isspace(static_cast<unsigned char>(text[0])))
                return Quote(text) + " is not a number";
            // strtod reads "nan" and "inf" as numbers. NaN compares false with both bounds, so
            // only isfinite catches it; "1e999" overflows to infinity and is refused here too.
            if (!std::isfinite(v) || v < lo || v > hi)
                return Quote(text) + " is out of range (" + CLI::detail::to_string(lo) + " to " +
                       CLI::detail::to_string(hi) + ")";
            return "";
        },
        "NUMBER in [" + CLI::detail::to_string(lo) + " - " + CLI::detail::to_string(hi) + "]");
}

// A seed is an unsigned 64-bit number: "-1" or 20 nines would otherwise wrap
// silently to the largest one.
CLI::Validator Seed() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // Digits alone are let through, which rules out signs, blanks and empty text before
            // the conversion. That is why no end pointer is needed below.
            const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            });
            if (!digits)
                return Quote(text) + " is not a seed (a whole number from 0 to 18446744073709551615)";
            errno = 0;
            // Only errno matters here, the value is dropped: 18446744073709551615 passes, and one
            // more sets ERANGE.
            std::strtoull(text.c_str(), nullptr, 10);
            if (errno == ERANGE)
                return Quote(text) + " is out of range (0 to 18446744073709551615)";
            return "";
        },
        "UINT64");
}

CLI::Validator BotName() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            App::Autoplay::AutoPlay::Bot bot;
            if (!App::Autoplay::AutoPlay::BotNamed(text, bot))
                return Quote(text) + " is not a bot (expert, human or idle)";
            return "";
        },
        "expert|human|idle");
}

// The command line: every option writes into `s`.
void AddOptions(CLI::App& app, Settings& s) {
    app.add_flag("--headless", s.headless, "Run without a window");
    app.add_option("--frames", s.frames, "Number of frames to run, then exit")
        ->check(WholeNumber(0, 1 << 30));
    app.add_option("--seconds", s.seconds, "Simulated seconds to run, then exit")
        ->check(FiniteNumber(0.0, 1.0e7));
    app.add_option("--scene", s.scene, "Scene to open first")->capture_default_str();
    app.add_option("--seed", s.seed, "Seed of the random source (0: from the clock)")->check(Seed());
    app.add_option("--data-dir", s.dataDir, "Folder for stored preferences");
    app.add_option("--assets", s.assetsDir, "Assets folder")->check(CLI::ExistingDirectory);
    app.add_option("--log-level", s.logLevel, "debug, info, warning, error or off")->capture_default_str();
    app.add_option("--screenshot", s.screenshot,
                   "Render offscreen and write the last frame to this PNG file");
    app.add_option("--size", s.size, "Window or offscreen size in pixels, WxH")->capture_default_str();
    app.add_option("--input", s.input, "Replay a recorded input script")->check(CLI::ExistingFile);
    app.add_flag("--mute", s.mute, "Keep the sound device closed");
    app.add_option("--ads-fill", s.ads.fillRate,
                   "Share of ad requests the simulated ad network fills, 0 to 1")
        ->check(FiniteNumber(0.0, 1.0))
        ->capture_default_str();
    app.add_option("--ads-latency", s.ads.latency, "Mean seconds an ad takes to load")
        ->check(FiniteNumber(0.0, 600.0))
        ->capture_default_str();
    app.add_option("--ads-seed", s.ads.seed, "Seed of the simulated ad network")
        ->check(Seed())
        ->capture_default_str();
    auto* offline = app.add_flag("--offline", s.offline, "Behave as if the internet cannot be reached");
    app.add_flag("--online", s.online, "Behave as if the internet can be reached")->excludes(offline);
    app.add_flag("--autoplay", s.autoplay, "Let the bot play the game scene through pointer input");
    app.add_option("--runs", s.runs, "Levels the bot plays (with --autoplay)")->check(CLI::Range(1, 100000));
    auto* bot = app.add_option("--bot", s.bot,
                               "With --autoplay: who steers; expert reads where every throw goes, human sees "
                               "only the screen, with a person's reaction and aim; idle never steers")
                    ->check(BotName())
                    ->capture_default_str();
    app.add_flag("--idle-bot", s.idleBot, "The bot taps Start but never steers (with --autoplay)")
        ->excludes(bot);
    app.add_option("--level", s.level,
                   "With --autoplay: every run plays this level (1 is the first) instead of the stored one")
        ->check(WholeNumber(1, 1000000));
    app.add_option("--shots", s.shots,
                   "With --autoplay: a folder for screenshots of the menu, the play and the result");
    app.add_option("--replay", s.replay,
                   "Play a recorded level back (the data folder's replays/) and check its end state");
}

// The log level and the size, read from their texts; false (after saying
// why) when either is not one.
bool ReadLevelAndSize(const CLI::App& app, const Settings& s, int& width, int& height) {
    Engine::LogLevel level;
    if (!Engine::Log::ParseLevel(s.logLevel, level)) {
        std::fprintf(stderr, "--log-level: unknown level %s (debug, info, warning, error, off)\n%s",
                     Quote(s.logLevel).c_str(), app.help().c_str());
        return false;
    }
    Engine::Log::SetLevel(level);
    if (!Engine::AppHost::ParseSize(s.size, width, height)) {
        std::fprintf(stderr, "--size: %s is not a size WxH between 16 and 8192 pixels\n%s",
                     Quote(s.size).c_str(), app.help().c_str());
        return false;
    }
    return true;
}

// Plays a recorded level back: everything else a run is given comes from the recording.
int PlayReplay(const CLI::App& app, const Settings& s) {
    for (const char* other :
         {"--frames", "--seconds", "--scene", "--seed", "--data-dir", "--screenshot", "--size", "--input",
          "--ads-fill", "--ads-latency", "--ads-seed", "--offline", "--online", "--autoplay", "--runs",
          "--idle-bot", "--shots", "--bot", "--level"})
        if (app.count(other)) {
            std::fprintf(stderr, "--replay plays the recorded run as it was: %s cannot go with it\n", other);
            return 2;
        }
    return App::Replay::PlayFile(s.replay, !s.headless, s.assetsDir);
}

// The bot's options go with --autoplay, which plays the game scene; false
// (after saying why) when they do not.
bool CheckBotOptions(const CLI::App& app, const Settings& s) {
    for (const char* botOnly : {"--runs", "--idle-bot", "--shots", "--bot", "--level"})
        if (app.count(botOnly) && !s.autoplay) {
            std::fprintf(stderr, "%s goes with --autoplay\n%s", botOnly, app.help().c_str());
            return false;
        }
    if (s.autoplay && s.scene != "Game") {
        std::fprintf(stderr, "--autoplay plays the Game scene, not '%s'\n", s.scene.c_str());
        return false;
    }
    return true;
}

// The world of the run, its first scene loaded, and the run itself.
int RunScene(Settings& s, int width, int height) {
    // The bot's runs are repeatable: the same seed plays the same levels.
    if (s.autoplay && s.seed == 0)
        s.seed = 1;
    // A seed from the clock is picked here, so a recorded run knows it.
    if (s.seed == 0)
        s.seed = std::max<uint64_t>(
            1, static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Engine::World::Options options;
    options.assetsDir = s.assetsDir;
    options.dataDir = s.dataDir;
    options.seed = s.seed;
    Engine::World world(options);
    // Only a window run is heard; without a sound card the mixer plays to nothing.
    if (!s.mute && !s.headless && s.screenshot.empty() && s.shots.empty())
        world.GetOrAddSystem<Engine::AudioSystem>().OpenOutputDevice();
    if (!world.SceneExists(s.scene)) {
        std::fprintf(stderr, "--scene: there is no scene named %s\n", Quote(s.scene).c_str());
        return 2;
    }
    App::Replay::Recorder* recorder = nullptr;
#ifndef __EMSCRIPTEN__
    // Every level of the game is recorded into the data folder (a browser keeps none).
    if (s.scene == "Game")
        recorder = &App::Replay::StartRecording(world, s.seed, width, height);
#endif
    if (!world.LoadSceneNow(s.scene))
        return 1;
    return Run(world, s, width, height, recorder);
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    CLI::App app{"Freefall: steer a falling ragdoll through the sky."};
    AddOptions(app, s);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "freefall: %s\n\n%s", e.what(), app.help().c_str());
        return 2;
    }
    int width = 0, height = 0;
    if (!ReadLevelAndSize(app, s, width, height))
        return 2;
    if (!s.replay.empty())
        return PlayReplay(app, s);
    Engine::Ads::AdsSdk::SetDefaultSettings(s.ads);
    if (s.offline || s.online)
        Engine::Device::SetReachabilityOverride(s.offline ? Engine::Device::ReachabilityOverride::Offline
                                                          : Engine::Device::ReachabilityOverride::Online);
    if (!CheckBotOptions(app, s))
        return 2;
    return RunScene(s, width, height);
}

/*
 * Plays a recording in a world of its own and checks that it ends as it was recorded. PlayFile
 * reads the file, puts back the recorded ad, network and seed settings, lets Player::Prepare fill
 * the stored values, loads the scene and runs the host for the recorded number of frames.
 * BeforeFrame feeds in the steps that are due, OnFrameEnd takes the state hash at the last frame,
 * and PlayFile compares result and hash. StartRecording is the counterpart: it gathers the same
 * starting facts from a live run and hands them to a Recorder.
 */
#include "app/replay/ReplaySession.hpp"

#include "engine/ads/AdsSdk.hpp"
#include "engine/app/AppHost.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/device/Device.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Screen.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "template/local/game/ILevelFlow.hpp"

#include <cstdio>
#include <limits>
#include <system_error>

#include <stdlib.h>

namespace App::Replay {

namespace {

using LevelFlow = Quorvane::Template::Local::Game::ILevelFlow;

// A data folder of the playback's own: the recorded stored values go there,
// and nothing of the player's own folder is read or changed.
class TempFolder {
public:
    // mkdtemp fills in the X characters in place, hence the writable string. On failure `path`
    // stays empty, which PlayFile checks before going on.
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "freefall-replay-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    // A copy would delete the same folder a second time, perhaps while the other was still using
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path path;
};

} // namespace

Player::~Player() {
    // The listener set in Prepare holds `this`, so it must not outlive the player.
    LevelFlow::SetEndListener({});
}

// Needs the world to exist already. PlayFile calls it before the scene is loaded, so that the
// level starts on the recorded values.
bool Player::Prepare(const File& recording, std::string& error) {
    file = recording;
    // The systems come in the order a recorded run made them.
    Engine::InputSystem::Get();
    Engine::KeyValueStore& store = Engine::KeyValueStore::Get();
    for (const auto& e : file.store) {
        if (const auto* i = std::get_if<int64_t>(&e.value)) {
            // Read has already held the integers to this range; the check guards the narrowing
            // below for a File that was built another way.
            if (*i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) {
                error = "the stored value of '" + Engine::Excerpt(e.key) + "' is out of range";
                return false;
            }
            store.SetInt(e.key, static_cast<int>(*i));
        } else {
            store.SetString(e.key, std::get<std::string>(e.value));
        }
    }
    // The result line is taken the moment the level ends, as the Recorder does, since it contains
    // the frame and time. If several levels end during the run, the last one's line stays.
    LevelFlow::SetEndListener([this](bool isWin) {
        ended = true;
        result = ResultLine(isWin);
    });
    return true;
}

void Player::BeforeFrame(float& frameDt) {
    Engine::World& world = Engine::World::Get();
    // FramesRun counts finished frames, so the one about to start is one more: the first is 1, as
    // in the file.
    const int64_t frame = world.FramesRun() + 1;
    // `next` carries over between calls, so each step is applied once, in file order. Several
    // steps of the same frame are all applied before it runs.
    for (; next < file.steps.size() && file.steps[next].frame <= frame; ++next) {
        const Step& s = file.steps[next];
        switch (s.kind) {
        case Step::Kind::FrameTime:
            dt = s.dt;
            break;
        case Step::Kind::Pause:
            world.NotifyApplicationPause(s.paused);
            break;
        case Step::Kind::Seed:
            Engine::Random::InitState(s.seed);
            break;
        case Step::Kind::Screen:
            Engine::Screen::SetSize(s.width, s.height);
            Engine::Screen::SetDpi(s.dpi);
            break;
        case Step::Kind::Input:
            Engine::InputSystem::Get().Queue(s.input);
            break;
        }
    }
    // Set on every frame, not only when a step changes it: after "151 dt 0.0171", frame 151 and
    // those following get 0.0171 until another dt step.
    frameDt = dt;
}

void Player::OnFrameEnd() {
    // The hash is comparable only at the frame where the recorder took its own. If the run stops
    // earlier, `hashed` stays unset and PlayFile reports it.
    if (Engine::World::Get().FramesRun() != file.frames)
        return;
    hash = StateHash();
    hashed = true;
}

// Collects what PlayFile later puts back. The stored values are not taken here but in
// Recorder::Begin.
Recorder& StartRecording(Engine::World& world, uint64_t seed, int width, int height) {
    using Engine::Device;
    File start;
    start.seed = seed;
    start.width = width;
    start.height = height;
    // The routing table may change during the run at any moment, even within
    // a frame: the run keeps the answer it started with, as its replay will.
    if (Device::GetReachabilityOverride() == Device::ReachabilityOverride::None)
        Device::SetReachabilityOverride(Device::InternetReachability() ==
                                                Engine::NetworkReachability::NotReachable
                                            ? Device::ReachabilityOverride::Offline
                                            : Device::ReachabilityOverride::Online);
    start.online = Device::GetReachabilityOverride() == Device::ReachabilityOverride::Online;
    const Engine::Ads::AdsSdk::Settings ads = Engine::Ads::AdsSdk::DefaultSettings();
    start.adsFill = ads.fillRate;
    start.adsLatency = ads.latency;
    start.adsSeed = ads.seed;
    start.adsVideoSeconds = ads.videoSeconds;
    Recorder& recorder = world.GetOrAddSystem<Recorder>();
    recorder.Begin(start, Engine::KeyValueStore::DefaultFolder(world.DataDir()) / "replays");
    return recorder;
}

// Returns 0 when the run matches the recording, 1 when it differs, and 2 when it could not be
// played at all.
int PlayFile(const std::string& path, bool window, const std::filesystem::path& assetsDir) {
    File file;
    std::string error;
    if (!ReadFile(path, file, error)) {
        std::fprintf(stderr, "freefall: %s\n", error.c_str());
        return 2;
    }
    // Declared before the world, so it is destroyed after it: the folder exists for as long as the
    // world may use it.
    TempFolder data;
    if (data.path.empty()) {
        std::fprintf(stderr, "freefall: no temporary folder for the replay's stored values\n");
        return 2;
    }
    Engine::Ads::AdsSdk::Settings ads;
    ads.fillRate = file.adsFill;
    ads.latency = file.adsLatency;
    ads.seed = file.adsSeed;
    ads.videoSeconds = file.adsVideoSeconds;
    Engine::Ads::AdsSdk::SetDefaultSettings(ads);
    // Overridden either way, so that the playing machine's own connection has no say in the
    // outcome.
    Engine::Device::SetReachabilityOverride(file.online ? Engine::Device::ReachabilityOverride::Online
                                                        : Engine::Device::ReachabilityOverride::Offline);
    Engine::World::Options options;
    options.assetsDir = assetsDir;
    options.dataDir = data.path;
    options.seed = file.seed;
    Engine::World world(options);
    Player& player = world.GetOrAddSystem<Player>();
    if (!player.Prepare(file, error)) {
        std::fprintf(stderr, "freefall: replay '%s' cannot be played: %s\n", Engine::Excerpt(path).c_str(),
                     error.c_str());
        return 2;
    }
    if (!world.LoadSceneNow("Game"))
        return 2;
    Engine::AppHost::Options o;
    o.headless = !window;
    o.width = file.width;
    o.height = file.height;
    o.frames = file.frames;
    o.platformInput = false;
    // The reference stays valid during the run: the player is a system of `world`, which is
    // declared before the host and so outlives it.
    o.beforeFrame = [&player](float& dt) { player.BeforeFrame(dt); };
    Engine::AppHost host(world, o);
    if (!host.Start(error)) {
        std::fprintf(stderr, "freefall: %s\n", error.c_str());
        return 2;
    }
    const Engine::AppHost::Result r = host.Run();
    std::printf("replay: %s\n", player.Ended() ? player.Result().c_str() : "the level did not end");
    std::printf("state hash: %016llx\n", static_cast<unsigned long long>(player.Hash()));
    int status = 0;
    // The checks do not exclude each other, so one run can report several differences.
    if (!player.Hashed() || r.frames != file.frames) {
        std::printf("replay mismatch: the run stopped after %lld of its %lld frames\n",
                    static_cast<long long>(r.frames), static_cast<long long>(file.frames));
        status = 1;
    }
    if (player.Result() != file.result) {
        std::printf("replay mismatch: the recording ended with \"%s\"\n", file.result.c_str());
        status = 1;
    }
    if (player.Hash() != file.hash) {
        std::printf("replay mismatch: the end state differs from the recording's (state hash %016llx)\n",
                    static_cast<unsigned long long>(file.hash));
        status = 1;
    }
    if (status == 0)
        std::printf("the replay matches its recording\n");
    return status;
}

} // namespace App::Replay

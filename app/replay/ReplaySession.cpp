/*
 * Records levels as they are played, and computes the result line and state hash that a playback
 * is compared with. Begin copies the starting state and installs listeners. Input goes straight
 * into the steps, while pauses and reseeds wait in `pending` until BeforeFrame gives them a frame
 * number. When a level has ended, OnFrameEnd completes the file and Write saves it. Steps are not
 * cleared between levels, so a later level's file replays everything since Begin.
 */
#include "app/replay/ReplaySession.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/scene/Scene.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/render/Screen.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "game/level/GameManager.hpp"
#include "template/local/game/ILevelFlow.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>

#include <unistd.h>

namespace App::Replay {

namespace {

using LevelFlow = Quorvane::Template::Local::Game::ILevelFlow;

// 64-bit FNV-1a: the same bytes give the same number on every machine.
struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    // Narrower integers are widened to eight bytes first, so the type a caller passes does not
    // alter the hash.
    void Int(int64_t v) { Bytes(&v, sizeof v); }
    // Hashes the exact bits, so even the smallest drift in a position shows; 0.0 and -0.0 count as
    // different.
    void Float(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Bytes(&bits, sizeof bits);
    }
    void Text(const std::string& s) {
        // The length goes first, so that "ab" followed by "c" does not hash like "a" followed by
        // "bc".
        Int(static_cast<int64_t>(s.size()));
        Bytes(s.data(), s.size());
    }
};

// The world's objects, not the screens': a label's new wording or a layout
// change moves widgets but plays the same game (what the screens lead to is
// in the stored values and the objects they start).
void HashObject(Fnv& f, const Engine::GameObject& go) {
    const Engine::Transform* t = go.GetTransform();
    // Returning here skips the children as well, so everything below an inactive object or a
    // widget is left out.
    if (!go.IsActiveInHierarchy() || dynamic_cast<const Engine::RectTransform*>(t))
        return;
    const Engine::Vector3 p = t->GetPosition();
    f.Text(go.GetName());
    f.Float(p.x);
    f.Float(p.y);
    f.Float(p.z);
    for (int i = 0; i < t->GetChildCount(); ++i)
        HashObject(f, *t->GetChild(i)->GetGameObject());
}

// The level flow of the game scene in play, when there is one.
const Game::GameManager* LevelInPlay() {
    // Looks only at the root objects of the active scene and takes the first match; the callers
    // handle null.
    for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects())
        if (const auto* level = r->GetComponent<Game::GameManager>())
            return level;
    return nullptr;
}

} // namespace

// Both Recorder::OnFrameEnd and Player::OnFrameEnd call this, so any change to what goes in, or in
// which order, makes the hashes of existing recordings mismatch.
uint64_t StateHash() {
    Fnv f;
    Engine::World& w = Engine::World::Get();
    f.Int(w.FramesRun());
    if (const auto* store = w.FindSystem<Engine::KeyValueStore>())
        for (const auto& e : store->AllEntries()) {
            f.Text(e.key);
            if (const auto* i = std::get_if<int64_t>(&e.value))
                f.Int(*i);
            else
                f.Text(std::get<std::string>(e.value));
        }
    if (const Game::GameManager* level = LevelInPlay()) {
        f.Int(level->Level);
        f.Int(level->Coin);
    }
    std::vector<Engine::Scene> scenes;
    for (int i = 0; i < w.SceneCount(); ++i)
        scenes.push_back(w.GetSceneAt(i));
    scenes.push_back(w.DontDestroyOnLoadScene());
    for (const Engine::Scene& scene : scenes)
        for (const Engine::GameObject* root : scene.GetRootGameObjects())
            HashObject(f, *root);
    return f.h;
}

// PlayFile compares this text as a whole, so rewording it breaks the match with existing
// recordings.
std::string ResultLine(bool won) {
    const Game::GameManager* level = LevelInPlay();
    // A win has already counted the level as done.
    const int number = level ? (won ? level->Level : level->Level + 1) : 0;
    const int coins = level ? level->Coin : 0;
    return fmt::format("level {} {}, {} coin{}, frame {}, {:.3f} s", number, won ? "won" : "lost", coins,
                       coins == 1 ? "" : "s", Engine::World::Get().FramesRun(), Engine::Time::UnscaledTime());
}

// ---------------------------------------------------------------- recording

// The input system's observer is left as it is: a recorder lives as long as
// its world, whose systems go with it, and no frame runs once it is gone.
Recorder::~Recorder() {
    // Both callbacks hold `this` and are kept outside the recorder, so they must be dropped with
    // it.
    Engine::Random::SetSeedListener({});
    LevelFlow::SetEndListener({});
}

void Recorder::Begin(const File& start, const std::filesystem::path& into) {
    file = start;
    folder = into;
    // Taken now, so the file holds the values the run started from and not those it ended with.
    file.store = Engine::KeyValueStore::Get().AllEntries();
    // The frame is left open here: BeforeFrame numbers whatever has gathered since its last call,
    // and playback reseeds just before that same frame.
    Engine::Random::SetSeedListener([this](uint64_t seed) {
        Step s;
        s.kind = Step::Kind::Seed;
        s.seed = seed;
        pending.push_back(s);
    });
    Engine::InputSystem::Get().SetObserver([this](const Engine::InputEvent& e) {
        Step s;
        s.frame = Engine::World::Get().FramesRun() + 1; // the frame that is beginning
        s.input = e;
        file.steps.push_back(s);
    });
    // Only notes the end and its result line. The frame is still running, so the hash has to wait
    // for OnFrameEnd.
    LevelFlow::SetEndListener([this](bool isWin) {
        ended = true;
        won = isWin;
        file.result = ResultLine(isWin);
    });
}

void Recorder::OnApplicationPause(bool paused) {
    Step s;
    s.kind = Step::Kind::Pause;
    s.paused = paused;
    pending.push_back(s);
}

// Every step gets the number of the frame then beginning, so the list stays in the frame order
// that Read demands. Screen and frame length are written only when they change, and the player
// holds them until the next such step.
void Recorder::BeforeFrame(float dt) {
    const int64_t frame = Engine::World::Get().FramesRun() + 1;
    for (Step& s : pending) {
        s.frame = frame;
        file.steps.push_back(s);
    }
    pending.clear();
    const int w = Engine::Screen::Width(), h = Engine::Screen::Height();
    const float dpi = Engine::Screen::Dpi();
    if (w != lastWidth || h != lastHeight || dpi != lastDpi) {
        Step s;
        s.frame = frame;
        s.kind = Step::Kind::Screen;
        s.width = lastWidth = w;
        s.height = lastHeight = h;
        s.dpi = lastDpi = dpi;
        file.steps.push_back(s);
    }
    if (dt != lastDt) {
        Step s;
        s.frame = frame;
        s.kind = Step::Kind::FrameTime;
        s.dt = lastDt = dt;
        file.steps.push_back(s);
    }
}

void Recorder::OnFrameEnd() {
    if (!ended)
        return;
    // Cleared so that the next level of the same run gets a recording too.
    ended = false;
    ++levels;
    file.frames = Engine::World::Get().FramesRun();
    // Taken once the frame is complete, the same point at which Player::OnFrameEnd takes its hash.
    file.hash = StateHash();
    Write();
}

void Recorder::Write() {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    // The time is in UTC with fixed-width fields, so sorting by name sorts by time. The process
    // number and level count keep apart files written in the same second.
    const std::filesystem::path path =
        folder / fmt::format("{}-{}-{:02d}.replay", stamp, static_cast<long>(::getpid()), levels);
    // Written aside and renamed: a reader never sees half a recording.
    const std::filesystem::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << App::Replay::Write(file);
        // Closed before the check, because a full disk may show only when the last buffered bytes
        // are flushed.
        out.close();
        if (!out) {
            Engine::Log::Error("Cannot write the replay {0}; this level is not recorded",
                               Engine::Excerpt(part.string()));
            std::filesystem::remove(part, ec);
            return;
        }
    }
    std::filesystem::rename(part, path, ec);
    if (ec) {
        Engine::Log::Error("Cannot write the replay {0}: {1}", Engine::Excerpt(path.string()), ec.message());
        // Reuses `ec`, so the rename's error has to be logged first.
        std::filesystem::remove(part, ec);
        return;
    }
    written.push_back(path);
    Engine::Log::Info("Replay of {0} written to {1}", file.result, path.string());
    Prune();
}

// Keeps the newest Kept recordings in the folder. An unreadable folder gives an empty list and
// nothing is removed; .part files have another extension and are not counted.
void Recorder::Prune() {
    std::error_code ec;
    std::vector<std::filesystem::path> all;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".replay" && entry.is_regular_file(ec))
            all.push_back(entry.path());
    if (all.size() <= Kept)
        return;
    // The names start with the time they were written.
    std::sort(all.begin(), all.end());
    // Adding Kept to `i` avoids an unsigned subtraction. With Kept + 2 files `i` takes 0 and 1, so
    // the two oldest go.
    for (size_t i = 0; i + Kept < all.size(); ++i)
        std::filesystem::remove(all[i], ec);
}

} // namespace App::Replay

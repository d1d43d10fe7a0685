/*
 * Boots the shipped global scene in a new world and looks up the managers that sound tests work
 * with. Start has to run before Step or UnloadALevel, because both go through the world it
 * creates. Calling Start again builds another world on the same dataDir and looks the managers up
 * afresh, so pointers copied from an earlier run must not be kept.
 */
#include "tests/template/global/sound/SoundRig.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include <stdlib.h>

namespace SoundTests {

namespace fs = std::filesystem;

SoundRig::SoundRig() = default;

SoundRig::~SoundRig() {
    world.reset();
}

void SoundRig::Start(bool withMusic) {
    // Assigning the new world alone would build it while the old one still existed; the reset ends
    // the old one first.
    world.reset();
    Engine::World::Options o;
    o.assetsDir = Testing::TestWorld::AssetsDir();
    o.dataDir = dataDir.Path();
    o.seed = 7;
    world = std::make_unique<Engine::World>(o);
    audio = &world->GetOrAddSystem<Engine::AudioSystem>();
    audio->UseMeasuringDevice();
    Sound::SoundManager::ResetIdCounter();
    std::ifstream f(o.assetsDir / "scenes/Global.json");
    std::stringstream text;
    text << f.rdbuf();
    nlohmann::json scene = nlohmann::json::parse(text.str());
    if (!withMusic) {
        auto& objects = scene["objects"];
        for (auto it = objects.begin(); it != objects.end(); ++it)
            if ((*it)["name"] == "BackgroundMusicManager") {
                // Erasing invalidates the iterator, so the loop has to stop here.
                objects.erase(it);
                break;
            }
    }
    // Defined now so that UnloadALevel can load it by name later.
    world->DefineScene("Level", R"({"objects": [{"name": "LevelRoot"}]})");
    ASSERT_TRUE(world->LoadSceneFromText("Global", scene.dump(), Engine::LoadSceneMode::Single));
    sound = dynamic_cast<Sound::SoundManager*>(Bean<Sound::ISoundManager>());
    channels = dynamic_cast<Sound::ChannelManager*>(Bean<Sound::IChannelManager>());
    prefs = Bean<Quorvane::Template::Global::Preference::IPreferenceManager>();
    database = Bean<Quorvane::Template::Global::Database::IDatabaseManager>();
    music = withMusic ? dynamic_cast<Quorvane::Template::Global::BackgroundMusic::BackgroundMusicManager*>(
                            Bean<Quorvane::Template::Global::BackgroundMusic::IBackgroundMusicManager>())
                      : nullptr;
    ASSERT_TRUE(sound && channels && prefs && database);
    // A null music pointer is accepted when the manager was taken out on purpose.
    ASSERT_TRUE(!withMusic || music);
}

void SoundRig::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        world->Frame(dt);
}

void SoundRig::UnloadALevel() {
    ASSERT_TRUE(world->LoadSceneNow("Level", Engine::LoadSceneMode::Additive));
    ASSERT_TRUE(Bean<Quorvane::Template::Global::LoadScene::ILoadSceneManager>()->UnloadScene("Level"));
    Step(3);
    ASSERT_FALSE(world->GetSceneByName("Level").IsValid());
}

} // namespace SoundTests

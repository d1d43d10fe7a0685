#pragma once
// The shipped global scene, started in a world of its own with a measuring
// audio device, and run again on the same stored preferences when asked.
#include "template/global/background_music/BackgroundMusicManager.hpp"
#include "template/global/database/IDatabaseManager.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/global/sound/ChannelManager.hpp"
#include "template/global/sound/SoundInfo.hpp"
#include "template/global/sound/SoundManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/audio/AudioSystem.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace SoundTests {

namespace Sound = Quorvane::Template::Global::Sound;

class SoundRig : public ::testing::Test {
protected:
    SoundRig();
    ~SoundRig() override;

    // Starts the global scene; without the background music manager when
    // `withMusic` is false, so that ids and channels start untouched.
    void Start(bool withMusic = true);
    void Step(int frames = 1, float dt = 1.0f / 60.0f);
    // Loads a scene additively and unloads it through the scene loading manager.
    void UnloadALevel();

    template <class T> T* Bean() {
        return Quorvane::Template::Kestrin::Core::GlobalContext::Instance().GetBean<T>();
    }

    Testing::TempDir dataDir{"ff_sound"};
    Engine::LogCapture log;
    std::unique_ptr<Engine::World> world;
    Engine::AudioSystem* audio = nullptr;
    Sound::SoundManager* sound = nullptr;
    Sound::ChannelManager* channels = nullptr;
    Quorvane::Template::Global::BackgroundMusic::BackgroundMusicManager* music = nullptr;
    Quorvane::Template::Global::Preference::IPreferenceManager* prefs = nullptr;
    Quorvane::Template::Global::Database::IDatabaseManager* database = nullptr;
};

} // namespace SoundTests

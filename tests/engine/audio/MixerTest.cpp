// The mixer measured through the measuring device: what comes out per group
// and at the master when sources, parameters and snapshots change.
#include "engine/audio/AudioMixer.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using Engine::AudioClip;
using Engine::AudioMixer;
using Engine::AudioSource;
using Engine::AudioSystem;

constexpr int Block = 4800; // 0.1 s

// A steady 437 Hz tone (a whole number of cycles per second, so it loops
// seamlessly, but not per measured block, so changes land at any phase): its RMS is amplitude / sqrt(2) and
// its largest natural step between two samples is 2*pi*440/48000 times the amplitude (0.029 at 0.5).
AudioClip* Tone(const std::string& name, float seconds = 1.0f, float amplitude = 0.5f) {
    std::vector<float> s(size_t(seconds * 48000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(2.0f * 3.14159265f * 437.0f * float(i) / 48000.0f);
    Engine::AssetDatabase::Add(name, AudioClip::Create(name, std::move(s), 1, 48000));
    return Engine::AssetDatabase::Load<AudioClip>(name);
}

class MixerTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        audio = &tw.World().GetOrAddSystem<AudioSystem>();
        audio->UseMeasuringDevice();
        mixer = Engine::AssetDatabase::Load<AudioMixer>("MainMixer");
        ASSERT_TRUE(mixer);
        ASSERT_EQ(audio->CurrentMixer(), mixer);
        tone = Tone("tone");
    }
    AudioSource* Source(const std::string& group, Engine::Vector3 at = {0, 0, 0}, float blend = 0) {
        Engine::GameObject* go = Engine::GameObject::Create("Source " + group);
        go->GetTransform()->SetPosition(at);
        auto* s = go->AddComponent<AudioSource>();
        s->Clip = tone;
        s->Loop = true;
        s->OutputGroup = group;
        s->SpatialBlend = blend;
        return s;
    }
    // One frame for the settings to reach the mixer, then a measured block.
    AudioSystem::Levels Measure(int frames = Block) {
        tw.Step(1);
        audio->Pull(Block); // every glide of the change has settled
        return audio->Pull(frames);
    }
    int Group(const char* name) const { return mixer->FindGroup(name); }

    AudioSystem* audio = nullptr;
    AudioMixer* mixer = nullptr;
    AudioClip* tone = nullptr;
};

TEST_F(MixerTest, ASourcePlaysIntoItsGroupAndTheMaster) {
    AudioSource* s = Source("Music");
    s->Play();
    const auto l = Measure();
    EXPECT_NEAR(l.GroupDb(Group("Music")), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.1);
    EXPECT_NEAR(l.MasterDb(), l.GroupDb(Group("Music")), 0.1);
    EXPECT_LT(l.GroupDb(Group("Sound")), -150);
}

TEST_F(MixerTest, ASourceNamingAnUnknownGroupPlaysThroughMasterWithOneWarningPerTemplate) {
    AudioSource* original = Source("Sfx");
    original->GetGameObject()->SetName("EffectSource");
    // Pooled copies of one template, and a source of another.
    std::vector<AudioSource*> played;
    for (int i = 0; i < 3; ++i)
        played.push_back(Engine::Instantiate(original->GetGameObject())->GetComponent<AudioSource>());
    played.push_back(Source("Sfx"));
    for (AudioSource* s : played)
        s->Play();
    const auto l = Measure();
    tw.Step(5);
    EXPECT_GT(l.MasterDb(), -20) << "heard through the master";
    for (const char* group : {"Music", "Sound", "UI"})
        EXPECT_LT(l.GroupDb(Group(group)), -150) << group;
    EXPECT_EQ(
        tw.Log().Messages(Engine::LogLevel::Warning),
        (std::vector<std::string>{
            "Audio source 'EffectSource': the output group 'Sfx' does not exist in the mixer 'MainMixer'; "
            "it plays through 'Master'",
            "Audio source 'Source Sfx': the output group 'Sfx' does not exist in the mixer 'MainMixer'; "
            "it plays through 'Master'"}));
}

TEST_F(MixerTest, ExposedParametersSetTheGroupLevelInDecibels) {
    AudioSource* s = Source("Music");
    s->Play();
    const float full = Measure().GroupDb(Group("Music"));
    ASSERT_TRUE(mixer->SetFloat("musicVol", 20 * std::log10(0.25f)));
    EXPECT_NEAR(Measure().GroupDb(Group("Music")) - full, -12.04, 0.1);
    EXPECT_FALSE(mixer->SetFloat("noSuchParameter", 0));
    // The master at -80 dB is silence, not a whisper.
    ASSERT_TRUE(mixer->SetFloat("masterVol", -80));
    const auto off = Measure();
    EXPECT_EQ(off.masterRms, 0.0f);
}

TEST_F(MixerTest, ASoundStartedRightAfterASettingChangeIsRenderedWithTheNewSetting) {
    // The audio thread may render before the frame's end sends the mixer's
    // settings; the voice must not be heard through the old ones meanwhile.
    ASSERT_TRUE(mixer->SetFloat("musicVol", -80));
    Source("Music")->Play();
    EXPECT_EQ(audio->Pull(Block).masterRms, 0.0f);
}

TEST_F(MixerTest, ThePauseSnapshotLowersSoundAndMusicOverUnscaledTime) {
    Source("Music")->Play();
    Source("Sound")->Play();
    Source("UI")->Play();
    const auto before = Measure();
    mixer->FindSnapshot("Pause")->TransitionTo(0.1f);
    tw.Step(2); // part of the way
    const auto midway = audio->Pull(Block);
    EXPECT_LT(midway.GroupDb(Group("Sound")), before.GroupDb(Group("Sound")) - 1);
    tw.Advance(0.2f);
    const auto paused = Measure();
    EXPECT_LT(paused.GroupDb(Group("Sound")), before.GroupDb(Group("Sound")) - 10);
    EXPECT_LT(paused.GroupDb(Group("Music")), before.GroupDb(Group("Music")) - 8);
    EXPECT_LT(paused.GroupDb(Group("Sound")), midway.GroupDb(Group("Sound")));
    EXPECT_NEAR(paused.GroupDb(Group("UI")), before.GroupDb(Group("UI")), 0.1);
    // Back to Main: the levels return.
    mixer->FindSnapshot("Main")->TransitionTo(0.1f);
    tw.Advance(0.2f);
    EXPECT_NEAR(Measure().GroupDb(Group("Sound")), before.GroupDb(Group("Sound")), 0.1);
}

TEST_F(MixerTest, AZeroOrNegativeTransitionArrivesAtOnce) {
    Source("Sound")->Play();
    const float before = Measure().GroupDb(Group("Sound"));
    for (float seconds : {0.0f, -1.0f, std::nanf("")}) {
        mixer->FindSnapshot("Pause")->TransitionTo(seconds);
        EXPECT_FALSE(mixer->InTransition());
        // -10 dB, and the 900 Hz low-pass takes another 0.93 dB off the 440 Hz tone.
        EXPECT_NEAR(Measure().GroupDb(Group("Sound")), before - 10.93, 0.1) << seconds;
        mixer->FindSnapshot("Main")->TransitionTo(0);
        EXPECT_NEAR(Measure().GroupDb(Group("Sound")), before, 0.1) << seconds;
    }
}

TEST_F(MixerTest, AFarThreeDimensionalSourceIsQuieterThanANearOneAndIsPannedToItsSide) {
    AudioSource* nearSource = Source("Sound", {0, 0, 1}, 1);
    nearSource->Play();
    const float nearDb = Measure().GroupDb(Group("Sound"));
    nearSource->Stop();
    AudioSource* farSource = Source("Sound", {0, 0, 40}, 1);
    farSource->Play();
    const float farDb = Measure().GroupDb(Group("Sound"));
    EXPECT_LT(farDb, nearDb - 25); // 1/40 of the amplitude: -32 dB
    farSource->Stop();
    // 2D ignores the distance.
    AudioSource* flat = Source("Sound", {0, 0, 40}, 0);
    flat->Play();
    EXPECT_NEAR(Measure().GroupDb(Group("Sound")), nearDb, 0.1);
    flat->Stop();
    // A source to the listener's right is heard on the right.
    AudioSource* right = Source("Sound", {5, 0, 0}, 1);
    right->Play();
    std::vector<float> out;
    tw.Step(1);
    audio->Pull(Block);
    audio->Pull(Block, &out);
    double l = 0, r = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        l += std::fabs(out[i]);
        r += std::fabs(out[i + 1]);
    }
    EXPECT_LT(l, r * 0.05);
}

TEST_F(MixerTest, StoppingASourceOrSwitchingASnapshotMakesNoClick) {
    const float bound = 0.05f; // the tone's own steps are 0.029; a cut would jump by up to 0.5
    // The block that carries the change is the one measured.
    auto change = [this] {
        tw.Step(1);
        return audio->Pull(Block).maxStep;
    };
    AudioSource* a = Source("Sound");
    AudioSource* b = Source("Music");
    a->Volume = b->Volume = 0.5f;
    a->Play();
    b->Play();
    EXPECT_LT(change(), bound) << "start";
    a->Stop();
    EXPECT_LT(change(), bound) << "stop";
    mixer->FindSnapshot("Pause")->TransitionTo(0); // at once, still glided over a block
    EXPECT_LT(change(), bound) << "snapshot";
    ASSERT_TRUE(mixer->SetFloat("masterVol", -80));
    EXPECT_LT(change(), bound) << "master off";
    b->Play(); // a restart
    ASSERT_TRUE(mixer->SetFloat("masterVol", 0));
    EXPECT_LT(change(), bound) << "master on and restart";
    b->Volume = 1;
    EXPECT_LT(change(), bound) << "volume";
}

TEST_F(MixerTest, PlayStopAndTimeFollowTheClipAndThePitch) {
    audio = &tw.World().GetOrAddSystem<AudioSystem>();
    AudioClip* shortTone = Tone("short", 0.5f);
    AudioSource* s = Source("Sound");
    s->Clip = shortTone;
    s->Loop = false;
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    tw.Step(1);
    audio->Pull(12000); // a quarter second
    EXPECT_NEAR(s->GetTime(), 0.25f, 0.01f);
    s->Pitch = 2; // the rest goes twice as fast
    tw.Step(1);
    audio->Pull(6000 + 256);
    tw.Step(1);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->GetTime(), 0.0f);

    s->Pitch = 1;
    s->Loop = true;
    s->Play();
    tw.Step(1);
    audio->Pull(36000);
    EXPECT_TRUE(s->IsPlaying()) << "a loop plays on";
    EXPECT_NEAR(s->GetTime(), 0.25f, 0.01f);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    s->SetTime(0.4f);
    s->Play();
    tw.Step(1);
    audio->Pull(2400);
    EXPECT_NEAR(s->GetTime(), 0.45f, 0.01f) << "a set time is where the next play starts";
}

TEST_F(MixerTest, ADisabledOrDestroyedSourceFallsSilent) {
    AudioSource* s = Source("Sound");
    s->Play();
    ASSERT_GT(Measure().masterRms, 0.1f);
    s->SetEnabled(false);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(Measure().masterRms, 0.0f);
    s->SetEnabled(true);
    s->Play();
    s->PlayOneShot(tone, 0.5f);
    ASSERT_GT(Measure().masterRms, 0.1f);
    Engine::DestroyImmediate(s->GetGameObject());
    EXPECT_EQ(Measure().masterRms, 0.0f);
    EXPECT_EQ(audio->LiveVoiceCount(), 0);
}

TEST(NullDevice, ClipsEndAsTheFrameClockAdvances) {
    Testing::TestWorld tw;
    AudioSystem& audio = tw.World().GetOrAddSystem<AudioSystem>();
    ASSERT_EQ(audio.Device(), AudioSystem::DeviceKind::Null);
    AudioClip* clip = Tone("half", 0.5f);
    auto* s = Engine::GameObject::Create("S")->AddComponent<AudioSource>();
    s->Clip = clip;
    s->Play();
    tw.Advance(0.3f);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(s->GetTime(), 0.3f, 0.03f);
    tw.Advance(0.3f);
    EXPECT_FALSE(s->IsPlaying());
}

TEST(NullDevice, ADummyDriverKeepsTheNullDevice) {
    Testing::TestWorld tw;
    AudioSystem& audio = tw.World().GetOrAddSystem<AudioSystem>();
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || std::string(driver) != "dummy")
        GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
    EXPECT_FALSE(audio.OpenOutputDevice());
    EXPECT_EQ(audio.Device(), AudioSystem::DeviceKind::Null);
    EXPECT_EQ(tw.Log().Count(Engine::LogLevel::Error), 0u);
}

// The render side on its own thread while the main thread keeps changing
// what plays: the hand-off has no lock, so this is what a data race would break.
TEST(MixerEngine, RendersOnAnotherThreadWhileTheMainThreadSendsCommands) {
    Engine::MixerEngine engine;
    Engine::AudioClipData clip;
    clip.channels = 1;
    clip.frequency = 48000;
    clip.samples.assign(48000, 0.25f);
    clip.frames = 48000;
    std::atomic<bool> done{false};
    std::thread render([&] {
        std::vector<float> out(512 * 2);
        while (!done.load())
            engine.Render(out.data(), 512);
    });
    uint32_t generation = 0;
    for (int round = 0; round < 2000; ++round) {
        const int slot = round % 8;
        Engine::MixerEngine::Command c;
        c.type = Engine::MixerEngine::Command::Type::Start;
        c.index = uint16_t(slot);
        c.generation = ++generation;
        c.clip = &clip;
        c.gainL = c.gainR = 0.5f;
        c.loop = true;
        while (!engine.Send(c))
            std::this_thread::yield();
        c.type = Engine::MixerEngine::Command::Type::Stop;
        while (!engine.Send(c))
            std::this_thread::yield();
    }
    // Every voice that was started is reported finished, the last one last.
    while (engine.DoneGeneration(1999 % 8) != generation)
        std::this_thread::yield();
    done = true;
    render.join();
}

} // namespace

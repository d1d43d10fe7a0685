/*
 * Checks the SoundManager in a running scene that SoundRig sets up: ids and channel limits, the
 * per-frame pass over playbacks, crossfades, stored volumes, pause snapshots and scene unloads.
 * Play returns an id, which the other calls take to reach the playback. Stop merely asks for the
 * end, and the playback goes when the pass reaches it, so tests step frames between a request and
 * its check. Start() leaves the music playing under id 1, while Start(false) leaves that id free.
 * Loudness is measured on audio pulled from the engine, as mixer parameters alone would not show
 * what is heard.
 */
#include "tests/template/global/sound/SoundRig.hpp"

#include "template/common/keys/OptionsKeysContainer.hpp"

#include "engine/audio/AudioMixer.hpp"
#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace SoundTests;
using Quorvane::Template::Common::KeysContrainers::OptionsKeysContainer;
using Sound::SoundManager;

class SoundManagerTest : public SoundRig {
protected:
    Engine::AudioMixer* Mixer() { return sound->Mixer.Get(); }
    float MixerFloat(const char* name) {
        // An absurd start value, so a failed read cannot pass for a plausible level in the
        // caller's check.
        float v = 1e9f;
        EXPECT_TRUE(Mixer()->GetFloat(name, v)) << name;
        return v;
    }
    // The ids that the coin's channel counts at the moment, found through the source prefab, since
    // channels are keyed by source and not by sound tag. The result is a reference, so the empty
    // fallback has to be static to outlive the call.
    const std::vector<int>& CoinIds() {
        const auto* channel = channels->FindChannel(
            Engine::AssetDatabase::LoadTemplate("CoinSource")->GetComponent<Engine::AudioSource>());
        EXPECT_TRUE(channel);
        static const std::vector<int> none;
        return channel ? channel->SoundsIds() : none;
    }
    // Measures a group after a change. The first pull is thrown away so that gains still gliding
    // to their new values do not colour the second.
    float GroupDb(const char* group) {
        Step(1);
        audio->Pull(4800);
        return audio->Pull(4800).GroupDb(Mixer()->FindGroup(group));
    }
    // The level of a group over the same stretch of the music each time (the
    // music is not steady, so levels are compared over equal windows).
    float MusicWindowDb(const char* group) {
        Step(1);
        audio->Pull(512); // every glide of the last change settles
        sound->FindPlayback(music->PlaybackID())->Source()->SetTime(5.0f);
        return audio->Pull(9600).GroupDb(Mixer()->FindGroup(group));
    }
    // A steady tone in a group, for levels that must not depend on the clip.
    void Tone(const char* group) {
        // One second holds exactly 437 cycles, so the loop joins without a click and the level
        // stays even.
        std::vector<float> s(48000);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.3f * std::sin(2.0f * 3.14159265f * 437.0f * float(i) / 48000.0f);
        auto* source =
            Engine::GameObject::Create(std::string("Tone ") + group)->AddComponent<Engine::AudioSource>();
        Engine::AssetDatabase::Add(std::string("tone_") + group,
                                   Engine::AudioClip::Create("tone", std::move(s), 1, 48000));
        source->Clip = Engine::AssetDatabase::Load<Engine::AudioClip>(std::string("tone_") + group);
        source->Loop = true;
        source->OutputGroup = group;
        source->Play();
    }
};

// It has no state: the manager can tell two changers apart by address alone.
struct Changer : Sound::ISoundPauseChanger {};

TEST_F(SoundManagerTest, IdsStartAtOneAndTheCoinChannelRefusesTheFourthUntilOneEnds) {
    Start(false);
    EXPECT_EQ(sound->Play("Coin", 0), 1);
    // The form with a position draws on the same ids and the same channel as the plain one.
    EXPECT_EQ(sound->Play("Coin", Engine::Vector3(1, 2, 3), 0), 2);
    EXPECT_EQ(sound->Play("Coin", 0), 3);
    EXPECT_EQ(sound->Play("Coin", 0), -1) << "the channel holds 3";
    EXPECT_EQ(sound->Play("WinSound", 0), 4) << "the refused id is given back";
    EXPECT_EQ(CoinIds(), (std::vector<int>{1, 2, 3}));

    sound->Stop(2);
    EXPECT_TRUE(sound->IsPlaying(2)) << "deleted only when the pass reaches it";
    EXPECT_EQ(sound->Play("Coin", 0), -1) << "still counted until deleted";
    Step(1);
    EXPECT_FALSE(sound->IsPlaying(2));
    // The id is 5 and not the freed 2: an id given to a playback is not handed out again, so a
    // stale id cannot reach a newer sound.
    EXPECT_EQ(sound->Play("Coin", 0), 5);
    EXPECT_EQ(CoinIds(), (std::vector<int>{1, 3, 5}));
    // Ending on their own frees the slots as well.
    Step(40); // the clips last 0.45 s
    EXPECT_TRUE(CoinIds().empty());
    EXPECT_EQ(sound->LivePlaybackCount(), 1u) << "the win sound lasts longer";
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(SoundManagerTest, NoneAndEmptyTypesPlayNothingAndUnknownTypesAreTheDatabasesError) {
    Start(false);
    Engine::Transform* target = Engine::GameObject::Create("Target")->GetTransform();
    EXPECT_EQ(sound->Play("None", 0), -1);
    EXPECT_EQ(sound->Play("", 0), -1);
    EXPECT_EQ(sound->Play("", Engine::Vector3(1, 0, 0), 0), -1);
    EXPECT_EQ(sound->Play("None", target, 0), -1);
    // The refusal comes before the first argument matters; no playback with id 1 exists here.
    EXPECT_EQ(sound->CrossfadeTo(1, "None", 1), -1);
    // The target form refuses only "None": an empty type is looked up like any other.
    EXPECT_THROW(sound->Play("", target, 0), std::out_of_range);
    EXPECT_THROW(sound->Play("NoSuchSound", 0), std::out_of_range);
    EXPECT_THROW(sound->PlayOneShotUI("NoSuchSound"), std::out_of_range);
    const int voices = audio->LiveVoiceCount();
    sound->PlayOneShotUI("None");
    sound->PlayOneShotUI("");
    EXPECT_EQ(audio->LiveVoiceCount(), voices);
    sound->PlayOneShotUI("UI/ButtonClick");
    EXPECT_EQ(audio->LiveVoiceCount(), voices + 1) << "a one-shot on the UI emitter";
    EXPECT_EQ(sound->LivePlaybackCount(), 0u) << "one-shots have no playback";
    // Refused types, lookups that threw and one-shots have all left the id counter alone.
    EXPECT_EQ(sound->Play("Coin", 0), 1) << "nothing above took an id";
}

TEST_F(SoundManagerTest, FortyFiveLivePlaybacksAreVisitedTwentyPerFrame) {
    Start(false);
    // Without settings the sounds fall under the default limit, and 100 leaves room for the 45
    // playbacks.
    channels->channelsSetting.clear();
    channels->defaultQuantityLimit = 100;
    std::vector<Engine::Transform*> targets;
    std::vector<int> ids;
    for (int i = 0; i < 45; ++i) {
        // Each sound gets its own target because the pass copies a target's position to the source
        // when it visits, which makes visits visible.
        targets.push_back(Engine::GameObject::Create("Target")->GetTransform());
        ids.push_back(sound->Play("BackgroundMusic", targets.back(), 0));
        ASSERT_EQ(ids.back(), i + 1);
    }
    std::vector<std::vector<int>> visits(45);
    for (int frame = 1; frame <= 9; ++frame) {
        // The frame number serves as the x position, so a source standing at x == frame was
        // visited in this very frame and not an earlier one.
        for (Engine::Transform* t : targets)
            t->SetPosition(Engine::Vector3(float(frame), 0, 0));
        Step(1);
        for (int i = 0; i < 45; ++i)
            if (sound->FindPlayback(ids[i])->Source()->GetTransform()->GetPosition().x == float(frame))
                visits[i].push_back(frame);
    }
    // Nine frames of 20 visits make 180, exactly four for each of the 45. A full round takes 2.25
    // frames, hence gaps of 2 or 3: playback 0 is visited in frames 1, 3, 5 and 7, playback 15 in
    // frames 1, 4, 6 and 8.
    for (int i = 0; i < 45; ++i) {
        EXPECT_EQ(visits[i].size(), 4u) << "playback " << i;
        for (size_t k = 1; k < visits[i].size(); ++k) {
            const int gap = visits[i][k] - visits[i][k - 1];
            EXPECT_TRUE(gap == 2 || gap == 3) << "playback " << i << " gap " << gap;
        }
    }
    // The first round goes in order of playing: 0 to 19 in frame 1, 20 to 39 in frame 2, and 40 to
    // 44 at the head of frame 3.
    EXPECT_EQ(visits[0].front(), 1);
    EXPECT_EQ(visits[20].front(), 2);
    EXPECT_EQ(visits[40].front(), 3);
}

TEST_F(SoundManagerTest, ACrossfadeStepsByUnscaledTimeAndEndsTheOldPlaybackOnce) {
    Start();
    const int old = music->PlaybackID();
    ASSERT_EQ(old, 1);
    const int fresh = sound->CrossfadeTo(old, "BackgroundMusic", 2.0f);
    ASSERT_EQ(fresh, 2);
    Step(1, 1.0f / 60);
    // One frame of 1/60 second is 1/120 of the two-second fade, and the two volumes keep a sum of
    // 1.
    EXPECT_NEAR(sound->FindPlayback(fresh)->GetVolume(), 1.0f / 120, 1e-5);
    EXPECT_NEAR(sound->FindPlayback(old)->GetVolume(), 1.0f - 1.0f / 120, 1e-5);
    // This makes 119 frames of the 120 needed, so the old playback must still be alive.
    Step(118, 1.0f / 60);
    EXPECT_TRUE(sound->IsPlaying(old));
    // One frame would do on paper; the second absorbs rounding in the summed frame times.
    Step(2, 1.0f / 60);
    EXPECT_FALSE(sound->IsPlaying(old));
    EXPECT_EQ(sound->FindPlayback(fresh)->GetVolume(), 1.0f);
    EXPECT_EQ(sound->CrossfadeCount(), 0u);

    // The old playback's source went back to the pool; a new sound may get it.
    // Later passes must drop the old playback without touching that source.
    const int next = sound->Play("BackgroundMusic", 0);
    ASSERT_GT(next, 0);
    Engine::AudioSource* reused = sound->FindPlayback(next)->Source();
    Step(10);
    EXPECT_TRUE(sound->IsPlaying(next));
    EXPECT_TRUE(reused->IsPlaying());
    EXPECT_TRUE(reused->Clip);
    // Equal counts show that no entry of a deleted playback is left waiting in the queue.
    EXPECT_EQ(sound->QueuedPlaybackCount(), sound->LivePlaybackCount());
}

TEST_F(SoundManagerTest, ACrossfadeOfZeroOrNegativeTimeIsDoneOnTheFirstPass) {
    // NaN makes both time > 0 and time <= 0 false, so it depends on how the manager words its test
    // and gets a case of its own.
    for (float time : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // A new start each round, so the music is alive again and the fade has something to end.
        Start();
        const int old = music->PlaybackID();
        const int fresh = sound->CrossfadeTo(old, "BackgroundMusic", time);
        Step(1);
        EXPECT_FALSE(sound->IsPlaying(old)) << time;
        ASSERT_TRUE(sound->IsPlaying(fresh)) << time;
        EXPECT_EQ(sound->FindPlayback(fresh)->GetVolume(), 1.0f) << time;
        EXPECT_EQ(sound->CrossfadeCount(), 0u) << time;
    }
}

TEST(VolumeNormalizeToDecibel, MapsNormalisedVolumesToDecibels) {
    const struct {
        // The values follow 20 * log10(volume). Zero would give minus infinity and is held at -80,
        // while volumes above 1 are not capped: 2 gives +6.02.
        float volume, db;
    } cases[] = {{0.0f, -80.0f}, {1.0f, 0.0f}, {0.5f, -6.0206f}, {0.25f, -12.0412f}, {2.0f, 6.0206f}};
    for (const auto& c : cases)
        EXPECT_NEAR(SoundManager::VolumeNormalizeToDecibel(c.volume), c.db, 1e-3) << c.volume;
}

TEST_F(SoundManagerTest, FreshInstallStoresAndAppliesTheDefaultsAndALaterRunAppliesWhatWasStored) {
    Start();
    EXPECT_TRUE(sound->GetEnableSoundStatus());
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(sound->GetSoundVolume(), 0.5f);
    // The master parameter is a switch between 0 and -80 dB, while music and sound follow their
    // stored volumes: 0.25 gives -12.04 and 0.5 gives -6.02.
    EXPECT_NEAR(MixerFloat("masterVol"), 0.0f, 1e-4);
    EXPECT_NEAR(MixerFloat("musicVol"), -12.04f, 0.01);
    EXPECT_NEAR(MixerFloat("soundVol"), -6.02f, 0.01);
    // Written to the store: a default other than the stored value gives the stored one.
    EXPECT_TRUE(prefs->LoadValue<bool>(OptionsKeysContainer::MasterVolumeKey, false));
    EXPECT_FLOAT_EQ(prefs->LoadValue<float>(OptionsKeysContainer::MusicVolumeKey, 9.0f), 0.25f);
    EXPECT_FLOAT_EQ(prefs->LoadValue<float>(OptionsKeysContainer::SoundVolumeKey, 9.0f), 0.5f);

    sound->SetEnableSoundsStatus(false);
    EXPECT_EQ(MixerFloat("masterVol"), -80.0f);
    sound->SetMusicVolume(0.5f);
    sound->SetSoundVolume(1.0f);
    // Ends the first run; the second start must then find false, 0.5 and 1.0 in the store and
    // leave the defaults aside.
    world->NotifyApplicationQuit();

    Start();
    EXPECT_FALSE(sound->GetEnableSoundStatus());
    EXPECT_FLOAT_EQ(sound->GetMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(sound->GetSoundVolume(), 1.0f);
    EXPECT_EQ(MixerFloat("masterVol"), -80.0f);
    EXPECT_NEAR(MixerFloat("musicVol"), -6.02f, 0.01);
    EXPECT_NEAR(MixerFloat("soundVol"), 0.0f, 1e-4);
    // The music plays, and nothing is heard.
    ASSERT_TRUE(sound->IsPlaying(music->PlaybackID()));
    Step(1);
    audio->Pull(4800);
    // Exactly zero, although -80 dB taken as a gain would be 0.0001: the bottom of the scale has
    // to mean silence.
    EXPECT_EQ(audio->Pull(4800).masterRms, 0.0f);
    sound->SetEnableSoundsStatus(true);
    EXPECT_GT(GroupDb("Master"), -40.0f);
}

TEST_F(SoundManagerTest, TheMusicVolumeSetsTheMusicGroupLevel) {
    Start();
    sound->SetMusicVolume(1.0f);
    const float full = MusicWindowDb("Music");
    ASSERT_GT(full, -40.0f) << "the music is heard";
    sound->SetMusicVolume(0.25f);
    // The difference is compared, so the loudness of the tune itself cancels out and 20 *
    // log10(0.25) remains.
    EXPECT_NEAR(MusicWindowDb("Music") - full, -12.04f, 0.05f);
    sound->SetMusicVolume(0.0f);
    EXPECT_LT(MusicWindowDb("Music"), -150.0f);
}

TEST_F(SoundManagerTest, ThePauseSnapshotHoldsWhileAnyChangerAsksForIt) {
    Start();
    // Gives the Sound group something steady to measure, as the music feeds another group.
    Tone("Sound");
    Changer view, popup;
    const float music0 = MusicWindowDb("Music"), sound0 = MusicWindowDb("Sound");
    sound->SetPause(&view, true);
    sound->SetPause(&view, true);
    EXPECT_EQ(sound->PauseChangerCount(), 1u) << "a changer counts once";
    EXPECT_EQ(Mixer()->TargetSnapshot()->Name(), "Pause");
    Step(12); // the 0.1 s transition
    // Lower bounds on the drop, not exact levels, so the Pause snapshot can be tuned deeper
    // without touching this test.
    EXPECT_LT(MusicWindowDb("Music"), music0 - 6);
    EXPECT_LT(MusicWindowDb("Sound"), sound0 - 9);
    sound->SetPause(&view, false);
    EXPECT_EQ(Mixer()->TargetSnapshot()->Name(), "Main") << "two asks, one release";

    sound->SetPause(&view, true);
    sound->SetPause(&popup, true);
    sound->SetPause(&view, false);
    EXPECT_EQ(Mixer()->TargetSnapshot()->Name(), "Pause");
    // The snapshot goes back when the last asker lets go, not the first.
    sound->SetPause(&popup, false);
    EXPECT_EQ(Mixer()->TargetSnapshot()->Name(), "Main");
    // A release from a changer that holds nothing is harmless and must not upset later pauses.
    sound->SetPause(&popup, false);
    EXPECT_EQ(Mixer()->TargetSnapshot()->Name(), "Main");
    Step(12);
    EXPECT_NEAR(MusicWindowDb("Music"), music0, 0.05f);
    EXPECT_NEAR(MusicWindowDb("Sound"), sound0, 0.05f);
}

TEST_F(SoundManagerTest, ASceneUnloadKeepsOnlyNotDestroyablePlaybacksAndFreesTheirChannels) {
    Start();
    const int musicId = music->PlaybackID();
    std::vector<int> coins;
    // Fills the coin channel to its limit, so the three plays after the unload succeed only if
    // their slots came free.
    for (int i = 0; i < 3; ++i)
        coins.push_back(sound->Play("Coin", 0));
    const int loopId = sound->Play("BackgroundMusic", 0);
    // The call sets a state and does not flip it: after two calls with true the playback is still
    // kept, and one call with false below is enough to undo both.
    sound->ToggleNotDestroyableState(loopId, true);
    sound->ToggleNotDestroyableState(loopId, true);
    sound->ToggleNotDestroyableState(999, true); // any id is accepted
    const int win = sound->Play("WinSound", 0);
    UnloadALevel();
    EXPECT_TRUE(sound->IsPlaying(musicId));
    EXPECT_TRUE(sound->IsPlaying(loopId));
    for (int id : coins)
        EXPECT_FALSE(sound->IsPlaying(id));
    EXPECT_FALSE(sound->IsPlaying(win));
    // The music and the marked loop; the three coins and the win sound went at once, without
    // waiting for a pass.
    EXPECT_EQ(sound->LivePlaybackCount(), 2u);
    EXPECT_TRUE(CoinIds().empty()) << "the unloaded playbacks left their channel";
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(sound->Play("Coin", 0), 0);
    // Queue entries of the unloaded playbacks are dropped as the pass meets them, so the two
    // counts agree only after some frames.
    Step(5);
    EXPECT_EQ(sound->QueuedPlaybackCount(), sound->LivePlaybackCount());

    sound->ToggleNotDestroyableState(loopId, false);
    UnloadALevel();
    EXPECT_FALSE(sound->IsPlaying(loopId));
    EXPECT_TRUE(sound->IsPlaying(musicId));
}

TEST_F(SoundManagerTest, PlayMusicTwiceStopsTheFirstAndKeepsTheSecondAcrossScenes) {
    Start();
    const int first = music->PlaybackID();
    music->PlayMusic();
    const int second = music->PlaybackID();
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(sound->IsPlaying(first)) << "deleted at its next visit";
    Step(1);
    EXPECT_FALSE(sound->IsPlaying(first));
    EXPECT_TRUE(sound->IsPlaying(second));
    UnloadALevel();
    // The mark belongs to an id, so PlayMusic has to set it again for the new playback, or the
    // music would end with the scene.
    EXPECT_TRUE(sound->IsPlaying(second));
    EXPECT_EQ(sound->GetTimeToEnd(second), std::numeric_limits<float>::infinity()) << "the music loops";
    music->StopMusic();
    Step(1);
    EXPECT_FALSE(sound->IsPlaying(second));
}

TEST_F(SoundManagerTest, TimeToEndDistanceAndSettersOfLiveAndGoneIds) {
    Start(false);
    const int id = sound->Play("WinSound", Engine::Vector3(3, 4, 0), 0.5f);
    Sound::Playback* p = sound->FindPlayback(id);
    // The last argument of Play delays the start, so half a second is added to the clip's length.
    const float length = p->Source()->Clip->Length() + 0.5f;
    EXPECT_NEAR(sound->GetTimeToEnd(id), length, 1e-3);
    // One long frame is enough, and it leaves 1.5 seconds to run.
    world->Frame(length - 1.5f);
    EXPECT_NEAR(sound->GetTimeToEnd(id), 1.5f, 0.02f);
    EXPECT_EQ(sound->GetDistanceToPoint(id, Engine::Vector3(0, 0, 0)), 0.0f) << "a 2D source";
    sound->SetSpatialBlend(id, 0.5f);
    // The distance is scaled by the spatial blend: the point (3, 4, 0) is 5 away, and half of that
    // is 2.5.
    EXPECT_NEAR(sound->GetDistanceToPoint(id, Engine::Vector3(0, 0, 0)), 2.5f, 1e-5);
    sound->SetParams(id, 0.3f, 1.2f);
    EXPECT_FLOAT_EQ(p->Source()->Volume, 0.3f);
    EXPECT_FLOAT_EQ(p->Source()->Pitch, 1.2f);
    // Kept aside because the playback is deleted below, while its source lives on in the pool and
    // can still be inspected.
    Engine::AudioSource* source = p->Source();
    Step(100); // past its end: deleted, the source reset for its next user
    EXPECT_FALSE(sound->IsPlaying(id));
    // A gone id answers with neutral values instead of an error: no time left, and infinitely far
    // away.
    EXPECT_EQ(sound->GetTimeToEnd(id), 0.0f);
    EXPECT_EQ(sound->GetDistanceToPoint(id, {}), std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(source->Volume, 1.0f);
    EXPECT_FLOAT_EQ(source->Pitch, 1.0f);
    EXPECT_FLOAT_EQ(source->SpatialBlend, 0.0f);
    EXPECT_FALSE(source->Clip);
    // The id is gone, and the source may already serve another sound, so a late setter must not
    // reach it.
    sound->SetVolume(id, 0.1f); // ignored
    sound->Stop(id);
    EXPECT_FLOAT_EQ(source->Volume, 1.0f);
}

TEST_F(SoundManagerTest, AWinSoundPlaysWhileTheGameIsPausedAndExpiresOnUnscaledTime) {
    Start(false);
    // Scaled frame time is now zero, so the sound can run out only if its end is counted in
    // unscaled time.
    Engine::Time::SetTimeScale(0);
    const int id = sound->Play("WinSound", 0);
    Step(30);
    EXPECT_TRUE(sound->IsPlaying(id));
    EXPECT_GT(GroupDb("Sound"), -40.0f);
    Step(120);
    EXPECT_FALSE(sound->IsPlaying(id));
    Engine::Time::SetTimeScale(1);
}

TEST_F(SoundManagerTest, ABrokenClipLogsOneErrorNamingItsFileAndOnlyThatSoundFallsSilent) {
    Start(false);
    Engine::AudioClip* missing = Engine::AssetDatabase::Load<Engine::AudioClip>("lost_win.ogg");
    // A clip whose file is missing still loads as an object, so the failure shows up when it is
    // used and not here.
    ASSERT_TRUE(missing);
    auto& win = database->GetInfo<Sound::SoundInfo>("WinSound");
    win.clips = {missing};
    auto& click = database->GetInfo<Sound::SoundInfo>("UI/ButtonClick");
    // The same clip sits in two sounds and both are played below, yet the log must hold a single
    // error for it.
    click.clips = {missing};
    EXPECT_EQ(sound->Play("WinSound", 0), -1);
    const int voices = audio->LiveVoiceCount();
    sound->PlayOneShotUI("UI/ButtonClick");
    EXPECT_EQ(audio->LiveVoiceCount(), voices);
    // Getting 1 here also shows that the broken clip made Play return -1 without using up an id.
    EXPECT_EQ(sound->Play("Coin", 0), 1) << "the game goes on, the id was given back";
    Step(5);
    EXPECT_TRUE(sound->IsPlaying(1));
    const auto errors = log.Messages(Engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("lost_win.ogg"), std::string::npos) << errors[0];
}

} // namespace

// The shipped sound data and the UI sound triggers in the running global scene.
#include "tests/template/global/sound/SoundRig.hpp"

#include "template/global/sound/SoundTriggers.hpp"
#include "template/selective_strings/SelectiveStringAttribute.hpp"
#include "template/selective_strings/SelectiveStringTagsContainer.hpp"
#include "template/selective_strings/SoundType.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Widgets.hpp"

#include <cmath>
#include <map>

namespace {

using namespace SoundTests;
using Quorvane::Template::SelectiveStrings::SelectiveStringAttribute;
using Quorvane::Template::SelectiveStrings::SelectiveStringTagsContainer;
using Quorvane::Template::SelectiveStrings::SoundType;

TEST(SelectiveStrings, TheTagTablesAndTheMarkedFields) {
    // Compared whole and in order, so a tag added to the table must be added here as well.
    EXPECT_EQ(SelectiveStringTagsContainer::SoundTypes,
              (std::vector<std::string>{"None", "UI/ButtonClick", "BackgroundMusic", "WinSound", "LooseSound",
                                        "Coin", "Inpact", "Whoosh", "Star1", "Star2", "Star3", "CoinCount"}));
    EXPECT_EQ(SelectiveStringTagsContainer::BaseSceneNames,
              (std::vector<std::string>{"Global", "Menu", "Game"}));
    // Find hands back the table itself, not a copy, and null for a name it does not know.
    EXPECT_EQ(SelectiveStringTagsContainer::Find("SoundTypes"), &SelectiveStringTagsContainer::SoundTypes);
    EXPECT_EQ(SelectiveStringTagsContainer::Find("LocationSceneNames"), nullptr);
    const SelectiveStringAttribute* mark =
        SelectiveStringAttribute::Find("Quorvane.Template.Global.Sound.SoundInfo", "soundType");
    ASSERT_TRUE(mark);
    EXPECT_EQ(SelectiveStringAttribute::ValidTags(*mark), SelectiveStringTagsContainer::SoundTypes);
    const SelectiveStringAttribute* scene = SelectiveStringAttribute::Find(
        "Quorvane.Template.Local.GameResult.GameResultUIController", "gameScene");
    ASSERT_TRUE(scene);
    EXPECT_EQ(SelectiveStringAttribute::ValidTags(*scene), SelectiveStringTagsContainer::BaseSceneNames);
    const SelectiveStringAttribute* location =
        SelectiveStringAttribute::Find("Quorvane.Template.Global.Loading.SceneBackgroundsPack", "SceneName");
    ASSERT_TRUE(location);
    // The mark on the field is found, but the list it names is not in the container, so it yields
    // no tags instead of failing.
    EXPECT_TRUE(SelectiveStringAttribute::ValidTags(*location).empty())
        << "a list the container does not define";
    EXPECT_EQ(SelectiveStringAttribute::Find("Quorvane.Template.Global.Sound.SoundInfo", "clips"), nullptr);
    EXPECT_EQ(SelectiveStringAttribute::All().size(), 10u);
}

class SoundDataTest : public SoundRig {};

// Rough measures of what a clip sounds like: its length, where it is loudest,
// and its strongest pitch early and late in its loud part.
struct Shape {
    float seconds = 0;
    // Both stay 0 for clips of five seconds or more, which skip the pitch scan.
    float early = 0, late = 0; // Hz
    float peakAt = 0;          // where the loudness is highest, 0..1
};
// The strongest frequency of a stretch, on a quarter-tone grid from 30 Hz to 6 kHz.
float StrongestPitch(const std::vector<float>& mono, size_t from, size_t to, int rate) {
    float best = 0, bestPower = -1;
    for (double f = 30; f < 6000; f *= std::pow(2.0, 1.0 / 24)) {
        const double w = 2 * 3.14159265358979 * f / rate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = from; i < to; ++i) {
            // Two running values are enough to gather the energy at f, so no full transform is
            // needed.
            const double s0 = mono[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > bestPower) {
            bestPower = float(power);
            best = float(f);
        }
    }
    return best;
}
Shape Measure(const Engine::AudioClip& clip) {
    const auto& d = *clip.Data();
    Shape s;
    s.seconds = clip.Length();
    std::vector<float> mono(static_cast<size_t>(d.frames));
    // Stereo samples lie interleaved, left then right, and are averaged into one channel.
    for (int64_t i = 0; i < d.frames; ++i)
        mono[static_cast<size_t>(i)] =
            d.channels == 2 ? 0.5f * (d.samples[2 * i] + d.samples[2 * i + 1]) : d.samples[i];
    float peak = 0;
    size_t peakIndex = 0, last = 0;
    for (size_t i = 0; i < mono.size(); ++i)
        if (std::fabs(mono[i]) > peak) {
            peak = std::fabs(mono[i]);
            peakIndex = i;
        }
    // Finds the last sample above 5% of the peak, so a quiet tail does not shift the pitch windows
    // below.
    for (size_t i = 0; i < mono.size(); ++i)
        if (std::fabs(mono[i]) > peak * 0.05f)
            last = i;
    s.peakAt = float(peakIndex) / float(mono.size());
    if (s.seconds < 5) {
        // The windows are shares of the audible part: with last at 10000, early covers samples 0
        // to 1200 and late 5500 to 7000.
        s.early = StrongestPitch(mono, 0, last * 12 / 100, d.frequency);
        s.late = StrongestPitch(mono, last * 55 / 100, last * 70 / 100, d.frequency);
    }
    return s;
}

TEST_F(SoundDataTest, EveryTagHasASoundWithOneToThreePlayableVariantsThatSoundLikeTheirNames) {
    Start(false);
    std::map<std::string, Shape> shapes;
    for (const std::string& tag : SelectiveStringTagsContainer::SoundTypes) {
        if (tag == SoundType::None)
            continue;
        auto& info = database->GetInfo<Sound::SoundInfo>(tag);
        ASSERT_TRUE(info.sourcePrefab) << tag;
        ASSERT_GE(info.clips.size(), 1u) << tag;
        ASSERT_LE(info.clips.size(), 3u) << tag;
        for (const auto& clip : info.clips) {
            ASSERT_TRUE(clip && clip->IsValid()) << tag;
            // A later variant replaces the earlier one in the map, so the checks below speak of
            // the last clip of each tag.
            shapes[tag] = Measure(*clip);
        }
    }
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    const auto& music = database->GetInfo<Sound::SoundInfo>(SoundType::BackgroundMusic);
    EXPECT_TRUE(music.sourcePrefab->Loop) << "the music loops";
    // 16 bars of 4 beats at 60/140 seconds a beat come to about 27.4 seconds.
    EXPECT_GE(shapes["BackgroundMusic"].seconds, 16 * 4 * 60.0f / 140)
        << "16 bars even at 140 beats per minute";
    EXPECT_LT(shapes["UI/ButtonClick"].seconds, 0.1f) << "a click is short";
    // A factor of 1.5 is about 14 steps of the pitch grid and the 0.9 below is between 3 and 4, so
    // grid rounding alone cannot pass either check.
    EXPECT_GT(shapes["WinSound"].late, shapes["WinSound"].early * 1.5f) << "the jingle rises";
    EXPECT_LT(shapes["LooseSound"].late, shapes["LooseSound"].early * 0.9f) << "the sting falls";
    EXPECT_GT(shapes["Coin"].early, 800.0f) << "a coin is bright";
    EXPECT_GT(shapes["Coin"].late, shapes["Coin"].early) << "and goes up";
    EXPECT_LT(shapes["Inpact"].early, 200.0f) << "an impact is dull";
    EXPECT_LT(shapes["Inpact"].peakAt, 0.1f) << "and hits at once";
    EXPECT_LT(shapes["Whoosh"].seconds, 0.6f) << "a near miss is quick";
    EXPECT_GT(shapes["Whoosh"].peakAt, 0.2f) << "and swells as it passes, not hitting";
    EXPECT_GT(shapes["Star2"].early, shapes["Star1"].early) << "each star sounds higher";
    EXPECT_GT(shapes["Star3"].early, shapes["Star2"].early);
    EXPECT_LT(shapes["CoinCount"].seconds, 0.1f) << "a counted coin ticks";
    // The data limits the coin channel to three.
    ASSERT_FALSE(channels->channelsSetting.empty());
    // Stays false when no channel uses the coin's source prefab, so a missing entry fails just
    // like a wrong limit.
    bool coin = false;
    for (const auto& c : channels->channelsSetting)
        if (c.Source() == database->GetInfo<Sound::SoundInfo>(SoundType::CoinUp).sourcePrefab.Get())
            coin = c.QuantityLimit() == 3;
    EXPECT_TRUE(coin);
}

TEST_F(SoundDataTest, TheMusicLoopsWithoutAJumpAtItsSeam) {
    Start(false);
    const auto& clip = *database->GetInfo<Sound::SoundInfo>(SoundType::BackgroundMusic).clips[0];
    const auto& s = clip.Data()->samples;
    const size_t n = s.size();
    // The last frame runs into the first as two neighbouring frames do anywhere in the tune.
    float typical = 0;
    // Steps by two to compare left samples with left ones, as the clip is stereo; the result is
    // the largest jump between neighbouring frames.
    for (size_t i = 2; i < n; i += 2)
        typical = std::max(typical, std::fabs(s[i] - s[i - 2]));
    // s[n - 2] and s[n - 1] are the left and right samples of the last frame, each set against the
    // same side of the first.
    EXPECT_LT(std::fabs(s[0] - s[n - 2]), typical);
    EXPECT_LT(std::fabs(s[1] - s[n - 1]), typical);
}

TEST_F(SoundDataTest, UiTriggersPlayTheirSoundsThroughTheGlobalSoundManager) {
    Start(false);
    Engine::GameObject* go = Engine::GameObject::CreateUI("Widgets");
    auto* button = go->AddComponent<Engine::Button>();
    auto* click = go->AddComponent<Sound::ButtonClickSound>();
    auto* down = go->AddComponent<Sound::PointerDownSound>();
    Engine::GameObject* sliderObject = Engine::GameObject::CreateUI("Slider");
    auto* slider = sliderObject->AddComponent<Engine::Slider>();
    auto* slide = sliderObject->AddComponent<Sound::OnSliderValueChangeSound>();
    // Chosen because the coin channel holds three sounds at once, which the dragging below runs
    // into.
    slide->Sound = "Coin";
    Step(1);
    // Counted before the first event, so the sums below measure the triggers alone.
    const int voices = audio->LiveVoiceCount();
    button->OnClick.Invoke();
    EXPECT_EQ(audio->LiveVoiceCount(), voices + 1) << "a click is a UI one-shot";
    Engine::PointerEventData e;
    down->OnPointerDown(e);
    EXPECT_EQ(audio->LiveVoiceCount(), voices + 2);
    click->sound = "None";
    button->OnClick.Invoke();
    EXPECT_EQ(audio->LiveVoiceCount(), voices + 2) << "None plays nothing";
    // The click and the pointer sound added voices but no playbacks, so they take no id and no
    // channel slot.
    EXPECT_EQ(sound->LivePlaybackCount(), 0u);

    // Four changes ask for four sounds; the fourth finds the channel full and is dropped without a
    // warning, as the last check of this test confirms.
    for (float v : {0.1f, 0.2f, 0.3f, 0.4f})
        slider->SetValue(v);
    EXPECT_EQ(sound->LivePlaybackCount(), 3u) << "a dragged slider is held to its channel";
    // While the slider is inactive the coin sounds run out, so the count after enabling it starts
    // from zero.
    sliderObject->SetActive(false);
    Step(60);
    sliderObject->SetActive(true);
    slider->SetValue(0.9f);
    // Exactly one also shows that enabling again did not subscribe the trigger twice, which would
    // have started two sounds.
    EXPECT_EQ(sound->LivePlaybackCount(), 1u) << "listening again once enabled again";
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
}

TEST(SoundTriggers, StaySilentWithOneWarningWhenThereIsNoGlobalContext) {
    // A bare world without the global scene: the trigger finds no sound manager, and the click
    // must end in a warning, not an exception.
    Testing::TestWorld tw;
    Engine::GameObject* go = Engine::GameObject::CreateUI("Button");
    auto* button = go->AddComponent<Engine::Button>();
    go->AddComponent<Sound::ButtonClickSound>();
    tw.Step(1);
    button->OnClick.Invoke();
    EXPECT_EQ(tw.Log().Count(Engine::LogLevel::Warning), 1u);
}

} // namespace

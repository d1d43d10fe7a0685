// The game answers what happens in a run: sparkles, "+1" and a climbing sound
// for coins; shake, flash and a moment of slow motion for a hit; "Close!" and a
// whoosh for a near miss; confetti and a waving man for a win; a pulsing bar
// near the end. Played in the real game scene.
#include "tests/integration/GameFixture.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Quality.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"
#include "game/feedback/GameEvents.hpp"
#include "game/feedback/GameFeedback.hpp"
#include "game/feedback/ManCheer.hpp"
#include "game/feedback/NearMissWatch.hpp"
#include "game/level/GameManager.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/obstacles/WayLine.hpp"
#include "game/player/PlayerMove.hpp"
#include "template/global/sound/SoundManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Engine::Vector3;

// Puts every test into a running level whose thrower is switched off, so only what a test throws
// itself can reach the girl. `feedback` and `events` are looked up once in SetUp and belong to the
// scene, not to the fixture.
class FeedbackTest : public Testing::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The level has to be started before the lookups below: StartLevel waits until the girl is
        // active, and Active finds nothing for an inactive path.
        StartLevel();
        // The tests throw what they need; the level's own throws would come between.
        Active("Sky/ObstacleManager")->GetComponent<Game::ObstacleManager>()->SetEnabled(false);
        // Switching the thrower off does not take back what it has already thrown, so those
        // objects are removed as well.
        RemoveAllThrown();
        feedback = Active("Feedback")->GetComponent<Game::GameFeedback>();
        events = Active("Player/Girl")->GetComponent<Game::GameEvents>();
        ASSERT_TRUE(feedback && events);
    }
    // The quality level is static state rather than part of the scene, so the level 0 set by the
    // low quality test would otherwise carry over into the next test.
    void TearDown() override { Engine::QualitySettings::SetQualityLevel(2); }

    Engine::GameObject* Girl() { return Active("Player/Girl"); }
    // The object starts at the girl's own position, with no turn and no parent, so no thrower path
    // is involved. The contact shows only as the game steps on, which is why callers wait
    // afterwards.
    Engine::GameObject* ThrowAtHer(const char* what) {
        return Engine::Instantiate(Engine::AssetDatabase::LoadTemplate(what),
                                   Girl()->GetTransform()->GetPosition(), Engine::Quaternion(1, 0, 0, 0),
                                   nullptr);
    }
    // Takes one coin; false when she did not.
    bool TakeCoin() {
        // The count is read before the throw, so the wait looks for a rise and works whatever
        // number of coins she already has.
        const int before = Bean<Game::GameManager>()->Coin;
        ThrowAtHer("Coin");
        return WaitFor([&] { return Bean<Game::GameManager>()->Coin > before; }, 1, 1.0f / 60.0f);
    }
    // The pitch the newest coin sound plays at; 0 when none plays.
    static float NewestCoinPitch() {
        using Quorvane::Template::Global::Sound::SoundManager;
        // The bean is asked for by its interface, but FindPlayback is called on the concrete
        // manager. With any other implementation the cast gives null and the pitch reads as 0.
        auto* sound =
            dynamic_cast<SoundManager*>(Quorvane::Template::Kestrin::Core::GlobalContext::Instance()
                                            .GetBean<Quorvane::Template::Global::Sound::ISoundManager>());
        if (!sound)
            return 0;
        // Playback ids count up, so going down from 4000 meets the newest sound first. The clip
        // name only has to begin with "coin", and playbacks without a source or clip are passed
        // over.
        for (int id = 4000; id > 0; --id)
            if (auto* p = sound->FindPlayback(id))
                if (Engine::AudioSource* s = p->Source())
                    if (s->Clip && s->Clip->GetName().rfind("coin", 0) == 0)
                        return s->Pitch;
        return 0;
    }
    Engine::ParticleSystem* Burst() {
        return Active("Feedback/CoinBurst")->GetComponent<Engine::ParticleSystem>();
    }

    Game::GameFeedback* feedback = nullptr;
    Game::GameEvents* events = nullptr;
};

// Follows one series of coins through the burst, the label, the streak count and the pitch, then
// lets it lapse. The streak counts from 0, so a lone coin has streak 0 and pitch 1.
TEST_F(FeedbackTest, ACoinBurstsRisesAPlusOneAndAQuickSeriesClimbsInPitchThenStartsOver) {
    ASSERT_TRUE(TakeCoin());
    EXPECT_GT(Burst()->ParticleCount(), 0) << "sparkles where the coin was";
    EXPECT_EQ(feedback->PopupsShown(), 1);
    const Engine::Text* plus = Active("Feedback/Overlay/CoinPopups/Plus0")->GetComponent<Engine::Text>();
    EXPECT_EQ(plus->GetText(), "+1");
    EXPECT_GT(plus->Color.a, 0.5f);
    // The height is read before any further frame, so the comparison after four steps shows
    // movement since the coin was taken.
    const float y0 = static_cast<const Engine::RectTransform*>(plus->GetTransform())->GetAnchoredPosition().y;
    EXPECT_FLOAT_EQ(NewestCoinPitch(), 1.0f) << "a lone coin plays at its own pitch";
    tw.Step(4);
    EXPECT_GT(static_cast<const Engine::RectTransform*>(plus->GetTransform())->GetAnchoredPosition().y, y0)
        << "the +1 floats up";

    // The first coin's pitch opens the list. Four more coins make five pitches, so the loop below
    // compares four neighbouring pairs.
    std::vector<float> pitches{NewestCoinPitch()};
    for (int i = 0; i < 4; ++i) {
        // A coin line 0.08 s apart, the tightest the levels throw: every coin
        // is heard through the three coin sounds the data lets play at once.
        WaitFor([] { return false; }, 0.08f, 1.0f / 60.0f);
        ASSERT_TRUE(TakeCoin()) << i;
        pitches.push_back(NewestCoinPitch());
    }
    for (size_t i = 1; i < pitches.size(); ++i)
        EXPECT_GT(pitches[i], pitches[i - 1]) << "coin " << i << " of the series sounds higher";
    // Five coins have been taken by now: the first counts as 0, so the streak stands at 4.
    EXPECT_EQ(feedback->CoinStreak(), 4);
    EXPECT_EQ(feedback->PopupsShown(), 4) << "one +1 for each coin, the oldest taken again";

    // A pause longer than the series' window starts over at the bottom.
    RemoveAllThrown();
    // The condition never holds, so WaitFor only lets the time pass and returns false. That is the
    // expected result here, not a failure.
    ASSERT_FALSE(WaitFor([] { return false; }, feedback->CoinStreakWindow + 0.3f));
    EXPECT_EQ(feedback->PopupsShown(), 0) << "every +1 has faded";
    ASSERT_TRUE(TakeCoin());
    EXPECT_EQ(feedback->CoinStreak(), 0);
    EXPECT_FLOAT_EQ(NewestCoinPitch(), 1.0f);
}

// Checks the reactions in the order they end: all begin with the push, the slow motion runs out
// first, then the shake and the flash. The crate has to push her before anything is read.
TEST_F(FeedbackTest, AHitShakesFlashesAndSlowsTheGameForAMomentThenTheTimeScaleIsBack) {
    auto* move = Active("Player")->GetComponent<Game::PlayerMove>();
    ThrowAtHer("Crate");
    ASSERT_TRUE(WaitFor([&] { return move->IsPush(); }, 2, 1.0f / 60.0f));
    EXPECT_TRUE(feedback->IsSlowMotion());
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 0.5f);
    EXPECT_GT(feedback->FlashLevel(), 0.3f);
    // A short wait that ends inside the slow motion, so the shake is measured after some frames of
    // movement and not on the frame of the hit.
    WaitFor([] { return false; }, 0.1f, 1.0f / 60.0f);
    EXPECT_TRUE(feedback->IsShaking());
    EXPECT_GT(glm::length(feedback->ShakeOffset()), 0.01f);

    // 0.3 s of real time later the game runs at full speed again, well before
    // the loss a second of game time after the hit.
    ASSERT_TRUE(WaitFor([&] { return !feedback->IsSlowMotion(); }, 0.4f, 1.0f / 60.0f));
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f);
    // Both effects must be fully over, with the flash at exactly 0, before the offset is compared
    // with zero. A remainder would leave the camera beside its path.
    ASSERT_TRUE(WaitFor([&] { return !feedback->IsShaking() && feedback->FlashLevel() == 0; }, 0.3f));
    EXPECT_EQ(feedback->ShakeOffset(), Vector3(0)) << "the camera is back on its own path";
}

// The hit event is raised directly, without a crate, and the time scale is already 0.5 before any
// frame is stepped. The time scale is global, so destroying the feedback object halfway would
// leave the game slow unless the object puts it back.
TEST_F(FeedbackTest, LeavingTheSceneInTheSlowMotionLeavesTheGameAtFullSpeed) {
    events->Hit.Raise({nullptr, Girl()->GetTransform()->GetPosition()});
    ASSERT_FLOAT_EQ(Engine::Time::TimeScale(), 0.5f);
    Engine::Destroy(Active("Feedback"));
    tw.Step(2);
    EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 1.0f);
}

// A crate thrown by the thrower down a path that crosses her height `offset`
// units beside her middle.
class NearMissTest : public FeedbackTest {
protected:
    // Start and end share the same sideways offset, 12 above and 30 below her middle, so the path
    // is vertical. With an offset of 2.1 the crate's centre passes exactly 2.1 beside her middle.
    void ThrowPast(float offset) {
        Engine::GameObject* girl = Girl();
        auto* watch = girl->GetComponent<Game::NearMissWatch>();
        // Center is given in the girl's own space. Taking it to world space measures the offset
        // from the point the near miss watch uses, not from her origin.
        const Vector3 middle = girl->GetTransform()->TransformPoint(watch->Center);
        auto* thrower = Active("Sky/ObstacleManager")->GetComponent<Game::ObstacleManager>();
        const Vector3 from = middle + Vector3(offset, 12, 0);
        // Straight down past her, to a bottom point far below.
        Engine::GameObject* line = Engine::GameObject::Create("TestBottom");
        auto* way = line->AddComponent<Game::WayLine>();
        Engine::GameObject* point = Engine::GameObject::Create("P", line->GetTransform());
        point->GetTransform()->SetPosition(middle + Vector3(offset, -30, 0));
        way->Lines.emplace_back(point->GetTransform());
        // The level's own bottom line is kept and put back right after the launch, so the test's
        // line serves for this one crate.
        const Engine::Ref<Game::WayLine> bottom = thrower->Bottom;
        thrower->Bottom = Engine::Ref<Game::WayLine>(way);
        Engine::GameObject* crate = Engine::Instantiate(Engine::AssetDatabase::LoadTemplate("Crate"), from,
                                                        Engine::Quaternion(1, 0, 0, 0), nullptr);
        // SetUp disabled this component, but calling Launch directly still throws.
        thrower->Launch(crate);
        thrower->Bottom = bottom;
    }
    int CloseCount() { return close; }
    // The handler is registered under `this`, the same key TearDown uses to remove it. It writes
    // to the fixture's fields, so it must not stay registered after the fixture is gone.
    void Listen() {
        events->Close.Add(this, [this](const Game::GameEvents::NearMiss& n) {
            ++close;
            distance = n.distance;
        });
    }
    // `events` sits on the girl, so it is touched only while she is still there. The handler goes
    // before the base class tears down.
    void TearDown() override {
        if (Active("Player/Girl"))
            events->Close.Remove(this);
        FeedbackTest::TearDown();
    }
    int close = 0;
    float distance = 0;
};

// Sends one crate past on a far path and one on a near path. Neither may push her, since a hit
// would not be a near miss.
TEST_F(NearMissTest, AnObstacleCrossingHerHeightCloseSaysCloseWithAWhooshAndAFarOneDoesNot) {
    Listen();
    auto* move = Active("Player")->GetComponent<Game::PlayerMove>();
    struct Case {
        float offset;
        bool close;
    };
    // A crate reaches 1.3 from its centre (a box of 1.5 from corner to centre):
    // its path 3.2 beside her misses by 1.9, 2.1 beside her by 0.8.
    for (const Case c : {Case{3.2f, false}, Case{2.1f, true}}) {
        // Reset for each case, so an event from an earlier crate cannot count for a later one.
        close = 0;
        ThrowPast(c.offset);
        // A near miss ends the wait at once; the far crate uses up the full two seconds, long
        // enough to show that no event comes.
        WaitFor([&] { return close > 0; }, 2, 1.0f / 60.0f);
        ASSERT_FALSE(move->IsPush()) << c.offset << ": she was hit";
        EXPECT_EQ(close > 0, c.close) << c.offset;
        if (c.close) {
            // Half the diagonal of a cube with side 1.5 is 1.5 * 1.732 / 2 = 1.299. For the offset
            // 2.1 that leaves 0.801, so a reported distance from about 0.55 to 1.05 passes.
            EXPECT_NEAR(distance, c.offset - 1.5f * std::sqrt(3.0f) / 2, 0.25f);
            EXPECT_TRUE(feedback->IsCloseShown());
            const Engine::Text* text = Active("Feedback/Overlay/Close")->GetComponent<Engine::Text>();
            EXPECT_EQ(text->GetText(), "Close!");
            bool whoosh = false;
            for (const std::string& clip : PlayingClips())
                whoosh = whoosh || clip.rfind("whoosh", 0) == 0;
            EXPECT_TRUE(whoosh);
        }
        // The crate is removed and a second passes, so the label and the whoosh of one case have
        // time to end before the next.
        RemoveAllThrown();
        WaitFor([] { return false; }, 1);
    }
}

// Win is called directly, without a landing, and both the confetti and the man's pose must answer
// before another frame is stepped.
TEST_F(FeedbackTest, AWinThrowsConfettiThatFliesOverTheStoppedResultAndTheManWaves) {
    auto* man = Active("Finish/Man")->GetComponent<Game::ManCheer>();
    ASSERT_TRUE(man);
    EXPECT_EQ(man->CurrentPose(), Game::ManCheer::Pose::Rest) << "she is far above him";
    Bean<Game::GameManager>()->Win();
    auto* confetti = Active("Feedback/Confetti")->GetComponent<Engine::ParticleSystem>();
    EXPECT_GT(confetti->ParticleCount(), 50);
    EXPECT_EQ(man->CurrentPose(), Game::ManCheer::Pose::Wave);
    // Copied by value before the steps below, since the particle itself moves on.
    const Vector3 first = confetti->Particles()[0].position;
    std::vector<float> swing;
    for (int i = 0; i < 30; ++i) {
        tw.Step(1, 1.0f / 30.0f);
        swing.push_back(man->ArmAngleR());
    }
    // With the time scale at 0, scaled time stands still. The confetti and the arm can only keep
    // moving on unscaled time.
    EXPECT_EQ(Engine::Time::TimeScale(), 0.0f) << "the result screen stops the game";
    EXPECT_NE(confetti->Particles()[0].position, first) << "the confetti flies on";
    // The first ten of thirty samples are left out, so the arm's one-time rise at the start cannot
    // pass for waving. The rest must span more than 20.
    const auto [lo, hi] = std::minmax_element(swing.begin() + 10, swing.end());
    EXPECT_GT(*hi - *lo, 20.0f) << "his arm goes to and fro";
    EXPECT_GT(man->ArmAngleL(), 60.0f) << "the other arm is up";
}

// Sets the remaining way directly instead of playing the level, and tells a pulse from rest by the
// range of the bar's scale over half a second.
TEST_F(FeedbackTest, TheProgressBarPulsesOnlyOverTheLastTenthOfTheWay) {
    auto* bar = Active("UI/Game/Progress")->GetComponent<Engine::Slider>();
    auto* level = Bean<Game::GameManager>();
    const Vector3 rest = bar->GetTransform()->GetLocalScale();
    Engine::Transform* finish = Active("Finish")->GetTransform();
    // The finish moved to where the man is `share` of the way's length below her.
    auto leave = [&](float share) {
        // The man hangs under Finish, so moving Finish by girl minus man brings him level with
        // her, and the last term lowers him by the share. If MaxDist were 200, a share of 0.05
        // would put him 10 below her.
        const Vector3 man = Active("Finish/Man")->GetTransform()->GetPosition();
        const Vector3 girl = Girl()->GetTransform()->GetPosition();
        finish->SetPosition(finish->GetPosition() + (girl - man) + Vector3(0, -level->MaxDist() * share, 0));
    };
    struct Case {
        float left;
        bool pulses;
    };
    for (const Case c : {Case{0.5f, false}, Case{0.05f, true}}) {
        leave(c.left);

        // Both start beyond any real scale, so the first frame sets them.
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 30; ++i) {
            tw.Step(1, 1.0f / 60.0f);
            lo = std::min(lo, bar->GetTransform()->GetLocalScale().x);
            hi = std::max(hi, bar->GetTransform()->GetLocalScale().x);
        }
        if (c.pulses) {
            // The swing must be over 3 percent of the resting size, while the lower bound leaves a
            // thousandth for rounding.
            EXPECT_GT(hi - lo, 0.03f * rest.x) << "the bar beats";
            EXPECT_GE(lo, rest.x * 0.999f) << "it grows from its own size";
        } else {
            // Compared exactly: away from the end the scale must not be touched at all.
            EXPECT_EQ(lo, rest.x);
            EXPECT_EQ(hi, rest.x);
        }
    }
}

// The level drops to 0 after the scene is up, so the effects have to heed the quality in force
// when they play, not the one at loading. One coin, one hit and one win cover both kinds of
// effect.
TEST_F(FeedbackTest, AtLowQualityTheCostlyEffectsStayOffAndTheCheapOnesPlay) {
    Engine::QualitySettings::SetQualityLevel(0);
    ASSERT_TRUE(TakeCoin());
    EXPECT_EQ(Burst()->ParticleCount(), 0) << "no sparkles";
    EXPECT_EQ(feedback->PopupsShown(), 1) << "the +1 is a label: it stays";
    auto* move = Active("Player")->GetComponent<Game::PlayerMove>();
    ThrowAtHer("Crate");
    ASSERT_TRUE(WaitFor([&] { return move->IsPush(); }, 2, 1.0f / 60.0f));
    EXPECT_EQ(feedback->FlashLevel(), 0.0f) << "no full-screen flash";
    EXPECT_TRUE(feedback->IsShaking());
    EXPECT_TRUE(feedback->IsSlowMotion());
    Bean<Game::GameManager>()->Win();
    EXPECT_EQ(Active("Feedback/Confetti")->GetComponent<Engine::ParticleSystem>()->ParticleCount(), 0);
}

} // namespace

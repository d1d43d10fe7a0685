// What the player feels: a tick for a coin, a knock for a hit, a pattern for a
// win, and the settings switch that turns all of it off, for good.
#include "tests/integration/GameFixture.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/device/Haptics.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/player/PlayerMove.hpp"
#include "template/global/haptics/IHapticsManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/game_result/GameResultView.hpp"
#include "template/local/settings_panel/SettingsView.hpp"

#include <numeric>
#include <vector>

using namespace Quorvane::Template;
using Global::Haptics::HapticType;
using Global::Haptics::IHapticsManager;

namespace {

// One call to the haptics output, as the device would get it.
struct Felt {
    std::vector<int> pattern;
    float strength;
    // Adds only the entries at even indexes, the stretches of buzzing; the odd ones are the pauses
    // between. A pattern of 20, 40, 30 gives 50.
    int on() const {
        int sum = 0;
        for (size_t i = 0; i < pattern.size(); i += 2)
            sum += pattern[i];
        return sum;
    }
};

class VibrationTest : public Testing::GameFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp so that a vibration played while the game starts is recorded
        // too. The pattern is copied, so a record does not depend on the caller's buffer.
        Engine::Haptics::SetOutput([this](const int* p, size_t n, float s) {
            felt.push_back({std::vector<int>(p, p + n), s});
        });
        GameFixture::SetUp();
    }
    // The output lambda holds this fixture's address, so it is replaced before the fixture and its
    // list go.
    void TearDown() override { Engine::Haptics::SetOutput({}); }

    static IHapticsManager* Haptics() {
        return Kestrin::Core::GlobalContext::Instance().GetBean<IHapticsManager>();
    }
    // Spawns the template right on the girl, so contact needs no travel; it takes effect only once
    // frames run, which is why callers wait afterwards.
    Engine::GameObject* Throw(const char* what) {
        Engine::GameObject* girl = Active("Player/Girl");
        return Engine::Instantiate(Engine::AssetDatabase::LoadTemplate(what),
                                   girl->GetTransform()->GetPosition(), Engine::Quaternion(1, 0, 0, 0),
                                   nullptr);
    }
    bool FeltMore(size_t than) {
        return WaitFor([&] { return felt.size() > than; }, 2);
    }

    std::vector<Felt> felt;
};

TEST_F(VibrationTest, ACoinTicksAHitKnocksHarderAndAWinPlaysAPattern) {
    StartLevel();
    RemoveAllThrown();
    felt.clear();

    Throw("Coin");
    ASSERT_TRUE(FeltMore(0)) << "a coin taken";
    const Felt coin = felt.back();

    auto* move = Active("Player")->GetComponent<Game::PlayerMove>();
    Throw("Crate"); // the template carries its Obstacle
    ASSERT_TRUE(WaitFor([&] { return move->IsPush(); }, 2));
    // Exactly one vibration each for coin and crate: a doubled one would fail here, before back()
    // is taken for the hit.
    ASSERT_EQ(felt.size(), 2u);
    const Felt hit = felt.back();
    EXPECT_GT(hit.strength, coin.strength);
    EXPECT_GT(hit.on(), coin.on());

    felt.clear();
    Bean<Local::GameResult::GameResultView>()->OpenForWin();
    // No frame has run since OpenForWin, so the vibration has to come from within that call.
    ASSERT_EQ(felt.size(), 1u);
    // Three entries are buzz, pause, buzz: the shortest pattern that is felt twice.
    EXPECT_GE(felt[0].pattern.size(), 3u) << "a win buzzes more than once";

    // Coins in a row buzz; they do not drone.
    tw.Step(6);
    felt.clear();
    Haptics()->Play(HapticType::Tick);
    // No frame passes between the two ticks, so the second is dropped. After six more frames a
    // tick gets through again and the count goes from 1 to 2.
    Haptics()->Play(HapticType::Tick);
    EXPECT_EQ(felt.size(), 1u);
    tw.Step(6);
    Haptics()->Play(HapticType::Tick);
    EXPECT_EQ(felt.size(), 2u);
}

TEST_F(VibrationTest, TheSwitchIsStoredAndSilencesEveryVibration) {
    EXPECT_TRUE(Haptics()->IsVibrationEnabled()) << "on for a new player";
    ASSERT_TRUE(Tap("UI/Menu/SettingsButton"));
    auto* view = Bean<Local::SettingsPanel::SettingsView>();
    EXPECT_TRUE(view->VibrationShown());
    felt.clear();
    ASSERT_TRUE(Tap("UI/Settings/Panel/VibrationRow/Switch"));
    EXPECT_FALSE(Haptics()->IsVibrationEnabled());
    EXPECT_FALSE(view->VibrationShown());
    EXPECT_TRUE(felt.empty());
    auto* prefs = Kestrin::Core::GlobalContext::Instance().GetBean<Global::Preference::IPreferenceManager>();
    // The default passed is true, so false can only come from a stored value.
    EXPECT_FALSE(prefs->LoadValue<bool>("Vibration", true));

    tw.Restart();
    // The restart leaves a new world, so the fixture's start is run again by hand; pointers taken
    // before it must not be used.
    SetUp();
    EXPECT_FALSE(Haptics()->IsVibrationEnabled()) << "the choice outlives a restart";
    StartLevel();
    RemoveAllThrown();
    felt.clear();
    Throw("Coin");
    auto* move = Active("Player")->GetComponent<Game::PlayerMove>();
    Throw("Crate"); // the template carries its Obstacle
    // Waiting for the push proves that the crate did hit, so the silence checked below is not just
    // a missed collision.
    ASSERT_TRUE(WaitFor([&] { return move->IsPush(); }, 2));
    Bean<Local::GameResult::GameResultView>()->OpenForWin();
    for (HapticType t : {HapticType::Tick, HapticType::Impact, HapticType::Success})
        Haptics()->Play(t);
    EXPECT_TRUE(felt.empty()) << "switched off: not a buzz";

    tw.Restart();
    SetUp();
    ASSERT_TRUE(Tap("UI/Menu/SettingsButton"));
    // Fetched again because the earlier view belonged to the world before the restart.
    view = Bean<Local::SettingsPanel::SettingsView>();
    EXPECT_FALSE(view->VibrationShown()) << "the switch opens as stored";
    ASSERT_TRUE(Tap("UI/Settings/Panel/VibrationRow/Switch"));
    EXPECT_TRUE(Haptics()->IsVibrationEnabled());
    // The list was still empty before this tap, so the one entry is the switch's own answer;
    // switching off gave none.
    EXPECT_EQ(felt.size(), 1u) << "switched on, she feels at once what it does";
}

} // namespace

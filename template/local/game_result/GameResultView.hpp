#pragma once
#include "template/common/panel_manager/ui/BaseUIController.hpp"
#include "template/common/panel_manager/ui/BaseView.hpp"
#include "template/global/ads/IAdsManager.hpp"
#include "template/global/haptics/IHapticsManager.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/localization/ILocalizationManager.hpp"
#include "template/global/sound/ISoundManager.hpp"
#include "template/global/time_scale/ITimeScaleManager.hpp"
#include "template/local/game/ILevelFlow.hpp"
#include "template/local/game_result/IGameResultView.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Quorvane::Template::Local::Game {
class IGameView;
}
namespace Quorvane::Template::Local::Menu {
class IMenuView;
}

namespace Quorvane::Template::Local::GameResult {

// The end of a run, with one set of widgets for a win and one for a loss.
// A win shows the level's number, its stars one by one and this run's coins
// counting up into the stored total; a loss shows how far she got. Rewarded
// offers (doubled coins after a win, one continue after a hit) get their room
// when the result opens with a video to offer, and show while one may run.
class GameResultView : public Common::PanelManager::UI::BaseView, public IGameResultView {
    FF_OBJECT(GameResultView)
public:
    // Scene settings.
    Engine::Ref<Engine::GameObject> winRootContent;
    Engine::Ref<Engine::GameObject> looseRootContent;
    // Win: "Level N", the earned stars (hidden until their moment), the run's
    // coins and the total, the doubling offer.
    Engine::Ref<Engine::Text> levelText;
    std::vector<Engine::Ref<Engine::GameObject>> stars;
    Engine::Ref<Engine::Text> runCoinsText;
    Engine::Ref<Engine::Text> totalText;
    Engine::Ref<Engine::GameObject> doubleOffer;
    // Loss: the share of the way she came down, as text and as a bar's fill.
    Engine::Ref<Engine::Text> reachedText;
    Engine::Ref<Engine::Image> reachedFill;
    Engine::Ref<Engine::GameObject> continueOffer;
    // Unscaled seconds: the first star's moment and the time between stars;
    // the count-up's start and its length (the longest: many coins count faster).
    float firstStarAt = 0.35f;
    float starInterval = 0.45f;
    float countFrom = 0.5f;
    float countSeconds = 1.2f;

    Common::PanelManager::UI::IUIController* GetCurrentController() override;
    Common::PanelManager::UI::ViewType GetViewType() override {
        return Common::PanelManager::UI::ViewType::Content;
    }
    void OpenForLoose() override;
    void OpenForWin() override;

    // Bound to the buttons.
    void ReplayClick();
    void NextClick();
    void MenuClick();
    void DoubleClick();
    void ContinueClick();

    // What the screen shows now, for the bots and tests.
    bool IsDoubleOffered() const;
    bool IsContinueOffered() const;
    int StarsShown() const;
    void ShowCoinsDoubled() override;

    // Injected.
    IGameResultUIController* controller = nullptr;
    Game::ILevelFlow* levelFlow = nullptr;
    Global::Sound::ISoundManager* soundManager = nullptr;
    Global::Localization::ILocalizationManager* localizationManager = nullptr;

protected:
    void Update() override;

private:
    void Show(const Game::RunOutcome& outcome);
    // Gives the offer its room in the panel (the panel grows by its height and
    // what lies below it moves down), or takes it away.
    void MakeRoom(Engine::GameObject* offer, bool& room, bool show);
    void Reveal(float t);
    void SetCount(float shareCounted);

    Game::RunOutcome shown;
    // Unscaled time since the result opened, and the count-up's progress.
    float since = 0;
    float countStart = 0;
    int starsShown = 0;
    int lastTick = 0;
    int countedFrom = 0;
    int runCountedFrom = 0;
    // Whether the panel has room for each offer (the scene lays it out without).
    bool doubleRoom = false;
    bool continueRoom = false;
};

class GameResultUIController : public Common::PanelManager::UI::BaseUIController,
                               public IGameResultUIController,
                               public Global::TimeScale::ITimeScaleChanger {
    FF_OBJECT(GameResultUIController)
public:
    void OnOpen() override;
    void OnClose() override;
    void OnWin() override;
    void OnLoose() override;
    void ReplayClicked() override;
    void NextClicked() override;
    void MenuClicked() override;
    // A rewarded video for the offer; its result is taken once.
    void DoubleClicked() override;
    void ContinueClicked() override;
    bool CanOfferDouble() override;
    bool CanOfferContinue() override;

    bool IsLeaving() const { return leaving; }

    // Scene settings: base scene names. Menu loads `menuScene`; Replay and Next
    // load `gameScene` and start its level at once.
    std::string menuScene = "Game";
    std::string gameScene = "Game";
    // Injected.
    Global::TimeScale::ITimeScaleManager* timeScaleManager = nullptr;
    Global::Sound::ISoundManager* soundManager = nullptr;
    Global::Haptics::IHapticsManager* hapticsManager = nullptr;
    Global::LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    Global::Ads::IAdsManager* adsManager = nullptr;
    Game::IGameView* gameView = nullptr;
    Menu::IMenuView* menuView = nullptr;
    Game::ILevelFlow* levelFlow = nullptr;
    IGameResultView* resultView = nullptr;

private:
    // Leaves for `scene`, with the words its menu and level flow take; after a
    // win the interstitial comes first and the scene loads once it is gone.
    void Leave(const std::string& scene, bool startLevel, int level);
    void Load(const std::string& scene);
    void RunReward(std::function<void(Global::Ads::AdsResult)> paid);
    // A load is under way (or waits for the interstitial): further taps are
    // ignored until the scene is gone.
    bool leaving = false;
    bool won = false;
    // A video of an offer runs; one was taken for this result already.
    bool rewardRunning = false;
    bool rewardTaken = false;
};

} // namespace Quorvane::Template::Local::GameResult

/*
 * Shows how a run ended and handles what the player does next. OpenForWin and OpenForLoose open
 * the view, tell the controller the outcome, then hand a copy of the run's figures to Show; from
 * there Update advances a clock that Reveal turns into stars, coin counts or a progress bar.
 * Clicks go to the controller, which runs rewarded videos or leaves for another scene. Its `won`,
 * `rewardTaken`, `rewardRunning` and `leaving` flags decide which offers and exits are open at a
 * given moment.
 */
#include "template/local/game_result/GameResultView.hpp"

#include "template/local/game/IGameView.hpp"
#include "template/local/menu/IMenuView.hpp"
#include "template/local/menu/MenuUIController.hpp"
#include "template/selective_strings/SoundType.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Template::Local::GameResult {

using SelectiveStrings::SoundType;

Common::PanelManager::UI::IUIController* GameResultView::GetCurrentController() {
    return controller;
}

void GameResultView::OpenForWin() {
    Open();
    if (Engine::GameObject* loose = looseRootContent.Get())
        loose->SetActive(false);
    if (Engine::GameObject* win = winRootContent.Get())
        win->SetActive(true);
    // Must come before Show: it sets `won` and clears `rewardTaken`, which CanOfferDouble reads
    // when Show settles the offers' room.
    if (controller)
        controller->OnWin();
    Game::RunOutcome outcome = levelFlow ? levelFlow->Outcome() : Game::RunOutcome{};
    // Without a level flow the outcome is a default one with `won` false, so the result is set
    // here for Reveal to take the right branch.
    outcome.won = true;
    Show(outcome);
}

void GameResultView::OpenForLoose() {
    Open();
    if (Engine::GameObject* loose = looseRootContent.Get())
        loose->SetActive(true);
    if (Engine::GameObject* win = winRootContent.Get())
        win->SetActive(false);
    if (controller)
        controller->OnLoose();
    Game::RunOutcome outcome = levelFlow ? levelFlow->Outcome() : Game::RunOutcome{};
    outcome.won = false;
    Show(outcome);
}

// Restarts the whole presentation, so a view opened a second time keeps nothing of the earlier
// run. The total counts up from `totalBefore` and the run's coins from zero, both starting
// `countFrom` seconds after opening.
void GameResultView::Show(const Game::RunOutcome& outcome) {
    shown = outcome;
    since = 0;
    starsShown = 0;
    lastTick = 0;
    countStart = countFrom;
    countedFrom = outcome.totalBefore;
    runCountedFrom = 0;
    for (const auto& star : stars)
        if (Engine::GameObject* s = star.Get())
            s->SetActive(false);
    if (Engine::Text* level = levelText.Get())
        level->SetText(
            (localizationManager ? localizationManager->Translate("Level") : std::string("Level")) + " " +
            std::to_string(outcome.level + 1));
    // The offers' room is settled now: buttons never move under a finger
    // on their way. An offer that cannot be made any more leaves its room empty.
    MakeRoom(doubleOffer.Get(), doubleRoom, outcome.won && controller && controller->CanOfferDouble());
    MakeRoom(continueOffer.Get(), continueRoom, !outcome.won && controller && controller->CanOfferContinue());
    // Draws the starting state at once, so no old figures stand until the first Update.
    Reveal(0);
}

void GameResultView::ShowCoinsDoubled() {
    const Game::RunOutcome now = levelFlow ? levelFlow->Outcome() : shown;
    // On from what is shown: a count still running goes straight to the new figures.
    SetCount(1);
    // The figures just reached become the new starting point. With 10 coins and a total of 110,
    // doubling gives 20 and 120: the labels go on from +10 to +20 and from 110 to 120 instead of
    // starting over.
    countedFrom = shown.total;
    runCountedFrom = shown.coins;
    shown.coins = now.coins;
    shown.total = now.total;
    countStart = since;
    lastTick = 0;
}

void GameResultView::Update() {
    if (!IsOpened)
        return;
    // Unscaled time, because the controller pauses the time scale while this screen is open.
    since += Engine::Time::UnscaledDeltaTime();
    Reveal(since);
    // Asked every frame, since an offer can lapse or become available while the screen is up. It
    // appears only where Show made room for it, so the layout stays still.
    if (Engine::GameObject* offer = doubleOffer.Get())
        offer->SetActive(doubleRoom && controller && controller->CanOfferDouble());
    if (Engine::GameObject* offer = continueOffer.Get())
        offer->SetActive(continueRoom && controller && controller->CanOfferContinue());
}

void GameResultView::Reveal(float t) {
    // A loss shows only the bar and its percentage. With `reached` 0.5, the bar stands at 25%
    // after 0.3 seconds and stays at 50% from 0.6 seconds on.
    if (!shown.won) {
        // The bar fills to how far she got, the figure counting with it.
        const float share = shown.reached * std::clamp(t / 0.6f, 0.0f, 1.0f);
        if (Engine::Image* fill = reachedFill.Get())
            fill->SetFillAmount(share);
        if (Engine::Text* reached = reachedText.Get())
            reached->SetText(std::to_string(static_cast<int>(std::floor(share * 100 + 0.5f))) + "%");
        return;
    }
    // Capped by the star objects the scene provides, so a larger count cannot index past them.
    const int earned = std::min<int>(shown.stars, static_cast<int>(stars.size()));
    // A loop, because one slow frame can pass several star times. With the first star at 0.5 and
    // an interval of 0.4, a jump to t = 1.0 shows two stars, due at 0.5 and 0.9.
    while (starsShown < earned && t >= firstStarAt + static_cast<float>(starsShown) * starInterval) {
        if (Engine::GameObject* s = stars[static_cast<size_t>(starsShown)].Get())
            s->SetActive(true);
        ++starsShown;
        static const char* const sounds[] = {SoundType::Star1, SoundType::Star2, SoundType::Star3};
        // `starsShown` is already increased, so the first star takes index 0; stars past the third
        // repeat the last sound.
        if (soundManager)
            soundManager->Play(sounds[std::min(starsShown, 3) - 1], 0);
    }
    // Each star pops: it grows past its size and settles.
    for (int i = 0; i < starsShown; ++i)
        if (Engine::GameObject* s = stars[static_cast<size_t>(i)].Get()) {
            const float x = t - (firstStarAt + static_cast<float>(i) * starInterval);
            // Grows from 0.3 to 1.25 in the first 0.2 seconds, then shrinks by 1.6 a second and
            // rests at 1 from about 0.36 seconds.
            const float scale =
                x < 0.2f ? 0.3f + 0.95f * (x / 0.2f) : std::max(1.0f, 1.25f - (x - 0.2f) * 1.6f);
            s->GetTransform()->SetLocalScale(Engine::Vector3(scale, scale, 1));
        }
    // Many coins count faster: about 12 a second, never longer than countSeconds.
    const float length =
        std::min(countSeconds, 0.25f + 0.08f * static_cast<float>(shown.coins - runCountedFrom));
    // Ten coins take 1.05 seconds unless `countSeconds` is shorter. Before `countStart` the share
    // is clamped to 0, and the floor of 0.01 prevents a division by zero when `countSeconds` is 0.
    SetCount(std::clamp((t - countStart) / std::max(length, 0.01f), 0.0f, 1.0f));
}

// One share drives both labels, so they finish together. With 10 coins and a total going from 100
// to 110, a share of 0.34 shows +3 and 103.
void GameResultView::SetCount(float share) {
    const int run = runCountedFrom +
                    static_cast<int>(std::lround(share * static_cast<float>(shown.coins - runCountedFrom)));
    const int total =
        countedFrom + static_cast<int>(std::lround(share * static_cast<float>(shown.total - countedFrom)));
    if (Engine::Text* r = runCoinsText.Get())
        r->SetText("+" + std::to_string(run));
    if (Engine::Text* s = totalText.Get())
        s->SetText(std::to_string(total));
    // A tick for each coin counted in, as long as they come no faster than the ear follows.
    if (run != lastTick && run > runCountedFrom && soundManager) {
        // Remembering the last figure gives one tick per change: a frame that jumps from 3 to 6
        // coins plays a single sound.
        lastTick = run;
        soundManager->Play(SoundType::CoinCount, 0);
    }
}

// Shows or hides an offer and resizes its panel to match. `room` records whether the panel
// currently has the space, so repeated calls do not add it twice; its starting value must agree
// with the scene's layout.
void GameResultView::MakeRoom(Engine::GameObject* offer, bool& room, bool show) {
    if (!offer)
        return;
    // Set before the early return, because Update may have changed the offer's active state while
    // its room stayed the same.
    offer->SetActive(show);
    if (room == show)
        return;
    room = show;
    auto* rt = dynamic_cast<Engine::RectTransform*>(offer->GetTransform());
    Engine::Transform* parent = offer->GetTransform()->GetParent();
    auto* panel = parent ? dynamic_cast<Engine::RectTransform*>(parent) : nullptr;
    if (!rt || !panel)
        return;
    // Negative when hiding, so one formula serves both ways. An offer 100 high gives 130: a lower
    // button at -400 moves to -530 when it is shown and back to -400 when it is hidden.
    const float height = (rt->sizeDelta.y + 30) * (show ? 1.0f : -1.0f);
    panel->SetSizeDelta(panel->sizeDelta + Engine::Vector2(0, height));
    for (Engine::Transform* child : panel->Children()) {
        // Only siblings pinned to the panel's top edge and lying below the offer move. Those
        // positions are measured from the top, so resizing the panel alone would not shift them
        // clear of the offer.
        auto* w = dynamic_cast<Engine::RectTransform*>(child);
        if (w && w != rt && w->anchorMin.y == 1 && w->anchorMax.y == 1 &&
            w->anchoredPosition.y < rt->anchoredPosition.y)
            w->SetAnchoredPosition(w->anchoredPosition - Engine::Vector2(0, height));
    }
}

// Checks the whole hierarchy, so an offer under an inactive parent does not count as offered.
bool GameResultView::IsDoubleOffered() const {
    const Engine::GameObject* offer = doubleOffer.Get();
    return offer && offer->IsActiveInHierarchy();
}

bool GameResultView::IsContinueOffered() const {
    const Engine::GameObject* offer = continueOffer.Get();
    return offer && offer->IsActiveInHierarchy();
}

int GameResultView::StarsShown() const {
    return starsShown;
}

void GameResultView::ReplayClick() {
    if (controller)
        controller->ReplayClicked();
}

void GameResultView::NextClick() {
    if (controller)
        controller->NextClicked();
}

void GameResultView::MenuClick() {
    if (controller)
        controller->MenuClicked();
}

void GameResultView::DoubleClick() {
    if (controller)
        controller->DoubleClicked();
}

void GameResultView::ContinueClick() {
    if (controller)
        controller->ContinueClicked();
}

// Pause and Resume are given the same object, so OnClose releases exactly the pause taken here.
void GameResultUIController::OnOpen() {
    BaseUIController::OnOpen();
    if (timeScaleManager)
        timeScaleManager->Pause(this);
}

void GameResultUIController::OnClose() {
    BaseUIController::OnClose();
    if (timeScaleManager)
        timeScaleManager->Resume(this);
}

void GameResultUIController::OnWin() {
    won = true;
    rewardTaken = false;
    if (soundManager)
        soundManager->Play(SoundType::WinSound, 0);
    if (hapticsManager)
        hapticsManager->Play(Global::Haptics::HapticType::Success);
    Game::ILevelFlow::ReportEnd(true);
}

void GameResultUIController::OnLoose() {
    won = false;
    rewardTaken = false;
    if (soundManager)
        soundManager->Play(SoundType::LooseSound, 0);
    Game::ILevelFlow::ReportEnd(false);
}

// One reward at most per result, none while a video runs or the screen is being left, and none for
// a run without coins. A true answer also guarantees that `adsManager` is set, which RunReward
// relies on without a check.
bool GameResultUIController::CanOfferDouble() {
    return won && !rewardTaken && !rewardRunning && !leaving && levelFlow && levelFlow->Outcome().coins > 0 &&
           adsManager && adsManager->CanOfferReward();
}

// The counterpart for a loss; the level flow has its own say through CanContinue.
bool GameResultUIController::CanOfferContinue() {
    return !won && !rewardTaken && !rewardRunning && !leaving && levelFlow && levelFlow->CanContinue() &&
           adsManager && adsManager->CanOfferReward();
}

void GameResultUIController::DoubleClicked() {
    // Asked again at the click, since the answer may have changed after the last Update.
    if (!CanOfferDouble())
        return;
    RunReward([this](Global::Ads::AdsResult result) {
        // The order matters: DoubleCoins runs only for a finished video, and the view is told only
        // when it succeeded, because ShowCoinsDoubled reads the new outcome back from the level
        // flow.
        if (result == Global::Ads::AdsResult::Finished && levelFlow && levelFlow->DoubleCoins() && resultView)
            resultView->ShowCoinsDoubled();
    });
}

void GameResultUIController::ContinueClicked() {
    if (!CanOfferContinue())
        return;
    RunReward([this](Global::Ads::AdsResult result) {
        // Back to the game screen, which closes this one and lets time run.
        if (result == Global::Ads::AdsResult::Finished && levelFlow && levelFlow->Continue() && gameView)
            gameView->Open();
    });
}

// Callers capture a bare `this` in `paid`. That holds because the wrapper keeps a weak handle and
// calls `paid` only while the controller still exists.
void GameResultUIController::RunReward(std::function<void(Global::Ads::AdsResult)> paid) {
    // Set before the video starts: a result reported during the call itself would otherwise be
    // dropped by the check below.
    rewardRunning = true;
    Engine::Ref<GameResultUIController> self(this);
    adsManager->RunRewardAds([self, paid = std::move(paid)](Global::Ads::AdsResult result) {
        GameResultUIController* c = self.Get();
        // One result per video: a second report of the same run changes nothing.
        if (!c || !c->rewardRunning)
            return;
        c->rewardRunning = false;
        // Any result uses up the offer, even an unfinished video; the next OnWin or OnLoose renews
        // it.
        c->rewardTaken = true;
        paid(result);
    });
}

// Names the level outright, because a win has already moved the stored one on: after winning level
// 4 the stored next level may be 5, and the word "4" brings the same level back. Without a level
// flow, -1 leaves the choice to the stored level.
void GameResultUIController::ReplayClicked() {
    // The run left the character lifted or landed: the same state cannot be
    // played again, so the level starts afresh in a reloaded scene.
    Leave(gameScene, true, levelFlow ? levelFlow->Outcome().level : -1);
}

void GameResultUIController::NextClicked() {
    // The stored next level: after a replayed win that is still the one after the newest won.
    Leave(gameScene, true, -1);
}

void GameResultUIController::MenuClicked() {
    Leave(menuScene, false, -1);
}

void GameResultUIController::Leave(const std::string& scene, bool startLevel, int level) {
    // A second click while leaving is ignored, and so is an exit during a rewarded video, whose
    // result is still to come.
    if (leaving || rewardRunning)
        return;
    leaving = true;
    // Scene name and level are copied, because an interstitial may call this after Leave has
    // returned; the weak handle covers a controller destroyed by then.
    auto go = [self = Engine::Ref<GameResultUIController>(this), scene, startLevel, level] {
        GameResultUIController* c = self.Get();
        if (!c)
            return;
        // The words are left before Load, so they are in place when the next scene starts. Going
        // to the menu leaves none.
        if (c->loadSceneManager && startLevel) {
            c->loadSceneManager->LeaveWord(Menu::MenuUIController::StartOnLoadWord);
            // Zero is a valid level, the first one; only a negative number means that no level is
            // named.
            if (level >= 0)
                c->loadSceneManager->LeaveWord(Game::ILevelFlow::PlayLevelWord, std::to_string(level));
        }
        c->Load(scene);
    };
    // The interstitial between levels comes as the player leaves a win, never over it.
    if (won && adsManager)
        adsManager->ShowInterstitial(go);
    else
        go();
}

void GameResultUIController::Load(const std::string& scene) {
    // The next scene must start with the game running.
    OnClose();
    if (loadSceneManager)
        loadSceneManager->LoadScene(scene, Engine::LoadSceneMode::Single);
}

// Registers the scene settings, injection points and button handlers by name; a renamed string
// must be changed wherever it is referred to.
FF_TYPE(GameResultView, "Quorvane.Template.Local.GameResult.GameResultView",
        Common::PanelManager::UI::BaseView) {
    t.Implements<IGameResultView>()
        .Field("winRootContent", &GameResultView::winRootContent)
        .Field("looseRootContent", &GameResultView::looseRootContent)
        .Field("levelText", &GameResultView::levelText)
        .Field("stars", &GameResultView::stars)
        .Field("runCoinsText", &GameResultView::runCoinsText)
        .Field("totalText", &GameResultView::totalText)
        .Field("doubleOffer", &GameResultView::doubleOffer)
        .Field("reachedText", &GameResultView::reachedText)
        .Field("reachedFill", &GameResultView::reachedFill)
        .Field("continueOffer", &GameResultView::continueOffer)
        .Field("firstStarAt", &GameResultView::firstStarAt)
        .Field("starInterval", &GameResultView::starInterval)
        .Field("countFrom", &GameResultView::countFrom)
        .Field("countSeconds", &GameResultView::countSeconds)
        .Inject("controller", &GameResultView::controller)
        .Inject("levelFlow", &GameResultView::levelFlow)
        .Inject("soundManager", &GameResultView::soundManager)
        .Inject("localizationManager", &GameResultView::localizationManager)
        .Method("ReplayClick", &GameResultView::ReplayClick)
        .Method("NextClick", &GameResultView::NextClick)
        .Method("MenuClick", &GameResultView::MenuClick)
        .Method("DoubleClick", &GameResultView::DoubleClick)
        .Method("ContinueClick", &GameResultView::ContinueClick);
}

FF_TYPE(GameResultUIController, "Quorvane.Template.Local.GameResult.GameResultUIController",
        Common::PanelManager::UI::BaseUIController) {
    // Also registered as a time-scale changer, the role in which it passes itself to Pause and
    // Resume.
    t.Implements<IGameResultUIController, Global::TimeScale::ITimeScaleChanger>()
        .Field("menuScene", &GameResultUIController::menuScene)
        .Field("gameScene", &GameResultUIController::gameScene)
        .Inject("timeScaleManager", &GameResultUIController::timeScaleManager)
        .Inject("soundManager", &GameResultUIController::soundManager)
        .Inject("hapticsManager", &GameResultUIController::hapticsManager)
        .Inject("loadSceneManager", &GameResultUIController::loadSceneManager)
        .Inject("adsManager", &GameResultUIController::adsManager)
        .Inject("gameView", &GameResultUIController::gameView)
        .Inject("menuView", &GameResultUIController::menuView)
        .Inject("levelFlow", &GameResultUIController::levelFlow)
        .Inject("resultView", &GameResultUIController::resultView);
}

} // namespace Quorvane::Template::Local::GameResult

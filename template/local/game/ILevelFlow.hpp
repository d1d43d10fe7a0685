#pragma once
#include "template/kestrin/core/IBean.hpp"

#include <functional>

namespace Quorvane::Template::Local::Game {

// What the result screen shows of the run that ended.
struct RunOutcome {
    bool won = false;
    // The zero-based number of the level played (shown as `level` + 1).
    int level = 0;
    // Coins of this run, doubled once a rewarded video paid them out again.
    int coins = 0;
    // Coins thrown that had reached her height when the run ended.
    int coinsThrown = 0;
    // One to three after a win, none after a loss.
    int stars = 0;
    // The best stored for the level, this run included.
    int bestStars = 0;
    // The stored coin total before this run's coins were added, and now.
    int totalBefore = 0;
    int total = 0;
    // The share of the distance to the finish she had covered, 0 to 1.
    float reached = 0;
};

// The level flow as the screens call it: the menu starts a level and shows the
// stored coin total, the game screen's Win and Lose handlers end it. A bean of
// the game scene's context, implemented by the gameplay layer above the screens.
class ILevelFlow : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(ILevelFlow)
public:
    // Word left with the scene service for the next scene: the level its run
    // plays, when it is not the stored next level (Replay after a win).
    static constexpr const char* PlayLevelWord = "PlayLevel";

    virtual void OnStartLevel() = 0;
    // The level is won or lost: the outcome is stored and the result screen opens.
    virtual void Win() = 0;
    virtual void Lose() = 0;
    // The coin total stored by earlier wins.
    virtual int StoredMoney() = 0;

    // The zero-based number of the next level to play, as stored.
    virtual int StoredLevel() = 0;
    // The best stars stored for the zero-based level; 0 for one never won.
    virtual int BestStars(int level) = 0;
    // The run that ended last; meaningful once the result screen opened.
    virtual RunOutcome Outcome() = 0;

    // Rewards of a rewarded video. After a win, this run's coins are stored
    // once more (false when they were already doubled or there was no win).
    virtual bool DoubleCoins() = 0;
    // After a hit, once per level: she is put back where she was hit and the run goes on.
    virtual bool CanContinue() = 0;
    virtual bool Continue() = 0;

    // Told when a level ends, after its level flow (a recorded run is written then).
    static void SetEndListener(std::function<void(bool isWin)> listener);
    // What the result screen calls once it showed a level's result.
    static void ReportEnd(bool isWin);
};

} // namespace Quorvane::Template::Local::Game

#pragma once
#include "template/kestrin/core/IBean.hpp"

#include <functional>

namespace Quorvane::Template::Local::Game {

// The level flow as the screens call it: the menu starts a level and shows the
// stored coin total, the game screen's Win and Lose handlers end it. A bean of
// the game scene's context, implemented by the gameplay layer above the screens.
class ILevelFlow : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(ILevelFlow)
public:
    virtual void OnStartLevel() = 0;
    // The level is won or lost: the outcome is stored and the result screen opens.
    virtual void Win() = 0;
    virtual void Lose() = 0;
    // The coin total stored by earlier wins.
    virtual int StoredMoney() = 0;

    // Told when a level ends, after its level flow (a recorded run is written then).
    static void SetEndListener(std::function<void(bool isWin)> listener);
    // What the result screen calls once it showed a level's result.
    static void ReportEnd(bool isWin);
};

} // namespace Quorvane::Template::Local::Game

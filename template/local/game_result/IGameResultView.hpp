#pragma once
#include "template/common/panel_manager/ui/IUIController.hpp"
#include "template/common/panel_manager/ui/IView.hpp"

namespace Quorvane::Template::Local::GameResult {

class IGameResultView : public virtual Common::PanelManager::UI::IView {
    FF_INTERFACE(IGameResultView)
public:
    virtual void OpenForLoose() = 0;
    virtual void OpenForWin() = 0;
    // The run's coins were paid out once more: the count-up runs on to the new total.
    virtual void ShowCoinsDoubled() = 0;
};

class IGameResultUIController : public virtual Common::PanelManager::UI::IUIController {
    FF_INTERFACE(IGameResultUIController)
public:
    virtual void OnWin() = 0;
    virtual void OnLoose() = 0;
    virtual void ReplayClicked() = 0;
    virtual void NextClicked() = 0;
    virtual void MenuClicked() = 0;
    // The rewarded offers: whether each may show now (the run allows it, no
    // video runs, the ads service may offer one), and the taps that run the video.
    virtual bool CanOfferDouble() = 0;
    virtual bool CanOfferContinue() = 0;
    virtual void DoubleClicked() = 0;
    virtual void ContinueClicked() = 0;
};

} // namespace Quorvane::Template::Local::GameResult

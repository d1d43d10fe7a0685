/*
 * Tracks which views of a scene are open: at most one content view, one toolbar and one banner,
 * each in its own pointer that is null when there is none, and a vector of pop-ups. A view's Open
 * and Close arrive at OpenPanel and ClosePanel, and each view type has its own private pair of
 * open and close methods. Replaced content views sit in a separate list with their status, so that
 * list holds views that are no longer the current content.
 */
#pragma once
#include "template/common/panel_manager/IPanelManager.hpp"
#include "template/common/panel_manager/ui/IReturnablePanel.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <memory>
#include <vector>

namespace Quorvane::Template::Global::BackButton {
class IBackButtonManager;
}
namespace Quorvane::Template::Global::Sound {
class ISoundManager;
}

namespace Quorvane::Template::Common::PanelManager {

// The per-scene owner of the open views. Views never activate themselves:
// their Open and Close call OpenPanel and ClosePanel here, and the manager
// switches the views around them and toggles their scene objects.
class PanelManager : public Engine::Behaviour, public IPanelManager, public Kestrin::Core::IPostResolved {
    FF_OBJECT(PanelManager)
public:
    // A content panel replaced by another, with the status it reported then.
    struct ReturnablePanelContainer {
        UI::IReturnablePanel* Panel;
        // Held through the base type: the virtual destructor lets the panel's own derived record
        // be destroyed correctly from here, whoever lets go of it last.
        std::shared_ptr<UI::ReturnablePanelStatus> Status;
    };

    void PostResolved() override;

    void OpenPanel(UI::IView* view) override;
    void ClosePanel(UI::IView* view) override;
    UI::IView* GetCurrentOpenedContentView() override { return currentContent; }
    bool IsHaveOpenedPopup() override { return !openedPopUps.empty(); }
    void HideUI(IUIHider* hider) override;
    void UnhideUI(IUIHider* hider) override;
    void CloseAllPanels() override;
    void ResetActiveInputCallers() override;
    void ResetViewCache() override;
    bool TryProcessBackButtonClick() override;

    // Inspection (tests, diagnostics).
    UI::IView* CurrentToolbar() const { return currentToolbar; }
    UI::IView* CurrentBanner() const { return currentBanner; }
    // This is the live vector, not a copy. Opening or closing a pop-up while looping over it can
    // invalidate the iterators, so copy it first if the loop does either.
    const std::vector<UI::IView*>& OpenedPopUps() const { return openedPopUps; }
    bool IsUIHided() const { return isUIHided; }
    size_t ReturnablePanelCount() const { return returnablePanelContainers.size(); }

private:
    static void CheckViewType(UI::IView* view);
    void OpenContent(UI::IView* view);
    void OpenToolbar(UI::IView* view);
    void OpenPopUp(UI::IView* view);
    void OpenBanner(UI::IView* view);
    void CloseContent(UI::IView* view);
    void CloseToolbar(UI::IView* view);
    void ClosePopUp(UI::IView* view);
    void DrawOnTop(UI::IView* view);
    void CloseBanner(UI::IView* view);
    void CacheView(UI::IView* view);
    bool AnyViewOverlapFocus();
    static void SetViewObjectActive(UI::IView* view, bool active);

    Global::BackButton::IBackButtonManager* backButtonManager = nullptr;
    Global::Sound::ISoundManager* soundManager = nullptr;
    // Plain pointers that do not keep a view alive, so a view must leave this list before it is
    // destroyed.
    std::vector<UI::IView*> openedPopUps;
    std::vector<IUIHider*> hiders;
    UI::IView* currentContent = nullptr;
    UI::IView* currentToolbar = nullptr;
    UI::IView* currentBanner = nullptr;
    bool isUIHided = false;
    bool openingLastPanel = false;
    std::vector<ReturnablePanelContainer> returnablePanelContainers;
};

} // namespace Quorvane::Template::Common::PanelManager

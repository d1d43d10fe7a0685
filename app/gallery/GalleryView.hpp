#pragma once
#include "template/common/panel_manager/ui/BaseView.hpp"

#include "engine/ui/Text.hpp"

namespace App::Gallery {

// A view whose kind and focus behaviour are scene settings; it writes its
// focus state into a label so that the panel manager's decisions show.
class GalleryView : public Quorvane::Template::Common::PanelManager::UI::BaseView {
    FF_OBJECT(GalleryView)
public:
    using ViewType = Quorvane::Template::Common::PanelManager::UI::ViewType;

    ViewType Type = ViewType::Content;
    bool OverlapFocus = true;
    bool OpenAtStart = false;
    bool BackClosable = true;
    std::string Title;
    Engine::Ref<Engine::Text> focusLabel;

    // Opens or closes itself, as the scene says.
    void PostResolved() override;
    Quorvane::Template::Common::PanelManager::UI::IUIController* GetCurrentController() override {
        return nullptr;
    }
    ViewType GetViewType() override { return Type; }
    bool IsOverlapFocus() override { return OverlapFocus; }
    bool CanBeClosedWithBackButton() override { return BackClosable; }
    void OnFocus() override;
    void OnFocusLost() override;

private:
    void ShowFocus();
};

} // namespace App::Gallery

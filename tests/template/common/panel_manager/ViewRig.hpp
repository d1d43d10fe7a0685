/*
 * Declares the recording doubles that the panel manager tests open, close and inspect. The base
 * classes do the real work while the overrides add journal lines, and the answers the panel
 * manager asks a view for are plain public fields that a test can set. Two further views add one
 * optional interface each, a saved page status and an answer to the back key. The journal belongs
 * to the test, and the doubles only point to it.
 */
#pragma once
// Views, controllers and a sound manager that write what happens to them into
// one journal, for following the panel manager's call sequences.
#include "template/common/panel_manager/PanelManager.hpp"
#include "template/common/panel_manager/ui/BaseUIController.hpp"
#include "template/common/panel_manager/ui/BaseView.hpp"
#include "template/common/panel_manager/ui/IBackButtonHandler.hpp"
#include "template/common/panel_manager/ui/IReturnablePanel.hpp"
#include "template/global/sound/ISoundManager.hpp"

#include "engine/core/object/GameObject.hpp"

#include <string>
#include <vector>

namespace PanelTests {

using Journal = std::vector<std::string>;

// Writes down the calls a view's controller receives. Its name is usually that of its view, and
// the .c in the lines tells the two apart.
class RecordingController : public Quorvane::Template::Common::PanelManager::UI::BaseUIController {
    FF_OBJECT(RecordingController)
public:
    // Must be set before the first callback, since the overrides write through it without a null
    // check.
    Journal* journal = nullptr;
    std::string name;
    void OnOpen() override;
    void OnClose() override;
    void OnFocus() override;
    void OnFocusLost() override;
    void OnClosedByBackButton() override;
    // Lets a test read the base class's own flag, so it checks the state and not just the recorded
    // calls.
    bool Opened() const { return IsOpened; }
};

// Combines the real base view with answers taken from fields. They are read again on each call, so
// a test can change the type or refuse the back key after the view has been built or opened.
class RecordingView : public Quorvane::Template::Common::PanelManager::UI::BaseView {
    FF_OBJECT(RecordingView)
public:
    using ViewType = Quorvane::Template::Common::PanelManager::UI::ViewType;
    Journal* journal = nullptr;
    std::string name;
    ViewType type = ViewType::Content;
    // True makes an open pop-up take the focus from the content and the toolbar; false leaves
    // theirs untouched.
    bool overlap = true;
    // What false does depends on the type: a top pop-up leaves the press unconsumed, while the
    // current content view consumes it.
    bool backClosable = true;
    // May stay null for a view without a controller; the manager then has only the view itself to
    // notify.
    RecordingController* controller = nullptr;

    // Sets the base class's field directly in place of the container, and has to be called before
    // the view is opened.
    void Wire(Quorvane::Template::Common::PanelManager::IPanelManager* manager) { PanelManager = manager; }
    Quorvane::Template::Common::PanelManager::UI::IUIController* GetCurrentController() override {
        return controller;
    }
    ViewType GetViewType() override { return type; }
    bool IsOverlapFocus() override { return overlap; }
    bool CanBeClosedWithBackButton() override { return backClosable; }
    void Open() override;
    void Close() override;
    void OnFocus() override;
    void OnFocusLost() override;
    void ClosedByBackButton() override;
    bool Focused() const { return InFocus; }
};

// Holds its own copy of the page number. If the view is at page 3 when the status is taken and is
// then set to 0, the status still gives back 3.
struct PageStatus : Quorvane::Template::Common::PanelManager::UI::ReturnablePanelStatus {
    explicit PageStatus(int p) : page(p) {}
    int page;
};

// A content view that remembers which page it showed.
class PagedView : public RecordingView,
                  public Quorvane::Template::Common::PanelManager::UI::IReturnablePanel {
    FF_OBJECT(PagedView)
public:
    int page = 0;
    std::shared_ptr<Quorvane::Template::Common::PanelManager::UI::ReturnablePanelStatus>
    GetPanelStatus() override;
    void SetPanelStatus(
        std::shared_ptr<Quorvane::Template::Common::PanelManager::UI::ReturnablePanelStatus> status) override;
    std::shared_ptr<Quorvane::Template::Common::PanelManager::UI::ReturnablePanelStatus> lastGiven;
};

// A content view with its own answer to the back key.
class BackHandlingView : public RecordingView,
                         public Quorvane::Template::Common::PanelManager::UI::IBackButtonHandler {
    FF_OBJECT(BackHandlingView)
public:
    // The answer OnBackButton gives. True ends the press at this view, false lets the manager go
    // on to the remembered panels.
    bool uses = true;
    bool OnBackButton() override;
};

// Records the pause requests; every other call does nothing.
class PauseRecorder : public Engine::Behaviour, public Quorvane::Template::Global::Sound::ISoundManager {
    FF_OBJECT(PauseRecorder)
public:
    // Needed before the first SetPause, which writes to it unchecked.
    Journal* journal = nullptr;
    void SetPause(Quorvane::Template::Global::Sound::ISoundPauseChanger* changer, bool paused) override;
    void PostResolved() override {}
    void PlayOneShotUI(const std::string&) override {}
    int Play(const std::string&, float) override { return -1; }
    int Play(const std::string&, const Engine::Vector3&, float) override { return -1; }
    int Play(const std::string&, Engine::Transform*, float) override { return -1; }
    int CrossfadeTo(int, const std::string&, float) override { return -1; }
    float GetDistanceToPoint(int, const Engine::Vector3&) override { return 0; }
    float GetTimeToEnd(int) override { return 0; }
    bool IsPlaying(int) override { return false; }
    void Stop(int) override {}
    void SetPitch(int, float) override {}
    void SetVolume(int, float) override {}
    void SetSpatialBlend(int, float) override {}
    void SetParams(int, float, float) override {}
    void SetTarget(int, Engine::Transform*) override {}
    void ToggleNotDestroyableState(int, bool) override {}
    // The getters answer constants and the setters below drop their argument: after
    // SetMusicVolume(0.3f) this still returns 1. A test that needs a volume to be kept cannot use
    // this recorder.
    float GetMusicVolume() override { return 1; }
    float GetSoundVolume() override { return 1; }
    bool GetEnableSoundStatus() override { return true; }
    void SetMusicVolume(float) override {}
    void SetSoundVolume(float) override {}
    void SetEnableSoundsStatus(bool) override {}
};

} // namespace PanelTests

/*
 * Turns the callbacks of the rig's views, controllers and sound manager into journal lines. A
 * view's line is its name, a colon and the event; a controller adds .c to the name, and the sound
 * recorder starts with sound. The view methods then go on to the base class, so the recording does
 * not replace the real behaviour. The type registrations at the end declare the extra interfaces
 * of the handler view, the paged view and the recorder.
 */
#include "tests/template/common/panel_manager/ViewRig.hpp"

namespace PanelTests {

using namespace Quorvane::Template::Common::PanelManager::UI;

void RecordingController::OnOpen() {
    BaseUIController::OnOpen();
    journal->push_back(name + ".c:open");
}
void RecordingController::OnClose() {
    BaseUIController::OnClose();
    journal->push_back(name + ".c:close");
}
// Unlike OnOpen and OnClose, this only writes its line and does not call the base class.
void RecordingController::OnFocus() {
    journal->push_back(name + ".c:focus");
}
void RecordingController::OnFocusLost() {
    journal->push_back(name + ".c:focusLost");
}
void RecordingController::OnClosedByBackButton() {
    journal->push_back(name + ".c:back");
}

void RecordingView::Open() {
    // Written before the base call, so the view's line comes ahead of all that opening sets off.
    // With the two swapped, game:open would follow the focus and close lines of the view it
    // replaces.
    journal->push_back(name + ":open");
    BaseView::Open();
}
void RecordingView::Close() {
    journal->push_back(name + ":close");
    BaseView::Close();
}
void RecordingView::OnFocus() {
    journal->push_back(name + ":focus");
    BaseView::OnFocus();
}
void RecordingView::OnFocusLost() {
    journal->push_back(name + ":focusLost");
    BaseView::OnFocusLost();
}
void RecordingView::ClosedByBackButton() {
    journal->push_back(name + ":back");
    BaseView::ClosedByBackButton();
}

std::shared_ptr<ReturnablePanelStatus> PagedView::GetPanelStatus() {
    journal->push_back(name + ":status?" + std::to_string(page));
    return std::make_shared<PageStatus>(page);
}
void PagedView::SetPanelStatus(std::shared_ptr<ReturnablePanelStatus> status) {
    lastGiven = status;
    // A null status or one of another type leaves the page as it was, and the line below then
    // shows the old page.
    if (auto* s = dynamic_cast<PageStatus*>(status.get()))
        page = s->page;
    journal->push_back(name + ":status=" + std::to_string(page));
}

bool BackHandlingView::OnBackButton() {
    journal->push_back(name + ":handled");
    return uses;
}

void PauseRecorder::SetPause(Quorvane::Template::Global::Sound::ISoundPauseChanger* changer, bool paused) {
    // Casts across from the sound interface to the view to get its name, giving for example
    // sound:pause pop. A null changer or one that is not a recording view is written as a question
    // mark.
    auto* view = dynamic_cast<RecordingView*>(changer);
    journal->push_back("sound:" + std::string(paused ? "pause " : "unpause ") + (view ? view->name : "?"));
}

FF_TYPE(RecordingController, "PanelTests.RecordingController", BaseUIController) {}
FF_TYPE(RecordingView, "PanelTests.RecordingView", BaseView) {}
FF_TYPE(BackHandlingView, "PanelTests.BackHandlingView", RecordingView) {
    t.Implements<Quorvane::Template::Common::PanelManager::UI::IBackButtonHandler>();
}

FF_TYPE(PagedView, "PanelTests.PagedView", RecordingView) {
    t.Implements<IReturnablePanel>();
}
FF_TYPE(PauseRecorder, "PanelTests.PauseRecorder", Engine::Behaviour) {
    t.Implements<Quorvane::Template::Global::Sound::ISoundManager>();
}

} // namespace PanelTests

/*
 * Opens and closes recording views through a panel manager and checks the exact order of the
 * resulting calls, along with which views are shown, focused and current. A test builds views with
 * View or Make, opens the background ones with Quietly, then acts and compares the journal. Views,
 * controllers and the sound recorder append to that one journal, so it shows how their calls
 * interleave. The cases cover content, toolbar, banner and pop-up views, counted hiding of the UI,
 * and what a back press does with pop-ups, the current content and remembered panels.
 */
#include "template/common/panel_manager/PanelManager.hpp"
#include "template/global/back_button/BackButtonManager.hpp"

#include "tests/support/TestWorld.hpp"
#include "tests/template/common/panel_manager/ViewRig.hpp"

#include "engine/input/Input.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <stdexcept>

using namespace PanelTests;
using Quorvane::Template::Common::PanelManager::IUIHider;
using Quorvane::Template::Common::PanelManager::PanelManager;
using Quorvane::Template::Common::PanelManager::UI::ViewType;
using Quorvane::Template::Global::BackButton::BackButtonManager;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Has nothing of its own: the manager is given its address, and a test tells hiders apart by using
// separate objects.
struct Hider : IUIHider {};

class PanelManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The services sit on an object of their own, so destroying the canvas in the last test
        // leaves the back button manager alive to be checked.
        Engine::GameObject* services = Engine::GameObject::Create("Services");
        sound = services->AddComponent<PauseRecorder>();
        sound->journal = &journal;
        back = services->AddComponent<BackButtonManager>();
        canvas = Engine::GameObject::CreateUI("Canvas");
        manager = canvas->AddComponent<PanelManager>();
        // Injection by the container is covered by the scene tests; here the
        // fields are set through the registry's injection points.
        for (const Engine::InjectPoint& p : manager->GetType().OwnInjectPoints()) {
            // The fields are found by name, and the pointer is cast to the interface first because
            // each component has several base classes.
            if (p.name == "soundManager")
                p.setSingle(manager, static_cast<Quorvane::Template::Global::Sound::ISoundManager*>(sound));
            if (p.name == "backButtonManager")
                p.setSingle(manager,
                            static_cast<Quorvane::Template::Global::BackButton::IBackButtonManager*>(back));
        }
        // Runs after both fields are filled, the same order Make keeps for the views: wire first,
        // then resolve.
        manager->PostResolved();
    }

    RecordingView* View(const std::string& name, ViewType type = ViewType::Content,
                        bool withController = true) {
        return Make<RecordingView>(name, type, withController);
    }
    // Builds a view under the canvas and fills in all it needs before PostResolved. V has to be
    // RecordingView or derive from it. Without a controller GetCurrentController returns null, and
    // the journal then holds only the view's own lines, which keeps the expected sequences short.
    template <class V> V* Make(const std::string& name, ViewType type, bool withController = true) {
        Engine::GameObject* go = Engine::GameObject::CreateUI(name, canvas->GetTransform());
        // Views start inactive, so a later active state can only come from opening them.
        go->SetActive(false);
        V* v = go->AddComponent<V>();
        v->journal = &journal;
        v->name = name;
        v->type = type;
        if (withController) {
            v->controller = go->AddComponent<RecordingController>();
            v->controller->journal = &journal;
            v->controller->name = name;
        }
        v->Wire(manager);
        v->PostResolved();
        return v;
    }
    // Reads the view's own active flag, not the state of its parents, so hiding has to show up on
    // the view itself.
    static bool Shown(RecordingView* v) { return v->GetGameObject()->IsActiveSelf(); }
    // Opens without recording, so that a test's journal starts at what it looks at.
    void Quietly(RecordingView* v) {
        v->Open();
        journal.clear();
    }

    // Members are destroyed in reverse order, so the journal outlives the world declared after it.
    // Components that write a line while the world is torn down still have a journal to write to.
    Journal journal;
    Testing::TestWorld tw;
    PauseRecorder* sound = nullptr;
    BackButtonManager* back = nullptr;
    Engine::GameObject* canvas = nullptr;
    PanelManager* manager = nullptr;
};

TEST_F(PanelManagerTest, ContentReplacingContentLosesFocusTwiceClosesAndDeactivatesTheOld) {
    RecordingView* menu = View("menu");
    RecordingView* game = View("game");
    Quietly(menu);
    ASSERT_TRUE(Shown(menu));
    game->Open();
    // The old view is told about the lost focus once before its close and once again after it, so
    // focus-lost handlers must bear two calls in a row. The new view gets focus before its
    // controller hears that it is open.
    EXPECT_THAT(journal, ElementsAre("game:open", "menu:focusLost", "menu.c:focusLost", "menu:close",
                                     "menu.c:close", "menu:focusLost", "menu.c:focusLost", "game:focus",
                                     "game.c:focus", "game.c:open"));
    EXPECT_FALSE(Shown(menu));
    EXPECT_TRUE(Shown(game));
    EXPECT_EQ(manager->GetCurrentOpenedContentView(), game);
    EXPECT_TRUE(game->IsActive());
    EXPECT_FALSE(menu->IsActive());
    EXPECT_TRUE(game->Focused());
}

TEST_F(PanelManagerTest, ContentOpenedUnderAnOverlappingPopUpGetsFocusWhenThePopUpCloses) {
    RecordingView* menu = View("menu");
    RecordingView* toolbar = View("bar", ViewType::Toolbar);
    RecordingView* popUp = View("pop", ViewType::PopUp);
    RecordingView* game = View("game");
    Quietly(menu);
    Quietly(toolbar);
    popUp->Open();
    // The sound pause comes before focus moves, and both the content and the toolbar lose focus to
    // the pop-up.
    EXPECT_THAT(journal,
                ElementsAre("pop:open", "sound:pause pop", "menu:focusLost", "menu.c:focusLost",
                            "bar:focusLost", "bar.c:focusLost", "pop:focus", "pop.c:focus", "pop.c:open"));
    journal.clear();
    // The game view becomes current behind the pop-up. From here on it, and not the menu, is the
    // one to receive focus when the pop-up closes.
    game->Open();
    EXPECT_TRUE(Shown(game));
    EXPECT_EQ(manager->GetCurrentOpenedContentView(), game);
    EXPECT_FALSE(game->Focused()) << "no focus while an overlapping pop-up is open";
    journal.clear();
    popUp->Close();
    // Focus returns only after the pop-up has lost its own, and goes to the content before the
    // toolbar.
    EXPECT_THAT(journal,
                ElementsAre("pop:close", "pop.c:close", "sound:unpause pop", "pop:focusLost",
                            "pop.c:focusLost", "game:focus", "game.c:focus", "bar:focus", "bar.c:focus"));
    EXPECT_FALSE(manager->IsHaveOpenedPopup());
}

TEST_F(PanelManagerTest, ANonOverlappingPopUpTakesNoFocusAndGivesNone) {
    RecordingView* menu = View("menu");
    RecordingView* popUp = View("pop", ViewType::PopUp, false);
    popUp->overlap = false;
    Quietly(menu);
    popUp->Open();
    // The pop-up still gets its own focus call, but no line takes focus from the menu. With no
    // controller there are no lines marked .c either.
    EXPECT_THAT(journal, ElementsAre("pop:open", "sound:pause pop", "pop:focus"));
    EXPECT_TRUE(menu->Focused());
    journal.clear();
    popUp->Close();
    EXPECT_THAT(journal, ElementsAre("pop:close", "sound:unpause pop", "pop:focusLost"));
    EXPECT_TRUE(menu->Focused());
}

TEST_F(PanelManagerTest, BackKeyClosesOnlyTheTopPopUpAndFocusGoesBelow) {
    RecordingView* menu = View("menu");
    RecordingView* first = View("first", ViewType::PopUp);
    RecordingView* second = View("second", ViewType::PopUp);
    Quietly(menu);
    Quietly(first);
    Quietly(second);
    EXPECT_EQ(canvas->GetTransform()->GetChild(canvas->GetTransform()->GetChildCount() - 1),
              second->GetTransform())
        << "the last opened pop-up is drawn on top";
    EXPECT_TRUE(manager->TryProcessBackButtonClick());
    // The back notification comes last, when the pop-up is already closed and focus has moved to
    // the one below. The menu stays without focus because the first pop-up still overlaps it.
    EXPECT_THAT(journal, ElementsAre("second:close", "second.c:close", "sound:unpause second",
                                     "second:focusLost", "second.c:focusLost", "first:focus", "first.c:focus",
                                     "second:back", "second.c:back"));
    EXPECT_THAT(manager->OpenedPopUps(), ElementsAre(first));
    EXPECT_FALSE(Shown(second));
    EXPECT_FALSE(menu->Focused());

    // The same press on a pop-up that refuses closes nothing and returns false, unlike a refusing
    // content view, which returns true.
    first->backClosable = false;
    journal.clear();
    EXPECT_FALSE(manager->TryProcessBackButtonClick()) << "a pop-up that refuses leaves the press unconsumed";
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(PanelManagerTest, OpeningAnOpenPopUpMovesItOnTopOnceAndItsCloseLeavesNoGhost) {
    auto* list = Make<PagedView>("list", ViewType::Content);
    RecordingView* detail = View("detail");
    RecordingView* first = View("first", ViewType::PopUp);
    RecordingView* second = View("second", ViewType::PopUp);
    Quietly(list);
    Quietly(detail); // the list is remembered for the back key
    Quietly(first);
    Quietly(second);
    first->Open(); // its opener tapped again while it is open under the second
    // Moving an open pop-up to the top transfers the focus from the old top to it but leaves the
    // sound alone, since its pause is still in force.
    EXPECT_THAT(journal, ElementsAre("first:open", "second:focusLost", "second.c:focusLost", "first:focus",
                                     "first.c:focus", "first.c:open"))
        << "no second pause";
    EXPECT_THAT(manager->OpenedPopUps(), ElementsAre(second, first));
    EXPECT_EQ(canvas->GetTransform()->GetChild(canvas->GetTransform()->GetChildCount() - 1),
              first->GetTransform());
    journal.clear();
    first->Open(); // and again, now on top
    // Already on top, the pop-up has no focus to take, so only the view's and the controller's
    // open lines remain.
    EXPECT_THAT(journal, ElementsAre("first:open", "first.c:open"));
    EXPECT_THAT(manager->OpenedPopUps(), ElementsAre(second, first));

    journal.clear();
    // One close per pop-up has to be enough, however often it was opened. An entry left behind
    // would keep IsHaveOpenedPopup true and could take the back press that should return to the
    // list.
    first->Close();
    second->Close();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "sound:unpause first"), 1);
    EXPECT_FALSE(manager->IsHaveOpenedPopup());
    EXPECT_TRUE(detail->Focused());
    // The next back press is not swallowed by a closed pop-up: it returns to the list.
    EXPECT_TRUE(manager->TryProcessBackButtonClick());
    EXPECT_EQ(manager->GetCurrentOpenedContentView(), list);
    EXPECT_TRUE(Shown(list));
}

TEST_F(PanelManagerTest, AContentViewRefusingTheBackKeyConsumesEveryPressAndChangesNothing) {
    RecordingView* menu = View("menu");
    RecordingView* popUp = View("pop", ViewType::PopUp);
    menu->backClosable = false;
    Quietly(menu);
    Quietly(popUp);
    // The pop-up on top would allow closing, yet it stays open: the refusal of the current content
    // view is decided before the pop-ups are considered. Three presses show that the refusal does
    // not wear off.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(manager->TryProcessBackButtonClick());
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_TRUE(manager->IsHaveOpenedPopup());
}

TEST_F(PanelManagerTest, NothingOpenAndNothingRememberedLeavesTheBackKeyUnconsumed) {
    // False means that the press was not used. It is asked first with no panel at all, then with
    // one open content view that does not implement IReturnablePanel.
    EXPECT_FALSE(manager->TryProcessBackButtonClick());
    RecordingView* menu = View("menu");
    Quietly(menu);
    EXPECT_FALSE(manager->TryProcessBackButtonClick()) << "a plain content view is not remembered";
}

TEST_F(PanelManagerTest, ReopeningTheCurrentContentEndsOpenFocusedAndActive) {
    RecordingView* menu = View("menu");
    Quietly(menu);
    // The manager closes the current content before it shows the new one, and here both are the
    // same view, so Close runs inside Open. The steps that follow the close have to set focus,
    // visibility and the open state again.
    menu->Open();
    EXPECT_THAT(journal, ElementsAre("menu:open", "menu:focusLost", "menu.c:focusLost", "menu:close",
                                     "menu.c:close", "menu:focusLost", "menu.c:focusLost", "menu:focus",
                                     "menu.c:focus", "menu.c:open"));
    EXPECT_EQ(manager->GetCurrentOpenedContentView(), menu);
    EXPECT_TRUE(menu->Focused());
    EXPECT_TRUE(Shown(menu));
    EXPECT_TRUE(menu->IsActive()) << "the nested Close must not leave the view counted as closed";
    EXPECT_TRUE(menu->controller->Opened());
}

TEST_F(PanelManagerTest, HidingTwiceWithOneHiderNeedsTwoUnhides) {
    RecordingView* menu = View("menu");
    RecordingView* toolbar = View("bar", ViewType::Toolbar);
    RecordingView* popUp = View("pop", ViewType::PopUp);
    RecordingView* banner = View("banner", ViewType::Banner);
    for (RecordingView* v : {menu, toolbar, popUp, banner})
        Quietly(v);
    Hider hider;
    // Hides are counted and not kept as a set of hiders. Two calls make two, the first unhide
    // leaves one and the UI stays hidden, and the second brings it back.
    manager->HideUI(&hider);
    manager->HideUI(&hider);
    for (RecordingView* v : {menu, toolbar, popUp})
        EXPECT_FALSE(Shown(v)) << v->name;
    EXPECT_TRUE(Shown(banner)) << "the banner is never hidden";
    EXPECT_TRUE(manager->TryProcessBackButtonClick()) << "hidden: the press is consumed";
    // The press made while hidden was consumed without closing the pop-up, so it can reappear with
    // the last unhide.
    EXPECT_TRUE(manager->IsHaveOpenedPopup());
    manager->UnhideUI(&hider);
    EXPECT_TRUE(manager->IsUIHided());
    EXPECT_FALSE(Shown(menu));
    manager->UnhideUI(&hider);
    EXPECT_FALSE(manager->IsUIHided());
    for (RecordingView* v : {menu, toolbar, popUp, banner})
        EXPECT_TRUE(Shown(v)) << v->name;
}

TEST_F(PanelManagerTest, AViewOpenedWhileHiddenStaysInactiveUntilTheLastUnhide) {
    RecordingView* menu = View("menu");
    RecordingView* game = View("game");
    RecordingView* banner = View("banner", ViewType::Banner);
    Quietly(menu);
    // Two hiders with one hide each add up just as two hides by one hider do, so the UI returns
    // only after both have let go.
    Hider a, b;
    manager->HideUI(&a);
    manager->HideUI(&b);
    // Opening while hidden still replaces the menu as current content and moves the focus. Only
    // the activation waits, which is why the last unhide shows this view and not the menu.
    game->Open();
    // Unhiding does not activate a banner, so one that was opened during the hiding is not
    // switched on afterwards.
    banner->Open();
    EXPECT_FALSE(Shown(game));
    EXPECT_FALSE(Shown(banner));
    EXPECT_TRUE(game->Focused()) << "it is current and focused, only not shown";
    manager->UnhideUI(&a);
    EXPECT_FALSE(Shown(game));
    manager->UnhideUI(&b);
    EXPECT_TRUE(Shown(game));
    EXPECT_FALSE(Shown(menu)) << "the replaced content stays closed";
    EXPECT_FALSE(Shown(banner)) << "a banner opened while hidden stays inactive";
}

TEST_F(PanelManagerTest, ReplacingTheToolbarClosesTheOldOneAndTheContentKeepsFocus) {
    RecordingView* menu = View("menu");
    RecordingView* oldBar = View("old", ViewType::Toolbar);
    RecordingView* newBar = View("new", ViewType::Toolbar);
    Quietly(menu);
    Quietly(oldBar);
    newBar->Open();
    // The old toolbar goes through the same sequence as replaced content, with its focus lost
    // twice. There is no line for the menu, so its focus was not taken and given back but left
    // alone.
    EXPECT_THAT(journal,
                ElementsAre("new:open", "old:focusLost", "old.c:focusLost", "old:close", "old.c:close",
                            "old:focusLost", "old.c:focusLost", "new:focus", "new.c:focus", "new.c:open"));
    EXPECT_EQ(manager->CurrentToolbar(), newBar);
    EXPECT_FALSE(Shown(oldBar));
    EXPECT_TRUE(menu->Focused());
}

TEST_F(PanelManagerTest, CloseAllPanelsClosesPopUpsTopDownThenContentAndKeepsTheBanner) {
    // None of these views has a controller, so the journal holds one close line per closed view.
    RecordingView* menu = View("menu", ViewType::Content, false);
    RecordingView* banner = View("banner", ViewType::Banner, false);
    std::vector<RecordingView*> popUps = {View("p1", ViewType::PopUp, false),
                                          View("p2", ViewType::PopUp, false),
                                          View("p3", ViewType::PopUp, false)};
    Quietly(menu);
    Quietly(banner);
    for (RecordingView* p : popUps)
        Quietly(p);
    manager->CloseAllPanels();
    std::vector<std::string> closes;
    // Keeps the lines that end in the six characters of the suffix. For p3:close, eight characters
    // long, the comparison starts at position 2 and matches. The size check comes first because
    // the subtraction is unsigned and would wrap on a shorter line.
    for (const std::string& line : journal)
        if (line.size() > 6 && line.compare(line.size() - 6, 6, ":close") == 0)
            closes.push_back(line);
    EXPECT_THAT(closes, ElementsAre("p3:close", "p2:close", "p1:close", "menu:close"))
        << "with no toolbar the empty slot is skipped";
    EXPECT_FALSE(manager->IsHaveOpenedPopup());
    EXPECT_EQ(manager->GetCurrentOpenedContentView(), nullptr);
    EXPECT_EQ(manager->CurrentBanner(), banner);
    EXPECT_TRUE(Shown(banner));

    journal.clear();
    manager->CloseAllPanels(); // nothing open but the banner: no call on an empty slot
    manager->ResetActiveInputCallers();
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(PanelManagerTest, AReturnablePanelIsRestoredByTheBackKeyWithItsStatus) {
    auto* list = Make<PagedView>("list", ViewType::Content);
    RecordingView* detail = View("detail");
    // The page is set before opening, so it is 3 when the detail view replaces the list and the
    // manager keeps the list's status.
    list->page = 3;
    Quietly(list);
    detail->Open();
    EXPECT_EQ(manager->ReturnablePanelCount(), 1u);
    list->page = 0; // the view forgot; the stored status remembers
    journal.clear();
    EXPECT_TRUE(manager->TryProcessBackButtonClick());
    // The status is given back before anything else is recorded, so the list already knows its
    // page when it opens. The replaced view's controller hears of the back key at the very end.
    EXPECT_EQ(journal.front(), "list:status=3");
    EXPECT_EQ(journal.back(), "detail.c:back");
    EXPECT_EQ(list->page, 3);
    EXPECT_EQ(manager->GetCurrentOpenedContentView(), list);
    EXPECT_TRUE(Shown(list));
    EXPECT_FALSE(Shown(detail));
    EXPECT_EQ(manager->ReturnablePanelCount(), 0u) << "the replaced detail view is not remembered";
    EXPECT_FALSE(manager->TryProcessBackButtonClick());

    // Forgetting: a remembered panel is gone after ResetViewCache.
    detail->Open();
    // Opening the detail view has replaced the list again, so the list is remembered afresh and
    // there is something to forget.
    EXPECT_EQ(manager->ReturnablePanelCount(), 1u);
    manager->ResetViewCache();
    EXPECT_FALSE(manager->TryProcessBackButtonClick());
}

// A content view's own answer comes after the pop-ups and before the remembered panels.
TEST_F(PanelManagerTest, AContentViewAnswersTheBackKeyWhenNoPopUpTakesIt) {
    auto* list = Make<PagedView>("list", ViewType::Content);
    auto* game = Make<BackHandlingView>("game", ViewType::Content);
    RecordingView* popUp = View("pop", ViewType::PopUp);
    Quietly(list);
    Quietly(game);
    Quietly(popUp);

    // The first press closes the pop-up and the game view is not asked at all.
    EXPECT_TRUE(manager->TryProcessBackButtonClick());
    EXPECT_FALSE(manager->IsHaveOpenedPopup());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "game:handled"), 0) << "the pop-up took the press";

    journal.clear();
    // With no pop-up left the game view is asked and answers true. That ends the press, so the
    // remembered list is not restored although it is there.
    EXPECT_TRUE(manager->TryProcessBackButtonClick());
    EXPECT_THAT(journal, ElementsAre("game:handled"));
    EXPECT_EQ(manager->GetCurrentOpenedContentView(), game) << "the view decides what the press does";

    // Now the view is still asked first but answers false, and the same press goes on to bring
    // back the list.
    game->uses = false;
    journal.clear();
    EXPECT_TRUE(manager->TryProcessBackButtonClick());
    EXPECT_EQ(journal.front(), "game:handled");
    EXPECT_EQ(manager->GetCurrentOpenedContentView(), list)
        << "an unused press goes on to the remembered panel";
}

TEST_F(PanelManagerTest, AViewTypeOutsideTheFourThrowsBeforeAnyChange) {
    RecordingView* menu = View("menu");
    RecordingView* odd = View("odd");
    // Set after the view has been built as content. The manager asks for the type on the calls
    // below, so it meets a value outside the enum.
    odd->type = static_cast<ViewType>(7);
    Quietly(menu);
    // Called on the manager directly: the view's own Open and Close would write a line first, and
    // the journal has to stay empty to show that nothing happened before the throw.
    EXPECT_THROW(manager->OpenPanel(odd), std::out_of_range);
    EXPECT_THROW(manager->ClosePanel(odd), std::out_of_range);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(manager->GetCurrentOpenedContentView(), menu);
    EXPECT_TRUE(menu->Focused());
    EXPECT_FALSE(Shown(odd));
}

TEST_F(PanelManagerTest, BackKeyReachesTheRegisteredManagerAndNothingAfterItIsDestroyed) {
    RecordingView* menu = View("menu");
    RecordingView* popUp = View("pop", ViewType::PopUp);
    Quietly(menu);
    Quietly(popUp);
    // The key goes in through the input system and the world is stepped once, so the press travels
    // through the back button manager and not straight to the panel manager.
    Engine::InputSystem::Get().KeyDown(Engine::KeyCode::Escape);
    tw.Step();
    EXPECT_FALSE(manager->IsHaveOpenedPopup()) << "Escape closed the pop-up through the watcher";
    EXPECT_EQ(back->CurrentLocalPanelManager(), manager);

    // The scene's manager goes (its scene unloaded): the watcher must not call it.
    Engine::Destroy(canvas);
    tw.Step();
    EXPECT_EQ(back->CurrentLocalPanelManager(), nullptr);
    // Escape is still down from the first press, so it is released and stepped before the next
    // KeyDown to make that one a new press.
    Engine::InputSystem::Get().KeyUp(Engine::KeyCode::Escape);
    tw.Step();
    Engine::InputSystem::Get().KeyDown(Engine::KeyCode::Escape);
    tw.Step(); // would be a call on freed memory under the sanitizers
    // Also called directly with no panel manager registered. Nothing is checked afterwards: the
    // test passes if the call returns.
    back->BackButtonClicked();
}

} // namespace

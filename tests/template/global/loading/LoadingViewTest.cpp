// The loading view on its own widgets, with a translator whose hints a test
// chooses; and the shipped global scene covering scene loads with it.
#include "template/global/loading/LoadingView.hpp"
#include "template/common/input/InputManager.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"

#include <gmock/gmock.h>

#include <map>
#include <set>

using namespace Quorvane::Template::Global;
using Loading::LoadingView;
using Localization::LanguageType;

namespace {

// Stands in for the real translator. Translate returns an empty string for a key that is not in
// texts, so a test that clears the map makes every hint empty. The language is fixed to English,
// both fonts are null and listeners are dropped, so nothing here reacts to a language change.
class HintBook : public Localization::ILocalizationManager {
public:
    std::map<std::string, std::string> texts;
    LanguageType GetCurrentLanguageType() const override { return LanguageType::En; }
    void ChangeLanguage(LanguageType) override {}
    std::string Translate(const std::string& text) override {
        auto it = texts.find(text);
        return it == texts.end() ? std::string() : it->second;
    }
    Engine::Font* GetFontForCurrentLanguage() const override { return nullptr; }
    Engine::Font* GetFontForLanguage(LanguageType) const override { return nullptr; }
    std::vector<LanguageType> GetAvaibleLanguages() const override { return {LanguageType::En}; }
    std::string GetLanguageName(LanguageType) const override { return "English"; }
    void AddListenerByKey(Quorvane::Template::Common::EventController::EventKey, const Listener&,
                          Quorvane::Template::Common::EventController::EventContextType) override {}
    void RemoveListenerByKey(Quorvane::Template::Common::EventController::EventKey, const Listener&,
                             Quorvane::Template::Common::EventController::EventContextType) override {}
};

// Builds the view and its widgets by hand, with no scene and no context, so SetUp also does what a
// context would: it fills the injected field and calls PostResolved itself. The textures belong to
// pictures; the view is only given raw pointers to them.
class LoadingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        hints.texts = {{"Hint1", "Steer"}, {"Hint2", "Collect"}, {"Hint3", "Dodge"}};
        // Five distinct textures: 0 to 2 become the general backgrounds and 3 and 4 the pack of
        // the scene "Game". No texture is in both groups, so a test can tell from the pointer
        // alone which group a pick came from.
        for (int i = 0; i < 5; ++i)
            pictures.push_back(
                Engine::Texture::Solid(4, 4, Engine::Color(0.1f * static_cast<float>(i), 0, 0, 1)));
        root = Engine::GameObject::CreateUI("LoadingView");
        // The root stays inactive until every widget and the translator are in place, and is shown
        // again just before PostResolved.
        root->SetActive(false);
        view = root->AddComponent<LoadingView>();
        Engine::GameObject* background = Engine::GameObject::CreateUI("Background", root->GetTransform());
        view->backgroundImage = background->AddComponent<Engine::RawImage>();
        Engine::GameObject* bar = Engine::GameObject::CreateUI("Progress", root->GetTransform());
        Engine::Slider* slider = bar->AddComponent<Engine::Slider>();
        // The slider takes whole percents, so its value can be compared directly with the number
        // in the label.
        slider->MaxValue = 100;
        slider->WholeNumbers = true;
        view->loadingSlder = slider;
        view->loadingPercentText =
            Engine::GameObject::CreateUI("Percent", root->GetTransform())->AddComponent<Engine::Text>();
        Engine::GameObject* panel = Engine::GameObject::CreateUI("Hint Panel", root->GetTransform());
        view->hintPanel = panel;
        view->hintText =
            Engine::GameObject::CreateUI("Hint", panel->GetTransform())->AddComponent<Engine::Text>();
        for (int i = 0; i < 3; ++i)
            view->backgroundTextures.emplace_back(pictures[static_cast<size_t>(i)].get());
        view->specificBackgroundsPacks.push_back({"Game", {pictures[3].get(), pictures[4].get()}});
        // Sets the translator through the view's own injection table, by field name. A renamed
        // field would match nothing here and leave the translator unset, so this string has to
        // follow the view.
        for (const Engine::InjectPoint& p : view->GetType().OwnInjectPoints())
            if (p.name == "localizationManager")
                p.setSingle(view, static_cast<Localization::ILocalizationManager*>(&hints));
        // As authored: visible at start, hidden on the frame after start-up.
        root->SetActive(true);
        view->PostResolved();
    }
    std::string Percent() const { return view->loadingPercentText->GetText(); }
    bool Shown() const { return root->IsActiveSelf(); }

    Testing::TestWorld tw;
    HintBook hints;
    std::vector<std::unique_ptr<Engine::Texture>> pictures;
    Engine::GameObject* root = nullptr;
    LoadingView* view = nullptr;
};

TEST_F(LoadingViewTest, StartUpHidesTheAuthoredScreenOnTheNextFrame) {
    EXPECT_TRUE(Shown());
    tw.Step();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(view->IsActive());
}

TEST_F(LoadingViewTest, PercentStartsAtTwoCreepsTowards99AndNeverReaches100BeforeClose) {
    // This step lets the hide that start-up has scheduled run first, so Open begins from a hidden
    // screen.
    tw.Step();
    view->Open();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Percent(), "2%");
    EXPECT_EQ(view->loadingSlder->GetValue(), 2);
    tw.Step(10);
    EXPECT_EQ(Percent(), "2%") << "a fraction of a second in, the share of the distance rounds away";
    // Each reading is compared with the one before it. The result is gathered in one flag and
    // checked after the loop, so a falling value gives a single failure instead of one for each of
    // 1740 frames.
    int last = 2;
    bool monotonic = true;
    // Counting 60 frames to a second, this is 29 seconds: the value must be past halfway but still
    // below 100. The 2 seconds advanced afterwards carry the total past 30, where the display has
    // to rest at 99.
    for (int frame = 0; frame < 60 * 29; ++frame) {
        tw.Step();
        monotonic = monotonic && view->DisplayedValue() >= last;
        last = view->DisplayedValue();
    }
    EXPECT_TRUE(monotonic);
    EXPECT_GT(last, 50);
    EXPECT_LT(last, 100);
    // Past 30 seconds of unscaled time, even with game time stopped.
    Engine::Time::SetTimeScale(0);
    tw.Advance(2.0f);
    EXPECT_EQ(Percent(), "99%");
    tw.Advance(10.0f);
    EXPECT_EQ(Percent(), "99%");
    EXPECT_EQ(view->loadingSlder->GetValue(), 99);
}

// Closing has two effects at different times: the percent and IsActive change at once, while the
// object stays visible for a tenth of a second so that 100% can be seen.
TEST_F(LoadingViewTest, CloseShows100AndHidesATenthOfASecondLaterOnUnscaledTime) {
    tw.Step();
    view->Open();
    tw.Step(3);
    Engine::Time::SetTimeScale(0); // a paused result screen starts a load
    view->Close();
    EXPECT_EQ(Percent(), "100%");
    EXPECT_FALSE(view->IsActive());
    // 0.08 seconds is short of the tenth, so the screen is still up; the further 0.05 brings the
    // total to 0.13 and it must be gone.
    tw.Advance(0.08f);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Percent(), "100%");
    tw.Advance(0.05f);
    EXPECT_FALSE(Shown()) << "the delayed hide runs on unscaled time";
}

// Close schedules a hide 0.1 seconds ahead. Opening again at 0.05 must make that hide ineffective;
// the wait of 0.5 seconds goes well past its due time, so a leftover hide would show up as a
// hidden but active view.
TEST_F(LoadingViewTest, OpeningAgainWithinTheCloseDelayKeepsTheScreenUp) {
    tw.Step();
    view->Open();
    view->Close();
    tw.Advance(0.05f);
    view->Open();
    tw.Advance(0.5f);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(view->IsActive());
}

// Opening a view that is already open must not choose again, even for another scene name. The
// first Open takes picture 3 or 4 from the "Game" pack, whereas a new choice for "Menu" would come
// from pictures 0 to 2 and could not match.
TEST_F(LoadingViewTest, AReopenKeepsHintBackgroundAndPercent) {
    tw.Step();
    view->Open("Game");
    // Lets the percent creep for five seconds first, so that a reopen which restarted the count
    // would fall back to 2 and be noticed.
    tw.Advance(5.0f);
    const std::string hint = view->hintText->GetText();
    Engine::Texture* background = view->CurrentBackground();
    const int percent = view->DisplayedValue();
    for (int i = 0; i < 20; ++i) {
        view->Open(i % 2 ? "Menu" : "Game");
        view->Open();
        EXPECT_EQ(view->hintText->GetText(), hint);
        EXPECT_EQ(view->CurrentBackground(), background);
        EXPECT_EQ(view->DisplayedValue(), percent);
    }
}

// Collects the backgrounds of 20 openings for each name and compares whole sets, which proves two
// things: no picture comes from the wrong group, and each picture of the right group does turn up.
// "Menu" has no pack and so falls back to the general pictures.
TEST_F(LoadingViewTest, BackgroundsComeFromTheScenesPackElseFromTheGeneralOnes) {
    tw.Step();
    std::set<Engine::Texture*> forGame, forOthers;
    for (int i = 0; i < 40; ++i) {
        view->Open(i % 2 ? "Game" : "Menu");
        (i % 2 ? forGame : forOthers).insert(view->CurrentBackground());
        view->Close();
        // Outlasts the 0.1 second close delay, so each pass opens from a hidden screen. Without
        // the wait, the next Open would fall within the delay of the last Close.
        tw.Advance(0.2f);
    }
    EXPECT_EQ(forGame, (std::set<Engine::Texture*>{pictures[3].get(), pictures[4].get()}));
    EXPECT_EQ(forOthers,
              (std::set<Engine::Texture*>{pictures[0].get(), pictures[1].get(), pictures[2].get()}));
}

// Thirty openings must between them show all three translated hints, each with its panel visible.
// The view was given the address of hints, so clearing the map afterwards is seen at the next
// Open, which then has an empty text and must hide the panel.
TEST_F(LoadingViewTest, HintsAreTranslatedAndAnEmptyHintHidesItsPanel) {
    tw.Step();
    std::set<std::string> seen;
    for (int i = 0; i < 30; ++i) {
        view->Open();
        seen.insert(view->hintText->GetText());
        EXPECT_TRUE(view->hintPanel->IsActiveSelf());
        view->Close();
        tw.Advance(0.2f);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Steer", "Collect", "Dodge"}));
    hints.texts.clear(); // no translation for any hint key
    view->Open();
    EXPECT_EQ(view->hintText->GetText(), "");
    EXPECT_FALSE(view->hintPanel->IsActiveSelf());
}

TEST_F(LoadingViewTest, ItAnswersTheViewContractAsACoverThatTheBackKeyCannotClose) {
    EXPECT_EQ(view->GetViewType(), Quorvane::Template::Common::PanelManager::UI::ViewType::Content);
    EXPECT_TRUE(view->IsOverlapFocus());
    EXPECT_FALSE(view->CanBeClosedWithBackButton());
    EXPECT_EQ(view->GetCurrentController(), nullptr);
    EXPECT_EQ(view->GetGameObject(), root);
}

// ---------------------------------------------------------------------------
// The shipped global scene: every load through the scene loading manager is covered.

const char* kLevel = R"({"objects": [
  {"name": "SceneContext", "components": [{"type": "Quorvane.Template.Kestrin.Core.SceneContext",
      "GlobalContextSceneName": "Global"}]},
  {"name": "Inputs", "components": [{"type": "Quorvane.Template.Common.Input.InputManager"}]}
]})";

// Loads a small level whose context names the shipped "Global" scene, then takes the scene loader
// and the loading view from the global context. "Level" and "Other" share one description, so
// after a load the objects have the same names and only their pointers tell the old scene from the
// new one.
class SceneLoadCoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        tw.DefineScene("Level", kLevel);
        tw.DefineScene("Other", kLevel);
        ASSERT_TRUE(tw.LoadScene("Level"));
        // Start-up takes several frames, so SetUp steps until objects of both the global scene and
        // the level exist. The limit of ten turns a start-up that never finishes into a failed
        // assertion instead of an endless loop.
        for (int i = 0; i < 10 && !Started(); ++i)
            tw.Step();
        ASSERT_TRUE(Started());
        auto& global = Quorvane::Template::Kestrin::Core::GlobalContext::Instance();
        loader = global.GetBean<LoadScene::ILoadSceneManager>();
        // The context hands out the interface, but the tests read the view's widgets, so the
        // concrete type is needed. A missing bean and one of another type both end up null and are
        // caught by the assertion below.
        cover = dynamic_cast<LoadingView*>(global.GetBean<Loading::ILoadingView>());
        ASSERT_NE(cover, nullptr);
        // Gives the view time for its own start-up hide, so every test begins with the cover down.
        tw.Step(2);
    }
    bool Started() const { return tw.Find("LoadingView") != nullptr && tw.Find("Inputs") != nullptr; }
    std::string Percent() const { return cover->loadingPercentText->GetText(); }
    bool Shown() const { return cover->GetGameObject()->IsActiveSelf(); }

    Testing::TestWorld tw;
    LoadScene::ILoadSceneManager* loader = nullptr;
    LoadingView* cover = nullptr;
};

TEST_F(SceneLoadCoverTest, ALoadOpensTheCoverForItsSceneAndClosesItOnceTheNewSceneHasStarted) {
    ASSERT_FALSE(Shown()) << "hidden after start-up";
    // Kept only to compare addresses later; it must not be dereferenced after the load, because a
    // single-mode load replaces the scene that owns it.
    Engine::GameObject* oldInputs = tw.Find("Inputs");
    loader->LoadScene("Other", Engine::LoadSceneMode::Single);
    EXPECT_TRUE(Shown()) << "opened as the load is requested";
    EXPECT_TRUE(cover->IsActive());
    EXPECT_EQ(Percent(), "2%");
    EXPECT_EQ(cover->AwaitedScene(), "Other");
    // Set on the one frame where the cover becomes inactive: true if the input manager is missing
    // then or still belongs to the old scene.
    bool sawHalfBuilt = false;
    // Ends on the frame that closes the cover, so the check inside runs at most once. After 20
    // frames it gives up, and the expectation on IsActive below reports a cover that never closed.
    for (int frames = 0; cover->IsActive() && frames < 20; ++frames) {
        tw.Step();
        // When the cover lifts, the new scene's beans have started: its input
        // manager has made its channels in its start-up call.
        Engine::GameObject* inputs = tw.Find("Inputs");
        if (!cover->IsActive()) {
            auto* manager =
                inputs ? inputs->GetComponent<Quorvane::Template::Common::Input::InputManager>() : nullptr;
            sawHalfBuilt = !manager || inputs == oldInputs;
            if (manager) {
                EXPECT_NO_THROW(manager->Channel(Quorvane::Template::Common::Input::InputType::Jump));
            }
        }
    }
    EXPECT_FALSE(cover->IsActive()) << "closed once the scene arrived";
    EXPECT_FALSE(sawHalfBuilt) << "the new scene's beans had started when the cover closed";
    EXPECT_EQ(Engine::SceneManager::GetSceneByName("Other").IsLoaded(), true);
    EXPECT_EQ(Percent(), "100%");
    EXPECT_TRUE(Shown()) << "the 100% frame is drawn";
    // Longer than the tenth of a second for which the closed cover stays drawn.
    tw.Advance(0.15f);
    EXPECT_FALSE(Shown());
}

// With the time scale at zero, one second of unscaled time has to be enough for the load, the
// close and the delayed hide. A step that waited on game time would leave the cover up for good.
TEST_F(SceneLoadCoverTest, ALoadWhileGameTimeStandsStillStillUncovers) {
    Engine::Time::SetTimeScale(0);
    loader->LoadScene("Other", Engine::LoadSceneMode::Single);
    tw.Advance(1.0f);
    EXPECT_FALSE(Shown());
    EXPECT_NE(tw.Find("Inputs"), nullptr);
}

TEST_F(SceneLoadCoverTest, HintsComeInTheLanguageAndFontInForce) {
    auto* localization = Quorvane::Template::Kestrin::Core::GlobalContext::Instance()
                             .GetBean<Localization::ILocalizationManager>();
    // The language changes before Open, since the hint is translated as the view opens.
    localization->ChangeLanguage(LanguageType::Ja);
    cover->Open();
    const std::string hint = cover->hintText->GetText();
    EXPECT_FALSE(hint.empty());
    bool shipped = false;
    // The test does not know which hint was picked, so it accepts the translation of any shipped
    // key. The check above for a non-empty hint matters here: a key with no translation gives an
    // empty string, which an empty hint would match.
    for (const std::string& key : LoadingView::hintKeys)
        shipped = shipped || localization->Translate(key) == hint;
    EXPECT_TRUE(shipped) << hint;
    EXPECT_EQ(cover->hintText->Font.Get(), localization->GetFontForLanguage(LanguageType::Ja))
        << "the hint label follows the language's font";
    EXPECT_TRUE(cover->hintPanel->IsActiveSelf());
}

// An unknown name has to be turned down before the view opens, so the cover is checked right after
// the request and again three frames later.
TEST_F(SceneLoadCoverTest, AnUnknownSceneNeverRaisesTheCover) {
    loader->LoadScene("Nowhere", Engine::LoadSceneMode::Single);
    EXPECT_FALSE(Shown());
    tw.Step(3);
    EXPECT_FALSE(Shown());
}

// Unlike an unknown name, this scene is defined, so the request is accepted and the cover rises.
// Reading then fails because a component's type is the number 5 instead of a string, and the cover
// has to close although no new scene ever starts.
TEST_F(SceneLoadCoverTest, ASceneThatCannotBeReadDropsTheCover) {
    tw.DefineScene("Broken", R"({"objects": [ {"name": "X", "components": [{"type": 5}]} ]})");
    tw.Log().Clear();
    loader->LoadScene("Broken", Engine::LoadSceneMode::Single);
    EXPECT_TRUE(Shown());
    tw.Step(4);
    EXPECT_FALSE(cover->IsActive());
    // The failed load takes the usual closing path, so the object disappears only after the close
    // delay.
    tw.Advance(0.2f);
    EXPECT_FALSE(Shown());
}

} // namespace

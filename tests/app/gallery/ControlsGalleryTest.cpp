// The Controls gallery played through its own input scripts and through
// pointer events: the panel manager, the back key and the controls together
// on the shipped scenes.
#include "app/gallery/GalleryTouchPad.hpp"
#include "app/gallery/GalleryView.hpp"
#include "app/gallery/InputReadout.hpp"
#include "template/common/panel_manager/PanelManager.hpp"
#include "template/global/loading/LoadingView.hpp"
#include "template/global/sound/SoundManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Screen.hpp"

#include <gmock/gmock.h>

using App::Gallery::GalleryTouchPad;
using App::Gallery::GalleryView;
using App::Gallery::InputReadout;
using Quorvane::Template::Common::Input::InputType;
using Quorvane::Template::Common::PanelManager::PanelManager;

namespace {

// Loads the gallery scene anew for each test and waits until its views have started, so that every
// script is played from the same state.
class ControlsGalleryTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        // Set before the scene loads, because the expected marker offsets hold for this size only.
        Engine::Screen::SetSize(540, 960);
        ASSERT_TRUE(tw.LoadScene("Controls"));
        // The content view becomes active some frames after loading. The loop stops as soon as it
        // does and gives up after 20 frames, leaving the assertion below to report it.
        for (int i = 0; i < 20 && !View("Content")->IsActive(); ++i)
            tw.Step();
        ASSERT_TRUE(View("Content")->IsActive()) << "the scene context started the views";
        tw.Step(2);
        // Both pointers belong to the scene's objects and are only borrowed here.
        readout = tw.Find("UI/Content/Readout")->GetComponent<InputReadout>();
        panels = tw.Find("UI")->GetComponent<PanelManager>();
    }
    // Takes the name of a direct child of UI, such as "Popup A", which must exist and carry a
    // GalleryView.
    GalleryView* View(const std::string& name) { return tw.Find("UI/" + name)->GetComponent<GalleryView>(); }
    // Frame numbers in the tests count from the script's loading. A failed load leaves only this
    // helper, since ASSERT returns from the function it stands in; the calling test goes on,
    // already marked as failed.
    void Replay(const std::string& script, int frames) {
        std::string error;
        ASSERT_TRUE(
            Engine::InputSystem::Get().LoadScriptFile(std::string(FF_INPUT_SCRIPTS) + "/" + script, error))
            << error;
        tw.Step(frames);
    }

    InputReadout* readout = nullptr;
    PanelManager* panels = nullptr;
};

TEST_F(ControlsGalleryTest, TheScenesViewsStartAsAuthored) {
    EXPECT_EQ(panels->GetCurrentOpenedContentView(), View("Content"));
    EXPECT_EQ(panels->CurrentToolbar(), View("Toolbar"));
    EXPECT_EQ(panels->CurrentBanner(), View("Banner"));
    EXPECT_FALSE(panels->IsHaveOpenedPopup());
    EXPECT_TRUE(View("Content")->HasFocus());
    EXPECT_TRUE(View("Toolbar")->HasFocus());
    // Being current and having the focus are separate things: the banner is open, yet without
    // focus.
    EXPECT_FALSE(View("Banner")->HasFocus());
    EXPECT_FALSE(tw.Find("UI/Popup A")->IsActiveSelf());
    EXPECT_FALSE(tw.Find("LoadingView")->IsActiveSelf()) << "the loading screen went after start-up";
}

TEST_F(ControlsGalleryTest, APushedJoystickUnderANonOverlappingPopUp) {
    Replay("controls-joystick.txt", 30);
    EXPECT_THAT(panels->OpenedPopUps(), ::testing::ElementsAre(View("Popup B")));
    EXPECT_TRUE(View("Content")->HasFocus()) << "a non-overlapping pop-up takes no focus";
    // The two values are the parts of one direction of length 1, as 0.832 squared plus 0.555
    // squared is about 0.692 + 0.308. The stick is therefore at full deflection.
    EXPECT_NEAR(readout->Value(InputType::Horizontal), 0.832f, 1e-3f);
    EXPECT_NEAR(readout->Value(InputType::Vertical), 0.555f, 1e-3f);
    // The slider is compared with the vertical value, 0.555, and not with the horizontal one.
    auto* slider = tw.Find("UI/Content/Slider")->GetComponent<Engine::Slider>();
    EXPECT_NEAR(slider->GetValue(), 0.555f, 1e-3f) << "the slider follows its channel";
}

TEST_F(ControlsGalleryTest, FireSteersTheTouchPadAndLeavesTheHeldJoystickAlone) {
    Replay("controls-fire.txt", 28); // Fire held, its finger moved 30 px right and 12 px up
    EXPECT_NEAR(readout->Value(InputType::Horizontal), 0.832f, 1e-3f) << "the joystick is still pushed";
    EXPECT_NEAR(readout->Value(InputType::Vertical), 0.555f, 1e-3f);
    EXPECT_EQ(readout->Value(InputType::Fire1), 1.0f);
    auto* pad = tw.Find("UI/Content/Touch Pad")->GetComponent<GalleryTouchPad>();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->HasCapturedPointer()) << "the finger on Fire steers the touch pad";
    // The marker followed the finger, in canvas units (two per pixel at 540 x 960).
    EXPECT_NEAR(pad->MarkerOffset().x, 60, 0.5f);
    // The finger's 12 px up make 24 canvas units, just as its 30 px to the right make 60.
    EXPECT_NEAR(pad->MarkerOffset().y, 24, 0.5f);
    // The marker's own transform is read as well, so that the offset the pad reports and the place
    // where the marker stands are known to agree.
    auto* marker = tw.Find("UI/Content/Touch Pad/Marker")->GetRectTransform();
    EXPECT_NEAR(marker->GetAnchoredPosition().x, 60, 0.5f);
    EXPECT_EQ(pad->LastValues(), Engine::Vector2(0)) << "a still finger raises nothing more";
    // This reaches frame 40 of the script. Only Fire's value and the captured pointer may change;
    // the joystick must read as before.
    tw.Step(12); // Fire lifted
    EXPECT_EQ(readout->Value(InputType::Fire1), 0.0f);
    EXPECT_FALSE(pad->HasCapturedPointer());
    EXPECT_NEAR(readout->Value(InputType::Horizontal), 0.832f, 1e-3f);
    EXPECT_NEAR(readout->Value(InputType::Vertical), 0.555f, 1e-3f);
}

TEST_F(ControlsGalleryTest, TheBackKeyClosesTheOverlappingPopUpAndAPinchIsRead) {
    // The context hands out the interface, while the pause count is read from the concrete class,
    // hence the cast. The assertion stops the test before a null pointer is used.
    auto* sound = dynamic_cast<Quorvane::Template::Global::Sound::SoundManager*>(
        Quorvane::Template::Kestrin::Core::GlobalContext::Instance()
            .GetBean<Quorvane::Template::Global::Sound::ISoundManager>());
    ASSERT_NE(sound, nullptr);
    // Starting from zero shows that the one pause counted later came with the pop-up.
    EXPECT_EQ(sound->PauseChangerCount(), 0u);
    Replay("controls-pinch.txt", 20);
    EXPECT_THAT(panels->OpenedPopUps(), ::testing::ElementsAre(View("Popup A")));
    EXPECT_EQ(sound->PauseChangerCount(), 1u) << "the open pop-up holds a sound pause";
    // Unlike Popup B in the joystick test, this pop-up overlaps the views and takes the focus from
    // both the content and the toolbar.
    EXPECT_FALSE(View("Content")->HasFocus());
    EXPECT_FALSE(View("Toolbar")->HasFocus());
    tw.Step(40); // frame 60: the back key has closed it, the pinch is half way
    EXPECT_FALSE(panels->IsHaveOpenedPopup());
    EXPECT_EQ(sound->PauseChangerCount(), 0u);
    EXPECT_TRUE(View("Content")->HasFocus());
    EXPECT_TRUE(View("Toolbar")->HasFocus());
    EXPECT_NEAR(readout->Value(InputType::Interact), 0.25f, 1e-4f) << "5 px a frame closer, times 0.05";
    // At frame 100 the reading must be back at zero: it follows the fingers' movement and does not
    // keep its last value.
    tw.Step(40);
    EXPECT_EQ(readout->Value(InputType::Interact), 0.0f) << "fingers lifted";
}

TEST_F(ControlsGalleryTest, TheLoadingButtonShowsTheLoadingScreenForThreeSeconds) {
    // Stops while the loading screen is part way, so that a value near 50 shows it is moving and
    // has neither just begun nor ended.
    Replay("controls-loading.txt", 78);
    auto* loading = tw.Find("LoadingView")->GetComponent<Quorvane::Template::Global::Loading::LoadingView>();
    EXPECT_TRUE(loading->IsActive());
    EXPECT_NEAR(loading->DisplayedValue(), 50, 2);
    tw.Advance(2.2f);
    EXPECT_FALSE(loading->IsActive());
    // The view's own state is checked first and its object's after another 0.2 seconds, which
    // leaves time for the object to be switched off.
    tw.Advance(0.2f);
    EXPECT_FALSE(tw.Find("LoadingView")->IsActiveSelf());
}

} // namespace

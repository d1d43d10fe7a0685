// The on-screen controls driven by pointer and touch events through the UI
// event system, feeding the real input manager.
#include "template/common/input/InputManager.hpp"
#include "template/common/input/additional_components/InputButton.hpp"
#include "template/common/input/additional_components/InputHorizontalJoyStick.hpp"
#include "template/common/input/additional_components/InputJoyStick.hpp"
#include "template/common/input/additional_components/InputShootButton.hpp"
#include "template/common/input/additional_components/InputSlider.hpp"
#include "template/common/input/additional_components/InputSwitchButton.hpp"
#include "template/common/input/additional_components/InputTouchPad.hpp"
#include "template/common/input/additional_components/PinchPad.hpp"
#include "template/common/panel_manager/ui/BaseView.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"

#include <gmock/gmock.h>

#include <map>

using namespace Quorvane::Template::Common::Input;
using namespace Quorvane::Template::Common::Input::AdditionalComponents;
using Engine::Vector2;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::IsEmpty;

namespace {

// A view holding controls, for the reset through the view.
class PadView : public Quorvane::Template::Common::PanelManager::UI::BaseView {
    FF_OBJECT(PadView)
public:
    // No controller stands behind this view. Resetting the controls works on the objects below the
    // view and gets by with null here.
    Quorvane::Template::Common::PanelManager::UI::IUIController* GetCurrentController() override {
        return nullptr;
    }
    Quorvane::Template::Common::PanelManager::UI::ViewType GetViewType() override {
        return Quorvane::Template::Common::PanelManager::UI::ViewType::Content;
    }
};

FF_TYPE(PadView, "InputTests.PadView", Quorvane::Template::Common::PanelManager::UI::BaseView) {}

// Takes a pointer event through the whole path: the input system receives it, a frame hands it to
// the control under the point, the control raises a value on the manager, and the manager's
// subscribers write it to `values` by input type. Tests compare those lists and the state of the
// controls.
class InputControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must precede the canvas layout: Px() and the expected fractions of 960 count on this
        // size.
        Engine::Screen::SetSize(540, 960);
        input = &Engine::InputSystem::Get();
        manager = Engine::GameObject::Create("Inputs")->AddComponent<InputManager>();
        // No container resolves anything here, so the step that follows injection is called by
        // hand, for the manager as for the controls.
        manager->PostResolved();
        // Unscaled: one canvas unit is one pixel, the centre at (270, 480).
        canvas = Engine::GameObject::CreateUI("Canvas");
        // Lays the canvas out now, without waiting for a frame, so rectangles made right after it
        // have their final places.
        canvas->AddComponent<Engine::Canvas>()->UpdateScreenLayout();
        // Only these five channels are recorded. A test that uses another type would see an empty
        // list whatever happens, so add the type here first.
        for (InputType t : {InputType::Jump, InputType::Horizontal, InputType::Vertical, InputType::Fire1,
                            InputType::Interact})
            manager->SubscribeToInputEvent(t, InputAction([this, t](float v) { values[t].push_back(v); }),
                                           false);
    }
    // The screen size is not part of the world and outlives it, so it is set back for whichever
    // test runs next.
    void TearDown() override { Engine::Screen::SetSize(540, 960); }

    // Turns a point measured from the canvas centre, y upwards, into screen pixels: (0, -200)
    // becomes (270, 280).
    static Vector2 Px(Vector2 canvasPoint) { return Vector2(270, 480) + canvasPoint; }

    // A null parent stands for the canvas. The centre is measured from the parent's centre, so for
    // a child of the canvas the same numbers can go to Px().
    Engine::GameObject* Rect(const std::string& name, Vector2 centre, Vector2 size,
                             Engine::GameObject* parent) {
        Engine::GameObject* go =
            Engine::GameObject::CreateUI(name, (parent ? parent : canvas)->GetTransform());
        Engine::RectTransform* rt = go->GetRectTransform();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(centre);
        return go;
    }
    // A control on an image, wired to the input manager as the container would.
    template <class T>
    T* Control(const std::string& name, Vector2 centre, Vector2 size, Engine::GameObject* parent = nullptr) {
        Engine::GameObject* go = Rect(name, centre, size, parent);
        // The image gives the control a surface that the pointer can hit.
        go->AddComponent<Engine::Image>();
        T* c = go->AddComponent<T>();
        // Wires the manager but does not call PostResolved: controls with parts such as a thumb
        // need those set first, so their tests call it themselves.
        Wire(c);
        return c;
    }
    // Stands in for the container. OwnInjectPoints lists one class only, and the point may be
    // declared in a base, so the loop climbs from the actual type upwards and hands each setter
    // the control as that level's type. If no level has a point named "inputManager", nothing is
    // set and nothing reports it.
    void Wire(Engine::Component* c) {
        for (const Engine::TypeInfo* level = &c->GetType(); level; level = level->BaseClass())
            for (const Engine::InjectPoint& p : level->OwnInjectPoints())
                if (p.name == "inputManager")
                    p.setSingle(c->As(*level), static_cast<IInputManager*>(manager));
    }
    // The thumb's travel does not follow from these sizes: it saturates 100 units from the centre
    // here, and just the same on the 400 wide base of the horizontal stick.
    InputJoyStick* Stick(Vector2 centre) {
        auto* stick = Control<InputJoyStick>("Stick", centre, {300, 300});
        stick->Base = stick->GetGameObject()->GetComponent<Engine::Image>();
        Engine::Image* thumb =
            Rect("Thumb", {0, 0}, {100, 100}, stick->GetGameObject())->AddComponent<Engine::Image>();
        // The thumb covers the middle of the base. It is left out of hit tests so that a press
        // there lands on the control's own image.
        thumb->RaycastTarget = false;
        stick->Thumb = thumb;
        // With 1 the raised value is simply the thumb's offset divided by its range.
        stick->Sensitivity = 1;
        // Comes after Base, Thumb and the manager are set.
        stick->PostResolved();
        return stick;
    }

    // Each helper runs one frame after its event, so the UI handles press, movement and release
    // one at a time and results can be checked right after the call.
    void Press(Vector2 p) {
        input->MouseDown(p);
        tw.Step();
    }
    void Move(Vector2 p) {
        input->MouseMove(p);
        tw.Step();
    }
    void Release(Vector2 p) {
        input->MouseUp(p);
        tw.Step();
    }
    std::vector<float>& Got(InputType t) { return values[t]; }

    // The journal outlives the world: controls reset (and raise) while the world ends.
    std::map<InputType, std::vector<float>> values;
    Testing::TestWorld tw;
    // None of the three is owned. The manager and the canvas belong to the world and go with it.
    Engine::InputSystem* input = nullptr;
    InputManager* manager = nullptr;
    Engine::GameObject* canvas = nullptr;
};

// One button setup and everything the Jump channel should hear over two full clicks.
struct ButtonCase {
    bool raiseOnUp;
    float sensitivity;
    std::vector<float> afterTwoClicks;
};

TEST_F(InputControlsTest, ButtonsRaiseOnPressAndOnReleaseAsConfigured) {
    // A sensitivity of 0 does not mute a button: it then raises a plain 1.
    const ButtonCase cases[] = {
        {true, 0, {1, 0, 1, 0}},          // on/off values
        {true, 0.5f, {0.5f, 0, 0.5f, 0}}, // the sensitivity scales the pressed value
        // Without RaiseOnUp the channel stays pressed: the second press is a repeat and is swallowed.
        {false, 0, {1}},
        {false, 0.5f, {0.5f}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(std::string("RaiseOnUp ") + (c.raiseOnUp ? "on" : "off") + ", sensitivity " +
                     std::to_string(c.sensitivity));
        manager->RaiseInputEvent(InputType::Jump, 0); // a fresh start for the channel
        // Has to follow the reset above, whose 0 may itself be recorded: after the third case the
        // channel still stands at 1.
        values.clear();
        auto* button = Control<InputButton>("Button", {0, 0}, {200, 100});
        button->Type = InputType::Jump;
        button->RaiseOnUp = c.raiseOnUp;
        button->Sensitivity = c.sensitivity;
        for (int i = 0; i < 2; ++i) {
            Press(Px({0, 0}));
            EXPECT_TRUE(button->IsPressed());
            Release(Px({0, 0}));
            EXPECT_FALSE(button->IsPressed());
        }
        EXPECT_EQ(Got(InputType::Jump), c.afterTwoClicks);
        // Removed at once, or the next button would share its place with this one and the press
        // could reach the wrong control.
        Engine::DestroyImmediate(button->GetGameObject());
    }
}

TEST_F(InputControlsTest, AButtonDisabledWhilePressedRaisesItsReleaseAtOnce) {
    auto* button = Control<InputButton>("Button", {0, 0}, {200, 100});
    button->Type = InputType::Fire1;
    button->RaiseOnUp = true;
    Press(Px({0, 0}));
    // No frame runs between this and the checks, so the 0 must come from the disabling itself.
    // Otherwise the channel would stay pressed, since a disabled button cannot be counted on to
    // see the finger lift.
    button->SetEnabled(false);
    EXPECT_THAT(Got(InputType::Fire1), ElementsAre(1.0f, 0.0f));
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(InputControlsTest, JoystickSaturatesAtMovementRangeAndInvertsOnRequest) {
    InputJoyStick* stick = Stick({0, -200});
    const Vector2 centre = Px({0, -200});
    // 50 units from the centre and so inside the range of 100: each axis is simply offset / 100.
    Press(centre + Vector2(30, 40));
    EXPECT_THAT(Got(InputType::Horizontal), ElementsAre(FloatNear(0.3f, 1e-4f)));
    EXPECT_THAT(Got(InputType::Vertical), ElementsAre(FloatNear(0.4f, 1e-4f)));
    Move(centre + Vector2(250, 0)); // far outside the base, to the right
    EXPECT_EQ(Got(InputType::Horizontal).back(), 1.0f);
    EXPECT_EQ(Got(InputType::Vertical).back(), 0.0f);
    // The offset is 1000 long and is scaled to 100 as a whole, giving (-60, 80). Clamping each
    // axis alone would give (-100, 80) or more and bend the direction.
    Move(centre + Vector2(-600, 800)); // diagonal: the thumb stays on the circle
    EXPECT_NEAR(glm::length(stick->ThumbPosition()), 100.0f, 1e-3f);
    EXPECT_NEAR(Got(InputType::Horizontal).back(), -0.6f, 1e-4f);
    EXPECT_NEAR(Got(InputType::Vertical).back(), 0.8f, 1e-4f);
    // Releasing far from the centre still brings both axes and the thumb back to 0.
    Release(centre + Vector2(-600, 800));
    EXPECT_EQ(Got(InputType::Horizontal).back(), 0.0f);
    EXPECT_EQ(Got(InputType::Vertical).back(), 0.0f);
    EXPECT_EQ(stick->ThumbPosition(), Vector2(0, 0));

    stick->InvertX = true;
    stick->InvertY = true;
    values.clear();
    Press(centre);
    Move(centre + Vector2(250, 0));
    EXPECT_EQ(Got(InputType::Horizontal).back(), -1.0f) << "a rightward drag reads negative";
    // Downwards is -0.5 on this axis, and InvertY turns it into 0.5.
    Move(centre + Vector2(0, -50));
    EXPECT_NEAR(Got(InputType::Vertical).back(), 0.5f, 1e-4f);
    Release(centre);
}

TEST_F(InputControlsTest, HorizontalJoystickCountsOnlyXAndKeepsTheThumbOnItsAxis) {
    auto* stick = Control<InputHorizontalJoyStick>("Slide", {0, 200}, {400, 120});
    stick->Base = stick->GetGameObject()->GetComponent<Engine::Image>();
    Engine::Image* thumb =
        Rect("Thumb", {0, 0}, {80, 80}, stick->GetGameObject())->AddComponent<Engine::Image>();
    thumb->RaycastTarget = false;
    stick->Thumb = thumb;
    stick->Sensitivity = 1;
    stick->PostResolved();
    const Vector2 centre = Px({0, 200});
    // The 30 units upwards are dropped and 50 / 100 is raised.
    Press(centre + Vector2(50, 30));
    EXPECT_THAT(Got(InputType::Horizontal), ElementsAre(FloatNear(0.5f, 1e-4f)));
    EXPECT_EQ(stick->ThumbPosition(), Vector2(50, 0)) << "y is forced to 0";
    // Held at -100, the end of the range. Vertical must stay empty rather than hear a 0, because
    // this control does not raise on it.
    Move(centre + Vector2(-500, 90));
    EXPECT_EQ(Got(InputType::Horizontal).back(), -1.0f);
    EXPECT_EQ(stick->ThumbPosition(), Vector2(-100, 0));
    EXPECT_THAT(Got(InputType::Vertical), IsEmpty());
    Release(centre);
    EXPECT_EQ(Got(InputType::Horizontal).back(), 0.0f);
    EXPECT_EQ(stick->ThumbPosition(), Vector2(0, 0));
    stick->InvertX = true;
    // The inversion touches only the raised value: 25 / 100 becomes -0.25.
    Press(centre + Vector2(25, 0));
    EXPECT_NEAR(Got(InputType::Horizontal).back(), -0.25f, 1e-4f);
}

TEST_F(InputControlsTest, StandaloneModeSilencesTheControlsTheTableMarks) {
    manager->SetStandaloneInputsStatus(true);
    // The four controls do not overlap: the stick ends at y -100, the pinch pad covers -50 to 50,
    // and the touch pad starts at 100. Each press below therefore concerns exactly one of them.
    InputJoyStick* stick = Stick({-150, -250});
    auto* button = Control<InputButton>("Button", {150, -250}, {150, 100});
    button->Type = InputType::Jump;
    button->RaiseOnUp = true;
    auto* pad = Control<InputTouchPad>("Pad", {0, 250}, {500, 300});
    pad->Sensitivity = 1;
    pad->downAndUpInputType = InputType::Interact;
    auto* pinch = Control<PinchPad>("Pinch", {0, 0}, {100, 100});
    pinch->inputType = InputType::Fire1;
    pinch->Sensitivity = 1;
    (void)stick;

    Press(Px({-150, -250}));
    // A drag of 100 units would read as a full 1 if the joystick were not silenced.
    Move(Px({-50, -250}));
    Release(Px({-50, -250}));
    EXPECT_THAT(Got(InputType::Horizontal), IsEmpty()) << "the joystick is silent";
    Press(Px({150, -250}));
    Release(Px({150, -250}));
    EXPECT_THAT(Got(InputType::Jump), ElementsAre(1.0f, 0.0f)) << "buttons still raise";
    Press(Px({0, 250}));
    Move(Px({50, 250}));
    Release(Px({50, 250}));
    EXPECT_THAT(Got(InputType::Interact), IsEmpty()) << "the pad is silent unless active in standalone";
    EXPECT_THAT(Got(InputType::Horizontal), IsEmpty());

    // Switched on for the same pad in the same mode, so the flag alone accounts for the different
    // outcome.
    pad->activeInStandalone = true;
    Press(Px({0, 250}));
    Move(Px({10, 250})); // captured here
    // Counted from the capture at x 10: 96 units over the larger screen side of 960 make 0.1,
    // negative for a move to the right. The release then adds the closing 0 on both channels.
    Move(Px({106, 250}));
    Release(Px({106, 250}));
    EXPECT_THAT(Got(InputType::Interact), ElementsAre(1.0f, 0.0f));
    EXPECT_THAT(Got(InputType::Horizontal), ElementsAre(FloatNear(-0.1f, 1e-5f), 0.0f));
    EXPECT_THAT(Got(InputType::Fire1), IsEmpty()) << "the pinch pad is silent";
}

TEST_F(InputControlsTest, TouchPadRaisesDeltasOverTheLargerScreenSide) {
    auto* pad = Control<InputTouchPad>("Pad", {0, 0}, {540, 960});
    pad->Sensitivity = 1;
    // The larger of 540 and 960 divides both axes, so equal finger travel gives equal values
    // across and along the screen.
    EXPECT_EQ(pad->MaxScreenSide(), 960.0f);
    Press(Px({0, 0}));
    Move(Px({48, 0})); // the first movement starts the drag: no threshold
    EXPECT_TRUE(pad->HasCapturedPointer());
    EXPECT_THAT(Got(InputType::Horizontal), IsEmpty()) << "captured where it was: no movement yet";
    // From (48, 0) to (144, -192): 96 / 960 = 0.1 across and 192 / 960 = 0.2 down.
    Move(Px({48 + 96, -192}));
    EXPECT_THAT(Got(InputType::Horizontal), ElementsAre(FloatNear(-0.1f, 1e-5f))) << "right is negative";
    EXPECT_THAT(Got(InputType::Vertical), ElementsAre(FloatNear(0.2f, 1e-5f))) << "down is positive";
    // Three idle frames add just one 0 per channel. That 0 is needed, or the last delta would stay
    // on the channel and keep turning whatever reads it.
    tw.Step(3); // a still finger: 0, once
    EXPECT_THAT(Got(InputType::Horizontal), ElementsAre(FloatNear(-0.1f, 1e-5f), 0.0f));
    EXPECT_THAT(Got(InputType::Vertical), ElementsAre(FloatNear(0.2f, 1e-5f), 0.0f));
    Release(Px({144, -192}));
    EXPECT_FALSE(pad->HasCapturedPointer());
}

TEST_F(InputControlsTest, AShootButtonsFingerAlsoSteersItsTouchPad) {
    auto* pad = Control<InputTouchPad>("Pad", {0, 200}, {540, 400});
    pad->Sensitivity = 1;
    // Covers y from -400 to -200 while the pad starts at 0, so this finger does not touch the
    // pad's own area. What the pad receives comes through the TouchPad field.
    auto* shoot = Control<InputShootButton>("Shoot", {0, -300}, {200, 200});
    shoot->Type = InputType::Fire1;
    shoot->TouchPad = pad;
    // Not set by this test: a shoot button releases its channel without being asked to.
    EXPECT_TRUE(shoot->RaiseOnUp);
    Press(Px({0, -300}));
    EXPECT_THAT(Got(InputType::Fire1), ElementsAre(1.0f));
    // A press directly on a pad is captured only at the first movement. Here the pad has the
    // pointer from the press on, so the whole 96 units of the next move count as -0.1.
    EXPECT_TRUE(pad->HasCapturedPointer()) << "the press reached the pad as a drag";
    Move(Px({96, -300}));
    EXPECT_THAT(Got(InputType::Horizontal), ElementsAre(FloatNear(-0.1f, 1e-5f)));
    // One release ends both roles: the button raises its 0, and the pad lets go of the pointer and
    // returns its axis to 0.
    Release(Px({96, -300}));
    EXPECT_THAT(Got(InputType::Fire1), ElementsAre(1.0f, 0.0f));
    EXPECT_FALSE(pad->HasCapturedPointer());
    EXPECT_EQ(Got(InputType::Horizontal).back(), 0.0f);
}

TEST_F(InputControlsTest, PinchFromTwoTouchesRaisesHowMuchTheFingersClosedIn) {
    auto* pinch = Control<PinchPad>("Pinch", {0, 0}, {540, 960});
    pinch->inputType = InputType::Interact;
    pinch->Sensitivity = 0.05f;
    input->TouchDown(0, Px({-100, 0}));
    tw.Step();
    EXPECT_TRUE(pinch->IsTouching());
    EXPECT_EQ(pinch->DeltaMagnitudeDiff(), 0.0f) << "one finger is no pinch";
    input->TouchDown(1, Px({100, 0}));
    // This frame is the first with both fingers down and gives the starting distance of 200.
    tw.Step();
    // Both fingers move before the frame runs, so it sees the distance go from 200 to 190 in one
    // step: 10 * 0.05 = 0.5.
    input->TouchMove(0, Px({-95, 0}));
    input->TouchMove(1, Px({95, 0}));
    tw.Step();
    EXPECT_FLOAT_EQ(pinch->DeltaMagnitudeDiff(), 10.0f);
    EXPECT_NEAR(Got(InputType::Interact).back(), 0.5f, 1e-5f);
    // From 190 to 210 is a difference of -20, and -20 * 0.05 reaches the lower end, -1.
    input->TouchMove(0, Px({-105, 0}));
    input->TouchMove(1, Px({105, 0}));
    tw.Step();
    EXPECT_FLOAT_EQ(pinch->DeltaMagnitudeDiff(), -20.0f);
    EXPECT_EQ(Got(InputType::Interact).back(), -1.0f) << "parting fingers, clamped";
    tw.Step();
    EXPECT_EQ(Got(InputType::Interact).back(), 0.0f) << "still fingers";
    // One finger is still down, yet the touch counts as over: the pinch ends with the first finger
    // lifted.
    input->TouchUp(1, Px({105, 0}));
    tw.Step();
    EXPECT_FALSE(pinch->IsTouching());
    input->TouchUp(0, Px({-105, 0}));
    tw.Step();
}

TEST_F(InputControlsTest, ASliderWithSensitivityKeepsThePlayersValue) {
    // Put together by hand instead of through Control(), because the control drives a separate
    // Slider component on the same object and needs it assigned before PostResolved.
    Engine::GameObject* go = Rect("Slider", {0, 0}, {400, 60}, nullptr);
    go->AddComponent<Engine::Image>();
    auto* slider = go->AddComponent<Engine::Slider>();
    auto* control = go->AddComponent<InputSlider>();
    Wire(control);
    control->slider = slider;
    control->inputType = InputType::Horizontal;
    control->Sensitivity = 0.5f;
    control->PostResolved();
    // The slider runs from -200 to 200, so -80 is 120 / 400 = 0.3. The channel gets 0.3 * 0.5 =
    // 0.15 while the slider itself stays at 0.3.
    Press(Px({-80, 0})); // 30% along the slider
    EXPECT_NEAR(slider->GetValue(), 0.3f, 1e-4f);
    EXPECT_NEAR(control->CurrentValue(), 0.3f, 1e-4f);
    EXPECT_THAT(Got(InputType::Horizontal), ElementsAre(FloatNear(0.15f, 1e-4f)));
    Release(Px({-80, 0}));
    // The control also listens to the channel it raises on. If it took its own 0.15 for news, the
    // slider would jump there from 0.3.
    tw.Step(5);
    EXPECT_NEAR(slider->GetValue(), 0.3f, 1e-4f) << "its own scaled echo does not move the slider";

    // Another producer moves the channel: the slider follows it, and does not raise again.
    values.clear();
    // A value from outside is taken as it is, not divided by the sensitivity. Raising again would
    // put 0.4 on the channel and start a loop.
    manager->RaiseInputEvent(InputType::Horizontal, 0.8f);
    EXPECT_NEAR(slider->GetValue(), 0.8f, 1e-4f);
    EXPECT_THAT(Got(InputType::Horizontal), ElementsAre(0.8f));
    // Only 0.005 away from the slider's 0.8.
    manager->RaiseInputEvent(InputType::Horizontal, 0.805f);
    EXPECT_NEAR(slider->GetValue(), 0.8f, 1e-4f) << "differences of 0.01 or less are ignored";
}

TEST_F(InputControlsTest, ASwitchButtonShowsExactlyOneOfItsPictures) {
    auto* button = Control<InputSwitchButton>("Switch", {0, 0}, {100, 100});
    Engine::Image* on = Rect("On", {0, 0}, {50, 50}, button->GetGameObject())->AddComponent<Engine::Image>();
    Engine::Image* off =
        Rect("Off", {0, 0}, {50, 50}, button->GetGameObject())->AddComponent<Engine::Image>();
    button->enable = on;
    button->disable = off;
    // Starts with true, so the first pass must already hide the second picture, and then covers a
    // change in each direction.
    for (bool state : {true, false, true}) {
        button->SetEnable(state);
        EXPECT_EQ(button->GetStatus(), state);
        EXPECT_EQ(on->GetGameObject()->IsActiveSelf(), state);
        EXPECT_EQ(off->GetGameObject()->IsActiveSelf(), !state);
    }
}

TEST_F(InputControlsTest, ResettingAViewReturnsEveryControlToRestInactiveOnesIncluded) {
    Engine::GameObject* viewObject = Rect("View", {0, 0}, {540, 960}, nullptr);
    Engine::GameObject* hidden = Rect("Hidden", {0, 0}, {10, 10}, viewObject);
    // Switched off before the stick is added, so that control lives on an inactive object from the
    // start.
    hidden->SetActive(false);
    auto* hiddenStick = Control<InputHorizontalJoyStick>("HiddenStick", {0, 0}, {10, 10}, hidden);
    Engine::GameObject* hiddenThumb = Rect("Thumb", {0, 0}, {5, 5}, hiddenStick->GetGameObject());
    hiddenStick->Thumb = hiddenThumb->AddComponent<Engine::Image>();
    hiddenStick->Base = hiddenStick->GetGameObject()->GetComponent<Engine::Image>();
    hiddenStick->PostResolved();
    // Built here because Stick() places its control directly on the canvas, while the view resets
    // what lies below itself.
    auto* stick = Control<InputJoyStick>("Stick", {-150, -250}, {300, 300}, viewObject);
    Engine::Image* thumb =
        Rect("Thumb", {0, 0}, {100, 100}, stick->GetGameObject())->AddComponent<Engine::Image>();
    thumb->RaycastTarget = false;
    stick->Thumb = thumb;
    stick->Sensitivity = 1;
    stick->PostResolved();
    auto* button = Control<InputButton>("Button", {150, -250}, {150, 100}, viewObject);
    button->Type = InputType::Fire1;
    button->RaiseOnUp = true;
    auto* pad = Control<InputTouchPad>("Pad", {0, 250}, {540, 300}, viewObject);
    pad->Sensitivity = 1;
    // The pad's axes are moved to other channels, which leaves Horizontal to the sticks and keeps
    // the last check unambiguous.
    pad->HorizontalType = InputType::Interact;
    pad->VecrticalType = InputType::Jump;
    auto* view = viewObject->AddComponent<PadView>();
    view->PostResolved();

    // Three fingers: on the stick, the button and the pad.
    input->TouchDown(0, Px({-150, -250}));
    input->TouchDown(1, Px({150, -250}));
    input->TouchDown(2, Px({0, 250}));
    tw.Step();
    // Moves the thumb to 50. The pad's move is its first one and so only captures the pointer.
    input->TouchMove(0, Px({-100, -250}));
    input->TouchMove(2, Px({40, 250}));
    tw.Step();
    // If any control were at rest already, the checks after the reset would pass without proving
    // anything.
    ASSERT_TRUE(button->IsPressed());
    ASSERT_TRUE(pad->HasCapturedPointer());
    ASSERT_EQ(stick->ThumbPosition(), Vector2(50, 0));
    hiddenThumb->GetTransform()->SetLocalPosition({3, 0, 0}); // left off its rest while hidden
    // From here on the lists hold only what the reset itself raises.
    values.clear();
    // All three fingers are still down and no frame follows, so the controls must let go by
    // themselves and at once.
    view->ResetInputCallers();
    EXPECT_EQ(hiddenStick->ThumbPosition(), Vector2(0, 0)) << "controls on inactive objects are reset too";
    EXPECT_EQ(stick->ThumbPosition(), Vector2(0, 0));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(pad->HasCapturedPointer());
    EXPECT_THAT(Got(InputType::Fire1), ElementsAre(0.0f));
    // Two sticks are reset, yet the Horizontal channel hears a single 0.
    EXPECT_THAT(Got(InputType::Horizontal), ElementsAre(0.0f));
}

} // namespace

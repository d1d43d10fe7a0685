/*
 * Drives an input manager through subscribe, raise and unsubscribe calls and checks what the
 * subscribers receive. A raised value goes to the channel of its input type, which clamps it,
 * drops repeats and stores it before calling the subscribers, and these append to a vector local
 * to the test. The fixture prepares a manager with PostResolved; one test adds a second manager
 * without that call to show when channels come into being. The last test connects the manager to a
 * standalone component and checks the state its start-up leaves behind.
 */
#include "template/common/input/InputManager.hpp"
#include "template/common/input/StandaloneInputsManager.hpp"

#include "tests/support/TestWorld.hpp"

#include "engine/core/object/GameObject.hpp"

#include <gmock/gmock.h>

#include <stdexcept>

using namespace Quorvane::Template::Common::Input;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class InputManagerTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        Engine::GameObject* go = Engine::GameObject::Create("Inputs");
        manager = go->AddComponent<InputManager>();
        // The channels are there after this call. A manager that skipped it throws on unsubscribe
        // until a first subscription creates them.
        manager->PostResolved();
    }
    // The action holds a reference to the vector, so the vector must outlive any raise that can
    // still reach it. Two actions made here count as different subscribers even when they write to
    // the same vector.
    InputAction Recorder(std::vector<float>& into) {
        return InputAction([&into](float v) { into.push_back(v); });
    }
    InputManager* manager = nullptr;
};

TEST_F(InputManagerTest, RepeatsAreSwallowedAndValuesClampedToOne) {
    std::vector<float> got;
    manager->SubscribeToInputEvent(InputType::Horizontal, Recorder(got), false);
    // Clamping comes before the comparison with the last value. So 2.0 is delivered as 1.0 and the
    // 1.0 after it is a repeat; likewise -3.0 becomes -1.0 and is dropped after the real -1.0.
    for (float v : {0.5f, 0.5f, 2.0f, 1.0f, -1.0f, -3.0f, 0.0f})
        manager->RaiseInputEvent(InputType::Horizontal, v);
    EXPECT_THAT(got, ElementsAre(0.5f, 1.0f, -1.0f, 0.0f));
    EXPECT_EQ(manager->Channel(InputType::Horizontal).GetLastValue(), 0.0f);
}

TEST_F(InputManagerTest, LogicalRaisesAreOneAndZeroAndAFreshChannelIsAlreadyZero) {
    std::vector<float> got;
    manager->SubscribeToInputEvent(InputType::Fire1, Recorder(got), false);
    manager->RaiseLogicalInputEvent(InputType::Fire1, false);
    EXPECT_THAT(got, IsEmpty());
    manager->RaiseLogicalInputEvent(InputType::Fire1, true);
    manager->RaiseLogicalInputEvent(InputType::Fire1, true);
    manager->RaiseLogicalInputEvent(InputType::Fire1, false);
    EXPECT_THAT(got, ElementsAre(1.0f, 0.0f));
}

TEST_F(InputManagerTest, ASubscriberCanAskForTheCurrentValueAtOnce) {
    std::vector<float> fresh, late, quiet;
    manager->SubscribeToInputEvent(InputType::Jump, Recorder(fresh), true);
    EXPECT_THAT(fresh, ElementsAre(0.0f)) << "a fresh channel answers 0";
    manager->RaiseInputEvent(InputType::Jump, 0.25f);
    manager->SubscribeToInputEvent(InputType::Jump, Recorder(late), true);
    manager->SubscribeToInputEvent(InputType::Jump, Recorder(quiet), false);
    EXPECT_THAT(late, ElementsAre(0.25f));
    EXPECT_THAT(quiet, IsEmpty());
}

TEST_F(InputManagerTest, UnsubscribeRemovesTheLastOccurrenceAndIgnoresStrangers) {
    std::vector<float> got;
    InputAction action = Recorder(got);
    manager->SubscribeToInputEvent(InputType::Vertical, action, false);
    manager->SubscribeToInputEvent(InputType::Vertical, action, false);
    // Two subscriptions of one action give two calls, so 0.1 arrives twice. One unsubscribe leaves
    // a single call for 0.2, and after the second one 0.3 reaches nobody.
    manager->RaiseInputEvent(InputType::Vertical, 0.1f);
    manager->UnsubscribeFromInputEvent(InputType::Vertical, action);
    manager->UnsubscribeFromInputEvent(InputType::Vertical, Recorder(got)); // never subscribed
    manager->RaiseInputEvent(InputType::Vertical, 0.2f);
    manager->UnsubscribeFromInputEvent(InputType::Vertical, action);
    manager->RaiseInputEvent(InputType::Vertical, 0.3f);
    EXPECT_THAT(got, ElementsAre(0.1f, 0.1f, 0.2f));
}

TEST_F(InputManagerTest, ASubscriberRaisingFromItsCallbackSeesTheValueAlreadyStored) {
    std::vector<float> seen;
    manager->SubscribeToInputEvent(InputType::Interact, InputAction([&](float v) {
                                       seen.push_back(manager->Channel(InputType::Interact).GetLastValue());
                                       // The recursion ends by itself: the outer call has 1.0 and
                                       // raises 0.5, and the nested call gets 0.5, which is not
                                       // above the limit. The nested raise gets through because
                                       // 1.0 is already stored, so 0.5 is no repeat.
                                       if (v > 0.5f)
                                           manager->RaiseInputEvent(InputType::Interact, 0.5f);
                                   }),
                                   false);
    manager->RaiseInputEvent(InputType::Interact, 1.0f);
    EXPECT_THAT(seen, ElementsAre(1.0f, 0.5f));
}

TEST_F(InputManagerTest, NoneAndUnknownTypesHaveNoChannel) {
    std::vector<float> got;
    for (InputType bad : {InputType::None, static_cast<InputType>(5), static_cast<InputType>(-7)}) {
        EXPECT_THROW(manager->RaiseInputEvent(bad, 1), std::out_of_range);
        EXPECT_THROW(manager->RaiseLogicalInputEvent(bad, true), std::out_of_range);
        EXPECT_THROW(manager->SubscribeToInputEvent(bad, Recorder(got), true), std::out_of_range);
    }
    // Before the channels exist, unsubscribing does not make them.
    auto* early = Engine::GameObject::Create("Early")->AddComponent<InputManager>();
    EXPECT_THROW(early->UnsubscribeFromInputEvent(InputType::Jump, Recorder(got)), std::out_of_range);
    early->SubscribeToInputEvent(InputType::Jump, Recorder(got), false); // subscribing does
    early->RaiseInputEvent(InputType::Jump, 1);
    EXPECT_THAT(got, ElementsAre(1.0f));
}

TEST_F(InputManagerTest, StandaloneStartUpSwitchesOffAndZeroesEveryType) {
    manager->SetStandaloneInputsStatus(true);
    auto* standalone = Engine::GameObject::Create("Standalone")->AddComponent<StandaloneInputsManager>();
    for (const Engine::InjectPoint& p : standalone->GetType().OwnInjectPoints())
        p.setSingle(standalone, static_cast<IInputManager*>(manager));
    // The status was set to true above, so reading false after this call shows that the start-up
    // itself switched it off.
    standalone->PostResolved();
    EXPECT_FALSE(manager->GetStandaloneInputsStatus());
    // None has an entry in this map although the manager has no channel for it.
    EXPECT_EQ(standalone->LastValues().size(), 6u);
    EXPECT_EQ(standalone->LastValues().count(InputType::None), 1u);
    standalone->ChangeUseStandaloneInputsStatus(true);
    EXPECT_TRUE(manager->GetStandaloneInputsStatus());
    EXPECT_THAT(StandaloneInputsManager::AxisInputs, ElementsAre(InputType::Horizontal, InputType::Vertical));
}

} // namespace

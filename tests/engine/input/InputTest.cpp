/*
 * Drives the input system with made-up events and checks what game code polls from it. Events are
 * sent to InputSystem, take effect at the next `tw.Step()`, and are then read through the static
 * functions of Input, so each check belongs to the frame just stepped. The same events can come
 * from a text script, in which every line names the frame it plays in. Further tests cover what a
 * script may contain, how errors are worded, and that a refused script leaves the loaded one in
 * place.
 */
#include "engine/input/Input.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>

using namespace Engine;

namespace {

class InputPolling : public Testing::WorldTest {
protected:
    void SetUp() override { in = &InputSystem::Get(); }
    InputSystem* in = nullptr;
};

TEST_F(InputPolling, TouchesReportPhaseAndMovementPerFrame) {
    in->TouchDown(4, {100, 200});
    tw.Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 4);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.deltaPosition, Vector2(0));

    // A frame without events: the finger stays listed, but its phase turns from Began to
    // Stationary.
    tw.Step();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Stationary);
    EXPECT_EQ(t.deltaPosition, Vector2(0));

    // Two moves in one frame add up.
    in->TouchMove(4, {110, 200});
    // From (100, 200), the moves add (10, 0) and (20, -10), giving a delta of (30, -10) for the
    // frame.
    in->TouchMove(4, {130, 190});
    tw.Step();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.deltaPosition, Vector2(30, -10));
    EXPECT_EQ(t.position, Vector2(130, 190));

    in->TouchUp(4, {130, 190});
    tw.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // An ended touch is reported for exactly one frame, then leaves the list.
    tw.Step();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputPolling, TheFirstFingerIsThePrimaryPointer) {
    in->TouchDown(1, {10, 10});
    tw.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), Vector2(10, 10));
    // A second finger does not move the primary pointer.
    in->TouchDown(2, {300, 300});
    in->TouchMove(1, {20, 15});
    tw.Step();
    // The second finger's landing is not a new press, as the first finger already holds the
    // button.
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::MousePosition(), Vector2(20, 15));
    // Measured from the previous frame's position: (20, 15) - (10, 10).
    EXPECT_EQ(Input::MouseDelta(), Vector2(10, 5));
    in->TouchUp(1, {20, 15});
    tw.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::TouchCount(), 2); // the lifted finger is still reported, as ended
}

TEST_F(InputPolling, ThePrimaryPointerIsReleasedByWhatPressedIt) {
    // A mouse that moves in the frame the finger lifts does not keep the finger's press held.
    in->TouchDown(0, {10, 10});
    tw.Step();
    ASSERT_TRUE(Input::GetMouseButton(0));
    // Both events fall in one frame. The release must come from the finger, while the position is
    // the mouse's (50, 50) and not the lift point (12, 10).
    in->MouseMove({50, 50});
    in->TouchUp(0, {12, 10});
    tw.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), Vector2(50, 50));
    // One more frame, to show that the press does not come back after the release.
    tw.Step();
    EXPECT_FALSE(Input::GetMouseButton(0));

    // A finger landing while the real mouse button is held does not release it when it lifts.
    in->MouseDown({60, 60});
    tw.Step();
    in->TouchDown(1, {100, 100});
    tw.Step();
    in->TouchUp(1, {100, 100});
    tw.Step();
    // The button was pressed by the mouse, so only `MouseUp` may release it; the finger's lift
    // leaves no release edge either.
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    in->MouseUp({60, 60});
    tw.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputPolling, MouseButtonsAndTheBackKeyAreDownForOneFrame) {
    // The second argument is the button. Button 0 is checked below to show that the press does not
    // spill over to it.
    in->MouseDown({5, 5}, 1);
    in->KeyDown(KeyCode::Escape);
    tw.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    // With no new events the down edge vanishes while the held state remains.
    tw.Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    in->KeyUp(KeyCode::Escape);
    in->MouseUp({5, 5}, 1);
    tw.Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    // An up without a down is no edge.
    in->KeyUp(KeyCode::Space);
    tw.Step();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
}

TEST_F(InputPolling, ScriptsReplayFrameByFrame) {
    std::string error;
    // Each line is a frame number, an event and its arguments; text after # is ignored. Two events
    // may share a frame, as in frame 4, and "back" names the same key as Escape.
    ASSERT_TRUE(in->LoadScript("# a tap, then the back key\n"
                               "2 touch_down 0 100 200\n"
                               "3 touch_move 0 120 200   # drag right\n"
                               "4 touch_up 0 120 200\n"
                               "4 key_down Escape\n"
                               "5 key_up back\n"
                               "6 quit\n",
                               error))
        << error;
    // The first step plays frame 1, for which the script has nothing.
    tw.Step();
    EXPECT_EQ(Input::TouchCount(), 0);
    tw.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    tw.Step();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(20, 0));
    tw.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    tw.Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    // Checked after frame 5, so that the quit is known to wait for its own frame, 6.
    EXPECT_FALSE(tw.World().QuitRequested());
    tw.Step();
    EXPECT_TRUE(tw.World().QuitRequested());
    EXPECT_TRUE(in->ScriptFinished());
}

TEST_F(InputPolling, TwoFingerGesturesReplayBothFingersTogether) {
    std::string error;
    // The pinch takes a centre, a start and an end distance and a frame count; two_finger takes
    // two start positions, two end positions and a frame count.
    ASSERT_TRUE(in->LoadScript("2 pinch 270 480 300 100 4   # close in by 50 px a frame\n"
                               "9 two_finger 100 100 200 100 150 300 250 300 2\n",
                               error))
        << error;
    const int a = InputSystem::GestureFingers[0], b = InputSystem::GestureFingers[1];
    // Frame 2 puts the fingers 150 to either side of the centre: 270 - 150 = 120 and 270 + 150 =
    // 420.
    tw.Step(2);
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, a);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(120, 480));
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(420, 480));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    // The distance shrinks from 300 to 100 in 4 frames, 50 a frame, so each finger moves 25
    // towards the other. The landing frame is not one of the four, hence frames 3 to 6.
    for (int frame = 3; frame <= 6; ++frame) {
        tw.Step();
        ASSERT_EQ(Input::TouchCount(), 2);
        EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(25, 0)) << "frame " << frame;
        EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vector2(-25, 0)) << "frame " << frame;
        EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    }
    // The fingers have reached x = 220 and x = 320.
    EXPECT_EQ(glm::length(Input::GetTouch(0).position - Input::GetTouch(1).position), 100.0f);
    // The lift has a frame of its own after the last move: 2 + 4 + 1 = 7.
    tw.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    tw.Step();
    EXPECT_EQ(Input::TouchCount(), 0);
    tw.Step(2); // frame 10: the general form, both fingers moving up and apart
    ASSERT_EQ(Input::TouchCount(), 2);
    // Halfway through a two-frame move: from (100, 100) towards (150, 300) gives (125, 200), and
    // the other finger from (200, 100) towards (250, 300) gives (225, 200).
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(125, 200));
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(225, 200));
    EXPECT_EQ(Input::GetTouch(1).fingerId, b);
    // Frame 11 makes the last move and frame 12 lifts both fingers.
    tw.Step(2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(in->ScriptFinished());
}

TEST_F(InputPolling, MalformedScriptsNameTheLineAndKeepTheOldScript) {
    // Outside text is quoted short and printable.
    // (Built by appending: GCC 12 warns wrongly about a long string made with operator+.)
    std::string longEvent = "1 ", longEventMessage = "line 1: unknown event '";
    // A 5 MiB event name. The message may quote only its first 60 characters followed by dots, so
    // an error stays short whatever the script holds.
    longEvent.append(5 << 20, 'w').append("\n");
    longEventMessage.append(60, 'w').append("...'");
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"1 mouse_down 10\n", "line 1: 'mouse_down' needs a position x y"},
        {"\n\nx mouse_up 1 2\n", "line 3: the frame number 'x' is not a whole number of at least 1"},
        {"0 quit\n", "line 1: the frame number '0' is not a whole number of at least 1"},
        {"1 key_down NoSuchKey\n", "line 1: 'key_down' needs a known key name"},
        {"1 wave 1 2\n", "line 1: unknown event 'wave'"},
        {"1 touch_down 0 1 2 3\n", "line 1: unexpected '3'"},
        {"1 mouse_down 1 2 5\n", "line 1: mouse button 5 does not exist (0, 1 or 2)"},
        {"1 mouse_down 1 2 x\n", "line 1: unexpected 'x'"},
        {"1 mouse_up 1 2 -1\n", "line 1: mouse button -1 does not exist (0, 1 or 2)"},
        {"1 pinch 270 480 300\n",
         "line 1: 'pinch' needs a centre x y, a start and an end distance and a frame count"},
        {"1 pinch 270 480 -3 100 4\n", "line 1: 'pinch' distances cannot be negative"},
        {"1 pinch 270 480 300 100 0\n", "line 1: 'pinch' needs a whole frame count between 1 and 100000"},
        {"1 pinch 270 480 300 100 2.5\n", "line 1: 'pinch' needs a whole frame count between 1 and 100000"},
        {"1 pinch 270 480 300 100 2 9\n", "line 1: unexpected '9'"},
        {"9223372036854775800 pinch 1 2 3 4 10\n",
         "line 1: the frame number 9223372036854775800 is beyond the last frame a script may name (1000000)"},
        {"1 pinch 1 2 3 4 nan\n",
         "line 1: 'pinch' needs a centre x y, a start and an end distance and a frame count"},
        {"1 two_finger 1 2 3 4 5 6\n",
         "line 1: 'two_finger' needs two start positions, two end positions and a frame count"},
        // A replay runs until its last event, so a far frame would never end.
        {"9223372036854775807 quit\n",
         "line 1: the frame number 9223372036854775807 is beyond the last frame a script may name (1000000)"},
        {"1 mouse_down 1e39 5\n",
         "line 1: '1e39' is not a position coordinate (a number from -1000000 to 1000000)"},
        {"1 touch_down 0 5 nan\n",
         "line 1: 'nan' is not a position coordinate (a number from -1000000 to 1000000)"},
        {longEvent, longEventMessage},
    };
    std::string error;
    // A good script goes in first, to be the one that must survive all the refusals below.
    ASSERT_TRUE(in->LoadScript("1 key_down Space\n", error));
    for (const auto& c : cases) {
        EXPECT_FALSE(in->LoadScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
    // Frame 1 still plays the Space press, so no failed load replaced the script or part of it.
    tw.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_FALSE(in->LoadScriptFile("/nonexistent/input.txt", error));
    EXPECT_THAT(error, ::testing::HasSubstr("/nonexistent/input.txt"));
    // A folder opens like a file here but has nothing to read.
    const std::string folder = ::testing::TempDir();
    // Cleared so that the text checked below must come from this call.
    error.clear();
    EXPECT_FALSE(in->LoadScriptFile(folder, error));
    EXPECT_THAT(error, ::testing::HasSubstr(folder));
    // A device never ends: the size limit stops the read.
    EXPECT_FALSE(in->LoadScriptFile("/dev/zero", error));
    EXPECT_THAT(error, ::testing::HasSubstr("'/dev/zero' is larger than 8 MB"));
}

TEST_F(InputPolling, ControlBytesAreRefusedByLineAndColumnButTabsAndWindowsLineEndsAreText) {
    // Texts holding a NUL are built with an explicit length, because a string made from a plain
    // literal would end at the NUL. Columns count from 1: "1 mouse_down 1 2" has 16 characters, so
    // the byte after it is at column 17. In the case with two carriage returns, only the one
    // directly before the line feed belongs to the line end, so the first is refused. The last
    // case shows that comments are checked too.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        // Control bytes anywhere, a NUL after a number included, are refused by line and column.
        {std::string("1 mouse_down 1 2\0garbage\n", 25),
         "line 1: a control byte (\\x00) at column 17; a script is plain text"},
        {std::string("1 wa\0ve\n", 8), "line 1: a control byte (\\x00) at column 5; a script is plain text"},
        {"1 key_down Space\n2 key_up Space \x1B[2J\n",
         "line 2: a control byte (\\x1B) at column 16; a script is plain text"},
        {"1 quit\r\r\n", "line 1: a control byte (\\x0D) at column 7; a script is plain text"},
        {"1 quit # \x7F\n", "line 1: a control byte (\\x7F) at column 10; a script is plain text"},
    };
    std::string error;
    for (const auto& c : cases) {
        EXPECT_FALSE(in->LoadScript(c.text, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
    // Tabs separate words just as blanks do, and a carriage return before the line feed is
    // dropped.
    ASSERT_TRUE(in->LoadScript("1\tkey_down\tSpace\r\n2 key_up Space\r\n", error)) << error;
    tw.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    const std::string file = ::testing::TempDir() + "/nul-script.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded. Binary mode writes the bytes unchanged, and 40 is the full length, 15 for the
    // first line and 25 for the second.
    std::ofstream(file, std::ios::binary) << std::string("1 key_up Space\n2 mouse_down 1 2\0garbage\n", 40);
    EXPECT_FALSE(in->LoadScriptFile(file, error));
    // Errors from a file carry its path in front of the line.
    EXPECT_EQ(error, file + ": line 2: a control byte (\\x00) at column 17; a script is plain text");
    std::remove(file.c_str());
}

TEST_F(InputPolling, AByteOrderMarkStartsAScriptUnnoticed) {
    std::string error;
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // joined, the "1" would become part of the last byte.
    ASSERT_TRUE(in->LoadScript("\xEF\xBB\xBF"
                               "1 key_down Space\n",
                               error))
        << error;
    tw.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
}

TEST_F(InputPolling, ThousandsOfTouchesInOneFrameAreEachTracked) {
    // Large enough that searching all touches for every event would show: 40000 times 40000 is 1.6
    // billion steps.
    constexpr int n = 40000;
    for (int i = 0; i < n; ++i)
        in->TouchDown(i, {static_cast<float>(i % 500), 1});
    // Only even fingers move, so finger 2 ends at y = 5 while its neighbour 3 keeps y = 1. Touches
    // are listed in the order they landed, which here makes index and finger id equal.
    for (int i = 0; i < n; i += 2)
        in->TouchMove(i, {static_cast<float>(i % 500), 5});
    tw.Step();
    ASSERT_EQ(Input::TouchCount(), n);
    EXPECT_EQ(Input::GetTouch(2).position, Vector2(2, 5));
    EXPECT_EQ(Input::GetTouch(3).position, Vector2(3, 1));
    for (int i = 0; i < n; ++i)
        in->TouchUp(i, {0, 0});
    in->TouchDown(7, {9, 9}); // a finger that went up and comes down again in the same frame
    tw.Step();
    // Finger 7 counts twice: its old touch is reported as ended, and the new one is appended at
    // index n.
    ASSERT_EQ(Input::TouchCount(), n + 1);
    EXPECT_EQ(Input::GetTouch(n).phase, TouchPhase::Began);
    // All n ended touches drop out together, leaving the new touch of finger 7.
    tw.Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
}

// A plain test without the fixture, so it sets up no world. Polling must then answer with nothing
// pressed instead of relying on a live input system.
TEST(InputWithoutWorld, ReadsAsNothingPressed) {
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
}

} // namespace

/*
 * Tests place objects in canvas units, turn those points into screen pixels and feed the pixels to
 * the input system, stepping the world after each pointer change so that it is handled before the
 * test goes on. The probe component keeps what it received in order of arrival. The pixel
 * conversion holds only while the screen is 540 x 960 and the canvas is scaled, so set-up fixes
 * that size before a test builds anything, and tear-down puts it back for the next one.
 */
#pragma once
// Builds small canvases in code and drives the pointer frame by frame.
#include "engine/input/Input.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiSystem.hpp"
#include "engine/ui/Widgets.hpp"
#include "tests/support/TestWorld.hpp"

#include <string>
#include <vector>

namespace UiTests {

// Records the pointer events its object receives.
class EventProbe : public Engine::Behaviour,
                   public Engine::IPointerDownHandler,
                   public Engine::IPointerUpHandler,
                   public Engine::IPointerClickHandler,
                   public Engine::IInitializePotentialDragHandler,
                   public Engine::IBeginDragHandler,
                   public Engine::IDragHandler,
                   public Engine::IEndDragHandler {
    FF_OBJECT(EventProbe)
public:
    // These three lists grow together in Note, so the same index in each describes one event.
    std::vector<std::string> events;
    std::vector<int> pointerIds;
    std::vector<Engine::Vector2> positions;
    bool disableThreshold = false;

    void Note(const char* what, Engine::PointerEventData& e) {
        events.push_back(what);
        pointerIds.push_back(e.pointerId);
        positions.push_back(e.position);
    }
    void OnPointerDown(Engine::PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(Engine::PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(Engine::PointerEventData& e) override { Note("click", e); }
    void OnInitializePotentialDrag(Engine::PointerEventData& e) override {
        Note("init", e);
        // The event data arrives by reference, so clearing the flag here changes the caller's copy
        // for the gesture that is starting.
        if (disableThreshold)
            e.useDragThreshold = false;
    }
    void OnBeginDrag(Engine::PointerEventData& e) override { Note("begin", e); }
    void OnDrag(Engine::PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(Engine::PointerEventData& e) override { Note("end", e); }
};

class UiTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        Engine::Screen::SetSize(540, 960);
        input = &Engine::InputSystem::Get();
    }
    void TearDown() override { Engine::Screen::SetSize(540, 960); }

    // A screen-space canvas scaled from 1080 x 1920 (so one canvas unit is half a pixel at 540 x 960).
    Engine::GameObject* MakeCanvas(const std::string& name = "Canvas", bool scaled = true) {
        Engine::GameObject* go = Engine::GameObject::CreateUI(name);
        go->AddComponent<Engine::Canvas>();
        if (scaled)
            go->AddComponent<Engine::CanvasScaler>();
        // The layout is computed after the optional scaler is attached, so that its scale can
        // count before children are placed.
        go->GetComponent<Engine::Canvas>()->UpdateScreenLayout();
        return go;
    }

    // A rectangle of `size` canvas units centred at `centre` (canvas units from the canvas centre).
    Engine::GameObject* MakeRect(Engine::GameObject* parent, const std::string& name, Engine::Vector2 centre,
                                 Engine::Vector2 size) {
        Engine::GameObject* go = Engine::GameObject::CreateUI(name, parent->GetTransform());
        Engine::RectTransform* rt = go->GetRectTransform();
        // With both anchors and the pivot at the middle, the size delta is the full size and the
        // anchored position is the offset between the two centres.
        rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rt->SetPivot({0.5f, 0.5f});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(centre);
        return go;
    }

    Engine::Image* MakeImage(Engine::GameObject* parent, const std::string& name, Engine::Vector2 centre,
                             Engine::Vector2 size, Engine::Color c = Engine::Color(1, 1, 1, 1)) {
        Engine::GameObject* go = MakeRect(parent, name, centre, size);
        auto* img = go->AddComponent<Engine::Image>();
        img->Color = c;
        return img;
    }

    // Screen pixel of a canvas point (canvas units from the centre, scale 0.5).
    static Engine::Vector2 Px(Engine::Vector2 canvas) { return Engine::Vector2(270, 480) + canvas * 0.5f; }

    // Press, Move and Release each step one frame, so consecutive calls are never merged into the
    // same frame.
    void Press(Engine::Vector2 screen) {
        input->MouseDown(screen);
        tw.Step();
    }
    void Move(Engine::Vector2 screen) {
        input->MouseMove(screen);
        tw.Step();
    }
    void Release(Engine::Vector2 screen) {
        input->MouseUp(screen);
        tw.Step();
    }
    void Click(Engine::Vector2 screen) {
        Press(screen);
        Release(screen);
    }

    // Borrowed from the engine and null until SetUp has run.
    Engine::InputSystem* input = nullptr;
};

} // namespace UiTests

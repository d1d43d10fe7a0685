#pragma once
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiEvent.hpp"

#include <string>
#include <vector>

namespace Engine {

// A method of a component called by a widget event, set in scene data:
// { "Target": "Menu:MenuView", "Method": "StartClick" }. The method is one the
// target's class registered with TypeBuilder::Method; the widget binds it when it
// wakes, and a call whose target has been destroyed does nothing.
struct PersistentCall {
    FF_STRUCT(PersistentCall)
    Ref<Component> Target;
    std::string Method;
};

// Base of interactive widgets: tints its target graphic by state.
class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
    FF_OBJECT(Selectable)
public:
    Ref<Graphic> TargetGraphic;
    bool Interactable = true;
    Engine::Color NormalColor{1, 1, 1, 1};
    Engine::Color PressedColor{0.78f, 0.78f, 0.78f, 1};
    Engine::Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Interactable here and in every canvas group above.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed; }
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void ApplyTint();
    bool pressed = false;
};

// Raises OnClick when pressed and released on it.
class Button : public Selectable, public IPointerClickHandler {
    FF_OBJECT(Button)
public:
    UiEvent<> OnClick;
    // Methods taking nothing, added to OnClick when the button wakes.
    std::vector<PersistentCall> OnClickCalls;
    void OnPointerClick(PointerEventData& e) override;
    // Clicks it as a pointer would.
    void Press();

protected:
    void Awake() override;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between MinValue and MaxValue set by pressing or dragging along the
// slider; the fill rectangle stretches to the value and the handle follows it.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
    FF_OBJECT(Slider)
public:
    float MinValue = 0;
    float MaxValue = 1;
    float Value = 0;
    bool WholeNumbers = false;
    SliderDirection Direction = SliderDirection::LeftToRight;
    Ref<RectTransform> FillRect;
    Ref<RectTransform> HandleRect;
    UiEvent<float> OnValueChanged;
    // Methods taking a float, added to OnValueChanged when the slider wakes.
    std::vector<PersistentCall> OnValueChangedCalls;

    float GetValue() const { return Value; }
    // Clamped (and rounded for whole numbers); raises OnValueChanged when it changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

protected:
    void Awake() override;
    void OnSettingsLoaded(const Component* source) override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateFromPointer(const PointerEventData& e);
    bool Horizontal() const {
        return Direction == SliderDirection::LeftToRight || Direction == SliderDirection::RightToLeft;
    }
    bool Reversed() const {
        return Direction == SliderDirection::RightToLeft || Direction == SliderDirection::TopToBottom;
    }
};

class Dropdown;

// One entry of an open drop-down list.
class DropdownItem : public Behaviour, public IPointerClickHandler {
    FF_OBJECT(DropdownItem)
public:
    int Index = 0;
    Ref<Dropdown> Owner;
    void OnPointerClick(PointerEventData& e) override;
};

// Closes an open drop-down list when the pointer clicks anywhere else.
class DropdownBlocker : public Behaviour, public IPointerClickHandler {
    FF_OBJECT(DropdownBlocker)
public:
    Ref<Dropdown> Owner;
    void OnPointerClick(PointerEventData& e) override;
};

// A choice among text options: shows the chosen one in CaptionText, opens a
// list of every option below itself when clicked, and raises OnValueChanged
// with the index chosen.
class Dropdown : public Selectable, public IPointerClickHandler {
    FF_OBJECT(Dropdown)
public:
    std::vector<std::string> Options;
    int Value = 0;
    Ref<Text> CaptionText;
    // Look of the open list. Its items are drawn in the caption's font, so that
    // they follow it wherever it changes (a localized caption follows the
    // language); ItemFont is for a drop-down without a caption.
    float ItemHeight = 90;
    Ref<Engine::Font> ItemFont;
    int ItemFontSize = 40;
    Engine::Color ListColor{1, 1, 1, 1};
    Engine::Color ItemColor{0.96f, 0.96f, 0.96f, 1};
    Engine::Color SelectedItemColor{0.75f, 0.85f, 1, 1};
    Engine::Color ItemTextColor{0.1f, 0.1f, 0.1f, 1};
    // A font of its own for some options (by index; none: the caption's), for
    // a list whose options are written in scripts the caption's font lacks.
    // Set by code; ClearOptions drops them.
    std::vector<Ref<Engine::Font>> OptionFonts;
    UiEvent<int> OnValueChanged;
    // Methods taking an int, added to OnValueChanged when the list wakes.
    std::vector<PersistentCall> OnValueChangedCalls;

    int GetValue() const { return Value; }
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& options);
    void RefreshShownValue();
    // The font the item of option `index` is drawn with.
    Engine::Font* ItemFontOf(size_t index) const;

    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(list); }
    // The open list's root (none while closed).
    GameObject* ListObject() const { return list.Get(); }

    void OnPointerClick(PointerEventData& e) override;
    // Called by the list's items.
    void Choose(int index);

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnSettingsLoaded(const Component* source) override;

private:
    void Set(int v, bool notify);
    Ref<GameObject> list;
    Ref<GameObject> blocker;
};

} // namespace Engine

FF_ENUM(Engine::SliderDirection, "Engine.SliderDirection", {"LeftToRight", 0}, {"RightToLeft", 1},
        {"BottomToTop", 2}, {"TopToBottom", 3})

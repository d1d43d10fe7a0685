/*
 * Registers the widget types with their scene fields, and gives pressable widgets their behaviour.
 * A selectable works out its state from its own switch, the canvas groups above it and the press
 * flag, and pushes the matching tint to its graphic. Buttons and sliders bind the calls listed in
 * scene data to their events on waking, after the base class has woken. Slider changes made
 * through its methods meet in one setter, which limits the value, moves the fill and handle, and
 * then raises the event if asked.
 */
#include "engine/ui/Widgets.hpp"

#include "engine/ui/detail/WidgetCalls.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

// The quoted names are the keys scene data uses, so renaming one breaks the scenes that hold it.
FF_STRUCT_TYPE(PersistentCall, "Engine.PersistentCall") {
    t.Field("Target", &PersistentCall::Target).Field("Method", &PersistentCall::Method);
}

FF_TYPE(Selectable, "Engine.Selectable", Behaviour) {
    t.Implements<IPointerDownHandler, IPointerUpHandler>()
        .Field("TargetGraphic", &Selectable::TargetGraphic)
        .Field("Interactable", &Selectable::Interactable)
        .Field("NormalColor", &Selectable::NormalColor)
        .Field("PressedColor", &Selectable::PressedColor)
        .Field("DisabledColor", &Selectable::DisabledColor);
}

// OnClick is not registered as a field; what is stored is the call list, which Awake turns into
// listeners.
FF_TYPE(Button, "Engine.Button", Selectable) {
    t.Implements<IPointerClickHandler>().Field("OnClickCalls", &Button::OnClickCalls);
}

FF_TYPE(Slider, "Engine.Slider", Selectable) {
    t.Implements<IInitializePotentialDragHandler, IDragHandler>()
        .Field("MinValue", &Slider::MinValue)
        .Field("MaxValue", &Slider::MaxValue)
        .Field("Value", &Slider::Value)
        .Field("WholeNumbers", &Slider::WholeNumbers)
        .Field("Direction", &Slider::Direction)
        .Field("FillRect", &Slider::FillRect)
        .Field("HandleRect", &Slider::HandleRect)
        .Field("OnValueChangedCalls", &Slider::OnValueChangedCalls);
}

// ---------------------------------------------------------------------------
bool Selectable::IsInteractable() const {
    if (!Interactable)
        return false;
    // Walks from the widget up to the root. One enabled group with Interactable off is enough to
    // block the widget.
    for (Transform* t = GetTransform(); t; t = t->GetParent()) {
        bool stop = false;
        for (auto& c : t->GetGameObject()->Components()) {
            auto* g = c->As<CanvasGroup>();
            if (!g || !g->IsEnabled())
                continue;
            if (!g->Interactable)
                return false;
            // Noted rather than acted on at once, so that other groups on the same object are
            // still checked before the walk ends.
            stop = stop || g->IgnoreParentGroups;
        }
        if (stop)
            break;
    }
    return true;
}

void Selectable::Awake() {
    if (!TargetGraphic)
        TargetGraphic = Ref<Graphic>(GetGameObject()->GetComponent<Graphic>());
    ApplyTint();
}

void Selectable::OnEnable() {
    ApplyTint();
}

void Selectable::OnDisable() {
    // Forgets a press in progress, so that the widget does not come back in its pressed colour
    // when enabled again.
    pressed = false;
    ApplyTint();
}

void Selectable::LateUpdate() {
    // Interactable, the colours and the groups are plain fields that announce no change, so the
    // tint is worked out again here each frame.
    ApplyTint();
}

void Selectable::ApplyTint() {
    Graphic* g = TargetGraphic.Get();
    if (!g)
        return;
    // Disabled wins over pressed: a widget switched off while held shows DisabledColor.
    g->SetTint(!IsInteractable() ? DisabledColor : pressed ? PressedColor : NormalColor);
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable())
        return;
    pressed = true;
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    pressed = false;
    ApplyTint();
}

// ---------------------------------------------------------------------------
namespace detail {

// Finds the method a scene call names, or logs the widget, event and entry index and returns null.
// Callers skip a null result, so one bad entry does not stop the others from being bound.
const MethodInfo* ResolveCall(const Component& widget, const char* event, size_t index,
                              const PersistentCall& c, MethodInfo::Params params) {
    const Component* target = c.Target.Get();
    if (!target) {
        Log::Error("{0}: {1}[{2}]: the target of '{3}' is none", widget.GetGameObject()->GetName(), event,
                   index, c.Method);
        return nullptr;
    }
    const MethodInfo* m = target->GetType().FindMethod(c.Method);
    // The parameter kind must match exactly, because the listeners go straight to call or
    // callFloat without checking again.
    if (!m || m->params != params) {
        Log::Error("{0}: {1}[{2}]: {3} has no bindable method '{4}' of this event's kind",
                   widget.GetGameObject()->GetName(), event, index, target->GetType().FullName(), c.Method);
        return nullptr;
    }
    return m;
}

// The method may have been registered by a base class of the target's real type. The pointer is
// taken to the real type first and then cast to the owner, since with multiple inheritance these
// addresses can differ.
void* SelfFor(Component* target, const MethodInfo& m) {
    const TypeInfo& t = target->GetType();
    return t.Cast(t.FromObject(target), *m.owner);
}

} // namespace detail

void Button::Awake() {
    Selectable::Awake();
    for (size_t i = 0; i < OnClickCalls.size(); ++i) {
        const MethodInfo* m =
            detail::ResolveCall(*this, "OnClickCalls", i, OnClickCalls[i], MethodInfo::Params::None);
        if (!m)
            continue;
        // The listener holds the Ref and looks the target up at each click, not a raw pointer.
        // Entries changed after waking have no effect on the listeners.
        Ref<Component> target = OnClickCalls[i].Target;
        OnClick.AddListener([target, m] {
            if (Component* c = target.Get())
                m->call(detail::SelfFor(c, *m));
        });
    }
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    // Tested here, so calls from code obey the same conditions as pointer clicks.
    if (!IsActiveAndEnabled() || !IsInteractable())
        return;
    OnClick.Invoke();
}

// ---------------------------------------------------------------------------
void Slider::Awake() {
    Selectable::Awake();
    for (size_t i = 0; i < OnValueChangedCalls.size(); ++i) {
        const MethodInfo* m = detail::ResolveCall(*this, "OnValueChangedCalls", i, OnValueChangedCalls[i],
                                                  MethodInfo::Params::Float);
        if (!m)
            continue;
        Ref<Component> target = OnValueChangedCalls[i].Target;
        OnValueChanged.AddListener([target, m](float v) {
            if (Component* c = target.Get())
                m->callFloat(detail::SelfFor(c, *m), v);
        });
    }
    // Brings the starting value into range without raising the event, although the listeners are
    // already bound.
    Set(Value, false);
    UpdateVisuals();
}

void Slider::OnSettingsLoaded(const Component* source) {
    Selectable::OnSettingsLoaded(source);
    // Ordering the two limits first lets MinValue be the larger one; std::clamp requires low not
    // above high. The field is written directly, so loading raises no event.
    float v = std::clamp(Value, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
    if (WholeNumbers)
        v = std::round(v);
    Value = v;
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

float Slider::NormalizedValue() const {
    // Equal limits would divide by zero below.
    if (std::abs(MaxValue - MinValue) < 1e-12f)
        return 0;
    // Also works with swapped limits: from 10 to 0, a value of 4 gives (4 - 10) / (0 - 10) = 0.6.
    return Clamp01((Value - MinValue) / (MaxValue - MinValue));
}

void Slider::SetNormalizedValue(float t) {
    Set(MinValue + (MaxValue - MinValue) * Clamp01(t), true);
}

void Slider::Set(float v, bool notify) {
    v = std::clamp(v, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
    if (WholeNumbers)
        v = std::round(v);
    // Compared after clamping and rounding, so dragging past the end or within one whole step
    // raises nothing. The visuals are still refreshed, as the limits or rectangles may have
    // changed.
    if (v == Value) {
        UpdateVisuals();
        return;
    }
    // Stored and shown before the event, so listeners that read the slider see the new value.
    Value = v;
    UpdateVisuals();
    if (notify)
        OnValueChanged.Invoke(Value);
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    const int axis = Horizontal() ? 0 : 1;
    // With t = 0.25 the fill spans anchors 0 to 0.25 along the axis, or 0.75 to 1 when reversed.
    if (RectTransform* fill = FillRect.Get()) {
        Vector2 mn(0, 0), mx(1, 1);
        if (Reversed())
            mn[axis] = 1 - t;
        else
            mx[axis] = t;
        fill->SetAnchors(mn, mx);
    }
    if (RectTransform* handle = HandleRect.Get()) {
        Vector2 mn = handle->anchorMin, mx = handle->anchorMax;
        // Both anchors meet at one point along the axis; those across it keep their values.
        mn[axis] = mx[axis] = Reversed() ? 1 - t : t;
        handle->SetAnchors(mn, mx);
    }
}

void Slider::UpdateFromPointer(const PointerEventData& e) {
    // The area the handle (or fill) moves in; the slider itself otherwise.
    RectTransform* area = nullptr;
    if (RectTransform* h = HandleRect.Get())
        area = dynamic_cast<RectTransform*>(h->GetParent());
    if (!area)
        if (RectTransform* f = FillRect.Get())
            area = dynamic_cast<RectTransform*>(f->GetParent());
    if (!area)
        area = GetGameObject()->GetRectTransform();
    if (!area)
        return;
    // A world-space slider whose press camera went away follows the canvas's camera now, if any.
    const Camera* camera = e.pressEventCamera;
    // The loop does not stop at the first canvas, so the topmost one is kept.
    Canvas* canvas = nullptr;
    for (Transform* t = GetTransform(); t; t = t->GetParent())
        if (Canvas* c = t->GetGameObject()->GetComponent<Canvas>())
            canvas = c;
    if (!camera && canvas && canvas->RenderMode == RenderMode::WorldSpace) {
        camera = canvas->EventCamera();
        if (!camera)
            return;
    }
    Vector2 local;
    if (!ScreenPointToLocalPoint(*area, e.position, camera, local))
        return;
    const RectTransform::Rect r = area->GetRect();
    const int axis = Horizontal() ? 0 : 1;
    const float size = axis == 0 ? r.width : r.height;
    if (size <= 0)
        return;
    // With r.x = -100, a width of 200 and local.x = 50, t is 150 / 200 = 0.75, or 0.25 when
    // reversed.
    float t = ((axis == 0 ? local.x - r.x : local.y - r.y)) / size;
    t = Clamp01(t);
    if (Reversed())
        t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The base marks the press first; then the value jumps to the pressed point without waiting
    // for a drag.
    Selectable::OnPointerDown(e);
    if (IsInteractable())
        UpdateFromPointer(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    // Lets the handle follow small movements from the start, with no dead zone.
    e.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable())
        UpdateFromPointer(e);
}

} // namespace Engine

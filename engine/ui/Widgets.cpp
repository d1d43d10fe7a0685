#include "engine/ui/Widgets.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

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

FF_TYPE(DropdownItem, "Engine.DropdownItem", Behaviour) {
    t.Implements<IPointerClickHandler>()
        .Field("Index", &DropdownItem::Index)
        .Field("Owner", &DropdownItem::Owner);
}

FF_TYPE(DropdownBlocker, "Engine.DropdownBlocker", Behaviour) {
    t.Implements<IPointerClickHandler>().Field("Owner", &DropdownBlocker::Owner);
}

FF_TYPE(Dropdown, "Engine.Dropdown", Selectable) {
    t.Implements<IPointerClickHandler>()
        .Field("Options", &Dropdown::Options)
        .Field("Value", &Dropdown::Value)
        .Field("CaptionText", &Dropdown::CaptionText)
        .Field("ItemHeight", &Dropdown::ItemHeight)
        .Field("ItemFont", &Dropdown::ItemFont)
        .Field("ItemFontSize", &Dropdown::ItemFontSize)
        .Field("ListColor", &Dropdown::ListColor)
        .Field("ItemColor", &Dropdown::ItemColor)
        .Field("SelectedItemColor", &Dropdown::SelectedItemColor)
        .Field("ItemTextColor", &Dropdown::ItemTextColor)
        .Field("OnValueChangedCalls", &Dropdown::OnValueChangedCalls);
}

// ---------------------------------------------------------------------------
bool Selectable::IsInteractable() const {
    if (!Interactable)
        return false;
    for (Transform* t = GetTransform(); t; t = t->GetParent()) {
        bool stop = false;
        for (auto& c : t->GetGameObject()->Components()) {
            auto* g = c->As<CanvasGroup>();
            if (!g || !g->IsEnabled())
                continue;
            if (!g->Interactable)
                return false;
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
    pressed = false;
    ApplyTint();
}

void Selectable::LateUpdate() {
    ApplyTint();
}

void Selectable::ApplyTint() {
    Graphic* g = TargetGraphic.Get();
    if (!g)
        return;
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
namespace {

// The method a call names on its target's class, checked against the event's
// parameters; an error naming the widget, the event and the call when it cannot be bound.
const MethodInfo* ResolveCall(const Component& widget, const char* event, size_t index,
                              const PersistentCall& c, MethodInfo::Params params) {
    const Component* target = c.Target.Get();
    if (!target) {
        Log::Error("{0}: {1}[{2}]: the target of '{3}' is none", widget.GetGameObject()->GetName(), event,
                   index, c.Method);
        return nullptr;
    }
    const MethodInfo* m = target->GetType().FindMethod(c.Method);
    if (!m || m->params != params) {
        Log::Error("{0}: {1}[{2}]: {3} has no bindable method '{4}' of this event's kind",
                   widget.GetGameObject()->GetName(), event, index, target->GetType().FullName(), c.Method);
        return nullptr;
    }
    return m;
}

// The target as a pointer of the class that registered the method.
void* SelfFor(Component* target, const MethodInfo& m) {
    const TypeInfo& t = target->GetType();
    return t.Cast(t.FromObject(target), *m.owner);
}

} // namespace

void Button::Awake() {
    Selectable::Awake();
    for (size_t i = 0; i < OnClickCalls.size(); ++i) {
        const MethodInfo* m =
            ResolveCall(*this, "OnClickCalls", i, OnClickCalls[i], MethodInfo::Params::None);
        if (!m)
            continue;
        Ref<Component> target = OnClickCalls[i].Target;
        OnClick.AddListener([target, m] {
            if (Component* c = target.Get())
                m->call(SelfFor(c, *m));
        });
    }
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable())
        return;
    OnClick.Invoke();
}

// ---------------------------------------------------------------------------
void Slider::Awake() {
    Selectable::Awake();
    for (size_t i = 0; i < OnValueChangedCalls.size(); ++i) {
        const MethodInfo* m =
            ResolveCall(*this, "OnValueChangedCalls", i, OnValueChangedCalls[i], MethodInfo::Params::Float);
        if (!m)
            continue;
        Ref<Component> target = OnValueChangedCalls[i].Target;
        OnValueChanged.AddListener([target, m](float v) {
            if (Component* c = target.Get())
                m->callFloat(SelfFor(c, *m), v);
        });
    }
    Set(Value, false);
    UpdateVisuals();
}

void Slider::OnSettingsLoaded(const Component* source) {
    Selectable::OnSettingsLoaded(source);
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
    if (std::abs(MaxValue - MinValue) < 1e-12f)
        return 0;
    return Clamp01((Value - MinValue) / (MaxValue - MinValue));
}

void Slider::SetNormalizedValue(float t) {
    Set(MinValue + (MaxValue - MinValue) * Clamp01(t), true);
}

void Slider::Set(float v, bool notify) {
    v = std::clamp(v, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
    if (WholeNumbers)
        v = std::round(v);
    if (v == Value) {
        UpdateVisuals();
        return;
    }
    Value = v;
    UpdateVisuals();
    if (notify)
        OnValueChanged.Invoke(Value);
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    const int axis = Horizontal() ? 0 : 1;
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
    float t = ((axis == 0 ? local.x - r.x : local.y - r.y)) / size;
    t = Clamp01(t);
    if (Reversed())
        t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable())
        UpdateFromPointer(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable())
        UpdateFromPointer(e);
}

// ---------------------------------------------------------------------------
void DropdownItem::OnPointerClick(PointerEventData&) {
    if (Dropdown* d = Owner.Get())
        d->Choose(Index);
}

void DropdownBlocker::OnPointerClick(PointerEventData&) {
    if (Dropdown* d = Owner.Get())
        d->Hide();
}

void Dropdown::Awake() {
    Selectable::Awake();
    for (size_t i = 0; i < OnValueChangedCalls.size(); ++i) {
        const MethodInfo* m =
            ResolveCall(*this, "OnValueChangedCalls", i, OnValueChangedCalls[i], MethodInfo::Params::Int);
        if (!m)
            continue;
        Ref<Component> target = OnValueChangedCalls[i].Target;
        OnValueChanged.AddListener([target, m](int v) {
            if (Component* c = target.Get())
                m->callInt(SelfFor(c, *m), v);
        });
    }
    RefreshShownValue();
}

void Dropdown::OnSettingsLoaded(const Component* source) {
    Selectable::OnSettingsLoaded(source);
    if (Options.empty())
        Value = 0;
    else
        Value = std::clamp(Value, 0, static_cast<int>(Options.size()) - 1);
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

void Dropdown::OnDestroy() {
    Hide();
}

void Dropdown::SetValue(int v) {
    Set(v, true);
}
void Dropdown::SetValueWithoutNotify(int v) {
    Set(v, false);
}

void Dropdown::Set(int v, bool notify) {
    if (Options.empty())
        v = 0;
    else
        v = std::clamp(v, 0, static_cast<int>(Options.size()) - 1);
    if (v == Value || Options.empty()) {
        RefreshShownValue();
        return;
    }
    Value = v;
    RefreshShownValue();
    if (notify)
        OnValueChanged.Invoke(Value);
}

Engine::Font* Dropdown::ItemFontOf(size_t index) const {
    if (index < OptionFonts.size())
        if (Engine::Font* own = OptionFonts[index].Get())
            return own;
    if (Text* caption = CaptionText.Get())
        return caption->ResolvedFont();
    if (Engine::Font* font = ItemFont.Get())
        return font;
    return Engine::Font::Default();
}

void Dropdown::ClearOptions() {
    Options.clear();
    OptionFonts.clear();
    Value = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    Options.insert(Options.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (Text* t = CaptionText.Get())
        t->SetText(Value >= 0 && Value < static_cast<int>(Options.size())
                       ? Options[static_cast<size_t>(Value)]
                       : "");
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsActiveAndEnabled() || !IsInteractable())
        return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Choose(int index) {
    Hide();
    Set(index, true);
}

void Dropdown::Show() {
    if (IsExpanded() || !IsActiveAndEnabled())
        return;
    RectTransform* self = GetGameObject()->GetRectTransform();
    Canvas* canvas = nullptr;
    for (Transform* t = GetTransform(); t; t = t->GetParent())
        if (Canvas* c = t->GetGameObject()->GetComponent<Canvas>())
            canvas = c;
    if (!self || !canvas)
        return;
    RectTransform* root = canvas->GetGameObject()->GetRectTransform();
    if (!root)
        return;
    // On the screen the open list gets a canvas of its own, laid out in the
    // same units and drawn over every other, so that no canvas drawn later (an
    // ad banner along the bottom) hides its last entries or takes their taps.
    GameObject* overlay = nullptr;
    if (canvas->RenderMode == RenderMode::ScreenSpaceOverlay) {
        overlay = GameObject::CreateUI("Dropdown Overlay");
        if (CanvasScaler* from = canvas->GetGameObject()->GetComponent<CanvasScaler>()) {
            auto* to = overlay->AddComponent<CanvasScaler>();
            to->UiScaleMode = from->UiScaleMode;
            to->ScaleFactor = from->ScaleFactor;
            to->ReferenceResolution = from->ReferenceResolution;
            to->MatchWidthOrHeight = from->MatchWidthOrHeight;
        }
        auto* overlayCanvas = overlay->AddComponent<Canvas>();
        overlayCanvas->SortingOrder = std::numeric_limits<int>::max();
        overlayCanvas->UpdateScreenLayout();
        root = overlay->GetRectTransform();
    }

    // Blocker over the whole canvas, so a click elsewhere closes the list.
    GameObject* b = GameObject::CreateUI("Blocker", root);
    RectTransform* brt = b->GetRectTransform();
    brt->SetPivot({0.5f, 0.5f});
    brt->SetAnchors({0, 0}, {1, 1});
    brt->SetOffsets({0, 0}, {0, 0});
    auto* bimg = b->AddComponent<Image>();
    bimg->Color = Engine::Color(0, 0, 0, 0);
    b->AddComponent<DropdownBlocker>()->Owner = Ref<Dropdown>(this);
    blocker = Ref<GameObject>(overlay ? overlay : b);

    // The list hangs under the drop-down, or above it when it would leave the canvas.
    Vector3 corners[4];
    self->GetWorldCorners(corners);
    const Vector3 lowLeft = root->InverseTransformPoint(corners[0]);
    const Vector3 upRight = root->InverseTransformPoint(corners[2]);
    const float width = upRight.x - lowLeft.x;
    const float height = ItemHeight * static_cast<float>(Options.size());
    const RectTransform::Rect cr = root->GetRect();
    const bool below = lowLeft.y - height >= cr.y || upRight.y + height > cr.y + cr.height;
    GameObject* l = GameObject::CreateUI("Dropdown List", root);
    RectTransform* lrt = l->GetRectTransform();
    const Vector2 anchorPoint = cr.Min() + Vector2(0.5f, 0.5f) * cr.Size();
    lrt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    lrt->SetPivot({0, below ? 1.0f : 0.0f});
    lrt->SetSizeDelta({width, height});
    lrt->SetAnchoredPosition(Vector2(lowLeft.x, below ? lowLeft.y : upRight.y) - anchorPoint);
    l->AddComponent<Image>()->Color = ListColor;
    list = Ref<GameObject>(l);

    for (size_t i = 0; i < Options.size(); ++i) {
        GameObject* item = GameObject::CreateUI("Item " + std::to_string(i) + ": " + Options[i], lrt);
        RectTransform* irt = item->GetRectTransform();
        irt->SetAnchors({0, 1}, {1, 1});
        irt->SetPivot({0.5f, 1});
        irt->SetSizeDelta({0, ItemHeight});
        irt->SetAnchoredPosition({0, -ItemHeight * static_cast<float>(i)});
        auto* img = item->AddComponent<Image>();
        img->Color = static_cast<int>(i) == Value ? SelectedItemColor : ItemColor;
        auto* di = item->AddComponent<DropdownItem>();
        di->Index = static_cast<int>(i);
        di->Owner = Ref<Dropdown>(this);
        GameObject* label = GameObject::CreateUI("Label", irt);
        RectTransform* lr = label->GetRectTransform();
        lr->SetAnchors({0, 0}, {1, 1});
        lr->SetOffsets({24, 0}, {-24, 0});
        auto* text = label->AddComponent<Text>();
        text->Font = Ref<Engine::Font>(ItemFontOf(i));
        text->FontSize = ItemFontSize;
        text->Color = ItemTextColor;
        text->Alignment = TextAnchor::MiddleLeft;
        text->HorizontalOverflow = HorizontalWrapMode::Overflow;
        text->RaycastTarget = false;
        text->SetText(Options[i]);
    }
}

void Dropdown::Hide() {
    GameObject* b = blocker.Get();
    // On the screen the blocker is the list's own canvas, which takes the list with it.
    if (GameObject* l = list.Get())
        if (!b || l->GetTransform()->GetParent() != b->GetTransform())
            Destroy(l);
    if (b)
        Destroy(b);
    list = nullptr;
    blocker = nullptr;
}

} // namespace Engine

// The drop-down and the pieces of its open list.
#include "engine/ui/Widgets.hpp"

#include "engine/ui/detail/WidgetCalls.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"

#include <algorithm>
#include <limits>
#include <string>

namespace Engine {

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

namespace {

// The canvas a widget is laid out in: the outermost one above it.
Canvas* OutermostCanvas(Transform* from) {
    // The walk goes on to the top instead of stopping at the first canvas, so the last one found
    // is the outermost.
    Canvas* canvas = nullptr;
    for (Transform* t = from; t; t = t->GetParent())
        if (Canvas* c = t->GetGameObject()->GetComponent<Canvas>())
            canvas = c;
    return canvas;
}

// On the screen the open list gets a canvas of its own, laid out in the same
// units as `canvas` and drawn over every other, so that no canvas drawn later
// (an ad banner along the bottom) hides its last entries or takes their taps.
GameObject* MakeOverlay(const Canvas& canvas) {
    GameObject* overlay = GameObject::CreateUI("Dropdown Overlay");
    // The scaler settings are copied rather than shared, so the overlay arrives at the same scale
    // as the source canvas. Without a scaler on the source, the overlay stays at scale 1.
    if (CanvasScaler* from = canvas.GetGameObject()->GetComponent<CanvasScaler>()) {
        auto* to = overlay->AddComponent<CanvasScaler>();
        to->UiScaleMode = from->UiScaleMode;
        to->ScaleFactor = from->ScaleFactor;
        to->ReferenceResolution = from->ReferenceResolution;
        to->MatchWidthOrHeight = from->MatchWidthOrHeight;
    }
    auto* overlayCanvas = overlay->AddComponent<Canvas>();
    overlayCanvas->SortingOrder = std::numeric_limits<int>::max();
    // Laid out at once because MakeList reads the overlay's rectangle and transform straight after
    // this, and could not place the panel against a root without its size.
    overlayCanvas->UpdateScreenLayout();
    return overlay;
}

// A see-through blocker over the whole of `root`, so a click elsewhere closes the list.
GameObject* MakeBlocker(RectTransform* root, Dropdown* owner) {
    GameObject* b = GameObject::CreateUI("Blocker", root);
    RectTransform* brt = b->GetRectTransform();
    brt->SetPivot({0.5f, 0.5f});
    brt->SetAnchors({0, 0}, {1, 1});
    brt->SetOffsets({0, 0}, {0, 0});
    // Raycasts find graphics, so the blocker needs an image to be hit at all, even a fully
    // transparent one.
    b->AddComponent<Image>()->Color = Engine::Color(0, 0, 0, 0);
    b->AddComponent<DropdownBlocker>()->Owner = Ref<Dropdown>(owner);
    return b;
}

// The list's panel: under the drop-down, or above it when it would leave `root`.
GameObject* MakeList(const Dropdown& d, const RectTransform& self, RectTransform* root) {
    Vector3 corners[4];
    self.GetWorldCorners(corners);
    // Corners 0 and 2 lie diagonally opposite. Taking them through world space into the root's
    // local space lets the list be placed under a different canvas from the drop-down's.
    const Vector3 lowLeft = root->InverseTransformPoint(corners[0]);
    const Vector3 upRight = root->InverseTransformPoint(corners[2]);
    const float width = upRight.x - lowLeft.x;
    const float height = d.ItemHeight * static_cast<float>(d.Options.size());
    const RectTransform::Rect cr = root->GetRect();
    // Below is used when the list fits there, and also when it fits on neither side. With a root
    // from y -960 to 960, a drop-down from -900 to -840 and three rows of 60, the list would reach
    // -1080 below but only -660 above, so it opens above.
    const bool below = lowLeft.y - height >= cr.y || upRight.y + height > cr.y + cr.height;
    GameObject* l = GameObject::CreateUI("Dropdown List", root);
    RectTransform* lrt = l->GetRectTransform();
    // The anchor is the root's centre, given here in root-local coordinates. The anchored position
    // is measured from it, hence the subtraction below.
    const Vector2 anchorPoint = cr.Min() + Vector2(0.5f, 0.5f) * cr.Size();
    lrt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // The pivot sits on the edge that touches the drop-down, so the panel grows away from it in
    // either direction.
    lrt->SetPivot({0, below ? 1.0f : 0.0f});
    lrt->SetSizeDelta({width, height});
    lrt->SetAnchoredPosition(Vector2(lowLeft.x, below ? lowLeft.y : upRight.y) - anchorPoint);
    l->AddComponent<Image>()->Color = d.ListColor;
    return l;
}

// The entry of option `i`, a row of the list that chooses it when clicked.
void MakeItem(Dropdown& d, size_t i, RectTransform* list) {
    GameObject* item = GameObject::CreateUI("Item " + std::to_string(i) + ": " + d.Options[i], list);
    RectTransform* irt = item->GetRectTransform();
    irt->SetAnchors({0, 1}, {1, 1});
    irt->SetPivot({0.5f, 1});
    irt->SetSizeDelta({0, d.ItemHeight});
    // Rows hang from the list's top edge, one height apart. With a height of 60, row 2 starts at
    // -120 and ends at -180.
    irt->SetAnchoredPosition({0, -d.ItemHeight * static_cast<float>(i)});
    auto* img = item->AddComponent<Image>();
    img->Color = static_cast<int>(i) == d.Value ? d.SelectedItemColor : d.ItemColor;
    auto* di = item->AddComponent<DropdownItem>();
    di->Index = static_cast<int>(i);
    di->Owner = Ref<Dropdown>(&d);
    GameObject* label = GameObject::CreateUI("Label", irt);
    RectTransform* lr = label->GetRectTransform();
    lr->SetAnchors({0, 0}, {1, 1});
    lr->SetOffsets({24, 0}, {-24, 0});
    auto* text = label->AddComponent<Text>();
    text->Font = Ref<Engine::Font>(d.ItemFontOf(i));
    text->FontSize = d.ItemFontSize;
    text->Color = d.ItemTextColor;
    text->Alignment = TextAnchor::MiddleLeft;
    text->HorizontalOverflow = HorizontalWrapMode::Overflow;
    // The label lies over the row, so it is left out of raycasts and the hit lands on the row's
    // own image.
    text->RaycastTarget = false;
    text->SetText(d.Options[i]);
}

} // namespace

void DropdownItem::OnPointerClick(PointerEventData&) {
    // The owner is looked up at click time, and a click whose drop-down no longer exists does
    // nothing.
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
        // Each stored call is resolved once, here, as a method taking an int. Entries that do not
        // resolve are skipped without affecting the others.
        const MethodInfo* m = detail::ResolveCall(*this, "OnValueChangedCalls", i, OnValueChangedCalls[i],
                                                  MethodInfo::Params::Int);
        if (!m)
            continue;
        Ref<Component> target = OnValueChangedCalls[i].Target;
        // The listener captures a Ref to the target and looks it up on each call, so a target
        // destroyed in the meantime is passed over instead of being called.
        OnValueChanged.AddListener([target, m](int v) {
            if (Component* c = target.Get())
                m->callInt(detail::SelfFor(c, *m), v);
        });
    }
    RefreshShownValue();
}

void Dropdown::OnSettingsLoaded(const Component* source) {
    Selectable::OnSettingsLoaded(source);
    // Loaded settings may hold an index that does not match the options. It is brought into range
    // without notifying listeners. The empty case stands apart because the clamp's upper bound
    // would be -1, below its lower bound.
    if (Options.empty())
        Value = 0;
    else
        Value = std::clamp(Value, 0, static_cast<int>(Options.size()) - 1);
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // On the screen the open list lives under an overlay of its own and not under the drop-down,
    // so it has to be closed explicitly.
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

// Common path of SetValue, SetValueWithoutNotify and Choose. The index is clamped first, so with
// three options a request for 7 selects 2, and listeners hear the clamped value.
void Dropdown::Set(int v, bool notify) {
    if (Options.empty())
        v = 0;
    else
        v = std::clamp(v, 0, static_cast<int>(Options.size()) - 1);
    // An unchanged value does not notify, but the caption is still rewritten because the option's
    // text may have changed.
    if (v == Value || Options.empty()) {
        RefreshShownValue();
        return;
    }
    Value = v;
    RefreshShownValue();
    // Listeners run last, when Value and the caption already agree with each other.
    if (notify)
        OnValueChanged.Invoke(Value);
}

// Tries the option's own font, then the caption's, then ItemFont, then the default. OptionFonts
// may be shorter than Options, and entries beyond its end or left empty fall through. ItemFont
// counts only when there is no caption text.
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
    // The selection returns to 0 without notifying listeners, and the caption becomes empty
    // because no option is left to show.
    Value = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    Options.insert(Options.end(), options.begin(), options.end());
    // Value keeps its index, so after ClearOptions the first option added appears in the caption.
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // An index outside the options shows an empty caption instead of reading past the vector.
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
    // The list is closed before the value is set, so listeners find the drop-down already
    // collapsed.
    Hide();
    Set(index, true);
}

void Dropdown::Show() {
    if (IsExpanded() || !IsActiveAndEnabled())
        return;
    RectTransform* self = GetGameObject()->GetRectTransform();
    Canvas* canvas = OutermostCanvas(GetTransform());
    if (!self || !canvas)
        return;
    RectTransform* root = canvas->GetGameObject()->GetRectTransform();
    if (!root)
        return;
    // Only an overlay canvas gets the extra canvas. In world space the blocker and the list are
    // built directly under the drop-down's own outermost canvas.
    GameObject* overlay =
        canvas->RenderMode == RenderMode::ScreenSpaceOverlay ? MakeOverlay(*canvas) : nullptr;
    if (overlay)
        root = overlay->GetRectTransform();
    GameObject* b = MakeBlocker(root, this);
    // Holds the outermost object that Hide must destroy: the overlay when there is one, otherwise
    // the blocker itself.
    blocker = Ref<GameObject>(overlay ? overlay : b);
    GameObject* l = MakeList(*this, *self, root);
    list = Ref<GameObject>(l);
    for (size_t i = 0; i < Options.size(); ++i)
        MakeItem(*this, i, l->GetRectTransform());
}

void Dropdown::Hide() {
    // Covers both ways Show builds the list. Under an overlay the list is a child of the stored
    // object and goes with it, while in world space the two are siblings and each is destroyed.
    // With nothing open both lookups give null and no object is touched.
    GameObject* b = blocker.Get();
    // On the screen the blocker is the list's own canvas, which takes the list with it.
    if (GameObject* l = list.Get())
        if (!b || l->GetTransform()->GetParent() != b->GetTransform())
            Destroy(l);
    if (b)
        Destroy(b);
    // Clearing both references lets repeated calls, such as from OnDisable and then OnDestroy,
    // find nothing left to destroy.
    list = nullptr;
    blocker = nullptr;
}

} // namespace Engine

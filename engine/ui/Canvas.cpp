/*
 * Keeps the list of enabled canvases, picks out the roots in drawing order, and fits overlay
 * canvases to the screen. Enabling a canvas registers it, while disabling or destroying it takes
 * it off again. Canvases, scalers and groups tell the UI system when they come and go, and the
 * layout looks its scaler up again only when the structure version has changed. UpdateScreenLayout
 * takes the scale from that scaler and writes size, scale and position to the canvas's transform,
 * remembering what it last applied so that an unchanged screen costs little.
 */
#include "engine/ui/Canvas.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/UiSystem.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

FF_TYPE(Canvas, "Engine.Canvas", Behaviour) {
    t.Field("RenderMode", &Canvas::RenderMode)
        .Field("SortingOrder", &Canvas::SortingOrder)
        .Field("WorldCamera", &Canvas::WorldCamera);
}

FF_TYPE(CanvasScaler, "Engine.CanvasScaler", Behaviour) {
    t.Field("UiScaleMode", &CanvasScaler::UiScaleMode)
        .Field("ScaleFactor", &CanvasScaler::ScaleFactor)
        .Field("ReferenceResolution", &CanvasScaler::ReferenceResolution)
        .Field("MatchWidthOrHeight", &CanvasScaler::MatchWidthOrHeight);
}

FF_TYPE(CanvasGroup, "Engine.CanvasGroup", Behaviour) {
    t.Field("Alpha", &CanvasGroup::Alpha)
        .Field("Interactable", &CanvasGroup::Interactable)
        .Field("BlocksRaycasts", &CanvasGroup::BlocksRaycasts)
        .Field("IgnoreParentGroups", &CanvasGroup::IgnoreParentGroups);
}

namespace {
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
} // namespace

Canvas::~Canvas() {
    auto& r = Registry();
    // The destructor removes the entry as well as OnDisable, so the registry holds no dangling
    // pointer. Erasing a canvas that is no longer listed does nothing.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    UiSystem::NoteStructureChanged();
}

void Canvas::Awake() {
    UiSystem::Ensure();
    UpdateScreenLayout();
}

void Canvas::OnEnable() {
    auto& r = Registry();
    // The search keeps a canvas from being listed twice, which would make it appear twice among
    // the roots.
    if (std::find(r.begin(), r.end(), this) == r.end())
        r.push_back(this);
    // A canvas nested in another takes nothing of its own, but its coming and
    // going changes which canvases are roots.
    UiSystem::NoteStructureChanged();
    UpdateScreenLayout();
}

void Canvas::OnDisable() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    UiSystem::NoteStructureChanged();
}

CanvasScaler::~CanvasScaler() {
    UiSystem::NoteStructureChanged();
}

void CanvasScaler::OnEnable() {
    UiSystem::NoteStructureChanged();
}

void CanvasScaler::OnDisable() {
    UiSystem::NoteStructureChanged();
}

CanvasGroup::~CanvasGroup() {
    UiSystem::NoteStructureChanged();
}

void CanvasGroup::OnEnable() {
    UiSystem::NoteStructureChanged();
}

void CanvasGroup::OnDisable() {
    UiSystem::NoteStructureChanged();
}

bool Canvas::IsRootCanvas() const {
    // Only an enabled canvas further up takes the root role away. When the outer canvas is
    // disabled, the nested one counts as a root.
    for (Transform* p = GetTransform()->GetParent(); p; p = p->GetParent())
        if (Canvas* c = p->GetGameObject()->GetComponent<Canvas>())
            if (c->IsEnabled())
                return false;
    return true;
}

namespace {
// World-space canvases belong to the 3D scene, under every overlay.
bool DrawsBefore(const Canvas* a, const Canvas* b) {
    const bool aw = a->RenderMode == RenderMode::WorldSpace, bw = b->RenderMode == RenderMode::WorldSpace;
    if (aw != bw)
        return aw;
    return a->SortingOrder < b->SortingOrder;
}
} // namespace

bool Canvas::InDrawingOrder(const std::vector<Canvas*>& list) {
    // Comparing neighbours is enough for a sorted list. Equal canvases pass in either order, so
    // sorting orders 0, 2, 2 are accepted and 0, 2, 1 are not.
    for (size_t i = 1; i < list.size(); ++i)
        if (DrawsBefore(list[i], list[i - 1]))
            return false;
    return true;
}

std::vector<Canvas*> Canvas::AllRootCanvases() {
    std::vector<Canvas*> out;
    AllRootCanvases(out);
    return out;
}

void Canvas::AllRootCanvases(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Registry())
        if (c->IsActiveAndEnabled() && c->IsRootCanvas())
            out.push_back(c);
    // A stable insertion sort: a handful of canvases, and no buffer to allocate.
    for (size_t i = 1; i < out.size(); ++i) {
        Canvas* c = out[i];
        size_t j = i;
        // The comparison is strict, so canvases with equal keys keep their registry order. With
        // orders 1, 3, 1 the last one moves past the 3 and stops behind the first 1.
        for (; j > 0 && DrawsBefore(c, out[j - 1]); --j)
            out[j] = out[j - 1];
        out[j] = c;
    }
}

Camera* Canvas::EventCamera() const {
    if (RenderMode != RenderMode::WorldSpace)
        return nullptr;
    if (Camera* c = WorldCamera.Get())
        return c;
    return Camera::Main();
}

RectTransform* Canvas::Rect() const {
    // An object keeps the transform it was made with.
    if (!rectKnown) {
        rect = GetGameObject()->GetRectTransform();
        rectKnown = true;
    }
    return rect;
}

void Canvas::UpdateScreenLayout() {
    RectTransform* rt = Rect();
    if (!rt)
        return;
    if (RenderMode != RenderMode::ScreenSpaceOverlay || !IsRootCanvas()) {
        // A canvas switched to world space (or nested) after covering the
        // screen sizes itself again, from where it was placed.
        if (screenLayoutApplied) {
            screenLayoutApplied = false;
            // Forgetting the last layout makes sure that a later return to overlay mode does not
            // take the early return below and keep the reset transform.
            laidOutScale = -1;
            laidOutScreen = Vector2(-1);
            rt->SetLocalPosition(Vector3(0));
            rt->SetLocalScale(Vector3(1));
            rt->ClearRootSize();
        }
        scaleFactor = 1;
        return;
    }
    const Vector2 screen = Screen::Size();
    // The version starts at its largest value, so the first call looks the scaler up. A missing
    // scaler is remembered too, as null.
    if (scalerFoundAt != UiSystem::StructureVersion()) {
        scaler = GetComponent<CanvasScaler>();
        scalerFoundAt = UiSystem::StructureVersion();
    }
    float scale = 1;
    if (scaler && scaler->IsEnabled()) {
        // Worked out again only when the screen or the scaler's settings moved.
        const ScaledFrom from{screen, scaler->UiScaleMode, scaler->ScaleFactor, scaler->ReferenceResolution,
                              scaler->MatchWidthOrHeight};
        // The flag covers the first call, when the record still holds its initial values and no
        // scale has been computed from it.
        if (std::memcmp(&from, &scaledFrom, sizeof from) != 0 || !scaledKnown) {
            scaledFrom = from;
            scaledKnown = true;
            scaledTo = scaler->ComputeScale(screen);
        }
        scale = scaledTo;
    }
    // Written as a negation so that NaN is caught along with zero and negative scales. The
    // division by scale below relies on this.
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    scaleFactor = scale;
    if (screen == laidOutScreen && scale == laidOutScale)
        return;
    laidOutScreen = screen;
    laidOutScale = scale;
    screenLayoutApplied = true;
    rt->SetLocalRotation(Quaternion(1, 0, 0, 0));
    rt->SetLocalScale(Vector3(scale, scale, 1));
    // The position is that of the pivot, so the lower left corner lands on the origin. A 1080x1920
    // screen with pivot (0.5, 0.5) gives (540, 960).
    rt->SetLocalPosition(Vector3(screen.x * rt->pivot.x, screen.y * rt->pivot.y, 0));
    // The size is in canvas units: 1080x1920 pixels at scale 2 make a root of 540x960.
    rt->SetRootSize(screen / scale);
}

float CanvasScaler::ComputeScale(const Vector2& screen) const {
    if (UiScaleMode == ScaleMode::ConstantPixelSize)
        return ScaleFactor;
    // Zero or negative sizes have no usable ratio or logarithm, so they give the neutral scale.
    if (ReferenceResolution.x <= 0 || ReferenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1;
    // Blending in log space keeps the scale symmetric between the two axes.
    const float logW = std::log2(screen.x / ReferenceResolution.x);
    const float logH = std::log2(screen.y / ReferenceResolution.y);
    const float m = Clamp01(MatchWidthOrHeight);
    // With reference 1080x1920, a 2160x1920 screen gives logW 1 and logH 0. A match of 0.5 blends
    // them to 0.5, a scale of about 1.41, while 0 gives 2 and 1 gives 1.
    return std::exp2(logW + (logH - logW) * m);
}

} // namespace Engine

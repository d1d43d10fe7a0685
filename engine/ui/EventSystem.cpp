/*
 * Turns mouse and touch state into pointer events on UI objects. Each frame Process makes one
 * sample per pointer, updates that pointer's stored event data, raycasts if it is pressed, held or
 * released, and passes it on to Press, Release or Drag. The stored data, the held flag and the
 * press camera are kept by pointer id, and for fingers they last until the touch has lifted.
 * Handlers receive the stored data by reference, so what they change in it affects the later
 * steps.
 */
#include "engine/ui/EventSystem.hpp"

#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiSystem.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

FF_INTERFACE_TYPE(IPointerDownHandler, "Engine.IPointerDownHandler") {}
FF_INTERFACE_TYPE(IPointerUpHandler, "Engine.IPointerUpHandler") {}
FF_INTERFACE_TYPE(IPointerClickHandler, "Engine.IPointerClickHandler") {}
FF_INTERFACE_TYPE(IInitializePotentialDragHandler, "Engine.IInitializePotentialDragHandler") {}
FF_INTERFACE_TYPE(IBeginDragHandler, "Engine.IBeginDragHandler") {}
FF_INTERFACE_TYPE(IDragHandler, "Engine.IDragHandler") {}
FF_INTERFACE_TYPE(IEndDragHandler, "Engine.IEndDragHandler") {}

FF_TYPE(EventSystem, "Engine.EventSystem", Behaviour) {
    t.Field("PixelDragThreshold", &EventSystem::PixelDragThreshold);
}

GameObject* EventSystem::CurrentSelected() {
    // Gives null when there is no current world or the world has no UI system.
    World* w = World::Current();
    UiSystem* ui = w ? w->FindSystem<UiSystem>() : nullptr;
    return ui ? ui->Router().Selected() : nullptr;
}

bool ScreenPointToLocalPoint(const RectTransform& rect, const Vector2& screen, const Camera* camera,
                             Vector2& local) {
    const Matrix4 inv = glm::inverse(rect.LocalToWorldMatrix());
    if (!camera) {
        // Without a camera, world coordinates are screen pixels, so the point only has to be taken
        // into the rectangle's local space, at depth 0.
        const Vector4 p = inv * Vector4(screen.x, screen.y, 0, 1);
        local = {p.x, p.y};
        return true;
    }
    const Ray ray = camera->ScreenPointToRay(screen);
    // The origin is transformed with w 1 and the direction with w 0, so translation moves the
    // origin but leaves the direction alone.
    const Vector3 o = Vector3(inv * Vector4(ray.origin, 1));
    const Vector3 d = Vector3(inv * Vector4(ray.direction, 0));
    // A ray parallel to the rectangle's plane never crosses it, and the division below would blow
    // up. On failure local is left unwritten.
    if (std::abs(d.z) < 1e-9f)
        return false;
    // In local space the rectangle lies at z 0. An origin at z -10 with a direction of z 2 meets
    // it at t 5. A negative t puts the plane behind the ray's origin.
    const float t = -o.z / d.z;
    if (t < 0)
        return false;
    const Vector3 p = o + d * t;
    local = {p.x, p.y};
    return true;
}

namespace {

// The canvases and graphics a raycast goes through, kept between raycasts so
// that a pointer event allocates nothing once they have grown.
struct RaycastScratch {
    std::vector<Canvas*> canvases;
    std::vector<UiSystem::Entry> entries;
};

// Hands every raycast target under `screen`, topmost first, to `hit` until it returns false.
template <class Hit> void ForEachRaycastTarget(const Vector2& screen, Hit&& hit) {
    // The vectors are shared by every raycast on this thread, so hit must not start another one:
    // that would refill them while they are being walked. Both callers here only store the result.
    thread_local RaycastScratch scratch;
    std::vector<Canvas*>& canvases = scratch.canvases;
    std::vector<UiSystem::Entry>& entries = scratch.entries;
    Canvas::AllRootCanvases(canvases);
    // Topmost canvas first.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        Camera* cam = canvas->EventCamera();
        // Null stands for screen space in ScreenPointToLocalPoint, so a world-space canvas without
        // a camera has to be skipped rather than tested as if it were an overlay.
        if (canvas->RenderMode == RenderMode::WorldSpace && !cam)
            continue;
        entries.clear();
        UiSystem::CollectGraphics(*canvas, entries);
        // Entries are walked backwards because what is drawn last lies on top.
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            // Two switches must both be on: the one worked out from the canvas groups and the
            // graphic's own.
            if (!e->raycastable || !e->graphic->RaycastTarget)
                continue;
            RectTransform* rt = e->graphic->GetRectTransform();
            if (!rt)
                continue;
            Vector2 local;
            if (!ScreenPointToLocalPoint(*rt, screen, cam, local))
                continue;
            if (!rt->GetRect().Contains(local) || !e->graphic->HitTest(local))
                continue;
            RaycastResult r;
            r.gameObject = Ref<GameObject>(e->graphic->GetGameObject());
            r.graphic = e->graphic;
            r.canvas = canvas;
            r.screenPosition = screen;
            r.worldPosition = rt->TransformPoint(Vector3(local, 0));
            // Returning here leaves both loops, so Raycast stops at the first hit and does not
            // test what lies underneath.
            if (!hit(r))
                return;
        }
    }
}

} // namespace

std::vector<RaycastResult> UiEventRouter::RaycastAll(const Vector2& screen) {
    std::vector<RaycastResult> out;
    RaycastAll(screen, out);
    return out;
}

void UiEventRouter::RaycastAll(const Vector2& screen, std::vector<RaycastResult>& out) {
    out.clear();
    ForEachRaycastTarget(screen, [&](const RaycastResult& r) {
        out.push_back(r);
        return true;
    });
}

RaycastResult UiEventRouter::Raycast(const Vector2& screen) {
    RaycastResult top;
    ForEachRaycastTarget(screen, [&](const RaycastResult& r) {
        top = r;
        return false;
    });
    // When nothing was hit this is still the default result, without a game object.
    return top;
}

void EventSystem::OnEnable() {
    UiSystem::Ensure().Router().SetDragThreshold(PixelDragThreshold);
}

int UiEventRouter::DragThreshold() const {
    return dragThreshold;
}

void UiEventRouter::Reset() {
    pointers.clear();
    held.clear();
    pressCameras.clear();
    selected = nullptr;
}

void UiEventRouter::Process(float now) {
    // Stands in when there is no input system. It goes through the mouse path below, and being
    // static it can be read in place like the real state.
    static const InputSystem::State none;
    World* w = World::Current();
    const InputSystem* input = w ? w->FindSystem<InputSystem>() : nullptr;
    Process(input ? input->GetState() : none, now);
}

void UiEventRouter::Process(const InputSystem::State& in, float now) {
    // The input state is read in place: a copy of the touches would allocate
    // every frame a finger is down.
    samples.clear();
    if (!in.touches.empty()) {
        for (const Touch& t : in.touches) {
            const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            // A cancelled touch counts as released, just like one that ended. The last value says
            // whether the finger is still down, which decides further on if its data is kept.
            samples.push_back({t.fingerId, t.position, t.beganThisFrame, ended, !ended});
        }
    } else {
        // The mouse is read only while there are no touches, and it uses the id -1.
        samples.push_back({-1, in.mousePosition, in.down[0], in.up[0], in.buttons[0]});
    }
    for (const Sample& s : samples) {
        auto [it, fresh] = pointers.try_emplace(s.id);
        PointerEventData& data = it->second;
        data.pointerId = s.id;
        // Must come before the position is overwritten. A pointer seen for the first time has no
        // earlier position, so its delta is zero; one moving from x 100 to 130 gets 30.
        data.delta = fresh ? Vector2(0) : s.position - data.position;
        data.position = s.position;
        // The event data holds a plain camera pointer, so it is taken anew from the Ref each frame
        // and cannot outlive a destroyed camera.
        data.pressEventCamera = pressCameras[s.id].Get();
        // The graphic and canvas are plain pointers as well. They are dropped once the hit object
        // is gone, before a handler could follow them.
        for (RaycastResult* r : {&data.pointerPressRaycast, &data.pointerCurrentRaycast})
            if (!r->gameObject)
                r->graphic = nullptr, r->canvas = nullptr;
        // A pointer that is neither pressed nor held only needs tracking (the mouse hovering).
        if (!s.pressed && !s.released && !held[s.id] && s.id != -1)
            continue;
        // A hovering mouse gets this far but is not raycast, so its current hit stays that of the
        // last press, hold or release.
        if (s.pressed || s.released || held[s.id])
            data.pointerCurrentRaycast = Raycast(s.position);
        ProcessPointer(data, s.pressed, s.released, now);
    }
    // Fingers that lifted are forgotten; the mouse stays.
    for (auto it = pointers.begin(); it != pointers.end();) {
        const int id = it->first;
        // The samples are this frame's touches as they were before any handler ran.
        const bool stillThere = id == -1 || std::any_of(samples.begin(), samples.end(), [&](const Sample& t) {
                                    return t.id == id && t.down;
                                });
        if (!stillThere) {
            held.erase(id);
            pressCameras.erase(id);
            it = pointers.erase(it);
        } else
            ++it;
    }
}

void UiEventRouter::ProcessPointer(PointerEventData& data, bool pressed, bool released, float now) {
    // Both flags can be set in one frame. The press then runs first, so a quick tap still gives a
    // complete press, release and click.
    if (pressed)
        Press(data, now);
    if (released) {
        Release(data);
        return;
    }
    if (held[data.pointerId] && data.IsPointerMoving())
        Drag(data);
}

void UiEventRouter::Press(PointerEventData& data, float now) {
    GameObject* over = data.pointerCurrentRaycast.gameObject.Get();
    held[data.pointerId] = true;
    data.eligibleForClick = true;
    data.delta = Vector2(0);
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    // The hit is copied because the current raycast follows the pointer, while the press raycast
    // has to stay where the press began.
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    data.pressEventCamera =
        data.pointerCurrentRaycast.canvas ? data.pointerCurrentRaycast.canvas->EventCamera() : nullptr;
    pressCameras[data.pointerId] = Ref<Camera>(data.pressEventCamera);

    GameObject* newPressed = nullptr;
    // An object that handles only clicks has no down handler, so it is looked for separately.
    // Without that it would not become the pressed object and Release could not click it.
    FindHandler<IPointerDownHandler>(over, &newPressed);
    if (newPressed)
        EventDispatch::Execute<IPointerDownHandler>(newPressed,
                                                    [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    else
        FindHandler<IPointerClickHandler>(over, &newPressed);
    if (newPressed && newPressed == data.pointerPress.Get() && now - data.clickTime < 0.3f)
        ++data.clickCount;
    else
        data.clickCount = 1;
    data.clickTime = now;
    data.pointerPress = Ref<GameObject>(newPressed);
    data.rawPointerPress = Ref<GameObject>(over);
    // A press that finds no handler leaves the previous selection in place.
    if (newPressed)
        selected = Ref<GameObject>(newPressed);

    GameObject* dragTarget = nullptr;
    // The drag target is searched for independently of the pressed object, so a press can go to
    // one object and the drag to another.
    FindHandler<IDragHandler>(over, &dragTarget);
    data.pointerDrag = Ref<GameObject>(dragTarget);
    if (dragTarget)
        EventDispatch::Execute<IInitializePotentialDragHandler>(
            dragTarget, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
}

void UiEventRouter::Release(PointerEventData& data) {
    GameObject* over = data.pointerCurrentRaycast.gameObject.Get();
    held[data.pointerId] = false;
    // The order is pointer up, click, end of drag, and then the clearing of the press state, so
    // handlers still see that state. Each reference is looked up just before its call, since an
    // earlier handler may have destroyed the object.
    if (GameObject* p = data.pointerPress.Get())
        EventDispatch::Execute<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    GameObject* clickTarget = nullptr;
    FindHandler<IPointerClickHandler>(over, &clickTarget);
    // A click needs the release to land on the same object that took the press. Drag clears the
    // eligibility when another object takes over.
    if (GameObject* p = data.pointerPress.Get(); p && p == clickTarget && data.eligibleForClick)
        EventDispatch::Execute<IPointerClickHandler>(
            p, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    // Only a drag that really began gets an end event; a press that stayed under the threshold
    // does not.
    if (GameObject* d = data.pointerDrag.Get(); d && data.dragging)
        EventDispatch::Execute<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    data.pointerDrag = nullptr;
    data.dragging = false;
}

// A held pointer that moves: past the threshold it drags what it pressed.
void UiEventRouter::Drag(PointerEventData& data) {
    GameObject* drag = data.pointerDrag.Get();
    if (!drag)
        return;
    if (!data.dragging) {
        const float threshold = static_cast<float>(DragThreshold());
        const Vector2 moved = data.position - data.pressPosition;
        // Squared lengths are compared to avoid a square root. With a threshold of 10, a move of
        // (6, 8) gives 100 and starts the drag. A handler can turn the threshold off during
        // OnInitializePotentialDrag, and then the first movement is enough.
        if (!data.useDragThreshold || glm::dot(moved, moved) >= threshold * threshold) {
            EventDispatch::Execute<IBeginDragHandler>(drag,
                                                      [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
            // Set after the begin event, so OnBeginDrag still sees dragging as false. The code
            // then carries on, and the first OnDrag follows in the same call.
            data.dragging = true;
        }
    }
    if (!data.dragging)
        return;
    // A drag that is not the pressed object's own ends its press: no click follows.
    if (GameObject* p = data.pointerPress.Get(); p && p != drag) {
        EventDispatch::Execute<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        // Clearing the press also keeps Release from sending a second pointer up to the object
        // that has just received one here.
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    // The target is looked up again because the handlers called above may have destroyed it or
    // changed pointerDrag.
    if (GameObject* d = data.pointerDrag.Get())
        EventDispatch::Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data); });
}

} // namespace Engine

#pragma once
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Math.hpp"
#include "engine/core/world/World.hpp"
#include "engine/input/Input.hpp"

#include <map>
#include <vector>

namespace Engine {

class Camera;
class Canvas;
class Graphic;

struct RaycastResult {
    Ref<GameObject> gameObject;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    Vector2 screenPosition{0};
    Vector3 worldPosition{0};
    bool IsValid() const { return static_cast<bool>(gameObject); }
};

// The state of one pointer (the mouse: id -1; a finger: its id) as handlers
// see it. Positions are screen pixels from the lower left corner.
class PointerEventData {
public:
    int pointerId = -1;
    Vector2 position{0};
    Vector2 delta{0};
    Vector2 pressPosition{0};
    // False: a drag starts with the first movement (set by a handler in
    // OnInitializePotentialDrag).
    bool useDragThreshold = true;
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    float clickTime = 0;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> pointerPress;    // the object that took the press
    Ref<GameObject> rawPointerPress; // what was under the pointer at the press
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // The camera of the pressed canvas (none for screen-space canvases).
    Camera* pressEventCamera = nullptr;
    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

// Handler interfaces a component implements (and declares with
// .Implements<...>() in its type registration) to receive pointer events on
// its object or any descendant that is a raycast target.
class IPointerDownHandler {
    FF_INTERFACE(IPointerDownHandler)
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
    FF_INTERFACE(IPointerUpHandler)
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
    FF_INTERFACE(IPointerClickHandler)
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler {
    FF_INTERFACE(IInitializePotentialDragHandler)
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
    FF_INTERFACE(IBeginDragHandler)
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
    FF_INTERFACE(IDragHandler)
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
    FF_INTERFACE(IEndDragHandler)
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

// Optional scene component with the event system's settings; without one the
// defaults apply.
class EventSystem : public Behaviour {
    FF_OBJECT(EventSystem)
public:
    int PixelDragThreshold = 10;
    // The object last pressed (the "selected" object).
    static GameObject* CurrentSelected();

protected:
    void OnEnable() override;
};

// Routes the pointers of the input state to the topmost raycast target each
// frame, before the behaviours' Update.
class UiEventRouter {
public:
    // Routes the pointers of the current world's input system.
    void Process(float unscaledTime);
    void Process(const InputSystem::State& input, float unscaledTime);
    void Reset();
    // Every raycast target under a screen position, topmost first.
    static std::vector<RaycastResult> RaycastAll(const Vector2& screen);
    // The same into `out` (cleared first), which keeps its capacity for the next call.
    static void RaycastAll(const Vector2& screen, std::vector<RaycastResult>& out);
    // The topmost raycast target under a screen position (invalid: none).
    static RaycastResult Raycast(const Vector2& screen);
    int DragThreshold() const;
    // Pointers currently tracked (pressed or hovering).
    const std::map<int, PointerEventData>& Pointers() const { return pointers; }
    GameObject* Selected() const { return selected.Get(); }
    void SetDragThreshold(int pixels) { dragThreshold = pixels < 0 ? 0 : pixels; }

private:
    void ProcessPointer(PointerEventData& data, bool pressed, bool released, float now);
    void Press(PointerEventData& data, float now);
    void Release(PointerEventData& data);
    void Drag(PointerEventData& data);
    struct Sample {
        int id;
        Vector2 position;
        bool pressed, released, down;
    };
    std::vector<Sample> samples; // this frame's pointers, kept so that a frame allocates nothing
    std::map<int, PointerEventData> pointers;
    std::map<int, bool> held;
    // What pressEventCamera and the press raycast point at may go while the
    // pointer is still down; these weak handles tell.
    std::map<int, Ref<Camera>> pressCameras;
    Ref<GameObject> selected;
    int dragThreshold = 10;
};

// A screen point in the rectangle's own space (pivot at the origin): through
// the inverse transform for screen-space canvases (no camera), or where the
// camera's ray meets the rectangle's plane; false when the ray misses it.
bool ScreenPointToLocalPoint(const RectTransform& rect, const Vector2& screen, const Camera* camera,
                             Vector2& local);

// Finds the component of `go` or its nearest ancestor that implements H.
template <class H> H* FindHandler(GameObject* go, GameObject** owner = nullptr);

namespace EventDispatch {
// Calls `fn` on every enabled component of `go` implementing H; true if any.
template <class H, class F> bool Execute(GameObject* go, F&& fn);
} // namespace EventDispatch

} // namespace Engine

// ---------------------------------------------------------------------------
namespace Engine {

namespace detail {
template <class H> H* AsHandler(Component* c) {
    if (!c || c->IsMissing())
        return nullptr;
    if (H* h = c->template As<H>())
        return h;
    // A class that forgot to declare the interface in its registration still gets its events.
    return dynamic_cast<H*>(c);
}
inline bool ReceivesEvents(Component* c) {
    return c->IsEnabledSelf() && c->GetGameObject()->IsActiveInHierarchy();
}
} // namespace detail

template <class H> H* FindHandler(GameObject* go, GameObject** owner) {
    for (GameObject* g = go; g;) {
        for (auto& c : g->Components())
            if (detail::ReceivesEvents(c.get()))
                if (H* h = detail::AsHandler<H>(c.get())) {
                    if (owner)
                        *owner = g;
                    return h;
                }
        Transform* p = g->GetTransform()->GetParent();
        g = p ? p->GetGameObject() : nullptr;
    }
    if (owner)
        *owner = nullptr;
    return nullptr;
}

namespace EventDispatch {
template <class H, class F> bool Execute(GameObject* go, F&& fn) {
    if (!go)
        return false;
    std::vector<Ref<Component>> targets;
    for (auto& c : go->Components())
        if (detail::ReceivesEvents(c.get()) && detail::AsHandler<H>(c.get()))
            targets.emplace_back(c.get());
    for (auto& r : targets)
        if (Component* c = r.Get())
            if (detail::ReceivesEvents(c))
                fn(*detail::AsHandler<H>(c));
    return !targets.empty();
}
} // namespace EventDispatch

} // namespace Engine

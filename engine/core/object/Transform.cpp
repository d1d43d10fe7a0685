/*
 * Keeps each object's pose relative to its parent and derives world poses by walking up the parent
 * chain. Setters write the local pose, then call Invalidate, which marks the cached matrices of
 * the whole subtree stale; LocalToWorldMatrix rebuilds them when next asked. World-space setters
 * first turn their argument into local terms. Parent links, child lists and stored sibling places
 * change together in SetParent and SetSiblingIndex. Rectangles add a layout pass that computes
 * local x and y from anchors, pivot and sizes, then runs down through child rectangles.
 */
#include "engine/core/object/Transform.hpp"

#include "engine/core/detail/SceneRegistry.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>

namespace Engine {

// Loading writes these members directly, past the setters, so OnSettingsLoaded has to normalize
// and invalidate afterwards.
FF_TYPE(Transform, "Engine.Transform", Component) {
    t.Field("Position", &Transform::localPosition)
        .Field("Rotation", &Transform::localRotation)
        .Field("Scale", &Transform::localScale);
}

FF_TYPE(RectTransform, "Engine.RectTransform", Transform) {
    t.Field("AnchorMin", &RectTransform::anchorMin)
        .Field("AnchorMax", &RectTransform::anchorMax)
        .Field("Pivot", &RectTransform::pivot)
        .Field("SizeDelta", &RectTransform::sizeDelta)
        .Field("AnchoredPosition", &RectTransform::anchoredPosition);
}

// Visits the subtree even where it is already dirty: hasChanged and poseVersion must move on each
// change, not just on the first one since the matrix was last read.
void Transform::Invalidate() {
    worldDirty = true;
    hasChanged = true;
    ++poseVersion;
    for (Transform* c : children)
        c->Invalidate();
}

void Transform::MarkDirty() {
    Invalidate();
}

// A loaded quaternion may not have unit length, and WorldToLocalPoint needs one, as it uses the
// conjugate for the inverse.
void Transform::OnSettingsLoaded(const Component*) {
    localRotation = glm::normalize(localRotation);
    Invalidate();
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition = p;
    Invalidate();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation = glm::normalize(q);
    Invalidate();
}

void Transform::SetLocalScale(const Vector3& s) {
    localScale = s;
    Invalidate();
}

// Worked out from the quaternion, so the angles can differ from those that were set and still mean
// the same rotation.
Vector3 Transform::GetLocalEulerAngles() const {
    return glm::degrees(glm::eulerAngles(localRotation));
}

void Transform::SetLocalEulerAngles(const Vector3& d) {
    SetLocalRotation(EulerDegrees(d));
}

// Dirty parents rebuild themselves first, up to the nearest one still good. The reference is to
// the cached member: a rebuild after a later change overwrites it, so copy it to keep an old pose.
const Matrix4& Transform::LocalToWorldMatrix() const {
    if (worldDirty) {
        // A point is scaled, then rotated, then moved: with no rotation, position 10 and scale 2,
        // a local x of 3 lands at 16.
        Matrix4 local = glm::translate(Matrix4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                        glm::scale(Matrix4(1.0f), localScale);
        world = parent ? parent->LocalToWorldMatrix() * local : local;
        worldDirty = false;
    }
    return world;
}

Matrix4 Transform::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

Vector3 Transform::GetPosition() const {
    return Vector3(LocalToWorldMatrix()[3]);
}

// The recursion brings the point into the parent's space, then this level takes off its position,
// rotation and scale in that order. With no rotation, position 10 and scale 2, a parent-space x of
// 14 gives (14 - 10) / 2 = 2.
Vector3 Transform::WorldToLocalPoint(const Vector3& p) const {
    const Vector3 inParent = parent ? parent->WorldToLocalPoint(p) : p;
    const Vector3 v = glm::conjugate(localRotation) * (inParent - localPosition);
    // A zero scale squashes an axis: nothing on it can be told apart, so it maps to 0.
    return Vector3(localScale.x != 0 ? v.x / localScale.x : 0.0f,
                   localScale.y != 0 ? v.y / localScale.y : 0.0f,
                   localScale.z != 0 ? v.z / localScale.z : 0.0f);
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent ? parent->WorldToLocalPoint(p) : p);
}

// Multiplies the local rotations along the chain instead of reading the matrix, where scale is
// mixed in. Normalizing at each level keeps rounding errors from building up.
Quaternion Transform::GetRotation() const {
    return parent ? glm::normalize(parent->GetRotation() * localRotation) : localRotation;
}

// The world rotation is parent * local, so the parent's inverse goes on the left.
void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(parent ? glm::inverse(parent->GetRotation()) * q : q);
}

Vector3 Transform::GetEulerAngles() const {
    return glm::degrees(glm::eulerAngles(GetRotation()));
}
void Transform::SetEulerAngles(const Vector3& d) {
    SetRotation(EulerDegrees(d));
}

// Multiplies scales axis by axis and ignores rotations between levels. A child turned 90 degrees
// about z under a parent scaled (2, 1, 1) still reports the 2 on x, though its own y axis is the
// one stretched.
Vector3 Transform::GetLossyScale() const {
    return parent ? parent->GetLossyScale() * localScale : localScale;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetRotation(q);
    SetPosition(p);
}

// Without worldSpace the step follows the object's own axes, turned but not scaled, so a length of
// 1 is one world unit.
void Transform::Translate(const Vector3& d, bool worldSpace) {
    SetPosition(GetPosition() + (worldSpace ? d : GetRotation() * d));
}

void Transform::Rotate(const Vector3& e, bool worldSpace) {
    const Quaternion r = EulerDegrees(e);
    // A factor on the left turns about the world axes, one on the right about the object's own.
    if (worldSpace)
        SetRotation(r * GetRotation());
    else
        SetLocalRotation(localRotation * r);
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    const Vector3 dir = target - GetPosition();
    // A target at the object's own position gives no direction to normalize, so the rotation stays
    // as it was.
    if (glm::length(dir) < 1e-6f)
        return;
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(LocalToWorldMatrix() * Vector4(p, 1.0f));
}
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return WorldToLocalPoint(p);
}
Vector3 Transform::TransformDirection(const Vector3& d) const {
    return GetRotation() * d;
}
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return glm::inverse(GetRotation()) * d;
}

Transform* Transform::GetRoot() const {
    const Transform* t = this;
    while (t->parent)
        t = t->parent;
    return const_cast<Transform*>(t);
}

void Transform::AppendChild(Transform* child) {
    child->siblingPlace = children.size();
    children.push_back(child);
}

// Needs a parent. Returns the list's size when this transform is not in it, which callers test
// before erasing.
size_t Transform::PlaceInParent() const {
    const auto& sib = parent->children;
    if (siblingPlace < sib.size() && sib[siblingPlace] == this)
        return siblingPlace;
    const auto it = std::find(sib.begin(), sib.end(), this);
    siblingPlace = static_cast<size_t>(it - sib.begin());
    return siblingPlace;
}

// Places before `from` must already be right.
void Transform::RenumberChildren(size_t from) {
    for (size_t i = from; i < children.size(); ++i)
        children[i]->siblingPlace = i;
}

// Cuts the links on both sides but leaves the cached pose alone; SetParent invalidates it once the
// new links stand.
void Transform::DetachFromParent() {
    if (!parent)
        return;
    auto& sib = parent->children;
    const size_t at = PlaceInParent();
    if (at < sib.size()) {
        sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(at));
        parent->RenumberChildren(at);
    }
    parent = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent)
        return;
    // A cycle would leave the walks up the parents, and Invalidate going down, without an end.
    if (newParent && (newParent == this || newParent->IsChildOf(this)))
        return; // would make a cycle
    GameObject* go = GetGameObject();
    // Activity and world pose are read while the old links stand; after the detach they could not
    // be worked out from the old parent.
    const bool wasActive = go->IsActiveInHierarchy();
    const Vector3 pos = GetPosition();
    const Quaternion rot = GetRotation();
    const Vector3 scale = GetLossyScale();
    Transform* old = parent;
    ++hierarchyVersion;
    DetachFromParent();
    parent = newParent;
    if (parent)
        parent->AppendChild(this);
    // Otherwise the local values stay, and the object moves to wherever they put it under the new
    // parent.
    if (worldPositionStays) {
        worldDirty = true;
        localPosition = parent ? parent->WorldToLocalPoint(pos) : pos;
        localRotation = parent ? glm::normalize(glm::inverse(parent->GetRotation()) * rot) : rot;
        const Vector3 ps = parent ? parent->GetLossyScale() : Vector3(1);
        // A world scale of 6 under a parent scale of 2 gives a local 3. Where the parent's scale
        // is 0 no local value can restore it, so the world value is taken as it is.
        localScale = Vector3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                             ps.z != 0 ? scale.z / ps.z : scale.z);
    }
    Invalidate();
    if (World* w = World::Current())
        w->OnParentChanged(go, old, wasActive);
    OnHierarchyChanged();
}

// A root's place comes from its scene's list of roots; with no world, no scene or no entry there,
// it is 0.
int Transform::GetSiblingIndex() const {
    if (!parent) {
        if (World* w = World::Current())
            if (auto* sd = w->Scenes().Find(GetGameObject()->SceneHandle())) {
                const size_t at = World::RootPlace(sd->roots, GetGameObject());
                return at == sd->roots.size() ? 0 : static_cast<int>(at);
            }
        return 0;
    }
    return static_cast<int>(PlaceInParent());
}

void Transform::SetSiblingIndex(int index) {
    ChildList* list = parent ? &parent->children : nullptr;
    if (list) {
        const size_t at = PlaceInParent();
        if (at < list->size())
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(at));
        // Clamped after the removal, so the list's size is itself a valid index and means last. In
        // A, B, C, moving A to 2 leaves B, C and inserts at the end: B, C, A.
        index = std::clamp(index, 0, static_cast<int>(list->size()));
        list->insert(list->begin() + index, this);
        // Places below both the old and the new position have not shifted.
        parent->RenumberChildren(std::min(at, static_cast<size_t>(index)));
    } else if (World* w = World::Current()) {
        if (auto* sd = w->Scenes().Find(GetGameObject()->SceneHandle())) {
            auto& r = sd->roots;
            const size_t at = World::RootPlace(r, GetGameObject());
            if (at < r.size())
                r.erase(r.begin() + static_cast<std::ptrdiff_t>(at));
            index = std::clamp(index, 0, static_cast<int>(r.size()));
            r.insert(r.begin() + index, GetGameObject());
            World::RenumberRoots(r, std::min(at, static_cast<size_t>(index)));
        }
    }
    OnHierarchyChanged();
}

void Transform::SetAsLastSibling() {
    // Relies on the clamp in SetSiblingIndex to bring the index down to the end of the list.
    SetSiblingIndex(1 << 30);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

// A transform counts as a child of itself; a null `other` gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent)
        if (t == other)
            return true;
    return false;
}

// An empty path gives this transform. Each step takes the first child of that name and does not go
// back: with two children "A", "A/B" fails if just the second has a "B".
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children)
            if (c->GetGameObject()->GetName() == part) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// ---------------------------------------------------------------------------

Vector2 RectTransform::ParentSize() const {
    if (auto* p = dynamic_cast<const RectTransform*>(GetParent()))
        return p->GetRect().Size();
    return hasRootSize ? rootSize : sizeDelta;
}

Vector2 RectTransform::ParentPivot() const {
    if (auto* p = dynamic_cast<const RectTransform*>(GetParent()))
        return p->pivot;
    return {0.5f, 0.5f};
}

// Nothing is cached: the size is worked out up the chain of parent rectangles on each call. A root
// size replaces both anchors and sizeDelta.
RectTransform::Rect RectTransform::GetRect() const {
    Vector2 size;
    if (!dynamic_cast<const RectTransform*>(GetParent()) && hasRootSize)
        size = rootSize;
    else {
        const Vector2 ps = ParentSize();
        // Anchors 0 and 1 in a parent 800 wide, with a sizeDelta of -20, give 780.
        size = (anchorMax - anchorMin) * ps + sizeDelta;
    }
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

void RectTransform::UpdateLayout() {
    if (auto* p = dynamic_cast<const RectTransform*>(GetParent())) {
        const Rect pr = p->GetRect();
        const Vector2 amin = pr.Min() + anchorMin * pr.Size();
        const Vector2 amax = pr.Min() + anchorMax * pr.Size();
        // The anchor point lies between the anchors at the fraction given by the pivot: from -400
        // to 400 with pivot 0.5 it is 0.
        const Vector2 ref = amin + (amax - amin) * pivot;
        // Takes in moves made through the transform before overwriting them: laid out at x 10 and
        // since moved to 15, the anchored x grows by 5.
        if (laidOut)
            anchoredPosition += Vector2(localPosition.x, localPosition.y) - laidOutPosition;
        const Vector2 lp = ref + anchoredPosition;
        localPosition.x = lp.x;
        localPosition.y = lp.y;
        laidOutPosition = lp;
        laidOut = true;
    } else {
        // With no parent rectangle the local position is left alone, and the next layout under one
        // takes anchoredPosition as it stands.
        laidOut = false;
    }
    Invalidate();
    // A plain Transform child ends the pass, as rectangles below it do not take their size from
    // this one.
    for (Transform* c : Children())
        if (auto* rc = dynamic_cast<RectTransform*>(c))
            rc->UpdateLayout();
}

void RectTransform::SetAnchoredPosition(const Vector2& p) {
    anchoredPosition = p;
    laidOut = false; // the new anchored position wins over any move since the last layout
    UpdateLayout();
}

// Adds the same difference UpdateLayout would take in, without storing it.
Vector2 RectTransform::GetAnchoredPosition() const {
    if (!laidOut || !dynamic_cast<const RectTransform*>(GetParent()))
        return anchoredPosition;
    return anchoredPosition + Vector2(localPosition.x, localPosition.y) - laidOutPosition;
}
void RectTransform::SetSizeDelta(const Vector2& s) {
    sizeDelta = s;
    UpdateLayout();
}
void RectTransform::SetAnchors(const Vector2& mn, const Vector2& mx) {
    anchorMin = mn;
    anchorMax = mx;
    UpdateLayout();
}
void RectTransform::SetPivot(const Vector2& p) {
    pivot = p;
    UpdateLayout();
}

void RectTransform::SetOffsets(const Vector2& offsetMin, const Vector2& offsetMax) {
    // offsetMin = anchoredPosition - sizeDelta * pivot; offsetMax = anchoredPosition + sizeDelta * (1 -
    // pivot)
    sizeDelta = offsetMax - offsetMin;
    // Offsets 10 and -10 with pivot 0.5 give a sizeDelta of -20 and an anchored position of 10 -
    // 10 = 0.
    anchoredPosition = offsetMin + sizeDelta * pivot;
    laidOut = false;
    UpdateLayout();
}

Vector2 RectTransform::OffsetMin() const {
    return anchoredPosition - sizeDelta * pivot;
}
Vector2 RectTransform::OffsetMax() const {
    return anchoredPosition + sizeDelta * (Vector2(1) - pivot);
}

// Under a parent rectangle the size is stored but has no effect on GetRect.
void RectTransform::SetRootSize(const Vector2& size) {
    rootSize = size;
    hasRootSize = true;
    UpdateLayout();
}

void RectTransform::ClearRootSize() {
    hasRootSize = false;
    UpdateLayout();
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    const Rect r = GetRect();
    const Matrix4& m = LocalToWorldMatrix();
    out[0] = Vector3(m * Vector4(r.x, r.y, 0, 1));
    out[1] = Vector3(m * Vector4(r.x, r.y + r.height, 0, 1));
    out[2] = Vector3(m * Vector4(r.x + r.width, r.y + r.height, 0, 1));
    out[3] = Vector3(m * Vector4(r.x + r.width, r.y, 0, 1));
}

RectTransform::Rect RectTransform::GetWorldRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    // Starts from a real corner, since bounds started at 0 would wrongly take in the origin. A 100
    // by 100 square turned 45 degrees about z gives about 141 by 141.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& v : c) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The base goes first, so the rotation is normalized before the layout invalidates the pose again.
void RectTransform::OnSettingsLoaded(const Component* source) {
    Transform::OnSettingsLoaded(source);
    UpdateLayout();
}

// A new parent means another rectangle to measure the anchors against; SetSiblingIndex also ends
// here.
void RectTransform::OnHierarchyChanged() {
    UpdateLayout();
}

} // namespace Engine

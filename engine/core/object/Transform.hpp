#pragma once
#include "engine/core/object/Component.hpp"
#include "engine/core/util/Math.hpp"

#include <string_view>
#include <vector>

namespace Engine {

// Position, rotation and scale relative to the parent, and the hierarchy
// itself: children in sibling order. Every scene object has exactly one, as
// its first component.
class Transform : public Component {
    FF_OBJECT(Transform)
public:
    Transform() = default;

    Vector3 GetLocalPosition() const { return localPosition; }
    void SetLocalPosition(const Vector3& p);
    Quaternion GetLocalRotation() const { return localRotation; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 GetLocalScale() const { return localScale; }
    void SetLocalScale(const Vector3& s);
    Vector3 GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);

    Vector3 GetPosition() const;
    void SetPosition(const Vector3& p);
    Quaternion GetRotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 GetEulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    Vector3 GetLossyScale() const;
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 Forward() const { return GetRotation() * Vector3(0, 0, 1); }
    Vector3 Up() const { return GetRotation() * Vector3(0, 1, 0); }
    Vector3 Right() const { return GetRotation() * Vector3(1, 0, 0); }

    void Translate(const Vector3& delta, bool worldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void LookAt(const Vector3& target, const Vector3& up = Vector3(0, 1, 0));

    const Matrix4& LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;

    Transform* GetParent() const { return parent; }
    // Moves this object under `newParent` (none: to the root of its scene),
    // as the last sibling. With worldPositionStays the world pose is kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* GetRoot() const;
    int GetChildCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int index) const { return children.at(static_cast<size_t>(index)); }
    // The list's room comes from the memory of freed lists (see Recycler).
    using ChildList = std::vector<Transform*, Recycler::Allocator<Transform*>>;
    const ChildList& Children() const { return children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Transform* other) const;
    // Descendant by "Child/Grandchild" path; none when absent.
    Transform* Find(std::string_view path) const;

    // Set whenever the pose of this transform changes, directly or through a
    // parent; whoever watches it clears it.
    bool hasChanged = true;
    // Increments on every change of the world pose of this transform.
    uint64_t PoseVersion() const { return poseVersion; }
    // Moves on every change of parent anywhere, so that whoever caches
    // something found by walking up a hierarchy knows when to walk again.
    static uint64_t HierarchyVersion() { return hierarchyVersion; }

    // Called after settings were written directly.
    void MarkDirty();

protected:
    void OnSettingsLoaded(const Component* source) override;
    virtual void OnHierarchyChanged() {}

    void Invalidate();

    Vector3 localPosition{0, 0, 0};
    Quaternion localRotation{1, 0, 0, 0};
    Vector3 localScale{1, 1, 1};

private:
    friend class GameObject;
    friend class World;
    friend struct StagingAccess;
    void DetachFromParent();
    // Adds `child` (whose parent is already this) as the last sibling.
    void AppendChild(Transform* child);
    // Where this transform stands among its parent's children. The stored
    // place is checked, and found again when a list was changed behind its
    // back, so that the common case (removing the last child) costs the same
    // however many siblings there are.
    size_t PlaceInParent() const;
    void RenumberChildren(size_t from);
    // The point in this transform's local space, through the local poses of
    // the chain instead of a matrix inverse.
    Vector3 WorldToLocalPoint(const Vector3& p) const;

    Transform* parent = nullptr;
    ChildList children;
    mutable size_t siblingPlace = 0;
    static inline uint64_t hierarchyVersion = 0;
    mutable Matrix4 world{1.0f};
    mutable bool worldDirty = true;
    uint64_t poseVersion = 0;
};

// A transform laid out in a rectangle of its parent rectangle: anchors (as
// fractions of the parent rectangle), pivot (as a fraction of its own), the
// size relative to the anchors and the pivot's offset from the anchor point.
class RectTransform : public Transform {
    FF_OBJECT(RectTransform)
public:
    RectTransform() = default;

    struct Rect {
        float x = 0, y = 0, width = 0, height = 0; // x, y: the lower left corner
        Vector2 Min() const { return {x, y}; }
        Vector2 Max() const { return {x + width, y + height}; }
        Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
        Vector2 Size() const { return {width, height}; }
        bool Contains(const Vector2& p) const {
            return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
        }
    };

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};
    Vector2 anchoredPosition{0, 0};

    void SetAnchoredPosition(const Vector2& p);
    // The anchored position, counting moves made through the transform
    // (SetPosition, SetLocalPosition) since the last layout.
    Vector2 GetAnchoredPosition() const;
    void SetSizeDelta(const Vector2& s);
    void SetAnchors(const Vector2& min, const Vector2& max);
    void SetPivot(const Vector2& p);
    // Stretch to the parent's rectangle with edge insets (left, bottom) and (right, top).
    void SetOffsets(const Vector2& offsetMin, const Vector2& offsetMax);
    Vector2 OffsetMin() const;
    Vector2 OffsetMax() const;

    // The size the root rectangle takes when there is no parent rectangle
    // (a canvas sets it to the screen's size in canvas units).
    void SetRootSize(const Vector2& size);
    // Back to sizing from SizeDelta (a canvas that stopped covering the screen).
    void ClearRootSize();
    bool HasRootSize() const { return hasRootSize; }

    // This rectangle in its own local space (the pivot at the origin).
    Rect GetRect() const;
    // The four corners in world space: lower left, upper left, upper right, lower right.
    void GetWorldCorners(Vector3 out[4]) const;
    // Axis-aligned bounds of the world corners, projected on the XY plane.
    Rect GetWorldRect() const;

    // Recomputes the local position from the layout; done on every change of
    // this rectangle or its parent's.
    void UpdateLayout();

protected:
    void OnSettingsLoaded(const Component* source) override;
    void OnHierarchyChanged() override;

private:
    Vector2 ParentSize() const;
    Vector2 ParentPivot() const;
    Vector2 rootSize{0, 0};
    bool hasRootSize = false;
    // Where the last layout put the local position: a difference found at the
    // next layout is a move made through the transform, and shifts the anchored
    // position instead of being undone.
    Vector2 laidOutPosition{0, 0};
    bool laidOut = false;
};

} // namespace Engine

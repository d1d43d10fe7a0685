#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/Math.hpp"

#include <vector>

namespace Engine {

struct Ray {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A perspective camera looking along its transform's forward (+Z). It clears
// to `ClearColor`, or paints a vertical gradient from `SkyBottom` to `SkyTop`.
// Cameras draw in order of `Depth`, lowest first; only the first paints the
// background, later ones draw over its picture.
class Camera : public Behaviour {
    FF_OBJECT(Camera)
public:
    float FieldOfView = 60.0f; // vertical, degrees
    float NearClip = 0.3f;
    float FarClip = 1000.0f;
    Color ClearColor{0.19f, 0.30f, 0.47f, 1.0f};
    bool UseSkyGradient = false;
    Color SkyTop{0.35f, 0.55f, 0.9f, 1.0f};
    Color SkyBottom{0.85f, 0.92f, 1.0f, 1.0f};
    float Depth = 0;
    int CullingMask = -1; // bit per layer

    // The camera tagged "MainCamera", else the first enabled camera; none without cameras.
    static Camera* Main();
    // Enabled cameras on active objects, in drawing order.
    static std::vector<Camera*> AllCameras();

    // The far clip in force: FarClip, capped by the quality level.
    float EffectiveFarClip() const;
    float Aspect() const;
    Matrix4 ViewMatrix() const;
    // OpenGL clip space; the view matrix already turns the left-handed world
    // (Z forward) into the right-handed eye space the projection expects.
    Matrix4 ProjectionMatrix() const;
    Matrix4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }

    // Screen points are pixels from the lower left corner; z is the distance
    // along the camera's forward.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Ray ScreenPointToRay(const Vector2& screen) const;

    ~Camera() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine

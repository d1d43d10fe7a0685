/*
 * Keeps enabled cameras in a shared registry and does the maths between world space and screen
 * pixels. Enabling and disabling a camera adds it to and removes it from the registry, which Main
 * and AllCameras read to pick or order cameras by depth. The view and projection matrices combine
 * into the one that WorldToScreenPoint applies and ScreenPointToRay inverts; ScreenToWorldPoint
 * builds on that ray.
 */
#include "engine/render/Camera.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/Screen.hpp"
#include "engine/render/detail/RenderRegistry.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace Engine {

FF_TYPE(Camera, "Engine.Camera", Behaviour) {
    t.Field("FieldOfView", &Camera::FieldOfView)
        .Field("NearClip", &Camera::NearClip)
        .Field("FarClip", &Camera::FarClip)
        .Field("ClearColor", &Camera::ClearColor)
        .Field("UseSkyGradient", &Camera::UseSkyGradient)
        .Field("SkyTop", &Camera::SkyTop)
        .Field("SkyBottom", &Camera::SkyBottom)
        .Field("Depth", &Camera::Depth)
        .Field("CullingMask", &Camera::CullingMask);
}

RenderRegistry& RenderRegistry::Get() {
    static RenderRegistry r;
    return r;
}

Camera::~Camera() {
    // The registry holds plain pointers that Main and AllCameras dereference, so a destroyed
    // camera must not stay in it.
    RenderRegistry::Remove(RenderRegistry::Get().cameras, this);
}
void Camera::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().cameras, this);
}
void Camera::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().cameras, this);
}

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> out;
    for (Camera* c : RenderRegistry::Get().cameras)
        if (c->IsActiveAndEnabled())
            out.push_back(c);
    // Stable, so cameras of equal depth stay in registry order, which matches the strict
    // comparisons in Main.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->Depth < b->Depth; });
    return out;
}

Camera* Camera::Main() {
    // The order of AllCameras (by depth, ties in registration order) in one pass
    // without a list: asked every frame by the audio listener and the UI.
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    for (Camera* c : RenderRegistry::Get().cameras) {
        if (!c->IsActiveAndEnabled())
            continue;
        if (!first || c->Depth < first->Depth)
            first = c;
        // The depth test comes first, so the tag is compared only for a camera that would win.
        if ((!tagged || c->Depth < tagged->Depth) && c->GetGameObject()->CompareTag("MainCamera"))
            tagged = c;
    }
    return tagged ? tagged : first;
}

// A cap of zero or less means no cap. The result stays beyond the near clip: FarClip 0.1 with
// NearClip 0.3 gives 0.301, which keeps the projection's depth range from collapsing.
float Camera::EffectiveFarClip() const {
    const float cap = QualitySettings::Current().FarClip;
    float f = FarClip;
    if (cap > 0)
        f = std::min(f, cap);
    return std::max(f, NearClip + 0.001f);
}

float Camera::Aspect() const {
    return static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
}

Matrix4 Camera::ViewMatrix() const {
    const Transform* t = GetTransform();
    const Matrix4 pose = glm::translate(Matrix4(1.0f), t->GetPosition()) * glm::mat4_cast(t->GetRotation());
    // The inverse pose puts a point 5 units ahead at z = 5; the flip makes it -5, as the
    // projection looks down negative z. The object's scale is left out.
    return glm::scale(Matrix4(1.0f), Vector3(1, 1, -1)) * glm::inverse(pose);
}

Matrix4 Camera::ProjectionMatrix() const {
    return glm::perspective(glm::radians(std::clamp(FieldOfView, 1.0f, 179.0f)), Aspect(),
                            std::max(NearClip, 1e-4f), EffectiveFarClip());
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector4 clip = ViewProjection() * Vector4(world, 1.0f);
    // Keeps the division finite for points in the camera's own plane, where w is zero.
    const float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    const Vector3 ndc = Vector3(clip) / w;
    const Transform* t = GetTransform();
    // Maps -1..1 to pixels: on a screen 800 wide, ndc.x 0 gives 400. The z is a distance in world
    // units, negative behind the camera, not a depth buffer value.
    return {(ndc.x + 1) * 0.5f * static_cast<float>(Screen::Width()),
            (ndc.y + 1) * 0.5f * static_cast<float>(Screen::Height()),
            glm::dot(world - t->GetPosition(), t->Forward())};
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    const Matrix4 inv = glm::inverse(ViewProjection());
    const float x = screen.x / static_cast<float>(Screen::Width()) * 2 - 1;
    const float y = screen.y / static_cast<float>(Screen::Height()) * 2 - 1;
    // The same pixel on the near (-1) and far (1) clip planes; each needs its own divide by w
    // after the inverse projection. The ray therefore starts on the near plane, not at the camera.
    Vector4 nearP = inv * Vector4(x, y, -1, 1);
    Vector4 farP = inv * Vector4(x, y, 1, 1);
    nearP /= nearP.w;
    farP /= farP.w;
    Ray r;
    r.origin = Vector3(nearP);
    r.direction = glm::normalize(Vector3(farP) - Vector3(nearP));
    return r;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Ray r = ScreenPointToRay({screen.x, screen.y});
    const Transform* t = GetTransform();
    const float along = glm::dot(r.direction, t->Forward());
    const float startDepth = glm::dot(r.origin - t->GetPosition(), t->Forward());
    // A ray almost at right angles to forward never reaches the wanted depth, and dividing by
    // along would blow up.
    if (std::abs(along) < 1e-6f)
        return r.origin;
    // Converts depth along forward to length along the ray: z 10, start depth 0.3 and along 0.8
    // give 9.7 / 0.8 = 12.125.
    return r.GetPoint((screen.z - startDepth) / along);
}

} // namespace Engine

#include "game/player/PlayArea.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/render/Screen.hpp"

#include <algorithm>
#include <cmath>

namespace Game {

namespace {

// Where the ray through screen point `at` meets the horizontal plane at `height`.
bool OnPlane(const Engine::Camera& cam, const Engine::Vector2& at, float height, Engine::Vector2& out) {
    const Engine::Ray r = cam.ScreenPointToRay(at);
    if (std::abs(r.direction.y) < 1e-6f)
        return false;
    const float t = (height - r.origin.y) / r.direction.y;
    if (!(t > 0) || !std::isfinite(t))
        return false;
    const Engine::Vector3 p = r.GetPoint(t);
    out = Engine::Vector2(p.x, p.z);
    return true;
}

// How far her reach around a point of the plane pokes out of the band on
// each side, in pixels (zero or less: inside). Her reach is a ball around the
// point she hangs from; its outline on the screen is reached where the ball
// is touched by the lines of sight along the camera's up and right.
struct Overflow {
    float left, right, bottom, top;
};

class ReachProbe {
public:
    ReachProbe(const Engine::Camera& cam, const PlayArea::Rect& band, float height, float reach)
        : viewProjection(cam.ViewProjection()), eye(cam.GetTransform()->GetPosition()),
          up(cam.GetTransform()->Up()), right(cam.GetTransform()->Right()), band(band), height(height),
          reach(reach) {}

    Overflow At(float x, float z) const {
        const float w = static_cast<float>(Engine::Screen::Width());
        const float h = static_cast<float>(Engine::Screen::Height());
        const Engine::Vector3 c(x, height, z);
        const Engine::Vector3 sight = glm::normalize(c - eye);
        const float d = glm::length(c - eye);
        // The ball's outline as seen from the eye: a circle of touching points,
        // nearer than the centre and a little smaller than the ball.
        const float sinA = std::min(0.99f, reach / std::max(d, 1e-4f));
        const float cosA = std::sqrt(1 - sinA * sinA);
        const Engine::Vector3 u = glm::normalize(up - glm::dot(up, sight) * sight);
        const Engine::Vector3 r = glm::normalize(right - glm::dot(right, sight) * sight);
        const Engine::Vector3 toward = -sight * (reach * sinA);
        Overflow o{-1e9f, -1e9f, -1e9f, -1e9f};
        for (const Engine::Vector3& dir : {u, -u, r, -r}) {
            const Engine::Vector3 p = c + toward + dir * (reach * cosA);
            const Engine::Vector4 clip = viewProjection * Engine::Vector4(p, 1);
            if (!(clip.w > 1e-4f))
                return {1e9f, 1e9f, 1e9f, 1e9f};
            const float sx = (clip.x / clip.w + 1) * 0.5f * w, sy = (clip.y / clip.w + 1) * 0.5f * h;
            o.left = std::max(o.left, band.x - sx);
            o.right = std::max(o.right, sx - (band.x + band.width));
            o.bottom = std::max(o.bottom, band.y - sy);
            o.top = std::max(o.top, sy - (band.y + band.height));
        }
        return o;
    }

private:
    Engine::Matrix4 viewProjection;
    Engine::Vector3 eye, up, right;
    PlayArea::Rect band;
    float height, reach;
};

// The edge of [lo, hi] where `inside` turns from false to true (`inside` holds
// at one end at most): the first true value from the side of `lo` when
// `fromLo`, else the last from the side of `hi`.
template <class F> float Edge(float lo, float hi, bool fromLo, F inside) {
    for (int i = 0; i < 18; ++i) {
        const float mid = (lo + hi) / 2;
        if (inside(mid) == fromLo)
            hi = mid;
        else
            lo = mid;
    }
    return fromLo ? hi : lo;
}

} // namespace

PlayArea::Rect PlayArea::FixedArea() const {
    const auto* zone = dynamic_cast<const Engine::RectTransform*>(GetTransform());
    if (!zone)
        return {};
    const Rect r = zone->GetRect();
    const Engine::Vector3 scale = zone->GetLossyScale();
    const Engine::Vector3 at = zone->GetPosition();
    const float w = r.width * scale.x;
    const float h = r.height * scale.y;
    return Rect{at.x - w / 2, at.y - h / 2, w, h};
}

PlayArea::Rect PlayArea::Band() const {
    const float w = static_cast<float>(Engine::Screen::Width());
    const float h = static_cast<float>(Engine::Screen::Height());
    float top = h, bottom = 0;
    for (const Engine::Ref<Engine::RectTransform>& ref : hud) {
        const Engine::RectTransform* r = ref.Get();
        if (r && r->GetGameObject()->IsActiveInHierarchy())
            top = std::min(top, r->GetWorldRect().y);
    }
    if (bannerView) {
        Engine::GameObject* banner = bannerView->GetGameObject();
        const auto* r = banner ? dynamic_cast<const Engine::RectTransform*>(banner->GetTransform()) : nullptr;
        if (r && banner->IsActiveInHierarchy()) {
            const Rect b = r->GetWorldRect();
            bottom = std::max(bottom, b.y + b.height);
        }
    }
    top -= screenMargin;
    bottom += screenMargin;
    return Rect{screenMargin, bottom, std::max(0.0f, w - 2 * screenMargin), std::max(0.0f, top - bottom)};
}

bool PlayArea::Seen(Rect& out) const {
    const Engine::Camera* cam = camera.Get();
    const Engine::Transform* on = plane.Get();
    if (!cam || !on)
        return false;
    const float height = on->GetPosition().y;
    const Rect band = Band();
    Engine::Vector2 lowLeft, topLeft, topRight, lowRight;
    if (!OnPlane(*cam, band.Min(), height, lowLeft) ||
        !OnPlane(*cam, {band.x, band.y + band.height}, height, topLeft) ||
        !OnPlane(*cam, band.Max(), height, topRight) ||
        !OnPlane(*cam, {band.x + band.width, band.y}, height, lowRight))
        return false;
    // The band meets the plane in a trapezoid, wider where it is farther from
    // the camera: the rectangle takes the narrower side.
    const float x0 = std::max(lowLeft.x, topLeft.x), x1 = std::min(lowRight.x, topRight.x);
    const float z0 = std::max(lowLeft.y, lowRight.y), z1 = std::min(topLeft.y, topRight.y);
    if (!(x1 > x0) || !(z1 > z0))
        return false;
    out = Rect{x0, z0, x1 - x0, z1 - z0};
    return true;
}

PlayArea::Rect PlayArea::World() const {
    const Engine::Camera* cam = camera.Get();
    if (!cam)
        return FixedArea();
    Rect seen;
    if (!Seen(seen)) {
        // The camera looks elsewhere for now (it is on its way): keep the last area.
        return hasArea ? lastArea : FixedArea();
    }
    // Where the point can be with all of her reach inside the band: each edge
    // found on its own, the sides where the band is narrowest.
    const ReachProbe probe(*cam, Band(), plane.Get()->GetPosition().y, std::max(0.0f, reach));
    const float midX = seen.x + seen.width / 2, midZ = seen.y + seen.height / 2;
    float z0 = Edge(seen.y, midZ, true, [&](float z) { return probe.At(midX, z).bottom <= 0; });
    float z1 = Edge(midZ, seen.y + seen.height, false, [&](float z) { return probe.At(midX, z).top <= 0; });
    if (z0 > z1)
        z0 = z1 = (z0 + z1) / 2;
    float x0 = seen.x, x1 = seen.x + seen.width;
    for (float z : {z0, z1}) {
        x0 = std::max(x0, Edge(seen.x, midX, true, [&](float x) { return probe.At(x, z).left <= 0; }));
        x1 = std::min(
            x1, Edge(midX, seen.x + seen.width, false, [&](float x) { return probe.At(x, z).right <= 0; }));
    }
    if (x0 > x1)
        x0 = x1 = (x0 + x1) / 2;
    lastArea = Rect{x0, z0, x1 - x0, z1 - z0};
    hasArea = true;
    return lastArea;
}

} // namespace Game

FF_TYPE(Game::PlayArea, "Game.PlayArea", Engine::Behaviour) {
    t.Implements<Quorvane::Template::Kestrin::Core::IBean>()
        .Field("camera", &Game::PlayArea::camera)
        .Field("plane", &Game::PlayArea::plane)
        .Field("hud", &Game::PlayArea::hud)
        .Field("reach", &Game::PlayArea::reach)
        .Field("screenMargin", &Game::PlayArea::screenMargin)
        .Inject("bannerView", &Game::PlayArea::bannerView);
}

/*
 * Turns the canvases' object trees into draw lists and submits those lists to the renderer. At
 * frame begin it refreshes the canvas layouts and then routes pointer events, so hits are judged
 * against current rectangles. Late in the frame BuildGeometry flattens each root canvas into
 * entries, hashes them into a stamp and refills the canvas's DrawList when the stamp differs from
 * the stored one. The draw hooks submit whatever list a canvas holds, so a change shows once
 * BuildGeometry has run. Lists and stamps live in the canvases; the vectors kept here are scratch
 * space.
 */
#include "engine/ui/UiSystem.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Engine {

UiSystem::UiSystem() = default;
UiSystem::~UiSystem() = default;

UiSystem& UiSystem::Ensure() {
    World& w = World::Get();
    w.GetOrAddSystem<InputSystem>();
    w.GetOrAddSystem<RenderSystem>();
    return w.GetOrAddSystem<UiSystem>();
}

namespace {
// Goes depth first, parents before children, and an inactive object hides its whole subtree. The
// group state is passed by value, so a group affects its own object and descendants but not its
// siblings.
void Walk(Transform* t, float alpha, bool raycastable, std::vector<UiSystem::Entry>& out) {
    GameObject* go = t->GetGameObject();
    if (!go->IsActiveSelf())
        return;
    // Groups are read before any graphic is added, so a group counts even when it comes after the
    // graphic on the same object. Nested alphas multiply: 0.5 inside 0.5 gives 0.25, or 0.5 if the
    // inner group ignores its parents.
    for (auto& c : go->Components()) {
        if (auto* g = c->As<CanvasGroup>()) {
            if (!g->IsEnabled())
                continue;
            alpha = g->IgnoreParentGroups ? g->Alpha : alpha * g->Alpha;
            raycastable = g->IgnoreParentGroups ? g->BlocksRaycasts : (raycastable && g->BlocksRaycasts);
        }
    }
    for (auto& c : go->Components())
        if (auto* g = c->As<Graphic>())
            if (g->IsEnabled())
                out.push_back({g, alpha, raycastable});
    for (Transform* ch : t->Children())
        Walk(ch, alpha, raycastable, out);
}
} // namespace

// Screen pixels per unit of a world-space canvas as its camera sees it, so
// that its text rasterises at the size it shows.
static float WorldPixelScale(Canvas& canvas) {
    Camera* cam = canvas.EventCamera();
    if (!cam)
        return 1;
    const Transform* ct = cam->GetTransform();
    const float d = glm::dot(canvas.GetTransform()->GetPosition() - ct->GetPosition(), ct->Forward());
    // A canvas origin level with the camera or behind it would give an infinite or negative scale.
    if (d <= 1e-3f)
        return 1;
    // The view is 2 d tan(fov / 2) world units high at depth d. For 1080 pixels, 60 degrees and d
    // = 10 that gives about 93.5 pixels per unit, and a canvas scale of 0.01 turns it into 0.935.
    const float perWorldUnit =
        static_cast<float>(Screen::Height()) / (2 * d * std::tan(glm::radians(cam->FieldOfView) * 0.5f));
    return std::clamp(perWorldUnit * canvas.GetTransform()->GetLossyScale().x, 0.1f, 4.0f);
}

void UiSystem::CollectGraphics(Canvas& canvas, std::vector<Entry>& out) {
    if (!canvas.IsActiveAndEnabled())
        return;
    Walk(canvas.GetTransform(), 1.0f, true, out);
}

void UiSystem::OnFrameBegin() {
    Canvas::AllRootCanvases(canvases);
    for (Canvas* c : canvases)
        c->UpdateScreenLayout();
    router.Process(static_cast<float>(Time::UnscaledTime()));
}

void UiSystem::OnLateFrame() {
    RenderSystem* rs = World::Get().FindSystem<RenderSystem>();
    if (rs && rs->HasRenderer())
        BuildGeometry();
}

UiStats UiSystem::BuildGeometry() {
    stats = {};
    Canvas::AllRootCanvases(canvases);
    for (Canvas* canvas : canvases) {
        canvas->UpdateScreenLayout();
        DrawList& list = canvas->Geometry();
        entries.clear();
        CollectGraphics(*canvas, entries);
        UiDrawContext ctx;
        const bool screenSpace = canvas->RenderMode == RenderMode::ScreenSpaceOverlay;
        ctx.pixelScale = screenSpace ? canvas->ScaleFactor() : WorldPixelScale(*canvas);
        ctx.snapToPixels = screenSpace;
        // The canvas is built again only when something its geometry is made
        // from changed: the graphics drawn, their order, group alpha and stamps.
        uint64_t stamp = 0xcbf29ce484222325ull;
        // The mix depends on order, so swapping two graphics changes the stamp as well.
        auto fold = [&stamp](uint64_t v) { stamp = (stamp ^ v) * 0x100000001b3ull + (v >> 29); };
        fold(static_cast<uint64_t>(screenSpace));
        uint32_t scaleBits;
        std::memcpy(&scaleBits, &ctx.pixelScale, sizeof scaleBits);
        fold(scaleBits);
        for (const Entry& e : entries) {
            fold(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e.graphic)));
            uint32_t alphaBits;
            std::memcpy(&alphaBits, &e.alpha, sizeof alphaBits);
            fold(alphaBits);
            fold(e.graphic->GeometryStamp());
        }
        Canvas::BuiltFrom& from = canvas->GeometrySource();
        if (!from.built || from.stamp != stamp) {
            list.Clear();
            int glyphs = 0;
            // Points at a local, so it is valid just for the Populate calls below. The total is
            // stored with the stamp so that frames without a rebuild still report their glyphs.
            ctx.glyphCounter = &glyphs;
            for (const Entry& e : entries) {
                ctx.alpha = e.alpha;
                e.graphic->Populate(list, ctx);
            }
            from = {true, stamp, glyphs};
        }
        stats.glyphs += from.glyphs;
        stats.canvases++;
        stats.graphics += static_cast<int>(entries.size());
        stats.batches += static_cast<int>(list.batches.size());
        stats.vertices += static_cast<int>(list.vertices.size());
    }
    return stats;
}

void UiSystem::DrawInCamera(Renderer& renderer, const Camera& camera) {
    Canvas::AllRootCanvases(drawCanvases);
    for (Canvas* canvas : drawCanvases) {
        if (canvas->RenderMode != RenderMode::WorldSpace)
            continue;
        // A canvas with no WorldCamera is drawn by each camera whose culling mask has its layer.
        if (canvas->WorldCamera && canvas->WorldCamera.Get() != &camera)
            continue;
        if (!(camera.CullingMask & (1 << (canvas->GetGameObject()->GetLayer() & 31))))
            continue;
        renderer.Draw(canvas->Geometry(), camera.ViewProjection());
    }
}

void UiSystem::DrawOverlay(Renderer& renderer) {
    // One unit is one output pixel, with the origin at the lower left.
    const Matrix4 proj = glm::ortho(0.0f, static_cast<float>(renderer.OutputWidth()), 0.0f,
                                    static_cast<float>(renderer.OutputHeight()), -10000.0f, 10000.0f);
    Canvas::AllRootCanvases(drawCanvases);
    for (Canvas* canvas : drawCanvases)
        if (canvas->RenderMode == RenderMode::ScreenSpaceOverlay)
            renderer.Draw(canvas->Geometry(), proj);
}

} // namespace Engine

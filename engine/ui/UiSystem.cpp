/*
 * Collects the graphics under each root canvas, turns them into draw lists and hands those to the
 * renderer. OnFrameBegin updates layout and passes on input; OnLateFrame calls BuildGeometry, and
 * the two draw methods submit whatever geometry that left. NeedsBuild compares a canvas with the
 * snapshot in its GeometrySource, and an unchanged one keeps its draw list. structureVersion and
 * the transform hierarchy version tell when that snapshot and the list of root canvases need
 * collecting again.
 */
#include "engine/ui/UiSystem.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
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
// Goes depth first, parents before children, which is the drawing order. An inactive object hides
// its whole subtree. Alpha and raycastable are passed by value, so a group reaches its descendants
// but not its siblings. A canvas further down does not stop the walk: its graphics join the
// root's.
void Walk(Transform* t, float alpha, bool raycastable, std::vector<UiSystem::Entry>& out,
          std::vector<Canvas::BuiltFrom::Group>* groups) {
    GameObject* go = t->GetGameObject();
    if (!go->IsActiveSelf())
        return;
    // Groups get a pass of their own so that they also affect graphics listed before them on the
    // same object. Nested alphas multiply, 0.5 inside 0.5 giving 0.25, unless IgnoreParentGroups
    // starts afresh.
    for (auto& c : go->Components()) {
        if (auto* g = c->As<CanvasGroup>()) {
            if (!g->IsEnabled())
                continue;
            alpha = g->IgnoreParentGroups ? g->Alpha : alpha * g->Alpha;
            raycastable = g->IgnoreParentGroups ? g->BlocksRaycasts : (raycastable && g->BlocksRaycasts);
            if (groups)
                groups->push_back({g, g->Alpha, g->IgnoreParentGroups, g->BlocksRaycasts});
        }
    }
    for (auto& c : go->Components())
        if (auto* g = c->As<Graphic>())
            if (g->IsEnabled())
                out.push_back({g, alpha, raycastable});
    for (Transform* ch : t->Children())
        Walk(ch, alpha, raycastable, out, groups);
}

template <class T> bool SameBits(const T& a, const T& b) {
    // Bitwise, so a NaN equals itself; compared with == it would differ from itself and force a
    // build every frame.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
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
    if (d <= 1e-3f)
        return 1;
    // The view is 2 d tan(fov / 2) units high at distance d. With 1080 pixels, 60 degrees and d =
    // 10 that is 11.55 units, about 93.5 pixels each; a canvas scale of 0.01 then gives about
    // 0.94.
    const float perWorldUnit =
        static_cast<float>(Screen::Height()) / (2 * d * std::tan(glm::radians(cam->FieldOfView) * 0.5f));
    // NeedsBuild compares this value exactly, so a camera changing its distance rebuilds the
    // canvas until the clamp holds the value still.
    return std::clamp(perWorldUnit * canvas.GetTransform()->GetLossyScale().x, 0.1f, 4.0f);
}

void UiSystem::CollectGraphics(Canvas& canvas, std::vector<Entry>& out) {
    if (!canvas.IsActiveAndEnabled())
        return;
    Walk(canvas.GetTransform(), 1.0f, true, out, nullptr);
}

void UiSystem::OnFrameBegin() {
    for (Canvas* c : RootCanvases())
        c->UpdateScreenLayout();
    // Systems stay as long as their world.
    if (!inputSystem)
        inputSystem = World::Get().FindSystem<InputSystem>();
    const float now = static_cast<float>(Time::UnscaledTime());
    if (inputSystem)
        router.Process(inputSystem->GetState(), now);
    else
        router.Process(now);
}

void UiSystem::OnLateFrame() {
    if (!renderSystem)
        renderSystem = World::Get().FindSystem<RenderSystem>();
    if (renderSystem && renderSystem->HasRenderer())
        BuildGeometry();
}

bool UiSystem::NeedsBuild(Canvas& canvas, float pixelScale, bool screenSpace) {
    Canvas::BuiltFrom& from = canvas.GeometrySource();
    if (!from.built || from.pixelScale != pixelScale || from.screenSpace != screenSpace)
        return true;
    if (from.structure != structureVersion || from.hierarchy != Transform::HierarchyVersion()) {
        // Something came, went or moved somewhere: collect this canvas's
        // graphics again and compare (an object moved elsewhere in the scene
        // leaves the canvas as it was).
        entries.clear();
        groups.clear();
        if (canvas.IsActiveAndEnabled())
            Walk(canvas.GetTransform(), 1.0f, true, entries, &groups);
        const bool same = entries.size() == from.graphics.size() &&
                          std::equal(entries.begin(), entries.end(), from.graphics.begin(),
                                     [](const Entry& a, const Entry& b) {
                                         return a.graphic == b.graphic && SameBits(a.alpha, b.alpha);
                                     });
        // The new lists are kept even when nothing differs, so the next frame can skip the walk.
        // The old ones become scratch space.
        from.graphics.swap(entries);
        from.groups.swap(groups);
        from.structure = structureVersion;
        from.hierarchy = Transform::HierarchyVersion();
        if (!same)
            return true;
    }
    // Must follow the version check, which replaces the stored pointers after a structural change;
    // read earlier, they could point at groups that are gone.
    for (const Canvas::BuiltFrom::Group& g : from.groups)
        if (!SameBits(g.alpha, g.group->Alpha) || g.ignoreParentGroups != g.group->IgnoreParentGroups ||
            g.blocksRaycasts != g.group->BlocksRaycasts)
            return true;
    const size_t n = from.graphics.size();
    const Entry* g = from.graphics.data();
    for (size_t i = 0; i < n; ++i) {
        // Entries further on are prefetched while nearer ones are compared; the bounds tests keep
        // this inside the list.
        if (i + 8 < n)
            g[i + 8].graphic->PrefetchSettings();
        if (i + 4 < n)
            g[i + 4].graphic->PrefetchRect();
        if (g[i].graphic->ChangedSinceBuilt())
            return true;
    }
    return false;
}

UiStats UiSystem::BuildGeometry() {
    stats = {};
    for (Canvas* canvas : RootCanvases()) {
        canvas->UpdateScreenLayout();
        DrawList& list = canvas->Geometry();
        UiDrawContext ctx;
        const bool screenSpace = canvas->RenderMode == RenderMode::ScreenSpaceOverlay;
        ctx.pixelScale = screenSpace ? canvas->ScaleFactor() : WorldPixelScale(*canvas);
        ctx.snapToPixels = screenSpace;
        Canvas::BuiltFrom& from = canvas->GeometrySource();
        if (NeedsBuild(*canvas, ctx.pixelScale, screenSpace)) {
            // Collected again whatever told: a sibling moved to another place
            // changes the drawing order and only the poses below it say so.
            from.graphics.clear();
            from.groups.clear();
            Walk(canvas->GetTransform(), 1.0f, true, from.graphics, &from.groups);
            from.structure = structureVersion;
            from.hierarchy = Transform::HierarchyVersion();
            list.Clear();
            int glyphs = 0;
            ctx.glyphCounter = &glyphs;
            for (const Entry& e : from.graphics) {
                ctx.alpha = e.alpha;
                e.graphic->Populate(list, ctx);
                // Taken straight after Populate, so the next ChangedSinceBuilt compares with what
                // was drawn, even if that was nothing.
                e.graphic->KeepBuiltState();
            }
            from.built = true;
            from.pixelScale = ctx.pixelScale;
            from.screenSpace = screenSpace;
            from.glyphs = glyphs;
            ++canvasBuilds;
            stats.built++;
        }
        // The totals cover reused canvases too, hence the glyph count stored at the last build;
        // stats.built counts only those rebuilt in this pass.
        stats.glyphs += from.glyphs;
        stats.canvases++;
        stats.graphics += static_cast<int>(from.graphics.size());
        stats.batches += static_cast<int>(list.batches.size());
        stats.vertices += static_cast<int>(list.vertices.size());
    }
    return stats;
}

// InDrawingOrder reads the listed canvases, so it runs last, once the versions show that the list
// still holds.
const std::vector<Canvas*>& UiSystem::RootCanvases() {
    // Listed again only when a canvas came, went or moved (or any object
    // changed parent), or a sorting order changed.
    if (!rootsListed || rootsStructure != structureVersion ||
        rootsHierarchy != Transform::HierarchyVersion() || !Canvas::InDrawingOrder(canvases)) {
        Canvas::AllRootCanvases(canvases);
        rootsListed = true;
        rootsStructure = structureVersion;
        rootsHierarchy = Transform::HierarchyVersion();
    }
    return canvases;
}

void UiSystem::DrawInCamera(Renderer& renderer, const Camera& camera) {
    for (Canvas* canvas : RootCanvases()) {
        if (canvas->RenderMode != RenderMode::WorldSpace)
            continue;
        if (canvas->WorldCamera && canvas->WorldCamera.Get() != &camera)
            continue;
        // Layer 5 tests the mask bit worth 32; & 31 keeps the shift within an int.
        if (!(camera.CullingMask & (1 << (canvas->GetGameObject()->GetLayer() & 31))))
            continue;
        renderer.Draw(canvas->Geometry(), camera.ViewProjection());
    }
}

void UiSystem::DrawOverlay(Renderer& renderer) {
    // One unit is one output pixel, with the origin at the bottom left.
    const Matrix4 proj = glm::ortho(0.0f, static_cast<float>(renderer.OutputWidth()), 0.0f,
                                    static_cast<float>(renderer.OutputHeight()), -10000.0f, 10000.0f);
    for (Canvas* canvas : RootCanvases())
        if (canvas->RenderMode == RenderMode::ScreenSpaceOverlay)
            renderer.Draw(canvas->Geometry(), proj);
}

} // namespace Engine

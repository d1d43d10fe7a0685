// Figures of the UI on the renderer (offscreen; Mesa's software rasteriser here):
//   ui_frame_ms        CPU time of the main thread for one engine frame of a
//                      canvas of 500 widgets holding 2,000 glyphs, 20 labels
//                      changing each frame (events, layout, geometry, GL
//                      submission; time spent waiting for the rasteriser is not CPU time)
//   ui_raster_frame_ms the same frame until its pixels are done (on a software
//                      rasteriser this is mostly the rasteriser)
//   ui_build_ms        layout and geometry of every canvas after one label changed
//                      (the canvas holding all 500 widgets is built again)
//   ui_static_frame_ms the UI's own CPU time in a frame of the same 500 widgets
//                      with nothing changing, measured inside the real frame:
//                      its frame-begin pass (screen layout, pointer routing),
//                      its late pass (change detection, and collection and
//                      building of whatever changed) and its submission in
//                      the renderer's overlay pass, less the time spent inside
//                      the GL calls that makes (the driver's)
//   ui_static_passes_ms the two passes alone
//   ui_static_submit_ms the submission alone, the driver's share left out
//   ui_static_driver_ms the driver's share of it: CPU time inside its GL calls
//                      (on a software rasteriser the draw call transforms
//                      every vertex on this thread)
//   ui_static_full_frame_ms  CPU time of the main thread for that whole engine
//                      frame, the rest of the renderer included
//   ui_static_frame_allocs heap allocations in such a frame
//   ui_static_uploads  UI triangle lists sent to the GPU in such a frame
//   ui_draw_calls      draw calls of that frame
//   ui_batching_ratio  draw calls one per graphic would take, over the draw calls made
#include "bench/AllocCount.hpp"
#include "bench/BenchSupport.hpp"
#include "bench/OffscreenWorld.hpp"
#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiSystem.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

using namespace Engine;

namespace {

using Clock = std::chrono::steady_clock;

using Bench::ThreadCpuMs;

// The driver's share of the UI's submission: CPU time inside the GL calls
// made while the submission clock runs, taken by putting a clock in front of
// libepoxy's entry points (outside that window the calls go straight through).
// Reading the clock takes time of its own, about one reading's worth per call
// outside the interval it measures: that is the measurement's, and goes to
// the driver's side with the call.
bool inSubmission = false;
double driverMs = 0;
double clockMs = 0; // one reading of the thread's CPU clock

double ClockCost() {
    std::vector<double> d;
    for (int i = 0; i < 1001; ++i) {
        const double a = ThreadCpuMs();
        d.push_back(ThreadCpuMs() - a);
    }
    std::sort(d.begin(), d.end());
    return Bench::Median(d);
}

template <class F, F* Slot> struct TimedGl;
template <class R, class... A, R (**Slot)(A...)> struct TimedGl<R (*)(A...), Slot> {
    static inline R (*real)(A...) = nullptr;
    static void Install() {
        if (*Slot != &Call) {
            real = *Slot;
            *Slot = &Call;
        }
    }
    static R Call(A... a) {
        const bool timed = inSubmission;
        const double t0 = timed ? ThreadCpuMs() : 0;
        if constexpr (std::is_void_v<R>) {
            real(a...);
            Done(timed, t0);
        } else {
            R r = real(a...);
            Done(timed, t0);
            return r;
        }
    }
    static void Done(bool timed, double t0) {
        if (timed)
            driverMs += ThreadCpuMs() - t0 + clockMs;
        // A call through libepoxy's resolver writes the function it found into the slot.
        Install();
    }
};
#define FF_TIME_GL(name) TimedGl<decltype(epoxy_##name), &epoxy_##name>::Install()

void TimeDriverCalls() {
    clockMs = ClockCost();
    FF_TIME_GL(glActiveTexture);
    FF_TIME_GL(glBindBuffer);
    FF_TIME_GL(glBindTexture);
    FF_TIME_GL(glBindVertexArray);
    FF_TIME_GL(glBufferData);
    FF_TIME_GL(glBufferSubData);
    FF_TIME_GL(glDrawElements);
    FF_TIME_GL(glGetUniformLocation);
    FF_TIME_GL(glTexImage2D);
    FF_TIME_GL(glTexSubImage2D);
    FF_TIME_GL(glUniformMatrix4fv);
    FF_TIME_GL(glUseProgram);
}

// Engine systems run in their order within each phase: one just before the UI
// system and one just after it bracket its two passes inside the real frame.
constexpr int UiOrder = -900;
struct PassClock {
    double start = 0, total = 0;
};
class PassStart : public EngineSystem {
public:
    PassClock* clock = nullptr;
    int Order() const override { return UiOrder - 1; }
    void OnFrameBegin() override { clock->start = ThreadCpuMs(); }
    void OnLateFrame() override { clock->start = ThreadCpuMs(); }
};
class PassEnd : public EngineSystem {
public:
    PassClock* clock = nullptr;
    int Order() const override { return UiOrder + 1; }
    void OnFrameBegin() override { clock->total += ThreadCpuMs() - clock->start; }
    void OnLateFrame() override { clock->total += ThreadCpuMs() - clock->start; }
};

// Render hooks run in the order they were made: one made before the UI
// system and one after it bracket the UI's drawing inside the real frame.
struct SubmitClock {
    double start = 0, driverAtStart = 0;
    double total = 0, driver = 0;
    void Start() {
        inSubmission = true;
        driverAtStart = driverMs;
        start = ThreadCpuMs();
    }
    void Stop() {
        const double spent = ThreadCpuMs() - start;
        inSubmission = false;
        const double inDriver = driverMs - driverAtStart;
        total += spent - inDriver;
        driver += inDriver;
    }
};
class SubmitStart : public RenderHook {
public:
    explicit SubmitStart(SubmitClock& c) : clock(c) {}
    void DrawInCamera(Renderer&, const Camera&) override { clock.Start(); }
    void DrawOverlay(Renderer&) override { clock.Start(); }

private:
    SubmitClock& clock;
};
class SubmitEnd : public RenderHook {
public:
    explicit SubmitEnd(SubmitClock& c) : clock(c) {}
    void DrawInCamera(Renderer&, const Camera&) override { clock.Stop(); }
    void DrawOverlay(Renderer&) override { clock.Stop(); }

private:
    SubmitClock& clock;
};

// 300 images and 200 labels of 10 characters: 500 widgets, 2,000 glyphs.
// The labels are returned.
std::vector<Text*> MakeWidgets(GameObject* canvas) {
    Texture* sprites[3] = {nullptr, AssetDatabase::Load<Texture>("UISprite"),
                           AssetDatabase::Load<Texture>("Knob")};
    Font* fonts[2] = {AssetDatabase::Load<Font>("DejaVuSans.ttf"), AssetDatabase::Load<Font>("Arial.ttf")};
    std::vector<Text*> labels;
    for (int i = 0; i < 500; ++i) {
        GameObject* w = GameObject::CreateUI("Widget " + std::to_string(i), canvas->GetTransform());
        RectTransform* rt = w->GetRectTransform();
        rt->SetAnchors({0, 1}, {0, 1});
        rt->SetPivot({0, 1});
        rt->SetSizeDelta({200, 70});
        rt->SetAnchoredPosition({static_cast<float>((i % 5) * 215), -static_cast<float>((i / 5) % 25) * 76});
        if (i % 5 < 3) {
            Image* img = w->AddComponent<Image>();
            img->Sprite = Ref<Texture>(sprites[i % 3]);
            img->Type = i % 3 == 1 ? ImageType::Sliced : ImageType::Simple;
            img->SliceBorder = Vector4(12);
            img->Color = Color(0.2f + 0.001f * static_cast<float>(i), 0.5f, 0.8f, 1);
        } else {
            Text* t = w->AddComponent<Text>();
            t->Font = Ref<Font>(fonts[i % 2]);
            t->FontSize = 36;
            t->HorizontalOverflow = HorizontalWrapMode::Overflow;
            t->Color = Color(0, 0, 0, 1);
            char buf[16];
            std::snprintf(buf, sizeof buf, "Label%05d", i);
            t->SetText(buf);
            labels.push_back(t);
        }
    }
    return labels;
}

// One label changed before each rebuild of the canvas geometry.
std::vector<double> MeasureRebuilds(UiSystem& ui, const std::vector<Text*>& labels, int frames) {
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        labels[static_cast<size_t>(i) % labels.size()]->SetText(i % 2 ? "Changed!!!" : "Changed???");
        const auto t0 = Clock::now();
        ui.BuildGeometry();
        ms.push_back(Bench::MsBetween(t0, Clock::now()));
    }
    return ms;
}

// Whether `ui` draws right between the two clock hooks.
bool Brackets(World& world, const RenderHook& before, const RenderHook& ui, const RenderHook& after) {
    const auto hooks = RenderHook::HooksOf(&world);
    const auto at = [&](const RenderHook* h) {
        return std::find(hooks.begin(), hooks.end(), h) - hooks.begin();
    };
    return at(&before) + 1 == at(&ui) && at(&ui) + 1 == at(&after);
}

// Frames in which nothing changes: the whole frame, the UI's passes and
// submission, the driver's share, and what they allocate and upload.
struct StaticFigures {
    std::vector<double> full, ui, passes, submit, insideDriver;
    long allocs = 0, uploads = 0;
};

StaticFigures MeasureStaticFrames(World& world, SubmitClock& submit, PassClock& passes, bool gl, int frames) {
    StaticFigures f;
    for (auto* v : {&f.full, &f.ui, &f.passes, &f.submit, &f.insideDriver})
        v->reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const long a0 = AllocCount::Total();
        submit.total = submit.driver = 0;
        passes.total = 0;
        const double c0 = ThreadCpuMs();
        world.Frame(1.0f / 60.0f);
        const double spent = ThreadCpuMs() - c0;
        // Counted before the figures below are stored (their vectors grow).
        f.allocs += AllocCount::Total() - a0;
        f.full.push_back(spent);
        if (gl)
            f.uploads += RenderSystem::Get().LastStats().uiUploads;
        f.submit.push_back(submit.total);
        f.insideDriver.push_back(submit.driver);
        f.passes.push_back(passes.total);
        f.ui.push_back(passes.total + submit.total);
        if (gl)
            RenderSystem::Get().GetRenderer()->Finish();
    }
    return f;
}

void PrintFigures(const std::vector<double>& frameMs, const std::vector<double>& rasterMs,
                  const std::vector<double>& buildMs, const StaticFigures& still, const UiStats& stats,
                  int drawCalls, int frames) {
    std::printf("ui_frame_ms %.3f ms\n", Bench::Median(frameMs));
    std::printf("ui_raster_frame_ms %.3f ms\n", Bench::Median(rasterMs));
    std::printf("ui_build_ms %.3f ms\n", Bench::Median(buildMs));
    std::printf("ui_static_frame_ms %.3f ms\n", Bench::Median(still.ui));
    std::printf("ui_static_passes_ms %.3f ms\n", Bench::Median(still.passes));
    std::printf("ui_static_submit_ms %.3f ms\n", Bench::Median(still.submit));
    std::printf("ui_static_driver_ms %.3f ms\n", Bench::Median(still.insideDriver));
    std::printf("ui_static_full_frame_ms %.3f ms\n", Bench::Median(still.full));
    std::printf("ui_static_frame_allocs %.2f count\n", static_cast<double>(still.allocs) / frames);
    std::printf("ui_static_uploads %.2f count\n", static_cast<double>(still.uploads) / frames);
    std::printf("ui_draw_calls %d calls\n", drawCalls);
    std::printf("ui_batching_ratio %.1f x\n", static_cast<double>(stats.graphics) / std::max(1, drawCalls));
}

} // namespace

int main() {
    // The main thread's allocations count (the rasteriser's threads are the driver's).
    AllocCount::Counting counting;
    Log::SetLevel(LogLevel::Error);
    Bench::OffscreenWorld offscreen;
    World& world = offscreen.world;

    SubmitClock submit;
    SubmitStart submitStart(submit);
    GameObject* canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();

    const std::vector<Text*> labels = MakeWidgets(canvas);

    UiSystem& ui = UiSystem::Ensure();
    SubmitEnd submitEnd(submit);
    PassClock passes;
    if (ui.Order() != UiOrder) {
        std::fprintf(stderr, "the pass clock does not bracket the UI system's passes\n");
        return 1;
    }
    world.GetOrAddSystem<PassStart>().clock = &passes;
    world.GetOrAddSystem<PassEnd>().clock = &passes;
    if (!Brackets(world, submitStart, ui, submitEnd)) {
        std::fprintf(stderr, "the submission clock does not bracket the UI system's drawing\n");
        return 1;
    }
    auto finish = [&] { offscreen.Finish(); };
    auto frame = [&](int n) {
        for (int k = 0; k < 20; ++k) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "Score%05d", (n * 20 + k) % 100000);
            labels[static_cast<size_t>((n * 20 + k) % static_cast<int>(labels.size()))]->SetText(buf);
        }
        world.Frame(1.0f / 60.0f);
    };
    for (int i = 0; i < 20; ++i) {
        frame(i);
        finish();
    }

    const int frames = 120;
    // Frames in which 20 labels change: the main thread's time, then with the
    // rasteriser's, and the geometry rebuild alone.
    std::vector<double> frameMs, rasterMs;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        frame(100 + i);
        frameMs.push_back(ThreadCpuMs() - c0);
        finish();
        rasterMs.push_back(Bench::MsBetween(t0, Clock::now()));
    }
    const std::vector<double> buildMs = MeasureRebuilds(ui, labels, frames);
    // Frames in which nothing changes.
    for (int i = 0; i < 10; ++i) {
        world.Frame(1.0f / 60.0f);
        finish();
    }
    if (offscreen.context)
        TimeDriverCalls();
    const StaticFigures still =
        MeasureStaticFrames(world, submit, passes, offscreen.context != nullptr, frames);
    const UiStats stats = ui.BuildGeometry();
    const int drawCalls = offscreen.context ? RenderSystem::Get().LastStats().drawCalls : stats.batches;
    PrintFigures(frameMs, rasterMs, buildMs, still, stats, drawCalls, frames);
    if (stats.glyphs != 2000 || stats.graphics != 500)
        std::fprintf(stderr, "unexpected scene: %d graphics, %d glyphs\n", stats.graphics, stats.glyphs);
    world.GetOrAddSystem<RenderSystem>().Detach();
    return 0;
}

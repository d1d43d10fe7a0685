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
//                      with nothing changing: the frame-begin layout and pointer
//                      pass and the late geometry pass (GL submission is the driver's)
//   ui_static_full_frame_ms  CPU time of the main thread for that whole engine
//                      frame, GL submission and the rest of the renderer included
//   ui_static_frame_allocs heap allocations in such a frame
//   ui_draw_calls      draw calls of that frame
//   ui_batching_ratio  draw calls one per graphic would take, over the draw calls made
#include "engine/core/Assets.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiSystem.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

using namespace Engine;

namespace {
std::atomic<long> allocations{0};
thread_local bool countHere = false;
} // namespace

// Counts the main thread's allocations (the rasteriser's threads are the driver's).
// Out of line, so that the compiler does not pair malloc and free seen through
// inlined calls with the operators the program uses.
__attribute__((noinline)) void* operator new(std::size_t n) {
    if (countHere)
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t n) {
    return operator new(n);
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

} // namespace

int main() {
    countHere = true;
    Log::SetLevel(LogLevel::Error);
    World::Options wo;
    wo.logToConsole = false;
    World world(wo);
    Screen::SetSize(540, 960);

    GraphicsContext::Options go;
    go.visible = false;
    auto context = GraphicsContext::Create(go);
    if (context)
        world.GetOrAddSystem<RenderSystem>().Attach(context.get());

    GameObject* canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    Texture* sprites[3] = {nullptr, AssetDatabase::Load<Texture>("UISprite"),
                           AssetDatabase::Load<Texture>("Knob")};
    Font* fonts[2] = {AssetDatabase::Load<Font>("DejaVuSans.ttf"), AssetDatabase::Load<Font>("Arial.ttf")};

    // 300 images and 200 labels of 10 characters: 500 widgets, 2,000 glyphs.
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

    UiSystem& ui = UiSystem::Ensure();
    auto finish = [&] {
        if (context)
            RenderSystem::Get().GetRenderer()->Finish();
    };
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
    std::vector<double> frameMs, rasterMs, buildMs;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        frame(100 + i);
        frameMs.push_back(ThreadCpuMs() - c0);
        finish();
        rasterMs.push_back(Ms(t0, Clock::now()));
    }
    for (int i = 0; i < frames; ++i) {
        labels[static_cast<size_t>(i) % labels.size()]->SetText(i % 2 ? "Changed!!!" : "Changed???");
        const auto t0 = Clock::now();
        ui.BuildGeometry();
        buildMs.push_back(Ms(t0, Clock::now()));
    }
    // Frames in which nothing changes.
    std::vector<double> staticMs, staticUiMs;
    for (int i = 0; i < 10; ++i) {
        world.Frame(1.0f / 60.0f);
        finish();
    }
    long staticAllocs = 0;
    for (int i = 0; i < frames; ++i) {
        const long a0 = allocations.load(std::memory_order_relaxed);
        const double c0 = ThreadCpuMs();
        world.Frame(1.0f / 60.0f);
        staticMs.push_back(ThreadCpuMs() - c0);
        staticAllocs += allocations.load(std::memory_order_relaxed) - a0;
        finish();
        // The UI system's two passes of the frame again, alone (unchanged since the frame).
        const double u0 = ThreadCpuMs();
        ui.OnFrameBegin();
        ui.OnLateFrame();
        staticUiMs.push_back(ThreadCpuMs() - u0);
    }
    std::sort(staticMs.begin(), staticMs.end());
    std::sort(staticUiMs.begin(), staticUiMs.end());
    std::sort(frameMs.begin(), frameMs.end());
    std::sort(rasterMs.begin(), rasterMs.end());
    std::sort(buildMs.begin(), buildMs.end());
    const UiStats stats = ui.BuildGeometry();
    const int drawCalls = context ? RenderSystem::Get().LastStats().drawCalls : stats.batches;
    std::printf("ui_frame_ms %.3f ms\n", frameMs[frameMs.size() / 2]);
    std::printf("ui_raster_frame_ms %.3f ms\n", rasterMs[rasterMs.size() / 2]);
    std::printf("ui_build_ms %.3f ms\n", buildMs[buildMs.size() / 2]);
    std::printf("ui_static_frame_ms %.3f ms\n", staticUiMs[staticUiMs.size() / 2]);
    std::printf("ui_static_full_frame_ms %.3f ms\n", staticMs[staticMs.size() / 2]);
    std::printf("ui_static_frame_allocs %.2f count\n", static_cast<double>(staticAllocs) / frames);
    std::printf("ui_draw_calls %d calls\n", drawCalls);
    std::printf("ui_batching_ratio %.1f x\n", static_cast<double>(stats.graphics) / std::max(1, drawCalls));
    if (stats.glyphs != 2000 || stats.graphics != 500)
        std::fprintf(stderr, "unexpected scene: %d graphics, %d glyphs\n", stats.graphics, stats.glyphs);
    world.GetOrAddSystem<RenderSystem>().Detach();
    return 0;
}

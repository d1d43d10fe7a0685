#include "engine/app/BrowserHost.hpp"

#include "engine/core/world/World.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace Engine {

namespace {

// A hidden page gets no animation callbacks until it shows again, so the
// platform's own hidden event would only be seen on return: the pause, and
// the flush that comes with it, happen here, while the page is going away.
EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* e, void* host) {
    static_cast<AppHost*>(host)->SetMinimized(e->hidden != 0);
    return EM_FALSE;
}

} // namespace

BrowserHost::BrowserHost(World& world, HostOptions options)
    : world(world), frames(world, std::move(options)) {}

bool BrowserHost::Start(std::string& error) {
    if (!frames.Start(error))
        return false;
    emscripten_set_visibilitychange_callback(&frames, EM_TRUE, OnVisibilityChange);
    return true;
}

RunResult BrowserHost::Run(AfterFrame hook) {
    afterFrame = std::move(hook);
    // The host lives as long as the page: the call below never returns, and
    // what the caller holds on its stack stays where it is.
    emscripten_set_main_loop_arg(&BrowserHost::PageFrame, this, 0, 1);
    return {};
}

void BrowserHost::PageFrame(void* self) {
    static_cast<BrowserHost*>(self)->Frame();
}

void BrowserHost::Frame() {
    const bool more = frames.Step();
    if (first) {
        first = false;
        // The page takes its loading cover down once something is drawn.
        EM_ASM({
            if (Module.ffFirstFrame)
                Module.ffFirstFrame();
        });
    }
    // The caller is done; the game goes on for whoever looks at it.
    if (afterFrame && !afterFrame())
        afterFrame = nullptr;
    if (KeyValueStore* store = world.FindSystem<KeyValueStore>())
        flushPolicy.AfterFrame(emscripten_get_now(), store->PendingCount(),
                               [store] { return store->Flush(); });
    else
        flushPolicy.AfterFrame(emscripten_get_now(), 0, {});
    if (!more) {
        emscripten_cancel_main_loop();
        world.NotifyApplicationQuit();
    }
}

std::unique_ptr<Host> MakeHost(World& world, HostOptions options) {
    return std::make_unique<BrowserHost>(world, std::move(options));
}

} // namespace Engine

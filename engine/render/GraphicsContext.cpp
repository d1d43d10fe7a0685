#include "engine/render/GraphicsContext.hpp"

#include "engine/core/util/Log.hpp"

#include "engine/render/Gl.hpp"

#include <SDL2/SDL.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstdlib>
#include <cstring>

namespace Engine {

namespace {
// Graphics drivers stay mapped until the process ends: unloading them buys
// nothing, and leak reports about their own allocations can then name them.
void PinDriverLibraries() {
#ifndef __EMSCRIPTEN__
    // Walks the libraries loaded so far, which is why this runs after the context is made. The
    // main program is listed with an empty name and skipped. RTLD_NOLOAD keeps dlopen from loading
    // anything new, while RTLD_NODELETE marks the library as permanent.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) -> int {
            const char* n = info->dlpi_name;
            if (n && *n &&
                (std::strstr(n, "/dri/") || std::strstr(n, "EGL") || std::strstr(n, "GL") ||
                 std::strstr(n, "gallium") || std::strstr(n, "LLVM") || std::strstr(n, "glapi")))
                dlopen(n, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            // Zero continues the walk; another value would end it.
            return 0;
        },
        nullptr);
#endif
}
} // namespace

bool GraphicsContext::DisplayAvailable() {
#ifdef __EMSCRIPTEN__
    // The page's canvas is the display.
    return true;
#endif
    // A driver chosen by name outranks the display variables. Once Create has set "offscreen",
    // this therefore returns false even when DISPLAY is set.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (wl && *wl);
}

std::unique_ptr<GraphicsContext> GraphicsContext::Create(const Options& options) {
    std::unique_ptr<GraphicsContext> g(new GraphicsContext());
    // Without a display SDL would fail on X11; its offscreen driver renders
    // through EGL instead.
    if (!DisplayAvailable())
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // A display named but not reachable: hidden rendering still works offscreen.
        const std::string first = SDL_GetError();
        if (options.visible || !DisplayAvailable()) {
            Log::Error("Cannot start the video system: {0}", first);
            return nullptr;
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error("Cannot start the video system: {0}; offscreen: {1}", first, SDL_GetError());
            return nullptr;
        }
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    g->offscreenDriver = driver && std::strcmp(driver, "offscreen") == 0;

    auto tryCreate = [&](bool es) -> bool {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The scene is drawn into a target of its own with its own depth
        // buffer, and only flat overlays go to the window: a depth buffer
        // there would be cleared with every frame (a browser clears its
        // canvas's buffers after each one) and never read.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        const bool show = options.visible && !g->offscreenDriver;
        flags |= show ? (SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE) : SDL_WINDOW_HIDDEN;
        g->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options.width, options.height, flags);
        if (!g->window)
            return false;
        g->context = SDL_GL_CreateContext(g->window);
        if (!g->context) {
            SDL_DestroyWindow(g->window);
            g->window = nullptr;
            return false;
        }
        g->visible = show;
        g->gles = es;
        return true;
    };
#ifdef __EMSCRIPTEN__
    // A browser offers WebGL 2, which is OpenGL ES 3.0; SDL would hand out
    // the same context for a desktop profile and the shaders would not compile.
    const bool created = tryCreate(true);
#else
    const bool created = tryCreate(false) || tryCreate(true);
#endif
    if (!created) {
        Log::Error("Cannot create an OpenGL 3.3 or OpenGL ES 3.0 context: {0}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_MakeCurrent(g->window, g->context);
    PinDriverLibraries();
    SDL_GL_SetSwapInterval(options.vsync && g->visible ? 1 : 0);
    const GLubyte* r = glGetString(GL_RENDERER);
    g->rendererName = r ? reinterpret_cast<const char*>(r) : "";
    Log::Debug("OpenGL context on {0} ({1})", g->rendererName, driver ? driver : "?");
    return g;
}

GraphicsContext::~GraphicsContext() {
    // The context goes before its window, and the video system last. Either may be null if
    // creation stopped early.
    if (context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GraphicsContext::DrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window, &width, &height);
}
void GraphicsContext::WindowSize(int& width, int& height) const {
    SDL_GetWindowSize(window, &width, &height);
}
void GraphicsContext::MakeCurrent() {
    SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context));
}
void GraphicsContext::Swap() {
    // Hidden windows have no picture to present, so the call does nothing for them.
    if (visible)
        SDL_GL_SwapWindow(window);
}

} // namespace Engine

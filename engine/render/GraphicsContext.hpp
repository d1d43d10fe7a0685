#pragma once
#include <memory>
#include <string>

struct SDL_Window;

namespace Engine {

// An OpenGL 3.3 core context on an SDL window: a visible, resizable, high-DPI
// window when a display is there, otherwise a hidden window of SDL's
// offscreen driver (EGL on Mesa), which is all offscreen rendering needs.
class GraphicsContext {
public:
    struct Options {
        int width = 540;
        int height = 960;
        bool visible = true; // false: never shown (offscreen rendering)
        bool vsync = true;
        std::string title = "Freefall";
    };

    // None (and an error in the log) when no context can be made.
    static std::unique_ptr<GraphicsContext> Create(const Options& options);
    // Whether a display is reachable; without one the offscreen driver is chosen.
    static bool DisplayAvailable();
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    SDL_Window* Window() const { return window; }
    bool IsVisible() const { return visible; }
    bool IsOffscreenDriver() const { return offscreenDriver; }
    bool IsGles() const { return gles; }
    // The drawable size in pixels (larger than the window size on high-DPI screens).
    void DrawableSize(int& width, int& height) const;
    void WindowSize(int& width, int& height) const;
    void MakeCurrent();
    void Swap();
    const std::string& RendererName() const { return rendererName; }

private:
    GraphicsContext() = default;
    SDL_Window* window = nullptr;
    void* context = nullptr;
    bool visible = false;
    bool offscreenDriver = false;
    bool gles = false;
    std::string rendererName;
};

} // namespace Engine

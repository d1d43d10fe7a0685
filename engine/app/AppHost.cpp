/*
 * Drives a world frame by frame on a real window, an offscreen GL target or no graphics at all.
 * Start must succeed before Step does anything: it settles the backend, screen size and clock.
 * Each Step then handles SDL events, works out a time step, runs one world frame and checks the
 * limits, while Run repeats Step, takes the screenshot and announces the quit. SDL events are
 * translated into the InputSystem's keys, buttons, touches and bottom-up screen coordinates.
 * Minimising and app backgrounding share one paused flag, so the world hears only of changes.
 */
#include "engine/app/AppHost.hpp"

#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Screen.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace Engine {

namespace {

// Time step of the backends without a window, whatever the real time a frame takes.
constexpr float FixedFrame = 1.0f / 60.0f;

// Seconds on a steady clock, which never jumps when the system time is changed. Its zero point is
// arbitrary, so only differences mean anything.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Letters and digits map by their distance from the first of their range: SDLK_c is SDLK_a + 2, so
// it gives KeyCode::A + 2. This needs KeyCode to keep A to Z and Alpha0 to Alpha9 contiguous and
// in order. Unmapped keys give None, which PumpEvents drops.
KeyCode MapKey(SDL_Keycode k) {
    if (k == SDLK_ESCAPE || k == SDLK_AC_BACK)
        return KeyCode::Escape;
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    switch (k) {
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_RETURN:
        return KeyCode::Return;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    default:
        return KeyCode::None;
    }
}

// Renumbers explicitly because SDL puts the middle button before the right one, while the input
// system gets right as 1 and middle as 2. Other buttons give -1, and OnMouseEvent ignores them.
int MapButton(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

// Tells the events dropped when platform input is switched off. Quit, window and app lifecycle
// events are not among them, so the window can still be closed or resized.
bool IsPlayerInput(Uint32 type) {
    switch (type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return true;
    default:
        return false;
    }
}

} // namespace

AppHost::AppHost(World& w, Options o) : world(w), options(std::move(o)) {}

// The render system was handed a raw pointer to the context, so it must let go before the context
// is destroyed.
AppHost::~AppHost() {
    if (RenderSystem* rs = world.FindSystem<RenderSystem>())
        rs->Detach();
    context.reset();
}

// The outputs are written only on success, so a caller's defaults survive a malformed text.
bool AppHost::ParseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size())
        return false;
    // std::stoi stops quietly at the first non-digit, so the consumed lengths are compared too.
    // For "540x960", x is 3, a is 3 and b is 3 = 7 - 3 - 1, which passes; "540x96a" leaves b at 2
    // and fails. Text with no number, or one too large for an int, throws and ends in the catch.
    try {
        size_t a = 0, b = 0;
        const int w = std::stoi(text.substr(0, x), &a);
        const int h = std::stoi(text.substr(x + 1), &b);
        if (a != x || b != text.size() - x - 1 || w < 16 || h < 16 || w > 8192 || h > 8192)
            return false;
        width = w;
        height = h;
        return true;
    } catch (...) {
        return false;
    }
}

// The input script is loaded before any window opens, so a bad script fails early. On failure
// `started` stays false and Step refuses to run.
bool AppHost::Start(std::string& error) {
    InputSystem& input = world.GetOrAddSystem<InputSystem>();
    RenderSystem& render = world.GetOrAddSystem<RenderSystem>();
    if (!options.inputScript.empty() && !input.LoadScriptFile(options.inputScript, error))
        return false;

    // A screenshot request wins over both the headless option and an available display.
    const bool wantShot = !options.screenshot.empty();
    if (wantShot)
        backend = Backend::Offscreen;
    else if (!options.headless && GraphicsContext::DisplayAvailable())
        backend = Backend::Window;
    else
        backend = Backend::Headless;

    // Set before any context exists, so a headless run has a screen size too; a window replaces it
    // below with its real drawable size.
    Screen::SetSize(options.width, options.height);
    if (backend != Backend::Headless) {
        GraphicsContext::Options go;
        go.width = options.width;
        go.height = options.height;
        go.visible = backend == Backend::Window;
        go.vsync = options.vsync;
        go.title = options.title;
        context = GraphicsContext::Create(go);
        if (context && backend == Backend::Window && !context->IsVisible()) {
            // The display was named but could not be reached; nobody could see a window.
            context.reset();
        }
        if (!context && backend == Backend::Window) {
            Log::Warning("No window could be opened; running headless");
            backend = Backend::Headless;
        } else if (!context) {
            error = "cannot create an offscreen OpenGL context for the screenshot";
            return false;
        }
        if (context) {
            render.Attach(context.get());
            UpdateScreenSize();
        }
    }
    // On a manual clock a run is the same run on every machine, scene loads included.
    world.SetFrameExactLoads(backend != Backend::Window);
    started = true;
    // Taken last, so the time spent opening the backend does not count towards the first frame's
    // step.
    lastTime = Now();
    return true;
}

void AppHost::UpdateScreenSize() {
    if (!context)
        return;
    // The drawable is measured in pixels and the window in desktop units; they differ on
    // high-density displays. Screen uses the drawable's pixels.
    if (backend == Backend::Window) {
        int w = 0, h = 0;
        context->DrawableSize(w, h);
        if (w > 0 && h > 0)
            Screen::SetSize(w, h);
        int ww = 0, wh = 0;
        context->WindowSize(ww, wh);
        float ddpi = 0;
#ifdef __EMSCRIPTEN__
        // A phone browser's CSS pixel is the platform's density-independent
        // pixel, 1/160 inch; the drawable has devicePixelRatio pixels per CSS pixel.
        if (ww > 0) {
            Screen::SetDpi(160.0f * static_cast<float>(w) / static_cast<float>(ww));
            return;
        }
#endif
        // The density is scaled by pixels per window unit, with 96 assumed when SDL reports none:
        // a 1440-wide window with a 2880-wide drawable then gets 96 * 2 = 192.
        if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0 && ww > 0)
            Screen::SetDpi(ddpi * static_cast<float>(w) / static_cast<float>(ww));
        else if (ww > 0)
            Screen::SetDpi(96.0f * static_cast<float>(w) / static_cast<float>(ww));
    } else {
        Screen::SetSize(options.width, options.height);
    }
}

void AppHost::PumpEvents() {
    if (backend != Backend::Window)
        return;
    InputSystem& input = world.GetOrAddSystem<InputSystem>();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!options.platformInput && IsPlayerInput(e.type))
            continue;
        switch (e.type) {
        case SDL_QUIT:
            closed = true;
            break;
        case SDL_WINDOWEVENT:
            OnWindowEvent(e.window.event);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            // SetMinimized uses the same flag, so a window already paused by minimising is not
            // paused a second time here.
            if (paused != (e.type == SDL_APP_WILLENTERBACKGROUND)) {
                paused = !paused;
                world.NotifyApplicationPause(paused);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            OnMouseEvent(e, input);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            OnFingerEvent(e, input);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat events are skipped, so a held key counts as one press.
            if (const KeyCode k = MapKey(e.key.keysym.sym); !e.key.repeat && k != KeyCode::None) {
                if (e.type == SDL_KEYDOWN)
                    input.KeyDown(k);
                else
                    input.KeyUp(k);
            }
            break;
        default:
            break;
        }
    }
}

void AppHost::OnWindowEvent(uint8_t event) {
    if (event == SDL_WINDOWEVENT_SIZE_CHANGED || event == SDL_WINDOWEVENT_RESIZED)
        UpdateScreenSize();
#ifdef __EMSCRIPTEN__
    // A browser hides the page when the tab or the app is left.
    else if (event == SDL_WINDOWEVENT_HIDDEN)
        SetMinimized(true);
#endif
    else if (event == SDL_WINDOWEVENT_MINIMIZED)
        SetMinimized(true);
    else if (event == SDL_WINDOWEVENT_RESTORED || event == SDL_WINDOWEVENT_SHOWN)
        SetMinimized(false);
}

void AppHost::OnMouseEvent(const SDL_Event& e, InputSystem& input) {
    // Starting at 1 and clamping below keep the scale finite if the window reports a zero size.
    int ww = 1, wh = 1;
    context->WindowSize(ww, wh);
    const float sx = static_cast<float>(Screen::Width()) / static_cast<float>(std::max(1, ww));
    const float sy = static_cast<float>(Screen::Height()) / static_cast<float>(std::max(1, wh));
    // Scales window units to screen pixels and flips y, since SDL counts from the top. On a screen
    // 960 high, y = 0 becomes 960.
    auto toScreen = [&](int x, int y) {
        return Vector2(static_cast<float>(x) * sx,
                       static_cast<float>(Screen::Height()) - static_cast<float>(y) * sy);
    };
    if (e.type == SDL_MOUSEMOTION) {
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            input.MouseMove(toScreen(e.motion.x, e.motion.y));
        return;
    }
    // Touches arrive as finger events; SDL's mouse copies of them would count twice.
    if (e.button.which == SDL_TOUCH_MOUSEID)
        return;
    const int b = MapButton(e.button.button);
    if (b < 0)
        return;
    const Vector2 p = toScreen(e.button.x, e.button.y);
    if (e.type == SDL_MOUSEBUTTONDOWN)
        input.MouseDown(p, b);
    else
        input.MouseUp(p, b);
}

// Fingers get the smallest ids not in use, as a phone numbers its touches.
void AppHost::OnFingerEvent(const SDL_Event& e, InputSystem& input) {
    int id;
    if (auto it = fingers.find(e.tfinger.fingerId); it != fingers.end())
        id = it->second;
    else {
        id = 0;
        // Tries 0, 1, 2 and so on; the break leaves before the increment, so id keeps the free
        // number. With 0 and 2 in use, the result is 1.
        for (bool taken = true; taken; ++id) {
            taken = false;
            for (auto& [k, v] : fingers)
                taken = taken || v == id;
            if (!taken)
                break;
        }
        fingers[e.tfinger.fingerId] = id;
    }
    // SDL gives finger positions as fractions of the window, 0 to 1 from the top left, so they
    // need no window size.
    const Vector2 p(e.tfinger.x * static_cast<float>(Screen::Width()),
                    (1.0f - e.tfinger.y) * static_cast<float>(Screen::Height()));
    if (e.type == SDL_FINGERDOWN)
        input.TouchDown(id, p);
    else if (e.type == SDL_FINGERMOTION)
        input.TouchMove(id, p);
    else {
        input.TouchUp(id, p);
        // Frees the small id for the next finger that goes down.
        fingers.erase(e.tfinger.fingerId);
    }
}

double FramePacer::Delay(double now) {
    if (!started || now >= next + interval) {
        // The first frame, or one that came late: pace from here on.
        started = true;
        next = now + interval;
        return 0;
    }
    const double wait = std::max(0.0, next - now);
    next += interval;
    return wait;
}

void AppHost::SetMinimized(bool minimized) {
    if (RenderSystem* rs = world.FindSystem<RenderSystem>())
        rs->SetSuspended(minimized);
    // Repeated reports of the same state, such as shown followed by restored, notify the world
    // once.
    if (minimized != paused) {
        paused = minimized;
        world.NotifyApplicationPause(minimized);
    }
}

// Negative limits mean none, and 0 ends the run before its first frame. The small tolerance
// absorbs rounding in the summed steps, which could otherwise add one tiny extra frame.
bool AppHost::LimitReached() const {
    if (options.frames >= 0 && framesRun >= options.frames)
        return true;
    if (options.seconds >= 0 && simulated + 1e-9 >= options.seconds)
        return true;
    // Headless replays without a stated length end with their script.
    if (backend != Backend::Window && options.frames < 0 && options.seconds < 0 &&
        !options.inputScript.empty())
        if (InputSystem* in = world.FindSystem<InputSystem>())
            return in->ScriptFinished();
    return false;
}

bool AppHost::Step() {
    if (!started || closed || world.QuitRequested() || LimitReached())
        return false;
    PumpEvents();
    if (closed)
        return false;
    float dt = FixedFrame;
    if (backend == Backend::Window) {
#ifndef __EMSCRIPTEN__
        // The browser's animation callback paces its frames itself; blocking it would stall the page.
        if (const double wait = pacer.Delay(Now()); wait > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
#endif
        const double now = Now();
        // After a stall the world moves on by at most 0.1 seconds: a 3-second hang is not
        // simulated as one huge step.
        dt = static_cast<float>(std::clamp(now - lastTime, 0.0, 0.1));
        lastTime = now;
    }
    // Shortens the last frame to land on the time limit: with 0.02 seconds asked, the steps are
    // about 0.0167 and 0.0033. A frame limit, when given, leaves the steps whole.
    if (options.seconds >= 0 && options.frames < 0)
        dt = static_cast<float>(std::min<double>(dt, options.seconds - simulated));
    if (options.beforeFrame)
        options.beforeFrame(dt);
    world.Frame(dt);
    simulated += dt;
    ++framesRun;
    if (context) {
        // Without a camera only the overlays are drawn: say why the screen is black.
        const bool noCamera = Camera::AllCameras().empty();
        // The flag follows the current state, so the warning comes once per stretch without a
        // camera and again if a later scene lacks one.
        if (noCamera && !warnedNoCamera)
            Log::Warning(
                "No enabled camera in the scene '{0}': only overlays are drawn, the rest stays black",
                SceneManager::GetActiveScene().GetName());
        warnedNoCamera = noCamera;
    }
    // Checked again after the frame, so the caller learns at once that this was the last one.
    return !(closed || world.QuitRequested() || LimitReached());
}

bool AppHost::SaveScreenshot(const std::string& file) {
    RenderSystem* rs = world.FindSystem<RenderSystem>();
    return rs && rs->SaveScreenshot(file);
}

AppHost::Result AppHost::Run(AfterFrame afterFrame) {
    Result r;
    const double start = Now();
    // Worked out before `options.frames` is filled in below. The defaults come to half a second
    // for a screenshot (30 frames) and 10 seconds headless (600 frames) at the fixed step.
    const bool unlimited = options.frames < 0 && options.seconds < 0 && !afterFrame;
    if (unlimited && backend == Backend::Offscreen)
        options.frames = 30;
    if (unlimited && backend == Backend::Headless && options.inputScript.empty())
        options.frames = 600;
    // `afterFrame` is not called once Step returns false, so the frame that reaches a limit ends
    // the loop without it.
    while (Step() && (!afterFrame || afterFrame())) {
    }
    // Taken before the world is told it quits, while the scene is still as the last frame left it.
    // A failed write shows only in the exit code.
    if (!options.screenshot.empty()) {
        if (SaveScreenshot(options.screenshot))
            Log::Info("Screenshot written to {0}", options.screenshot);
        else
            r.exitCode = 1;
    }
    world.NotifyApplicationQuit();
    r.frames = framesRun;
    r.simulatedSeconds = simulated;
    r.wallSeconds = Now() - start;
    return r;
}

#ifndef __EMSCRIPTEN__
std::unique_ptr<Host> MakeHost(World& world, HostOptions options) {
    return std::make_unique<AppHost>(world, std::move(options));
}
#endif

} // namespace Engine

#pragma once
#include "engine/core/util/Math.hpp"

namespace Engine {

// The size of what the game draws into, in pixels (a window's drawable area or
// the offscreen target), and its density. The frame-loop host sets it; a
// headless world without a host keeps the portrait default.
class Screen {
public:
    static int Width();
    static int Height();
    static Vector2 Size() { return {static_cast<float>(Width()), static_cast<float>(Height())}; }
    // Dots per inch a window's display reported; 0 when none did (offscreen, headless).
    static float Dpi();
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);

    static constexpr int DefaultWidth = 540;
    static constexpr int DefaultHeight = 960;
};

} // namespace Engine

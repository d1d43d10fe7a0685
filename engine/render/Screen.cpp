/*
 * Keeps one drawing size and density for the whole process in file-local variables behind static
 * accessors.
 */
#include "engine/render/Screen.hpp"

#include <algorithm>

namespace Engine {

namespace {
int screenWidth = Screen::DefaultWidth;
int screenHeight = Screen::DefaultHeight;
// 0 until a window reports its display's density.
float screenDpi = 0.0f;
} // namespace

int Screen::Width() {
    return screenWidth;
}
int Screen::Height() {
    return screenHeight;
}
float Screen::Dpi() {
    return screenDpi;
}
void Screen::SetSize(int width, int height) {
    // Raises 0 or a negative size to 1, so a width / height ratio stays finite.
    screenWidth = std::max(1, width);
    screenHeight = std::max(1, height);
}
void Screen::SetDpi(float dpi) {
    screenDpi = dpi > 0 ? dpi : 0.0f;
}

} // namespace Engine

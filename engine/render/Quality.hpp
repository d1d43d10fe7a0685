#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Engine {

// One graphics quality level: what it changes in the renderer.
struct QualityLevel {
    std::string Name;
    float RenderScale = 1.0f; // scale of the 3D target relative to the screen's pixels
    int MsaaSamples = 0;      // 0 or 1: no multisampling
    bool Shadows = false;
    float FarClip = 0; // caps every camera's far clip; 0: no cap
};

// The engine's quality levels ("Low", "Medium", "High"), selected by index.
class QualitySettings {
public:
    static const std::vector<QualityLevel>& Levels();
    static std::vector<std::string> Names();
    static int GetQualityLevel();
    // Out-of-range indices are clamped (and logged as a warning). With
    // `applyExpensiveChanges` false, changes that rebuild render targets (scale,
    // samples) wait for the next resize; the rest applies at once.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    static const QualityLevel& Current();
    // Whether the expensive part of the current level is waiting to be applied.
    static bool ExpensiveChangesPending();
    static void ClearExpensiveChangesPending();

    // Compiles and links every shader program ahead of use (on the current
    // renderer, if any); returns how many programs are ready.
    static int WarmUpShaders();
    // The renderer installs what warm-up runs.
    static void SetWarmUpHandler(std::function<int()> handler);
};

} // namespace Engine

#pragma once
#include <functional>

namespace Quorvane::Template::Local::Game {

// The level flow as the screens call it: the menu starts a level, the result
// screen ends it. The gameplay layer's level flow registers itself here, so the
// screens reach the single instance of the loaded scene without depending on
// the gameplay code above them.
class ILevelFlow {
public:
    virtual ~ILevelFlow() = default;
    virtual void OnStartLevel() = 0;
    virtual void OnEndLevel(bool isWin) = 0;

    // The level flow of the loaded scene; none while no scene has one.
    static ILevelFlow* Instance();
    static void SetInstance(ILevelFlow* flow);
    // Clears the instance only when it is still `flow` (a newer scene may have replaced it).
    static void ClearInstance(ILevelFlow* flow);

    // Told when a level ends, after its level flow (a recorded run is written then).
    static void SetEndListener(std::function<void(bool isWin)> listener);
    // What the result screen calls once it showed a level's result.
    static void ReportEnd(bool isWin);
};

} // namespace Quorvane::Template::Local::Game

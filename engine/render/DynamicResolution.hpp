#pragma once
#include <vector>

namespace Engine {

// Decides how much of the quality level's render scale the 3D scene gets,
// from the times frames take: a step down when frames stayed over budget for
// a second, a step up when they had room for two. Frames are judged by the
// median of each second, so a lone slow frame (a scene load, a garbage
// collection in the browser) moves nothing. A step up that is undone soon
// after is not tried again for a while, twice as long each time it fails, so
// a device on the edge of the budget settles below it instead of flipping
// between two resolutions every second.
class DynamicResolution {
public:
    struct Settings {
        double budget = 0.020; // seconds: a frame over this is slow
        // Frames this short leave room for more pixels; a display that paces
        // frames at 60 Hz shows 16.7 ms when there is room.
        double room = 0.0175;
        double judgeOver = 1.0; // seconds of frames judged together
        int roomyVerdicts = 2;  // judgements with room before a step up
        float step = 0.125f;    // of the level's scale
        int maxSteps = 4;      // down to 1 - 4 * 0.125 = 0.5 of the level's scale
        // Frames this long are a pause (a hidden page, a stall), not a
        // frame rate: they start the judgement again.
        double pause = 0.5;
        double retry = 8.0; // seconds before a step up that failed is tried again
        double maxRetry = 128.0;
        int settleFrames = 3; // frames left unjudged after a change (new targets)
    };

    DynamicResolution();
    explicit DynamicResolution(Settings settings);

    // One frame took `seconds`; true when Factor() changed.
    bool AddFrame(double seconds);
    // The share of the level's render scale in force, from 1 - maxSteps * step to 1.
    float Factor() const { return 1.0f - static_cast<float>(stepsDown) * settings.step; }
    int StepsDown() const { return stepsDown; }
    // Back to the full scale with nothing judged, as after the player chose a quality.
    void Reset();

private:
    bool Judge(double median);

    Settings settings;
    std::vector<double> frames; // of the judgement under way
    double framesTime = 0;
    double now = 0; // the sum of the frames seen
    int stepsDown = 0;
    int roomy = 0;
    int settle = 0;
    double raisedAt = -1; // when the last step up was taken, while it is on probation
    // After a step up failed: until heldUntil, at least heldSteps steps down.
    int heldSteps = 0;
    double heldUntil = -1;
    double retryWait = 0;
};

} // namespace Engine

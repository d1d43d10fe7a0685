#pragma once
// The host of a browser page: the page's animation callback runs one frame
// at a time, since nothing here may loop or wait or the page would stall.
// Built for the browser only.
#include "engine/app/AppHost.hpp"
#include "engine/app/StoreFlushPolicy.hpp"

namespace Engine {

class BrowserHost : public Host {
public:
    BrowserHost(World& world, HostOptions options);

    bool Start(std::string& error) override;
    // Hands the frames to the page and never returns.
    RunResult Run(AfterFrame afterFrame = {}) override;
    bool SaveScreenshot(const std::string& file) override { return frames.SaveScreenshot(file); }

private:
    static void PageFrame(void* self);
    void Frame();

    World& world;
    // Steps the frames: the page's canvas is the window of the desktop host.
    AppHost frames;
    AfterFrame afterFrame;
    StoreFlushPolicy flushPolicy;
    bool first = true;
};

} // namespace Engine

#pragma once
#include "template/kestrin/core/IBean.hpp"

#include <functional>

namespace Quorvane::Template::Global::MainThread {

// Runs actions queued from any thread on the main thread, a few per frame.
// Safe to call from any thread.
class IMainThreadExecutor : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IMainThreadExecutor)
public:
    using Runnable = std::function<void()>;
    // Scene work: dropped when any scene unloads.
    virtual void Run(Runnable runnable) = 0;
    // Global work: survives scene changes.
    virtual void RunGlobal(Runnable runnable) = 0;
};

} // namespace Quorvane::Template::Global::MainThread

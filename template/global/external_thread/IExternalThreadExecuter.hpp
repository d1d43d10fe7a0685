#pragma once
#include "template/common/event_controller/EventContextType.hpp"
#include "template/kestrin/core/IBean.hpp"

#include <functional>

namespace Quorvane::Template::Global::ExternalThread {

// Runs actions on one background thread, with a queue per context.
class IExternalThreadExecuter : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IExternalThreadExecuter)
public:
    // What a running task can ask about its situation.
    class ExecuteInfo {
    public:
        virtual ~ExecuteInfo() = default;
        // Whether a scene was unloaded since the running task started.
        virtual bool IsSceneChanged() const = 0;
    };
    using Task = std::function<void(ExecuteInfo&)>;

    virtual void Run(Task runnable, Common::EventController::EventContextType contextType) = 0;
    // Drops all queued background work.
    virtual void StopAll() = 0;
};

} // namespace Quorvane::Template::Global::ExternalThread

#pragma once
// What an event controller asks of the scene loading manager, which lives a
// layer above common: to be told after every scene unload, so that scene
// subscriptions end there. The manager's interface implements it; common code
// never includes the manager's header.
#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Common::EventController {

class ISceneUnloadListener {
public:
    virtual void OnSceneUnloaded() = 0;

protected:
    ~ISceneUnloadListener() = default;
};

class ISceneUnloadNotifier : public virtual Kestrin::Core::IBean {
public:
    // The listener hears every scene unload (a Global listener of the unload
    // event, called in the order of those) until it is removed.
    virtual void AddSceneUnloadListener(ISceneUnloadListener* listener) = 0;
    virtual void RemoveSceneUnloadListener(ISceneUnloadListener* listener) = 0;
};

} // namespace Quorvane::Template::Common::EventController

#pragma once
// The bean model: marker and lifecycle interfaces through which the container
// calls beans. Interfaces that extend IBean derive from it virtually.
#include "engine/core/reflect/TypeInfo.hpp"

namespace Engine {
class GameObject;
}

namespace Quorvane::Template::Kestrin::Core {

class IBean {
    FF_INTERFACE(IBean)
public:
    virtual ~IBean() = default;
};

// Objects that only receive injections; never registered in a context.
class ISubBean {
    FF_INTERFACE(ISubBean)
public:
    virtual ~ISubBean() = default;
};

class IPostInject : public virtual ISubBean {
    FF_INTERFACE(IPostInject)
public:
    virtual void PostInject() = 0;
};

class IPostResolved : public virtual IBean {
    FF_INTERFACE(IPostResolved)
public:
    virtual void PostResolved() = 0;
};

class IPreReturned : public virtual IBean {
    FF_INTERFACE(IPreReturned)
public:
    virtual void PreReturned() = 0;
};

class IKnowALoss : public virtual IBean {
    FF_INTERFACE(IKnowALoss)
public:
    virtual void KnowALoss(Engine::GameObject* returnedObject, IBean* lossBean) = 0;
};

} // namespace Quorvane::Template::Kestrin::Core

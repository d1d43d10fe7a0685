#pragma once
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Quorvane::Template::Global::Ads {

// The ads canvas: comes up a tenth of a second after start-up, once the
// full-screen page has hidden itself.
class AdsCanvasManager : public Engine::Behaviour, public Kestrin::Core::IPostResolved {
    FF_OBJECT(AdsCanvasManager)
public:
    void PostResolved() override;
    void Activate();
};

} // namespace Quorvane::Template::Global::Ads

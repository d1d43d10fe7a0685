#pragma once
#include "template/global/sound/RuntimeSoundInfo.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/util/Math.hpp"

namespace Quorvane::Template::Global::Sound {

// Limits how many playbacks of one source template play at once.
class IChannelManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IChannelManager)
public:
    // Whether the sound may start; on true the id counts against its channel.
    virtual bool FillChannelWith(const RuntimeSoundInfo& runtimeSoundInfo, int soundId,
                                 const Engine::Vector3& position) = 0;
    // Stops counting the id.
    virtual void CleatChannelFrom(int soundId) = 0;
};

} // namespace Quorvane::Template::Global::Sound

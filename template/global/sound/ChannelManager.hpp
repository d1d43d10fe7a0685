#pragma once
#include "template/global/sound/IChannelManager.hpp"
#include "template/global/sound/ISoundManager.hpp"

#include "template/global/load_scene/ILoadSceneManager.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Quorvane::Template::Global::Sound {

// How many playbacks of sounds that use one source template may play at once.
struct SoundChannelSetting {
    FF_STRUCT(SoundChannelSetting)
    Engine::Ref<Engine::AudioSource> sourceIdentifier;
    int quantityLimit = 0;

    Engine::AudioSource* Source() const { return sourceIdentifier.Get(); }
    int QuantityLimit() const { return quantityLimit; }
};

// Groups playbacks by the source template they use and limits each group.
class ChannelManager : public Engine::Behaviour, public IChannelManager {
    FF_OBJECT(ChannelManager)
public:
    class Channel {
    public:
        explicit Channel(SoundChannelSetting setting) : setting(std::move(setting)) {}
        const SoundChannelSetting& Setting() const { return setting; }
        std::vector<int>& SoundsIds() { return soundsIds; }
        const std::vector<int>& SoundsIds() const { return soundsIds; }

    private:
        SoundChannelSetting setting;
        std::vector<int> soundsIds; // oldest first
    };

    bool FillChannelWith(const RuntimeSoundInfo& runtimeSoundInfo, int soundId,
                         const Engine::Vector3& position) override;
    void CleatChannelFrom(int soundId) override;

    // The channel of a template, none before its first use (tests).
    const Channel* FindChannel(const Engine::AudioSource* source);

    // Scene settings.
    int defaultQuantityLimit = 0;
    float minCriticalRadius = 0.8f;
    std::vector<SoundChannelSetting> channelsSetting;

    // Injected.
    ISoundManager* soundManager = nullptr;
    LoadScene::ILoadSceneManager* loadSceneManager = nullptr;

private:
    std::unordered_map<const Engine::AudioSource*, std::unique_ptr<Channel>>& SourceToChannel();

    bool built = false;
    std::unordered_map<const Engine::AudioSource*, std::unique_ptr<Channel>> sourceToChannel;
    std::vector<Channel*> channelOrder; // map order: configured channels first, then by first use
};

} // namespace Quorvane::Template::Global::Sound

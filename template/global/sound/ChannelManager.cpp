/*
 * Counts live playback ids per source template and decides whether another may start. The
 * configured channels are built on the first call that needs them, and templates without a setting
 * get a channel when they are first played. FillChannelWith adds an id to its channel and
 * CleatChannelFrom removes it, so each accepted id has to be cleared when its playback ends or it
 * keeps occupying a place. The map finds a channel by template, while channelOrder gives a fixed
 * order for searching by id.
 */
#include "template/global/sound/ChannelManager.hpp"

#include "engine/core/object/GameObject.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Quorvane::Template::Global::Sound {

// Go through this instead of the member: until the first call the map lacks the configured
// channels.
std::unordered_map<const Engine::AudioSource*, std::unique_ptr<ChannelManager::Channel>>&
ChannelManager::SourceToChannel() {
    if (!built) {
        built = true;
        for (const SoundChannelSetting& s : channelsSetting) {
            auto channel = std::make_unique<Channel>(s);
            Channel* raw = channel.get();
            // Each template may be configured once; a second entry for it, or a second entry
            // without a source, throws.
            if (!sourceToChannel.emplace(s.Source(), std::move(channel)).second)
                throw std::invalid_argument(
                    "An item with the same key has already been added. Key: " +
                    (s.Source() ? s.Source()->GetGameObject()->GetName() : std::string("null")) + " (" +
                    GetGameObject()->GetName() + ".channelsSetting)");
            // The raw pointer stays valid as the map grows, because the channel lives on the heap
            // and only its unique_ptr belongs to the map.
            channelOrder.push_back(raw);
        }
    }
    return sourceToChannel;
}

bool ChannelManager::FillChannelWith(const RuntimeSoundInfo& runtimeSoundInfo, int soundId,
                                     const Engine::Vector3& /*position*/) {
    auto& map = SourceToChannel();
    const Engine::AudioSource* templ = runtimeSoundInfo.SourcePrefab;
    auto it = map.find(templ);
    if (it == map.end()) {
        // No setting names this template, so it gets a channel with the default limit. A null
        // template is a key like any other and has its own channel.
        SoundChannelSetting setting;
        setting.sourceIdentifier = const_cast<Engine::AudioSource*>(templ);
        setting.quantityLimit = defaultQuantityLimit;
        auto channel = std::make_unique<Channel>(setting);
        channelOrder.push_back(channel.get());
        it = map.emplace(templ, std::move(channel)).first;
    }
    Channel& channel = *it->second;
    const int limit = channel.Setting().QuantityLimit();
    std::vector<int>& ids = channel.SoundsIds();
    if (static_cast<int>(ids.size()) >= limit) {
        // A limit of 0 or less admits nothing, and there is no playback to replace.
        if (limit <= 0)
            return false;
        const float g = (templ ? templ->SpatialBlend : 0.0f) * minCriticalRadius;
        if (!(g < 0))
            return false;
        // Looks for the playback closest to its end. Times of 4, 1.5 and 1.5 seconds select the
        // second, since ties keep the older id. Looping sounds report infinity and are never
        // selected.
        float best = std::numeric_limits<float>::infinity();
        auto kept = ids.end();
        for (auto id = ids.begin(); id != ids.end(); ++id) {
            const float t = soundManager ? soundManager->GetTimeToEnd(*id) : best;
            if (t < best) {
                best = t;
                kept = id;
            }
        }
        // Also the way out without a sound manager: every time is then infinity, nothing is
        // selected, and the Stop call below is not reached with a null pointer.
        if (kept == ids.end())
            return false;
        const int evicted = *kept;
        // The place is freed at once, so a later CleatChannelFrom for this id finds nothing and
        // changes nothing.
        ids.erase(kept);
        soundManager->Stop(evicted);
    }
    ids.push_back(soundId);
    return true;
}

// The caller gives no template, so the channels are searched in order. An id held by none is
// ignored; the search ends at the first match.
void ChannelManager::CleatChannelFrom(int soundId) {
    SourceToChannel();
    for (Channel* channel : channelOrder) {
        std::vector<int>& ids = channel->SoundsIds();
        auto it = std::find(ids.begin(), ids.end(), soundId);
        if (it != ids.end()) {
            ids.erase(it);
            return;
        }
    }
}

// Creates no channel for an unknown template, but does build the configured ones if this is the
// first call.
const ChannelManager::Channel* ChannelManager::FindChannel(const Engine::AudioSource* source) {
    auto& map = SourceToChannel();
    auto it = map.find(source);
    return it == map.end() ? nullptr : it->second.get();
}

FF_STRUCT_TYPE(SoundChannelSetting, "Quorvane.Template.Global.Sound.SoundChannelSetting") {
    t.Field("sourceIdentifier", &SoundChannelSetting::sourceIdentifier)
        .Field("quantityLimit", &SoundChannelSetting::quantityLimit);
}

FF_TYPE(ChannelManager, "Quorvane.Template.Global.Sound.ChannelManager", Engine::Behaviour) {
    t.Implements<IChannelManager>()
        .Singleton()
        .PostResolveDependency<LoadScene::ILoadSceneManager>()
        .Field("defaultQuantityLimit", &ChannelManager::defaultQuantityLimit)
        .Field("minCriticalRadius", &ChannelManager::minCriticalRadius)
        .Field("channelsSetting", &ChannelManager::channelsSetting)
        .Inject("soundManager", &ChannelManager::soundManager)
        .Inject("loadSceneManager", &ChannelManager::loadSceneManager);
}

} // namespace Quorvane::Template::Global::Sound

/*
 * Carries the state of sources and mixer groups to the mixing engine as commands, which the engine
 * applies at its next render, on SDL's audio thread or on the calling one. Starting a sound takes
 * a slot, raises its generation and sends the gains; each late frame then sends only what changed.
 * A slot comes back in two steps: it is released here, then reused once the engine reports its
 * generation done, because the engine reads the clip through a plain pointer until then. Commands
 * keep their order even when the engine's queue is full.
 */
#include "engine/audio/AudioSystem.hpp"

#include "engine/audio/AudioMixer.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/render/Camera.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace Engine {

namespace {
constexpr float Pi = 3.14159265358979f;

void SdlCallback(void* userdata, Uint8* stream, int len) {
    // SDL counts bytes, the mixer stereo frames of two floats: 8192 bytes are 1024 frames.
    static_cast<MixerEngine*>(userdata)->Render(reinterpret_cast<float*>(stream),
                                                len / static_cast<int>(sizeof(float) * 2));
}

// Turns a cutoff into the step of a one-pole filter: 1000 Hz at 48 kHz gives 1 - exp(-0.131),
// about 0.123. From 20 kHz up the result is exactly 1, which lets the engine skip the filter and
// apply the gain alone.
float LowpassCoefficient(float hz) {
    if (hz >= 20000.0f)
        return 1.0f;
    return 1.0f - std::exp(-2.0f * Pi * std::max(hz, 1.0f) / float(MixerEngine::OutputRate));
}

// The sum covers both channels, hence two samples per frame; zero frames count as silence.
float Rms(double sumSquares, int64_t frames) {
    return frames > 0 ? static_cast<float>(std::sqrt(sumSquares / (2.0 * double(frames)))) : 0.0f;
}

// The threshold 1e-10 is itself -200 dB, so the floor joins the curve without a jump and log10
// never sees zero.
float ToDb(float rms) {
    return rms > 1e-10f ? 20.0f * std::log10(rms) : -200.0f;
}
} // namespace

float AudioSystem::Levels::GroupDb(int group) const {
    return group >= 0 && group < static_cast<int>(groupRms.size())
               ? ToDb(groupRms[static_cast<size_t>(group)])
               : -200.0f;
}
float AudioSystem::Levels::MasterDb() const {
    return ToDb(masterRms);
}

AudioSystem::AudioSystem() : engine(std::make_unique<MixerEngine>()), slots(MixerEngine::MaxVoices) {
    freeSlots.reserve(MixerEngine::MaxVoices);
    // Filled downwards because slots are taken from the back: slot 0 is handed out first.
    for (int i = MixerEngine::MaxVoices - 1; i >= 0; --i)
        freeSlots.push_back(i);
}

AudioSystem::~AudioSystem() {
    // The audio callback holds a plain pointer to the engine, so the device must be closed before
    // the members are destroyed.
    CloseOutputDevice();
}

AudioSystem& AudioSystem::Get() {
    return World::Get().GetOrAddSystem<AudioSystem>();
}

// ---------------------------------------------------------------------------
// Devices

bool AudioSystem::OpenOutputDevice() {
    if (device == DeviceKind::Output)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info("No sound output ({0}); playing silently", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0) {
        // Every failing path after the init gives the subsystem back, since CloseOutputDevice does
        // so only for an open output device.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = MixerEngine::OutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlCallback;
    want.userdata = engine.get();
    // No changes allowed: SDL converts to what the card takes, the mixer stays at 48 kHz stereo.
    sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!sdlDevice) {
        Log::Info("No sound output ({0}); playing silently", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device = DeviceKind::Output;
    // SDL opens a device paused; the callback starts running only from here.
    SDL_PauseAudioDevice(sdlDevice, 0);
    return true;
}

void AudioSystem::CloseOutputDevice() {
    if (device != DeviceKind::Output)
        return;
    // Waits for the callback to return: nothing renders after this.
    SDL_CloseAudioDevice(sdlDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlDevice = 0;
    device = DeviceKind::Null;
}

// Closing first ends rendering on the audio thread, so that Pull is free to render and read the
// meter on its caller's thread.
void AudioSystem::UseMeasuringDevice() {
    CloseOutputDevice();
    device = DeviceKind::Measuring;
    pendingFrames = 0;
}

AudioSystem::Levels AudioSystem::Pull(int frames, std::vector<float>* output) {
    Levels levels;
    if (device != DeviceKind::Measuring || frames <= 0)
        return levels;
    FlushBacklog();
    engine->SetMetering(true);
    MixerEngine::Meter& m = engine->GetMeter();
    // Metering adds up across renders, so the meter is cleared to make the levels cover just this
    // call's frames.
    m = MixerEngine::Meter{};
    std::vector<float> local;
    std::vector<float>& buffer = output ? *output : local;
    buffer.resize(static_cast<size_t>(frames) * 2);
    engine->Render(buffer.data(), frames);
    // Without a mixer only group 0, the engine's default root, is reported.
    const int groupCount = mixer ? std::min(mixer->GroupCount(), MixerEngine::MaxGroups) : 1;
    levels.groupRms.resize(static_cast<size_t>(groupCount));
    for (int g = 0; g < groupCount; ++g)
        levels.groupRms[static_cast<size_t>(g)] = Rms(m.groupSumSquares[static_cast<size_t>(g)], m.frames);
    levels.masterRms = Rms(m.masterSumSquares, m.frames);
    levels.maxStep = m.maxStep;
    levels.frames = m.frames;
    return levels;
}

// ---------------------------------------------------------------------------
// Mixer

AudioMixer* AudioSystem::CurrentMixer() const {
    return mixer.Get();
}

void AudioSystem::SetCurrentMixer(AudioMixer* m) {
    mixer = m;
    // Makes the next SendMixer describe all groups of a newly set mixer, even if its revision
    // equals the last one sent.
    sentMixer = nullptr;
    reportedGroups.clear();
}

void AudioSystem::SendMixer() {
    AudioMixer* m = mixer.Get();
    if (!m) {
        if (sentMixer) {
            sentMixer = nullptr;
            MixerEngine::Command c;
            c.type = MixerEngine::Command::Type::Group;
            c.index = 0;
            c.gainL = 1;
            c.lowpassCoef = 1;
            Send(c);
        }
        return;
    }
    // During a transition the evaluated values move with time, so an unchanged revision is not
    // enough to skip sending.
    if (m == sentMixer && m->Revision() == sentRevision && !m->InTransition())
        return;
    m->Evaluate(Time::UnscaledTime(), gains, lowpass);
    const int n = std::min(m->GroupCount(), MixerEngine::MaxGroups);
    for (int g = 0; g < n; ++g) {
        MixerEngine::Command c;
        c.type = MixerEngine::Command::Type::Group;
        c.index = static_cast<uint16_t>(g);
        c.parent = static_cast<int8_t>(m->GroupParent(g));
        c.gainL = gains[static_cast<size_t>(g)];
        c.lowpassCoef = LowpassCoefficient(lowpass[static_cast<size_t>(g)]);
        Send(c);
    }
    sentMixer = m;
    sentRevision = m->Revision();
}

namespace {
// What a source was made from: the object's name without the marks of cloning,
// so that every pooled copy of one template is reported as that template.
std::string SourceTemplateName(const AudioSource& s) {
    // Marks are stripped repeatedly: "Shot(Clone)(Clone)" becomes "Shot". A name that is nothing
    // but the mark is kept, so the result is not emptied.
    std::string name = s.GetGameObject() ? s.GetGameObject()->GetName() : s.GetName();
    constexpr std::string_view mark = "(Clone)";
    while (name.size() > mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0)
        name.resize(name.size() - mark.size());
    return name;
}
} // namespace

int AudioSystem::GroupOf(const AudioSource& s) {
    AudioMixer* m = mixer.Get();
    if (!m || s.OutputGroup.empty())
        return 0;
    const int g = m->FindGroup(s.OutputGroup);
    if (g < 0 && m->GroupCount() > 0) {
        // Asked every frame for every copy: said once per template and group.
        std::string source = SourceTemplateName(s);
        if (reportedGroups.emplace(source, s.OutputGroup).second)
            Log::Warning("Audio source '{0}': the output group '{1}' does not exist in the mixer '{2}'; it "
                         "plays through '{3}'",
                         Excerpt(source), Excerpt(s.OutputGroup), Excerpt(m->GetName()),
                         Excerpt(m->Groups.front().Name));
    }
    // Groups beyond the engine's limit also fall back to the root, since the engine has no bus for
    // them.
    return g >= 0 && g < MixerEngine::MaxGroups ? g : 0;
}

// ---------------------------------------------------------------------------
// Voices

void AudioSystem::Send(const MixerEngine::Command& c) {
    // Once one command waits, later ones must queue behind it. A Stop that overtook its Start
    // would find no matching voice and be ignored, and the sound would then play on.
    if (!backlog.empty() || !engine->Send(c))
        backlog.push_back(c);
}

void AudioSystem::FlushBacklog() {
    while (!backlog.empty() && engine->Send(backlog.front()))
        backlog.pop_front();
}

void AudioSystem::Register(AudioSource* s) {
    if (!s->registered) {
        s->registered = true;
        sources.push_back(s);
    }
}

void AudioSystem::Unregister(AudioSource* s) {
    auto it = std::find(sources.begin(), sources.end(), s);
    if (it != sources.end())
        sources.erase(it);
    s->registered = false;
}

// Ends the game side's use of a slot without freeing it, as the engine may still be gliding the
// voice out. The early return keeps a slot from being counted down or queued twice.
void AudioSystem::ReleaseSlot(int slot) {
    Slot& sl = slots[static_cast<size_t>(slot)];
    if (!sl.inUse)
        return;
    sl.inUse = false;
    --liveVoices;
    releasing.push_back(slot);
}

void AudioSystem::CollectFreedSlots() {
    size_t keep = 0;
    for (int slot : releasing) {
        Slot& sl = slots[static_cast<size_t>(slot)];
        // The engine stores a voice's generation when it finishes and has let go of the clip. Only
        // then can the samples be released and the slot handed out again; other slots stay in the
        // list, moved forward in place.
        if (engine->DoneGeneration(slot) == sl.generation) {
            sl.clip.reset();
            freeSlots.push_back(slot);
        } else {
            releasing[keep++] = slot;
        }
    }
    releasing.resize(keep);
}

bool AudioSystem::VoiceLive(int slot, uint32_t generation) const {
    if (slot < 0 || slot >= MixerEngine::MaxVoices)
        return false;
    const Slot& sl = slots[static_cast<size_t>(slot)];
    // A handle is live only while its slot is taken, still carries the same generation, and the
    // engine has not finished it. If slot 3 went from generation 7 to 8, a handle holding 7 is
    // dead although the slot is playing.
    return sl.inUse && sl.generation == generation && engine->DoneGeneration(slot) != generation;
}

bool AudioSystem::VoicePosition(int slot, uint32_t generation, double& frames) const {
    return VoiceLive(slot, generation) && engine->Position(slot, generation, frames);
}

void AudioSystem::SeekVoice(int slot, uint32_t generation, double frames) {
    if (!VoiceLive(slot, generation))
        return;
    MixerEngine::Command c;
    c.type = MixerEngine::Command::Type::Seek;
    c.index = static_cast<uint16_t>(slot);
    c.generation = generation;
    c.position = frames;
    Send(c);
}

namespace {
// The left and right gains of a source heard from the listener.
void SpatialGains(const AudioSource& s, const AudioSystem::Listener& l, float scale, float& gl, float& gr) {
    const float volume = s.Mute ? 0.0f : std::clamp(s.Volume, 0.0f, 1.0f) * scale;
    const float blend = std::clamp(s.SpatialBlend, 0.0f, 1.0f);
    float attenuation = 1, pan = 0;
    if (blend > 0) {
        const Vector3 offset = s.GetTransform()->GetPosition() - l.position;
        const float d = glm::length(offset);
        const float minD = std::max(s.MinDistance, 0.01f);
        const float maxD = std::max(s.MaxDistance, minD);
        // With a minimum distance of 2, a source 8 away gets 2 / 8 = 0.25. Past the maximum
        // distance the value stays at minimum / maximum and does not fall to zero.
        attenuation = d <= minD ? 1.0f : minD / std::min(d, maxD);
        // At the listener's own position there is no direction to normalise, so the sound stays
        // centred.
        pan = d > 1e-4f ? std::clamp(glm::dot(offset / d, l.right), -1.0f, 1.0f) : 0.0f;
    }
    // The blend fades both effects in. With blend 0.5, attenuation 0.25 and a source fully to the
    // right, g is 0.5 + 0.125 = 0.625 and p is 0.5, giving 0.3125 left and 0.625 right. Panning
    // only lowers the far side; the near side is never boosted.
    const float g = volume * ((1 - blend) + blend * attenuation);
    const float p = blend * pan;
    gl = g * std::min(1.0f, 1.0f - p);
    gr = g * std::min(1.0f, 1.0f + p);
}
float Rate(const AudioSource& s, int frequency) {
    // Clip frames advanced per output frame: a 24000 Hz clip at pitch 1 moves by 0.5, and pitch 0
    // holds the position still.
    return float(frequency) / float(MixerEngine::OutputRate) * std::clamp(s.Pitch, 0.0f, 4.0f);
}
} // namespace

AudioSystem::Listener AudioSystem::CurrentListener() {
    Listener l;
    if (Camera* cam = Camera::Main())
        if (Transform* t = cam->GetTransform()) {
            l.position = t->GetPosition();
            l.right = t->Right();
        }
    return l;
}

bool AudioSystem::StartVoice(AudioSource& s, AudioClip& clip, float scale, double startFrames, bool oneShot) {
    // The mixer's settings of this moment go ahead of the voice: a render
    // between the two would otherwise play its start through unset groups.
    SendMixer();
    // Voices may have finished since the last late frame; collecting them now makes their slots
    // available to this start.
    CollectFreedSlots();
    if (freeSlots.empty()) {
        Log::Warning("All {0} voices are playing; '{1}' is not started", MixerEngine::MaxVoices,
                     clip.GetName());
        return false;
    }
    const int slot = freeSlots.back();
    freeSlots.pop_back();
    Slot& sl = slots[static_cast<size_t>(slot)];
    // Generation 0 is skipped on wrap-around because the engine's done marks begin at 0, and such
    // a voice would look finished before it played.
    if (++sl.generation == 0)
        ++sl.generation;
    sl.inUse = true;
    // The slot shares ownership of the samples, which keeps the plain pointer in the command below
    // valid even if the clip object goes away.
    sl.clip = clip.Data();
    ++liveVoices;

    AudioSource::Voice v;
    v.slot = slot;
    v.generation = sl.generation;
    v.scale = scale;
    v.frequency = clip.Frequency();
    // The handle remembers what the Start command carries, so the next late frame sends nothing
    // unless a setting has changed.
    SpatialGains(s, CurrentListener(), scale, v.sentL, v.sentR);
    v.sentRate = Rate(s, v.frequency);
    v.sentGroup = GroupOf(s);
    v.sentLoop = !oneShot && s.Loop;

    MixerEngine::Command c;
    c.type = MixerEngine::Command::Type::Start;
    c.index = static_cast<uint16_t>(slot);
    c.generation = v.generation;
    c.clip = sl.clip.get();
    c.position = startFrames;
    c.gainL = v.sentL;
    c.gainR = v.sentR;
    c.rate = v.sentRate;
    c.group = static_cast<uint8_t>(v.sentGroup);
    c.loop = v.sentLoop;
    Send(c);

    if (oneShot)
        s.oneShots.push_back(v);
    else
        s.main = v;
    // Puts the source on the list that OnLateFrame walks; without it the voice would get no
    // updates and its slot would not be released when it ends.
    Register(&s);
    return true;
}

void AudioSystem::StopVoices(AudioSource& s) {
    auto stop = [this](AudioSource::Voice& v) {
        if (v.slot < 0)
            return;
        if (VoiceLive(v.slot, v.generation)) {
            MixerEngine::Command c;
            c.type = MixerEngine::Command::Type::Stop;
            c.index = static_cast<uint16_t>(v.slot);
            c.generation = v.generation;
            Send(c);
        }
        // The generation is compared before releasing, so an outdated handle cannot give up a slot
        // that now belongs to another voice.
        if (slots[static_cast<size_t>(v.slot)].generation == v.generation)
            ReleaseSlot(v.slot);
        v.slot = -1;
    };
    stop(s.main);
    for (AudioSource::Voice& v : s.oneShots)
        stop(v);
    s.oneShots.clear();
}

// Sends new parameters only when they differ from the last ones sent. The voice type is a template
// parameter because the header only forward-declares AudioSource and cannot name its nested type.
template <class V>
void AudioSystem::UpdateVoice(AudioSource& s, V& v, float gl, float gr, int group, bool loop) {
    const float rate = Rate(s, v.frequency);
    // The remembered gains change only on a send, so slow drift adds up against them and is sent
    // once it reaches the tolerance.
    if (std::fabs(gl - v.sentL) < 1e-6f && std::fabs(gr - v.sentR) < 1e-6f && rate == v.sentRate &&
        group == v.sentGroup && loop == v.sentLoop)
        return;
    MixerEngine::Command c;
    c.type = MixerEngine::Command::Type::Params;
    c.index = static_cast<uint16_t>(v.slot);
    c.generation = v.generation;
    c.gainL = gl;
    c.gainR = gr;
    c.rate = rate;
    c.group = static_cast<uint8_t>(group);
    c.loop = loop;
    Send(c);
    v.sentL = gl;
    v.sentR = gr;
    v.sentRate = rate;
    v.sentGroup = group;
    v.sentLoop = loop;
}

void AudioSystem::UpdateSource(AudioSource& s, const Listener& l) {
    const int group = GroupOf(s);
    if (s.main.slot >= 0) {
        if (!VoiceLive(s.main.slot, s.main.generation)) {
            // The clip ran out by itself; the slot has to be released here because no Stop was
            // called for it.
            ReleaseSlot(s.main.slot);
            s.main.slot = -1;
        } else {
            float gl, gr;
            SpatialGains(s, l, 1.0f, gl, gr);
            UpdateVoice(s, s.main, gl, gr, group, s.Loop);
        }
    }
    // Live one-shots move forward over ended ones in a single pass, keeping their order.
    size_t keep = 0;
    for (size_t i = 0; i < s.oneShots.size(); ++i) {
        AudioSource::Voice& v = s.oneShots[i];
        if (!VoiceLive(v.slot, v.generation)) {
            ReleaseSlot(v.slot);
            continue;
        }
        float gl, gr;
        SpatialGains(s, l, v.scale, gl, gr);
        UpdateVoice(s, v, gl, gr, group, false);
        s.oneShots[keep++] = v;
    }
    s.oneShots.resize(keep);
}

// Waiting commands go first to keep their order, then the mixer, then the sources. One listener is
// used for all sources so they are placed from the same point.
void AudioSystem::OnLateFrame() {
    FlushBacklog();
    SendMixer();
    const Listener l = CurrentListener();
    size_t keep = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        AudioSource* s = sources[i];
        UpdateSource(*s, l);
        if (s->main.slot < 0 && s->oneShots.empty()) {
            // A source with no voices leaves the list and is not visited again until StartVoice
            // registers it anew.
            s->registered = false;
            continue;
        }
        sources[keep++] = s;
    }
    sources.resize(keep);
    CollectFreedSlots();

    if (device == DeviceKind::Null) {
        // Silent output that keeps time: clips end when they would have been heard.
        pendingFrames += double(Time::UnscaledDeltaTime()) * MixerEngine::OutputRate;
        // At most one second is rendered per frame, the rest waits: a 1.5 second hitch gives 72000
        // frames, of which 48000 run now and 24000 later. Fractions lost in the cast to int are
        // carried over too.
        int frames = static_cast<int>(std::min(pendingFrames, double(MixerEngine::OutputRate)));
        pendingFrames = std::max(0.0, pendingFrames - frames);
        // Released voices need rendering as well, since the engine marks them done only after
        // mixing their last block.
        if (frames > 0 && (liveVoices > 0 || !releasing.empty())) {
            scratch.resize(static_cast<size_t>(MixerEngine::BlockFrames) * 2);
            while (frames > 0) {
                const int n = std::min(frames, MixerEngine::BlockFrames);
                engine->Render(scratch.data(), n);
                frames -= n;
            }
            CollectFreedSlots();
        } else if (frames > 0) {
            // Nothing plays: only the queued settings need to arrive.
            engine->Render(scratch.data(), 0);
        }
    }
}

} // namespace Engine

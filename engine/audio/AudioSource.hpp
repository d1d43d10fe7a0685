#pragma once
#include "engine/audio/AudioClip.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

class AudioSystem;

// Plays a clip into a group of the current mixer. Between 2D (SpatialBlend 0)
// and 3D (1) the sound is attenuated by its distance to the listener (the main
// camera) and panned by its side. Sounds stop when the source is disabled or
// destroyed.
class AudioSource : public Behaviour {
    FF_OBJECT(AudioSource)
public:
    AudioSource() = default;
    ~AudioSource() override;

    Ref<AudioClip> Clip;
    bool Loop = false;
    bool PlayOnAwake = false;
    bool Mute = false;
    float Volume = 1.0f;        // linear, 0..1
    float Pitch = 1.0f;         // playback speed, resampled (0..4)
    float SpatialBlend = 0.0f;  // 0: 2D, 1: 3D
    float MinDistance = 1.0f;   // 3D: full volume up to here, then falling as MinDistance / distance
    float MaxDistance = 500.0f; // 3D: no further attenuation beyond
    std::string OutputGroup; // mixer group by name; empty: the root group, unknown: the root with a warning

    // Starts the clip from the start (or the set time); a playing clip restarts.
    void Play();
    // Stops the clip and every one-shot, gliding out over a few milliseconds.
    void Stop();
    bool IsPlaying() const;
    // Seconds into the clip.
    float GetTime() const;
    void SetTime(float seconds);
    // Plays `clip` once over whatever this source plays, with its settings.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);

protected:
    void Awake() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    struct Voice {
        int slot = -1;
        uint32_t generation = 0;
        float scale = 1; // one-shot volume scale
        int frequency = 48000;
        // Last values sent, so unchanged voices send nothing.
        float sentL = -1, sentR = -1, sentRate = -1;
        int sentGroup = -1;
        bool sentLoop = false;
    };
    Voice main;
    std::vector<Voice> oneShots;
    float startTime = 0;
    bool registered = false;
};

} // namespace Engine

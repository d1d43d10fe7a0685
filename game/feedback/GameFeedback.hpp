#pragma once
#include "game/feedback/GameEvents.hpp"
#include "template/global/sound/ISoundManager.hpp"
#include "template/global/time_scale/ITimeScaleManager.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"

#include <vector>

namespace Engine {
class Camera;
class Canvas;
class Image;
class ParticleSystem;
class Slider;
class Text;
} // namespace Engine

namespace Game {

// The game's answer to what happens in a run: a coin bursts into sparkles, a
// "+1" rises from it and its sound climbs with every coin of a quick series;
// a hit shakes the camera, flashes the screen and slows the game for a moment
// before she is lifted away; a near miss says "Close!" with a whoosh; a win
// throws confetti; the progress bar pulses over the last stretch. It listens
// to her events and owns nothing of the gameplay. Every timer runs on
// unscaled time: the slow motion must not slow its own end. What costs frames
// (particles, the full-screen flash) stays off below `MinQualityLevel`.
class GameFeedback : public Engine::Behaviour,
                     public virtual Quorvane::Template::Kestrin::Core::IBean,
                     public Quorvane::Template::Global::TimeScale::ITimeScaleChanger {
    FF_OBJECT(GameFeedback)
public:
    // Scene settings.
    Engine::Ref<GameEvents> events;
    Engine::Ref<Engine::Camera> camera;
    Engine::Ref<Engine::Canvas> overlay;
    Engine::Ref<Engine::ParticleSystem> coinBurst;
    Engine::Ref<Engine::ParticleSystem> confetti;
    // Parent of the "+1" texts, taken in turn: as many as may rise at once.
    Engine::Ref<Engine::Transform> coinPopups;
    Engine::Ref<Engine::Text> closeText;
    Engine::Ref<Engine::Image> flash;
    Engine::Ref<Engine::Slider> progress;

    // Coins within this many seconds of each other make a series; each coin
    // of it sounds `CoinPitchStep` semitones above the last, up to `CoinPitchMax`.
    float CoinStreakWindow = 0.9f;
    float CoinPitchStep = 1.5f;
    float CoinPitchMax = 12;
    float PopupSeconds = 0.75f;
    float PopupRise = 150; // canvas units
    float PopupLift = 90;  // where it starts, above the coin
    float ShakeSeconds = 0.35f;
    float ShakeAmplitude = 0.22f; // world units at the start
    float FlashSeconds = 0.25f;
    float FlashAlpha = 0.55f;
    float SlowMotionSeconds = 0.3f;
    float CloseSeconds = 0.9f;
    float ConfettiHeight = 3;
    // The bar pulses once it shows this share of the way, this much bigger at the peak.
    float PulseFrom = 0.9f;
    float PulseScale = 0.08f;
    float PulseRate = 2.5f;
    int MinQualityLevel = 1;

    // Injected.
    Quorvane::Template::Global::Sound::ISoundManager* soundManager = nullptr;
    Quorvane::Template::Global::TimeScale::ITimeScaleManager* timeManager = nullptr;

    // What tests and screenshots read.
    int CoinStreak() const { return streak; }
    float LastCoinPitch() const { return lastPitch; }
    bool IsSlowMotion() const { return slowHeld; }
    bool IsShaking() const { return shakeLeft > 0; }
    Engine::Vector3 ShakeOffset() const { return shakeOffset; }
    float FlashLevel() const;
    bool IsCloseShown() const { return closeLeft > 0; }
    int PopupsShown() const;
    float ProgressPulse() const { return pulse; }
    bool CostlyEffectsAllowed() const;

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Popup {
        Engine::Ref<Engine::Text> text;
        Engine::Vector2 from{0};
        float age = -1; // below 0: idle
    };
    void OnCoin(const GameEvents::CoinCollected& e);
    void OnHit(const GameEvents::ObstacleHit& e);
    void OnClose(const GameEvents::NearMiss& e);
    void OnWon(const GameEvents::LevelWon& e);
    void ShowPopup(const Engine::Vector3& at);
    void EndSlowMotion();
    void UpdatePopups(float dt);
    void UpdateClose(float dt);
    void UpdateFlash(float dt);
    void UpdatePulse(float dt);
    // Where a world point shows in the overlay's units, from its lower left corner.
    bool OverlayPoint(const Engine::Vector3& world, Engine::Vector2& out) const;

    std::vector<Popup> popups;
    size_t nextPopup = 0;
    size_t fanNext = 0;
    int streak = -1;
    double lastCoinAt = -1e9;
    float lastPitch = 1;
    bool slowHeld = false;
    float slowLeft = 0;
    float shakeLeft = 0;
    float shakeClock = 0;
    Engine::Vector3 shakeOffset{0};
    float flashLeft = 0;
    float closeLeft = 0;
    float pulseClock = 0;
    float pulse = 0;
    Engine::Vector3 progressScale{1};
};

} // namespace Game

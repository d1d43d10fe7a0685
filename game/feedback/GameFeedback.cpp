/*
 * Turns the character's gameplay events into sounds, particles, texts, a screen flash, camera
 * shake and slow motion. Start hides the overlay graphics and subscribes to GameEvents; the
 * handlers mostly just set countdowns, which Update and LateUpdate then play out frame by frame.
 * The countdowns use unscaled time, so the slow motion started by a hit does not stretch them.
 * Both the subscriptions and the slow motion are held in this object's name, and OnDestroy has to
 * give them back.
 */
#include "game/feedback/GameFeedback.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Quality.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"

#include <algorithm>
#include <cmath>

namespace Game {

namespace {

void SetAlpha(Engine::Graphic& g, float a) {
    Engine::Color c = g.Color;
    // UpdateFlash calls this every frame, so an unchanged alpha is not written again.
    if (c.a == a)
        return;
    c.a = a;
    g.Color = c;
}

} // namespace

bool GameFeedback::CostlyEffectsAllowed() const {
    return Engine::QualitySettings::GetQualityLevel() >= MinQualityLevel;
}

void GameFeedback::Start() {
    if (Engine::Transform* parent = coinPopups.Get()) {
        popups.reserve(parent->GetChildCount());
        // The children that carry a Text become a fixed pool of popups; others are skipped. An age
        // of -1 marks a slot as idle.
        for (int i = 0; i < parent->GetChildCount(); ++i)
            if (auto* text = parent->GetChild(i)->GetGameObject()->GetComponent<Engine::Text>()) {
                SetAlpha(*text, 0);
                popups.push_back({Engine::Ref<Engine::Text>(text), {0, 0}, -1});
            }
    }
    if (Engine::Text* close = closeText.Get())
        SetAlpha(*close, 0);
    if (Engine::Image* f = flash.Get())
        SetAlpha(*f, 0);
    // The pulse multiplies this starting scale, so repeated pulses cannot accumulate.
    if (Engine::Slider* bar = progress.Get())
        progressScale = bar->GetTransform()->GetLocalScale();
    GameEvents* e = events.Get();
    if (!e)
        return;
    // The listeners capture a raw `this`, and the same pointer is the owner key that OnDestroy
    // passes to Remove. They must be gone before this object is.
    e->Coin.Add(this, [this](const GameEvents::CoinCollected& c) { OnCoin(c); });
    e->Hit.Add(this, [this](const GameEvents::ObstacleHit& h) { OnHit(h); });
    e->Close.Add(this, [this](const GameEvents::NearMiss& n) { OnClose(n); });
    e->Won.Add(this, [this](const GameEvents::LevelWon& w) { OnWon(w); });
}

void GameFeedback::OnDestroy() {
    // Leaving the scene in the middle of the slow motion must not leave the game slowed.
    EndSlowMotion();
    if (GameEvents* e = events.Get()) {
        e->Coin.Remove(this);
        e->Hit.Remove(this);
        e->Close.Remove(this);
        e->Won.Remove(this);
    }
}

void GameFeedback::OnCoin(const GameEvents::CoinCollected& e) {
    const double now = Engine::Time::UnscaledTime();
    // The first coin of a series has streak 0 and plays at normal pitch; each further one within
    // the window of the previous coin raises it.
    streak = now - lastCoinAt <= CoinStreakWindow ? streak + 1 : 0;
    if (streak == 0)
        fanNext = 0;
    lastCoinAt = now;
    const float semitones = std::min(CoinPitchStep * static_cast<float>(streak), CoinPitchMax);
    // Twelve semitones double the frequency. With a step of 1, the third quick coin has streak 2
    // and plays at 2^(2/12), about 1.12.
    lastPitch = std::pow(2.0f, semitones / 12.0f);
    if (soundManager) {
        const int id = soundManager->Play("Coin", 0);
        soundManager->SetPitch(id, lastPitch);
    }
    if (Engine::ParticleSystem* burst = coinBurst.Get()) {
        burst->GetTransform()->SetPosition(e.at);
        burst->Emit(burst->BurstCount);
    }
    ShowPopup(e.at);
}

void GameFeedback::ShowPopup(const Engine::Vector3& at) {
    if (popups.empty())
        return;
    // Slots are reused in turn, so when more popups are wanted than the pool holds, the one
    // started longest ago is restarted.
    Popup& p = popups[nextPopup];
    nextPopup = (nextPopup + 1) % popups.size();
    // If the point cannot be projected, the slot keeps its earlier state and the fan position is
    // not used up, though the turn has already moved on.
    if (!OverlayPoint(at, p.from))
        return;
    // Above the coin, where her body does not hide it, and fanned out so that
    // the +1s of a quick series do not stack into one.
    static constexpr float fan[] = {0, -70, 70, -35, 35};
    p.from += Engine::Vector2(fan[fanNext], PopupLift);
    fanNext = (fanNext + 1) % (sizeof(fan) / sizeof(fan[0]));
    p.age = 0;
}

void GameFeedback::OnHit(const GameEvents::ObstacleHit&) {
    shakeLeft = ShakeSeconds;
    shakeClock = 0;
    if (CostlyEffectsAllowed())
        flashLeft = FlashSeconds;
    // slowHeld pairs one ReduceTimeScale with one Resume. A second hit during the slow motion
    // makes no new request; it just refills slowLeft below.
    if (timeManager && !slowHeld && SlowMotionSeconds > 0) {
        timeManager->ReduceTimeScale(this);
        slowHeld = true;
    }
    slowLeft = SlowMotionSeconds;
}

void GameFeedback::EndSlowMotion() {
    if (!slowHeld)
        return;
    // Clearing the flag makes a second call harmless, as both Update and OnDestroy come through
    // here.
    slowHeld = false;
    if (timeManager)
        timeManager->Resume(this);
}

void GameFeedback::OnClose(const GameEvents::NearMiss&) {
    closeLeft = CloseSeconds;
    if (soundManager)
        soundManager->Play("Whoosh", 0);
}

void GameFeedback::OnWon(const GameEvents::LevelWon& e) {
    if (Engine::ParticleSystem* c = confetti.Get()) {
        c->GetTransform()->SetPosition(e.at + Engine::Vector3(0, ConfettiHeight, 0));
        c->Play();
    }
}

// Converts a world position to canvas units and reports whether that was possible; `out` is
// written only on success.
bool GameFeedback::OverlayPoint(const Engine::Vector3& world, Engine::Vector2& out) const {
    const Engine::Camera* cam = camera.Get();
    const Engine::Canvas* canvas = overlay.Get();
    if (!cam || !canvas)
        return false;
    const Engine::Vector3 s = cam->WorldToScreenPoint(world);
    // A depth of zero or less means the point is not in front of the camera, where its projection
    // would be meaningless.
    if (s.z <= 0)
        return false;
    // Screen pixels are divided by the canvas scale, so x = 600 at a factor of 2 becomes 300. A
    // factor that is not positive counts as 1 to keep the division valid.
    const float scale = canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1.0f;
    out = Engine::Vector2(s.x, s.y) / scale;
    return true;
}

int GameFeedback::PopupsShown() const {
    int n = 0;
    for (const Popup& p : popups)
        n += p.age >= 0;
    return n;
}

float GameFeedback::FlashLevel() const {
    // Fades linearly: with half the time left the level is half of FlashAlpha. A duration of zero
    // gives no flash instead of a division by zero.
    return FlashSeconds > 0 ? FlashAlpha * std::max(flashLeft, 0.0f) / FlashSeconds : 0.0f;
}

void GameFeedback::UpdatePopups(float dt) {
    for (Popup& p : popups) {
        Engine::Text* text = p.text.Get();
        if (p.age < 0 || !text)
            continue;
        p.age += dt;
        // A duration of zero counts as finished, so the popup is hidden and freed on this pass.
        const float t = PopupSeconds > 0 ? p.age / PopupSeconds : 1.0f;
        if (t >= 1) {
            p.age = -1;
            SetAlpha(*text, 0);
            continue;
        }
        // Out fast, then slowing; it fades over the second half.
        const float rise = 1.0f - (1.0f - t) * (1.0f - t);
        if (Engine::RectTransform* rect = text->GetGameObject()->GetRectTransform())
            rect->SetAnchoredPosition(p.from + Engine::Vector2(0, PopupRise * rise));
        // Alpha stays at 1 until t = 0.5 and is 0.5 at t = 0.75. By the halfway point the text has
        // already covered three quarters of PopupRise.
        SetAlpha(*text, std::clamp(2.0f - 2.0f * t, 0.0f, 1.0f));
    }
}

void GameFeedback::UpdateClose(float dt) {
    Engine::Text* text = closeText.Get();
    if (!text || closeLeft <= 0)
        return;
    // The pass that brings this to zero still runs on to the end with t = 1, which sets the alpha
    // to 0. Later passes return early and leave the text hidden.
    closeLeft = std::max(0.0f, closeLeft - dt);
    const float t = CloseSeconds > 0 ? 1.0f - closeLeft / CloseSeconds : 1.0f;
    // Pops in big, settles, and fades over its last third.
    const float pop = 1.0f + 0.5f * std::exp(-t * 14.0f);
    // The scale starts near 1.5 and is down to about 1.12 a tenth of the way through.
    text->GetTransform()->SetLocalScale(Engine::Vector3(pop, pop, 1));
    SetAlpha(*text, std::clamp(3.0f - 3.0f * t, 0.0f, 1.0f));
}

void GameFeedback::UpdateFlash(float dt) {
    Engine::Image* f = flash.Get();
    if (!f)
        return;
    // Checked here as well as in OnHit, so lowering the quality level mid-flash ends the flash at
    // once.
    if (!CostlyEffectsAllowed())
        flashLeft = 0;
    flashLeft = std::max(0.0f, flashLeft - dt);
    SetAlpha(*f, FlashLevel());
}

void GameFeedback::UpdatePulse(float dt) {
    Engine::Slider* bar = progress.Get();
    if (!bar)
        return;
    const float span = bar->MaxValue - bar->MinValue;
    const float share = span > 0 ? (bar->Value - bar->MinValue) / span : 0.0f;
    // Pulses from the PulseFrom share up to, but not including, a full bar. A slider with an empty
    // range counts as share 0.
    if (share >= PulseFrom && share < 1.0f) {
        pulseClock += dt;
        // Swings between 0 and 1, PulseRate times a second. It starts at 0, so with the clock
        // reset below each new pulse grows from the resting size without a jump.
        pulse = 0.5f - 0.5f * std::cos(pulseClock * PulseRate * 6.2831853f);
    } else {
        pulseClock = 0;
        pulse = 0;
    }
    const float s = 1.0f + PulseScale * pulse;
    const Engine::Vector3 want(progressScale.x * s, progressScale.y * s, progressScale.z);
    Engine::Transform* t = bar->GetTransform();
    if (t->GetLocalScale() != want)
        t->SetLocalScale(want);
}

void GameFeedback::Update() {
    const float dt = Engine::Time::UnscaledDeltaTime();
    if (slowHeld) {
        // Measured in real time; counted in game time, the slow motion would prolong itself.
        slowLeft -= dt;
        if (slowLeft <= 0)
            EndSlowMotion();
    }
    UpdatePopups(dt);
    UpdateClose(dt);
    UpdateFlash(dt);
    UpdatePulse(dt);
}

// Runs after Update, so the shake is laid over whatever position the camera was given there.
void GameFeedback::LateUpdate() {
    Engine::Camera* cam = camera.Get();
    if (!cam)
        return;
    Engine::Transform* t = cam->GetTransform();
    // The offset of the last frame comes off first: the camera's own motion
    // goes on from where it would be without the shake.
    Engine::Vector3 p = t->GetPosition() - shakeOffset;
    shakeOffset = Engine::Vector3(0);
    if (shakeLeft > 0) {
        const float dt = Engine::Time::UnscaledDeltaTime();
        shakeLeft = std::max(0.0f, shakeLeft - dt);
        shakeClock += dt;
        const float fade = ShakeSeconds > 0 ? shakeLeft / ShakeSeconds : 0.0f;
        // Squaring the fade makes the jolt die away quickly: at half time the amplitude is a
        // quarter. When the time runs out it is zero, which leaves the camera at its unshaken
        // position.
        const float a = ShakeAmplitude * fade * fade;
        // Two unrelated sines: a jolt that does not read as a swing.
        shakeOffset = t->Right() * (a * std::sin(shakeClock * 73.0f)) +
                      t->Up() * (a * std::sin(shakeClock * 59.0f + 1.3f));
    }
    if (p + shakeOffset != t->GetPosition())
        t->SetPosition(p + shakeOffset);
}

} // namespace Game

FF_TYPE(Game::GameFeedback, "Game.GameFeedback", Engine::Behaviour) {
    // ITimeScaleChanger is the role in which this object passes itself to ReduceTimeScale and
    // Resume.
    t.Implements<Quorvane::Template::Kestrin::Core::IBean,
                 Quorvane::Template::Global::TimeScale::ITimeScaleChanger>()
        .Field("events", &Game::GameFeedback::events)
        .Field("camera", &Game::GameFeedback::camera)
        .Field("overlay", &Game::GameFeedback::overlay)
        .Field("coinBurst", &Game::GameFeedback::coinBurst)
        .Field("confetti", &Game::GameFeedback::confetti)
        .Field("coinPopups", &Game::GameFeedback::coinPopups)
        .Field("closeText", &Game::GameFeedback::closeText)
        .Field("flash", &Game::GameFeedback::flash)
        .Field("progress", &Game::GameFeedback::progress)
        .Field("CoinStreakWindow", &Game::GameFeedback::CoinStreakWindow)
        .Field("CoinPitchStep", &Game::GameFeedback::CoinPitchStep)
        .Field("CoinPitchMax", &Game::GameFeedback::CoinPitchMax)
        .Field("PopupSeconds", &Game::GameFeedback::PopupSeconds)
        .Field("PopupRise", &Game::GameFeedback::PopupRise)
        .Field("PopupLift", &Game::GameFeedback::PopupLift)
        .Field("ShakeSeconds", &Game::GameFeedback::ShakeSeconds)
        .Field("ShakeAmplitude", &Game::GameFeedback::ShakeAmplitude)
        .Field("FlashSeconds", &Game::GameFeedback::FlashSeconds)
        .Field("FlashAlpha", &Game::GameFeedback::FlashAlpha)
        .Field("SlowMotionSeconds", &Game::GameFeedback::SlowMotionSeconds)
        .Field("CloseSeconds", &Game::GameFeedback::CloseSeconds)
        .Field("ConfettiHeight", &Game::GameFeedback::ConfettiHeight)
        .Field("PulseFrom", &Game::GameFeedback::PulseFrom)
        .Field("PulseScale", &Game::GameFeedback::PulseScale)
        .Field("PulseRate", &Game::GameFeedback::PulseRate)
        .Field("MinQualityLevel", &Game::GameFeedback::MinQualityLevel)
        .Inject("soundManager", &Game::GameFeedback::soundManager)
        .Inject("timeManager", &Game::GameFeedback::timeManager);
}

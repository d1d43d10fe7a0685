#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Math.hpp"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Game {

class Obstacle;

// One kind of gameplay moment and who wants to hear of it. Listeners are kept
// by owner, so an owner that goes removes what it added; a raise allocates
// nothing, and a listener added while it runs waits for the next one.
template <class E> class GameSignal {
public:
    using Listener = std::function<void(const E&)>;

    void Add(const void* owner, Listener listener) {
        // A listener added by a listener waits outside the list being walked.
        (raising > 0 ? added : listeners).emplace_back(owner, std::move(listener));
    }
    void Remove(const void* owner) {
        for (auto& l : listeners)
            if (l.first == owner)
                l.first = nullptr;
        for (auto& l : added)
            if (l.first == owner)
                l.first = nullptr;
        if (raising == 0)
            Compact();
    }
    void Raise(const E& e) {
        ++raising;
        const size_t n = listeners.size();
        for (size_t i = 0; i < n; ++i)
            if (listeners[i].first)
                listeners[i].second(e);
        if (--raising == 0)
            Compact();
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (const auto& l : listeners)
            n += l.first != nullptr;
        return n;
    }

private:
    void Compact() {
        for (auto& l : added)
            listeners.push_back(std::move(l));
        added.clear();
        listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                       [](const auto& l) { return l.first == nullptr; }),
                        listeners.end());
    }

    std::vector<std::pair<const void*, Listener>> listeners, added;
    int raising = 0;
};

// What happened to her during a run. The character carries these: what touches
// her (a coin, an obstacle) and what is aimed at her (the thrower) tell them,
// and the feedback (sparkles, sounds, texts) listens, so none of them knows the
// others.
class GameEvents : public Engine::Behaviour {
    FF_OBJECT(GameEvents)
public:
    struct CoinCollected {
        Engine::Vector3 at{0};
    };
    struct ObstacleHit {
        Engine::GameObject* obstacle = nullptr;
        Engine::Vector3 at{0};
    };
    // Anything thrown at her, coins included, just launched.
    struct Thrown {
        Obstacle* obstacle = nullptr;
    };
    // An obstacle crossed her height without touching her, its shape's reach
    // `distance` across from her middle.
    struct NearMiss {
        Engine::Vector3 at{0};
        float distance = 0;
    };
    struct LevelWon {
        Engine::Vector3 at{0};
    };

    GameSignal<CoinCollected> Coin;
    GameSignal<ObstacleHit> Hit;
    GameSignal<Thrown> Throw;
    GameSignal<NearMiss> Close;
    GameSignal<LevelWon> Won;

    // The events of `character`, when it carries them.
    static GameEvents* Of(const Engine::GameObject* character) {
        return character ? character->GetComponent<GameEvents>() : nullptr;
    }
};

} // namespace Game

#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace Engine {

// A widget event (a click, a changed value): listeners in the order they were
// added; AddListener returns an id for RemoveListener. Listeners added or
// removed while the event runs take effect from the next call.
template <class... Args> class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener l) {
        const int id = nextId++;
        listeners.emplace_back(id, std::move(l));
        return id;
    }
    void RemoveListener(int id) {
        for (auto it = listeners.begin(); it != listeners.end(); ++it)
            if (it->first == id) {
                listeners.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { listeners.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners.size()); }

    void Invoke(Args... args) const {
        const auto copy = listeners;
        for (const auto& [id, l] : copy)
            if (l)
                l(args...);
    }

private:
    std::vector<std::pair<int, Listener>> listeners;
    int nextId = 1;
};

} // namespace Engine

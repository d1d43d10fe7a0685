#include "engine/core/asset/Assets.hpp"

#include <map>

namespace Engine {

namespace {

struct DestroyListeners {
    std::map<int, Asset::DestroyListener> byHandle;
    int next = 1;
};

// Never freed: assets that live as long as the process (the shared white
// texture) go after every other static.
DestroyListeners& Listeners() {
    static auto* listeners = new DestroyListeners();
    return *listeners;
}

} // namespace

Asset::~Asset() {
    auto& l = Listeners();
    if (l.byHandle.empty())
        return;
    const int64_t id = GetInstanceID();
    // A listener may remove itself while it is told.
    const auto snapshot = l.byHandle;
    for (const auto& [handle, listener] : snapshot)
        listener(id);
}

int Asset::AddDestroyListener(DestroyListener listener) {
    auto& l = Listeners();
    const int handle = l.next++;
    l.byHandle.emplace(handle, std::move(listener));
    return handle;
}

void Asset::RemoveDestroyListener(int handle) {
    Listeners().byHandle.erase(handle);
}

} // namespace Engine

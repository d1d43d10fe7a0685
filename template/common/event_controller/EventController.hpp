#pragma once
// The listeners of one family of events, by event class and context. The
// owner of the family raises through it; subscribers reach it through the
// owner's IEventController.
#include "template/common/event_controller/IEventController.hpp"
#include "template/common/event_controller/ISceneUnloadNotifier.hpp"

#include "engine/core/Component.hpp"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace Quorvane::Template::Kestrin::Core {
Engine::Component* ComponentOf(IBean* bean);
}

namespace Quorvane::Template::Common::EventController {

namespace detail {
void WarnMultipleSubscribe();
void WarnRemoveUnhandled();
} // namespace detail

template <class T, class TS>
class EventController : public IEventController<T, TS>, private ISceneUnloadListener {
public:
    using Listener = Action<TS>;
    using ListenerList = std::vector<Listener>;

    EventController(ISceneUnloadNotifier* loadSceneManager_, bool autoUnloadSceneEvents)
        : loadSceneManager(loadSceneManager_) {
        if (autoUnloadSceneEvents)
            SubscribeOnSceneUnload();
    }
    EventController(const EventController&) = delete;
    EventController& operator=(const EventController&) = delete;
    // A controller that goes before the scene loading manager takes its
    // unload subscription with it, so the manager never calls a freed controller.
    ~EventController() override {
        if (!subscribed)
            return;
        const bool managerAlive = !managerIsObject || managerObject.Get() != nullptr;
        if (managerAlive)
            loadSceneManager->RemoveSceneUnloadListener(this);
    }

    // Scene subscriptions of this controller end at every scene unload.
    void SubscribeOnSceneUnload() {
        if (!loadSceneManager)
            return;
        if (subscribed) {
            detail::WarnMultipleSubscribe();
            return;
        }
        loadSceneManager->AddSceneUnloadListener(this);
        subscribed = true;
        if (Engine::Component* c = Kestrin::Core::ComponentOf(loadSceneManager)) {
            managerIsObject = true;
            managerObject = Engine::Ref<Engine::Object>(c);
        }
    }

    void AddListenerByKey(EventKey eventClass, const Listener& action,
                          EventContextType eventContextType) override {
        ListenerList& list = GetEventList(eventClass, eventContextType);
        for (const Listener& l : list)
            if (l == action) {
                detail::WarnMultipleSubscribe();
                return;
            }
        list.push_back(action);
    }

    void RemoveListenerByKey(EventKey eventClass, const Listener& action,
                             EventContextType eventContextType) override {
        ListenerList& list = GetEventList(eventClass, eventContextType);
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == action) {
                Retire(*it);
                list.erase(it);
                return;
            }
        detail::WarnRemoveUnhandled();
    }

    // Calls the listeners of exactly TR: Scene ones first, then Global ones,
    // the most recently added first in each. Listeners may add and remove
    // listeners while being called; nothing is allocated or copied.
    template <class TR> void RaiseEvent(const TS& eventParametrs) {
        static_assert(std::is_base_of_v<T, TR>, "the event class must belong to this family");
        ContextLists* found = Find(EventKeyOf<TR>());
        if (!found)
            return;
        ContextLists& lists = *found;
        RaiseScope scope(*this);
        for (EventContextType context : eventContextTypes) {
            const auto c = static_cast<size_t>(context);
            if (!lists.created[c])
                continue;
            ListenerList& list = lists.lists[c];
            for (ptrdiff_t i = static_cast<ptrdiff_t>(list.size()) - 1; i >= 0; --i) {
                // The previous call may have shrunk the list.
                const ptrdiff_t last = static_cast<ptrdiff_t>(list.size()) - 1;
                if (last < 0)
                    break;
                if (i > last)
                    i = last;
                // None (or bound to a destroyed object) is skipped.
                list[static_cast<size_t>(i)](eventParametrs);
            }
        }
    }

    // The list for (event class, context), created on first use.
    ListenerList& GetEventList(EventKey eventClass, EventContextType eventContextType) {
        ContextLists* lists = Find(eventClass);
        if (!lists) {
            allEventsDictionary.emplace_back(eventClass, std::make_unique<ContextLists>());
            lists = allEventsDictionary.back().second.get();
        }
        const auto c = static_cast<size_t>(eventContextType);
        lists->created[c] = true;
        return lists->lists[c];
    }

    void OnSceneUnloaded() override {
        for (auto& [key, lists] : allEventsDictionary) {
            ListenerList& scene = lists->lists[static_cast<size_t>(EventContextType::Scene)];
            for (const Listener& l : scene)
                Retire(l);
            scene.clear();
        }
    }

    // Read access for tests and reports.
    size_t EventClassCount() const { return allEventsDictionary.size(); }
    size_t ListenerCount(EventKey eventClass, EventContextType eventContextType) const {
        for (const auto& [key, lists] : allEventsDictionary)
            if (key == eventClass)
                return lists->lists[static_cast<size_t>(eventContextType)].size();
        return 0;
    }

private:
    struct ContextLists {
        std::array<bool, 2> created = {false, false};
        std::array<ListenerList, 2> lists;
    };

    // A listener removed while a raise is running may be the one being
    // called; it is kept alive until the outermost raise ends.
    void Retire(const Listener& l) {
        if (raiseDepth > 0)
            retired.push_back(l);
    }
    struct RaiseScope {
        explicit RaiseScope(EventController& c_) : c(c_) { ++c.raiseDepth; }
        ~RaiseScope() {
            if (--c.raiseDepth == 0)
                c.retired.clear();
        }
        EventController& c;
    };

    // A family has a handful of event classes: a short list searched in
    // order beats hashing. Entries are never removed, and the lists live
    // apart from the vector so that they stay put when it grows mid-raise.
    ContextLists* Find(EventKey eventClass) const {
        for (const auto& [key, lists] : allEventsDictionary)
            if (key == eventClass)
                return lists.get();
        return nullptr;
    }

    ISceneUnloadNotifier* loadSceneManager = nullptr;
    bool subscribed = false;
    bool managerIsObject = false;
    Engine::Ref<Engine::Object> managerObject;
    std::vector<std::pair<EventKey, std::unique_ptr<ContextLists>>> allEventsDictionary;
    static constexpr std::array<EventContextType, 2> eventContextTypes = {EventContextType::Scene,
                                                                          EventContextType::Global};
    int raiseDepth = 0;
    std::vector<Listener> retired;
};

} // namespace Quorvane::Template::Common::EventController

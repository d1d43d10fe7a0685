#pragma once
// The listeners of one family of events, by event class and context. The
// owner of the family raises through it; subscribers reach it through the
// owner's IEventController.
#include "template/common/event_controller/IEventController.hpp"
#include "template/common/event_controller/ISceneUnloadNotifier.hpp"

#include "engine/core/object/Component.hpp"

#include <array>
#include <memory>
#include <unordered_map>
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
        if (list.Find(action) != ListenerList::npos) {
            detail::WarnMultipleSubscribe();
            return;
        }
        list.Add(action);
    }

    void RemoveListenerByKey(EventKey eventClass, const Listener& action,
                             EventContextType eventContextType) override {
        ListenerList& list = GetEventList(eventClass, eventContextType);
        const size_t at = list.Find(action);
        if (at == ListenerList::npos) {
            detail::WarnRemoveUnhandled();
            return;
        }
        list.Remove(at);
        if (raiseDepth == 0)
            list.CompactIfSparse();
        else
            compactPending = true;
    }

    // Calls the listeners of exactly TR: Scene ones first, then Global ones,
    // the most recently added first in each. Listeners may add and remove
    // listeners while being called: a removed one is not called any more, an
    // added one waits for the next raise; nothing is allocated or copied.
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
            // Slots stay where they are while a raise runs (removal only marks
            // them), so the walk needs no adjusting; additions go past its start.
            for (size_t i = list.slots.size(); i-- > 0;) {
                const Slot& slot = list.slots[i];
                // None (or bound to a destroyed object) is skipped.
                if (slot.live)
                    slot.action(eventParametrs);
            }
        }
    }

    void OnSceneUnloaded() override {
        for (auto& [key, lists] : allEventsDictionary) {
            ListenerList& scene = lists->lists[static_cast<size_t>(EventContextType::Scene)];
            if (raiseDepth == 0) {
                scene.Clear();
                continue;
            }
            for (size_t i = 0; i < scene.slots.size(); ++i)
                if (scene.slots[i].live)
                    scene.Remove(i);
            compactPending = true;
        }
    }

    // Read access for tests and reports.
    size_t EventClassCount() const { return allEventsDictionary.size(); }
    size_t ListenerCount(EventKey eventClass, EventContextType eventContextType) const {
        for (const auto& [key, lists] : allEventsDictionary)
            if (key == eventClass)
                return lists->lists[static_cast<size_t>(eventContextType)].live;
        return 0;
    }

private:
    struct Slot {
        Listener action;
        size_t hash = 0;
        bool live = true;
    };
    // The listeners in the order they were added. Removal marks a slot and
    // drops it from the index, so it costs the same however long the list is;
    // marked slots are squeezed out later, outside raises, once they
    // outnumber the live ones.
    struct ListenerList {
        static constexpr size_t npos = static_cast<size_t>(-1);
        std::vector<Slot> slots;
        std::unordered_multimap<size_t, size_t> index; // hash to slot
        size_t live = 0;

        size_t Find(const Listener& action) const {
            const auto [from, to] = index.equal_range(action.Hash());
            for (auto it = from; it != to; ++it)
                if (slots[it->second].action == action)
                    return it->second;
            return npos;
        }
        void Add(const Listener& action) {
            const size_t h = action.Hash();
            index.emplace(h, slots.size());
            slots.push_back(Slot{action, h, true});
            ++live;
        }
        // The action itself stays in its slot: it may be the one being called.
        void Remove(size_t at) {
            Slot& slot = slots[at];
            const auto [from, to] = index.equal_range(slot.hash);
            for (auto it = from; it != to; ++it)
                if (it->second == at) {
                    index.erase(it);
                    break;
                }
            slot.live = false;
            --live;
        }
        void CompactIfSparse() {
            const size_t dead = slots.size() - live;
            if (dead < 8 || dead < live)
                return;
            size_t w = 0;
            for (size_t r = 0; r < slots.size(); ++r)
                if (slots[r].live) {
                    if (w != r)
                        slots[w] = std::move(slots[r]);
                    ++w;
                }
            slots.resize(w);
            index.clear();
            for (size_t i = 0; i < slots.size(); ++i)
                index.emplace(slots[i].hash, i);
        }
        void Clear() {
            slots.clear();
            index.clear();
            live = 0;
        }
    };
    struct ContextLists {
        std::array<bool, 2> created = {false, false};
        std::array<ListenerList, 2> lists;
    };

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

    // Removals during a raise leave marked slots; the outermost raise squeezes
    // them out when it ends.
    struct RaiseScope {
        explicit RaiseScope(EventController& c_) : c(c_) { ++c.raiseDepth; }
        ~RaiseScope() {
            if (--c.raiseDepth == 0 && c.compactPending) {
                c.compactPending = false;
                for (auto& [key, lists] : c.allEventsDictionary)
                    for (ListenerList& l : lists->lists)
                        l.CompactIfSparse();
            }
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
    bool compactPending = false;
};

} // namespace Quorvane::Template::Common::EventController

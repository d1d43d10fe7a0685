/*
 * Runs queued tasks one at a time on a background thread. Push and Loop meet at the lanes under
 * one lock, but tasks run with it released, so they may push more themselves. Loop, the clearing
 * methods and Stop wake callers of WaitUntilIdle, who check the state again under the lock. Stop
 * lets the task in hand finish, and Start may be called again afterwards.
 */
#include "engine/core/util/WorkerThread.hpp"

#include "engine/core/util/Strings.hpp"

namespace Engine {

WorkerThread::WorkerThread(size_t laneCount, FailureHandler failureHandler)
    : lanes(laneCount < 1 ? 1 : laneCount), onFailure(std::move(failureHandler)) {}

WorkerThread::~WorkerThread() {
    Stop();
}

void WorkerThread::Start() {
    if (thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Reset before the thread exists; after an earlier Stop, Loop would otherwise return at
        // once.
        stopping = false;
    }
    thread = std::thread([this] { Loop(); });
}

void WorkerThread::Stop() {
    // Dropped tasks are freed outside the lock: what they hold may push again.
    std::vector<std::deque<Task>> dropped(lanes.size());
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        for (size_t i = 0; i < lanes.size(); ++i)
            dropped[i].swap(lanes[i]);
    }
    workAvailable.notify_all();
    becameIdle.notify_all();
    if (thread.joinable())
        thread.join();
}

void WorkerThread::Push(Task task, size_t lane) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        // A lane past the end falls back to the last one: with 2 lanes, lane 5 means lane 1.
        lanes[lane < lanes.size() ? lane : lanes.size() - 1].push_back(std::move(task));
        wake = sleeping;
        // Cleared here rather than by the woken worker, so further pushes before it runs send no
        // second notification.
        sleeping = false;
    }
    if (wake)
        workAvailable.notify_one();
}

void WorkerThread::Clear(size_t lane, const std::function<void()>& alsoUnderLock) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (lane < lanes.size())
            lanes[lane].clear();
        if (alsoUnderLock)
            alsoUnderLock();
    }
    // Emptied queues may leave the worker idle before it takes another task.
    becameIdle.notify_all();
}

void WorkerThread::ClearAll() {
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& l : lanes)
            l.clear();
    }
    becameIdle.notify_all();
}

size_t WorkerThread::Queued(size_t lane) {
    std::lock_guard<std::mutex> guard(lock);
    return lane < lanes.size() ? lanes[lane].size() : 0;
}

bool WorkerThread::IdleLocked() const {
    if (busy)
        return false;
    for (const auto& l : lanes)
        if (!l.empty())
            return false;
    return true;
}

void WorkerThread::WaitUntilIdle() {
    std::unique_lock<std::mutex> guard(lock);
    ++idleWaiters;
    // The stopping test releases waiters when the worker shuts down. A task must not wait here
    // itself, as busy stays true while it runs.
    becameIdle.wait(guard, [this] { return stopping || IdleLocked(); });
    --idleWaiters;
}

std::vector<std::string> WorkerThread::TakeFailures() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> guard(lock);
    out.swap(failures);
    return out;
}

void WorkerThread::Loop() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> guard(lock);
            for (;;) {
                if (stopping)
                    return;
                // Each search starts again at lane 0, so a task pushed there overtakes those still
                // waiting in later lanes.
                for (auto& lane : lanes)
                    if (!lane.empty()) {
                        task = std::move(lane.front());
                        lane.pop_front();
                        break;
                    }
                if (task)
                    break;
                sleeping = true;
                workAvailable.wait(guard);
                // Needed for wake-ups that no Push caused, such as Stop's.
                sleeping = false;
            }
            // Set under the same lock hold as the pop, so a waiter can't find empty lanes and an
            // idle worker while a task is in hand.
            busy = true;
            if (onTake)
                onTake();
        }
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        task = nullptr; // what it holds is freed before the worker counts as idle
        // Reported while busy is still true, so WaitUntilIdle returns only after the failure has
        // been handed over, unless the worker is stopping.
        if (failure) {
            std::string text = ExceptionText(failure);
            if (onFailure) {
                onFailure(text);
            } else {
                std::lock_guard<std::mutex> guard(lock);
                failures.push_back(std::move(text));
            }
        }
        bool notify = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            busy = false;
            // Checks the lanes too, since tasks may have been pushed during the run.
            notify = idleWaiters > 0 && IdleLocked();
        }
        if (notify)
            becameIdle.notify_all();
    }
}

} // namespace Engine

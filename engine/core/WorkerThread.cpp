/*
 * Runs queued tasks one at a time on a single thread, taking the next from the lowest-numbered
 * lane that holds one. Push and Loop meet at the lanes under one lock, with one condition variable
 * signalling new work and another finished work. Tasks and the failure handler run with the lock
 * released, so they may push more work. Tasks pushed while the thread is stopped stay queued for
 * the next Start.
 */
#include "engine/core/WorkerThread.hpp"

#include "engine/core/Strings.hpp"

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
        // Cleared before the thread exists, since a flag left set by Stop would make Loop return
        // at once.
        stopping = false;
    }
    thread = std::thread([this] { Loop(); });
}

void WorkerThread::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        for (auto& lane : lanes)
            lane.clear();
    }
    workAvailable.notify_all();
    becameIdle.notify_all();
    if (thread.joinable())
        thread.join();
}

void WorkerThread::Push(Task task, size_t lane) {
    {
        std::lock_guard<std::mutex> guard(lock);
        // A lane past the end falls into the last one: with 2 lanes, lane 5 becomes lane 1.
        lanes[lane < lanes.size() ? lane : lanes.size() - 1].push_back(std::move(task));
    }
    workAvailable.notify_all();
}

void WorkerThread::Clear(size_t lane, const std::function<void()>& alsoUnderLock) {
    std::lock_guard<std::mutex> guard(lock);
    if (lane < lanes.size())
        lanes[lane].clear();
    if (alsoUnderLock)
        alsoUnderLock();
}

void WorkerThread::ClearAll() {
    std::lock_guard<std::mutex> guard(lock);
    for (auto& l : lanes)
        l.clear();
}

size_t WorkerThread::Queued(size_t lane) {
    std::lock_guard<std::mutex> guard(lock);
    return lane < lanes.size() ? lanes[lane].size() : 0;
}

void WorkerThread::WaitUntilIdle() {
    std::unique_lock<std::mutex> guard(lock);
    becameIdle.wait(guard, [this] {
        // Stopping ends the wait even in mid-task; otherwise a running task prolongs it, though
        // the lanes may be empty.
        if (stopping || busy)
            return stopping;
        for (const auto& l : lanes)
            if (!l.empty())
                return false;
        return true;
    });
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
                for (auto& lane : lanes)
                    if (!lane.empty()) {
                        task = std::move(lane.front());
                        lane.pop_front();
                        break;
                    }
                if (task)
                    break;
                workAvailable.wait(guard);
            }
            busy = true;
            // The lock is held here, so the callback must not call Push, Clear or Queued, which
            // would lock the same mutex again.
            if (onTake)
                onTake();
        }
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            std::string text = ExceptionText(failure);
            if (onFailure) {
                onFailure(text);
            } else {
                std::lock_guard<std::mutex> guard(lock);
                failures.push_back(std::move(text));
            }
        }
        {
            // busy drops only after a failure is stored or handed over, so WaitUntilIdle does not
            // return ahead of it.
            std::lock_guard<std::mutex> guard(lock);
            busy = false;
        }
        becameIdle.notify_all();
    }
}

} // namespace Engine

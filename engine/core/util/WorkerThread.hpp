#pragma once
// One background thread working off queued tasks: the template's background
// executor and the preference store's serializer run on one each. The thread
// starts with Start and is stopped and joined by Stop or the destructor;
// tasks still queued then are dropped.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Engine {

class WorkerThread {
public:
    using Task = std::function<void()>;
    // A task that throws is reported with the exception's text (on the worker
    // thread): to `onFailure` when given, else kept for TakeFailures.
    using FailureHandler = std::function<void(const std::string& text)>;

    // `lanes`: queues looked at in order, the first non-empty one giving the
    // next task (urgent work first).
    explicit WorkerThread(size_t lanes = 1, FailureHandler onFailure = nullptr);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Start();
    void Stop();
    bool Running() const { return thread.joinable(); }

    void Push(Task task, size_t lane = 0);
    // Drops the lane's queued tasks; `alsoUnderLock` runs under the same lock,
    // so a task taken after the clear sees what it changed.
    void Clear(size_t lane, const std::function<void()>& alsoUnderLock = nullptr);
    void ClearAll();
    size_t Queued(size_t lane);
    // Returns once every task queued so far has run (or the worker stopped).
    void WaitUntilIdle();
    std::vector<std::string> TakeFailures();

    // Called under the queue lock each time the worker takes a task.
    void OnTake(std::function<void()> f) { onTake = std::move(f); }

private:
    void Loop();
    bool IdleLocked() const; // under `lock`

    std::vector<std::deque<Task>> lanes;
    std::vector<std::string> failures; // guarded by lock
    FailureHandler onFailure;
    std::function<void()> onTake;
    std::mutex lock;
    std::condition_variable workAvailable;
    std::condition_variable becameIdle;
    bool busy = false;
    bool stopping = false;
    // The worker waits for a task and was not woken yet: a push wakes it once,
    // as a thread woken and not yet running finds the later tasks too.
    bool sleeping = false;
    int idleWaiters = 0; // callers in WaitUntilIdle, the only ones told of an idle worker
    std::thread thread;
};

} // namespace Engine

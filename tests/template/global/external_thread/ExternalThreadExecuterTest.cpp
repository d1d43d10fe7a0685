/*
 * Exercises a service that runs queued tasks on one background thread, and the queue class tested
 * at the end. Tasks are queued under a global or a scene context; global ones go first, and
 * leaving a scene discards its waiting tasks. Since the thread runs beside the test, gates and
 * promises fix the order of events: a test holds the thread inside one task, queues more work,
 * then lets go and waits for a marker task. Results are collected in a journal guarded by a mutex.
 */
#include "template/global/external_thread/ExternalThreadExecuter.hpp"
#include "template/global/external_thread/BlockingQueue.hpp"
#include "template/global/load_scene/LoadSceneManager.hpp"
#include "template/global/main_thread/MainThreadExecutor.hpp"

#include "tests/support/ServiceRig.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Quorvane::Template::Global;
using ExternalThread::BlockingQueue;
using ExternalThread::ExternalThreadExecuter;
using ExternalThread::IExternalThreadExecuter;
using Quorvane::Template::Common::EventController::EventContextType;
using ::testing::ElementsAre;

namespace {

// A hand-off point between the test and a background task.
class Gate {
public:
    // May be called once per gate, because a second set_value on the same promise throws.
    void Open() { promise.set_value(); }
    // Can be called repeatedly and from several threads. Once the gate is open it returns at once,
    // so it does not matter which side arrives first.
    void Wait() { future.wait(); }

private:
    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
};

class ExternalThreadExecuterTest : public ::testing::Test {
protected:
    // "Level" is loaded before the services start, so there is a current scene for scene work to
    // belong to. All three services are added before Start is called.
    void SetUp() override {
        tw.DefineScene("Level", R"({"objects":[{"name":"LevelRoot"}]})");
        tw.DefineScene("Menu", R"({"objects":[{"name":"MenuRoot"}]})");
        ASSERT_TRUE(tw.LoadScene("Level"));
        rig.Add<LoadScene::LoadSceneManager>();
        rig.Add<MainThread::MainThreadExecutor>();
        executor = rig.Add<ExternalThreadExecuter>();
        rig.Start();
    }
    // Keeps the background thread busy until the returned gate opens.
    std::shared_ptr<Gate> Block() {
        // Both gates are shared with the task, which is still waiting on one of them after this
        // function has returned.
        auto started = std::make_shared<Gate>();
        auto release = std::make_shared<Gate>();
        executor->Run(
            [started, release](IExternalThreadExecuter::ExecuteInfo&) {
                started->Open();
                release->Wait();
            },
            EventContextType::Global);
        // Waiting for the start matters: from here on the blocker is running and no longer queued,
        // so later work piles up behind it.
        started->Wait();
        return release;
    }
    // Waits until every task of the context queued before this call has run
    // (and, for scene work, every global task as well).
    void Drain(EventContextType context = EventContextType::Global) {
        // The marker task must really run. If it were dropped from the queue, the gate would never
        // open and the wait would never end.
        Gate done;
        executor->Run([&done](IExternalThreadExecuter::ExecuteInfo&) { done.Open(); }, context);
        done.Wait();
    }
    // The returned task runs on the background thread, hence the lock. It keeps its own copy of
    // the text but refers to the fixture for the journal.
    IExternalThreadExecuter::Task Note(const std::string& what) {
        return [this, what](IExternalThreadExecuter::ExecuteInfo&) {
            std::lock_guard<std::mutex> guard(journalLock);
            journal.push_back(what);
        };
    }

    // The lock and the journal come before the world and the rig, so they are destroyed after them
    // and still exist if a task writes during teardown.
    std::mutex journalLock;
    std::vector<std::string> journal;
    Testing::TestWorld tw;
    Testing::ServiceRig rig;
    ExternalThreadExecuter* executor = nullptr;
};

TEST_F(ExternalThreadExecuterTest, GlobalWorkRunsBeforeWaitingSceneWork) {
    auto release = Block();
    executor->Run(Note("scene"), EventContextType::Scene);
    executor->Run(Note("global"), EventContextType::Global);
    release->Open();
    // The marker has to be scene work: a global one would overtake the waiting "scene" note, and
    // the journal could be read too early.
    Drain(EventContextType::Scene);
    EXPECT_THAT(journal, ElementsAre("global", "scene"));
}

TEST_F(ExternalThreadExecuterTest, SceneUnloadDropsQueuedSceneWorkAndIsSeenByTheRunningTask) {
    auto taskStarted = std::make_shared<Gate>();
    auto unloaded = std::make_shared<Gate>();
    std::promise<std::pair<bool, bool>> seen;
    executor->Run(
        [&, taskStarted, unloaded](IExternalThreadExecuter::ExecuteInfo& info) {
            const bool before = info.IsSceneChanged();
            taskStarted->Open();
            unloaded->Wait();
            seen.set_value({before, info.IsSceneChanged()});
        },
        EventContextType::Scene);
    taskStarted->Wait();
    // Both notes are queued while the first task still occupies the thread, so neither can have
    // run before the scene is unloaded.
    executor->Run(Note("queued scene work"), EventContextType::Scene);
    executor->Run(Note("queued global work"), EventContextType::Global);
    ASSERT_TRUE(tw.LoadScene("Menu")); // unloads "Level"
    unloaded->Open();
    // Blocks until the task has made its second reading, which the unloaded gate delays until
    // after the scene change.
    const auto [before, after] = seen.get_future().get();
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    std::promise<bool> nextSees;
    executor->Run(
        [&](IExternalThreadExecuter::ExecuteInfo& info) { nextSees.set_value(info.IsSceneChanged()); },
        EventContextType::Global);
    // The change is reported to the task that was running at the time, not to one started
    // afterwards.
    EXPECT_FALSE(nextSees.get_future().get());
    Drain();
    EXPECT_THAT(journal, ElementsAre("queued global work"));
}

TEST_F(ExternalThreadExecuterTest, FailingTaskIsReportedOnTheMainThreadAndTheThreadGoesOn) {
    executor->Run(
        [](IExternalThreadExecuter::ExecuteInfo&) { throw std::runtime_error("background failure"); },
        EventContextType::Global);
    executor->Run(Note("after the failure"), EventContextType::Global);
    Drain();
    EXPECT_THAT(journal, ElementsAre("after the failure"));
    // The thread has already passed the failing task, as Drain shows, but no frame has run on the
    // main thread yet, so nothing is logged.
    EXPECT_FALSE(tw.Log().ContainsSubstring(Engine::LogLevel::Error, "background failure"));
    tw.Step(2); // handed to the main-thread executor, which logs it
    EXPECT_TRUE(tw.Log().ContainsSubstring(Engine::LogLevel::Error, "background failure"));
}

TEST_F(ExternalThreadExecuterTest, NullActionIsRefusedWithAnError) {
    executor->Run(nullptr, EventContextType::Global);
    EXPECT_TRUE(tw.Log().Contains(Engine::LogLevel::Error, "ExternalThreadExecutor: cannot run null action"));
    // A null action is refused inside Run itself, so the error is there without waiting and
    // nothing enters the queue.
    EXPECT_EQ(executor->QueuedCount(EventContextType::Global), 0u);
}

TEST_F(ExternalThreadExecuterTest, StopAllDropsQueuedWorkOfBothContexts) {
    auto release = Block();
    executor->Run(Note("scene"), EventContextType::Scene);
    executor->Run(Note("global"), EventContextType::Global);
    executor->StopAll();
    release->Open();
    // Also shows that StopAll is not final: the executor still accepts and runs a task queued
    // after it.
    Drain();
    EXPECT_TRUE(journal.empty());
}

TEST_F(ExternalThreadExecuterTest, DestroyingTheServiceStopsAndJoinsItsThread) {
    // The running task outlasts the destruction unless the destruction waits for it.
    auto started = std::make_shared<Gate>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    executor->Run(
        [started, finished](IExternalThreadExecuter::ExecuteInfo&) {
            started->Open();
            // Long enough for a destruction that did not wait to return first and find finished
            // still false.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished->store(true);
        },
        EventContextType::Global);
    started->Wait();
    executor->Run(Note("never"), EventContextType::Global);
    // Destroys the object that carries the services, so executor must not be used after this. That
    // also rules out Drain as a way to wait.
    Engine::World::Get().DestroyImmediate(rig.Root());
    EXPECT_TRUE(finished->load()) << "the thread was joined: its running task had ended";
    std::lock_guard<std::mutex> guard(journalLock);
    EXPECT_TRUE(journal.empty()) << "the queued task was dropped";
}

TEST(BlockingQueue, OperationsAndFailures) {
    BlockingQueue<int> q;
    // Despite the class name, taking from an empty queue throws at once instead of waiting for an
    // item.
    EXPECT_THROW(q.Dequeue(), std::out_of_range);
    q.Enqueue(1);
    // Zero is an ordinary item for a queue of int; the refusal of missing items below concerns
    // null pointers.
    q.Enqueue(0);
    q.Enqueue(3);
    EXPECT_EQ(q.Count(), 3u);
    EXPECT_EQ(q.Dequeue(), 1);
    q.Clear();
    EXPECT_EQ(q.Count(), 0u);

    BlockingQueue<std::shared_ptr<int>> pointers;
    try {
        pointers.Enqueue(nullptr);
        ADD_FAILURE() << "a missing item was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "data");
    }
    EXPECT_EQ(pointers.Count(), 0u);
}

// The loop takes items out as it goes and has no normal end. After "a", "b" and "c" the next step
// finds the queue empty and throws, so code that loops this way must expect out_of_range.
TEST(BlockingQueue, EnumerationDequeuesUntilTheQueueIsEmptyAndThenFails) {
    BlockingQueue<std::string> q;
    for (const char* s : {"a", "b", "c"})
        q.Enqueue(s);
    std::vector<std::string> seen;
    EXPECT_THROW(
        {
            for (std::string& s : q)
                seen.push_back(s);
        },
        std::out_of_range);
    EXPECT_THAT(seen, ElementsAre("a", "b", "c"));
    EXPECT_EQ(q.Count(), 0u);
}

} // namespace

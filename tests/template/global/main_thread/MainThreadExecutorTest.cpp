/*
 * Checks how a main-thread executor spends its frames on queued actions: a budget of five per
 * frame, scene work ahead of global work, and scene work dropped when its scene unloads. The
 * fixture loads a scene and puts the scene loading manager and the executor in a rig; a test
 * starts the rig, queues actions and steps the world by hand. Noted actions append their names to
 * a shared journal, so its contents show which ran and in what order.
 */
#include "template/global/main_thread/MainThreadExecutor.hpp"
#include "template/global/load_scene/LoadSceneManager.hpp"

#include "tests/support/ServiceRig.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Quorvane::Template::Global;
using MainThread::MainThreadExecutor;
using ::testing::ElementsAre;

namespace {

class MainThreadExecutorTest : public ::testing::Test {
protected:
    void SetUp() override {
        tw.DefineScene("Level", R"({"objects":[{"name":"LevelRoot"}]})");
        tw.DefineScene("Menu", R"({"objects":[{"name":"MenuRoot"}]})");
        ASSERT_TRUE(tw.LoadScene("Level"));
        rig.Add<LoadScene::LoadSceneManager>();
        executor = rig.Add<MainThreadExecutor>();
    }
    std::function<void()> Note(const std::string& what) {
        return [this, what] { journal.push_back(what); };
    }

    // Declared ahead of the rig, so it is destroyed after the executor whose queued actions write
    // to it.
    std::vector<std::string> journal;
    Testing::TestWorld tw;
    Testing::ServiceRig rig;
    MainThreadExecutor* executor = nullptr;
};

TEST_F(MainThreadExecutorTest, RunsAtMostFiveActionsPerFrame) {
    rig.Start();
    for (int i = 1; i <= 7; ++i)
        executor->RunGlobal(Note(std::to_string(i)));
    tw.Step();
    EXPECT_THAT(journal, ElementsAre("1", "2", "3", "4", "5"));
    tw.Step();
    EXPECT_THAT(journal, ElementsAre("1", "2", "3", "4", "5", "6", "7"));
}

TEST_F(MainThreadExecutorTest, SceneWorkGoesBeforeGlobalWork) {
    rig.Start();
    executor->RunGlobal(Note("global1"));
    executor->Run(Note("scene1"));
    executor->Run(Note("scene2"));
    executor->RunGlobal(Note("global2"));
    tw.Step();
    EXPECT_THAT(journal, ElementsAre("scene1", "scene2", "global1", "global2"));
}

TEST_F(MainThreadExecutorTest, SceneUnloadDropsQueuedSceneWorkOnly) {
    rig.Start();
    executor->Run(Note("scene"));
    executor->RunGlobal(Note("global"));
    ASSERT_TRUE(tw.LoadScene("Menu")); // unloads "Level"
    EXPECT_EQ(executor->SceneCount(), 0u);
    tw.Step(2);
    EXPECT_THAT(journal, ElementsAre("global"));
}

TEST_F(MainThreadExecutorTest, FailingActionIsLoggedCountedAndTheRestRun) {
    rig.Start();
    // The throwing action still uses one of the five places in the frame, so notes 1 to 4 run with
    // it and 5 waits for the next frame.
    executor->RunGlobal([] { throw std::runtime_error("broken action"); });
    for (int i = 1; i <= 5; ++i)
        executor->RunGlobal(Note(std::to_string(i)));
    tw.Step();
    EXPECT_TRUE(tw.Log().ContainsSubstring(Engine::LogLevel::Error, "broken action"));
    EXPECT_THAT(journal, ElementsAre("1", "2", "3", "4"));
    tw.Step();
    EXPECT_THAT(journal, ElementsAre("1", "2", "3", "4", "5"));
}

TEST_F(MainThreadExecutorTest, EmptyActionsAreDiscardedWithoutCounting) {
    rig.Start();
    for (int i = 0; i < 3; ++i)
        executor->RunGlobal(nullptr);
    for (int i = 1; i <= 5; ++i)
        executor->RunGlobal(Note(std::to_string(i)));
    // Eight entries are queued, but the three empty ones take no place, so the five notes fit in
    // one frame.
    tw.Step();
    EXPECT_EQ(journal.size(), 5u);
}

TEST_F(MainThreadExecutorTest, ActionsQueuedByActionsRunInTheSameFrameWithinTheLimit) {
    rig.Start();
    executor->RunGlobal([this] {
        journal.push_back("first");
        executor->Run(Note("queued by first"));
    });
    tw.Step();
    EXPECT_THAT(journal, ElementsAre("first", "queued by first"));
}

TEST_F(MainThreadExecutorTest, NothingRunsBeforeStartUpAndQueuedWorkWaits) {
    executor->RunGlobal(Note("early"));
    // The root is active but start-up has not run, so these frames must leave the queue untouched
    // without losing it.
    rig.Root()->SetActive(true);
    tw.Step(2);
    EXPECT_TRUE(journal.empty());
    rig.Root()->SetActive(false);
    rig.Start();
    tw.Step();
    EXPECT_THAT(journal, ElementsAre("early"));
}

TEST_F(MainThreadExecutorTest, ActionsQueuedFromOtherThreadsAllRunOnTheMainThread) {
    rig.Start();
    const std::thread::id mainThread = std::this_thread::get_id();
    // A plain int is enough: the posters only queue, and the increments happen inside Step, after
    // the joins.
    int onMain = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                executor->RunGlobal([&] { onMain += std::this_thread::get_id() == mainThread; });
        });
    for (auto& p : posters)
        p.join();
    // 4 threads × 25 actions make 100, which at five per frame takes exactly 20 frames.
    tw.Step(20);
    EXPECT_EQ(onMain, 100);
}

} // namespace

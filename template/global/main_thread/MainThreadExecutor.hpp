/*
 * Declares a behaviour that accepts actions through Run and RunGlobal and executes them in Update
 * once PostResolved has been called.
 */
#pragma once
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/main_thread/IMainThreadExecutor.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <deque>
#include <mutex>

namespace Quorvane::Template::Global::MainThread {

class MainThreadExecutor : public Engine::Behaviour,
                           public IMainThreadExecutor,
                           public Kestrin::Core::IPostResolved {
    FF_OBJECT(MainThreadExecutor)
public:
    // Shared by both queues, so a backlog spreads over frames: 12 waiting actions take three
    // Updates (5, 5, 2).
    static constexpr int RunsPerFrame = 5;

    void PostResolved() override;
    void Run(Runnable runnable) override;
    void RunGlobal(Runnable runnable) override;

    // Queued actions (tests and reports).
    size_t SceneCount();
    size_t GlobalCount();

protected:
    void Update() override;

private:
    void OnSceneUnload(const LoadScene::SceneEventParametrs& parameters);

    std::deque<Runnable> globalRunnables;
    // Emptied on scene unload, so an action waiting here may never run.
    std::deque<Runnable> sceneRunnables;
    LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    // While false, Update returns before touching either queue.
    bool isResolved = false;
    // Held only to queue, take or clear; never while an action runs.
    std::mutex lock;
};

} // namespace Quorvane::Template::Global::MainThread

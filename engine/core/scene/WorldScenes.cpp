// Scenes of a world: the queue of loads and unloads, worked off in order at
// the scene step of each frame, and the lookups of the scene manager.
#include "engine/core/world/World.hpp"

#include "engine/core/asset/FileRead.hpp"
#include "engine/core/detail/AssetStore.hpp"
#include "engine/core/detail/SceneReader.hpp"
#include "engine/core/detail/SceneRegistry.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/WorkerThread.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace Engine {

namespace {
// Scenes this large are read and parsed on the scene reader thread and made
// over frames; smaller ones (every shipped scene) load within one scene step.
constexpr uintmax_t InPartsBytes = 256 * 1024;
} // namespace

// A large scene: read and parsed on the reader thread, then made on the main
// thread within the build budget of each frame.
struct SceneLoadInParts {
    std::string label;
    // Set by the main thread; the reader skips a cancelled job it has not
    // begun and stops the parse of one it has.
    std::atomic<bool> cancelled{false};

    // Written once by the reader thread, under `lock`; the main thread owns
    // `document` and `error` once it has seen `ready`.
    std::mutex lock;
    std::condition_variable finished;
    bool ready = false;
    std::shared_ptr<const SceneReader::Document> document;
    std::string error;

    // Main thread only.
    std::shared_ptr<SceneReader::Build> build;
};

bool World::SceneExists(const std::string& name) const {
    return scenes->defined.count(name) || assets->SceneFile(name).has_value();
}

void World::SetSceneBuildBudget(std::chrono::microseconds budget) {
    sceneBuildBudget = std::max(budget, std::chrono::microseconds(0));
}

void World::DefineScene(const std::string& name, const std::string& json) {
    scenes->defined[name] = json;
}

Scene World::LoadScene(const std::string& name, LoadSceneMode mode) {
    auto op = LoadSceneAsync(name, mode);
    return op ? op->GetScene() : Scene();
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    if (!SceneExists(name)) {
        Log::Error("Scene {0} couldn't be loaded: there is no scene of that name", Quote(name));
        return nullptr;
    }
    SceneOp op;
    op.name = name;
    op.mode = mode;
    op.handle = scenes->NewHandle(name);
    op.op = std::make_shared<AsyncOperation>();
    op.op->scene = Scene(op.handle);
    // A large scene is read from now on, while whatever is queued before it goes on.
    op.inParts = StartInParts(op);
    auto result = op.op;
    scenes->ops.push_back(std::move(op));
    return result;
}

std::shared_ptr<AsyncOperation> World::UnloadSceneAsync(Scene scene) {
    SceneRegistry::SceneData* sd = scenes->Find(scene.Handle());
    if (!sd || scene.Handle() == scenes->dontDestroyOnLoad || sd->unloading) {
        Log::Error("Scene {0} cannot be unloaded: it is not loaded",
                   sd ? sd->name : std::string("(invalid)"));
        return nullptr;
    }
    sd->unloading = true;
    if (!sd->loaded)
        // Still loading: the load stops where it is and reports failure; the
        // scene never shows, so neither notification is sent.
        for (SceneOp& load : scenes->ops)
            if (!load.unload && load.handle == scene.Handle()) {
                load.cancelled = true;
                if (load.inParts)
                    load.inParts->cancelled = true;
            }
    SceneOp op;
    op.name = sd->name;
    op.unload = true;
    op.handle = scene.Handle();
    op.op = std::make_shared<AsyncOperation>();
    op.op->scene = scene;
    auto result = op.op;
    scenes->ops.push_back(std::move(op));
    return result;
}

bool World::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    auto op = LoadSceneAsync(name, mode);
    if (!op)
        return false;
    // Everything queued before it goes first, then whatever its start-up asks for.
    ProcessSceneOps(true);
    return !op->Failed();
}

bool World::LoadSceneFromText(const std::string& name, const std::string& json, LoadSceneMode mode) {
    DefineScene(name, json);
    return LoadSceneNow(name, mode);
}

void World::ProcessSceneOps(bool wait) {
    for (int guard = 0; guard < 256 && !scenes->ops.empty(); ++guard) {
        SceneOp& op = scenes->ops.front();
        if (!StepSceneOp(op, wait))
            return; // held back: nothing behind it may overtake it
        scenes->ops.pop_front();
    }
}

bool World::StepSceneOp(SceneOp& op, bool wait) {
    if (op.unload) {
        UnloadSceneNow(op.handle);
        op.op->progress = 1;
        op.op->done = true;
        return true;
    }
    if (op.cancelled) {
        Log::Info("The load of scene '{0}' was given up: the scene was unloaded first", op.name);
        ReleaseInParts(op);
        op.parsed.reset(); // staged objects that were never activated
        scenes->Erase(op.handle, false);
        op.op->failed = true;
        op.op->progress = 1;
        op.op->done = true;
        return true;
    }
    if (!op.parseAttempted) {
        if (op.inParts && !StepInParts(op, wait))
            return false; // goes on next frame; nothing behind it may overtake it
        op.parseAttempted = true;
        const bool inParts = op.inParts != nullptr;
        const bool parsed = inParts ? op.parsed != nullptr : ParseQueuedScene(op);
        ReleaseInParts(op);
        if (!parsed) {
            scenes->Erase(op.handle, false);
            op.op->failed = true;
            op.op->progress = 1;
            op.op->done = true;
            return true;
        }
        op.op->progress = 0.9f;
        // This scene step has spent its budget on the build: the activation
        // (Awake and OnEnable of every object) comes in a step of its own.
        if (inParts && !wait)
            return false;
    }
    if (!op.op->allowActivation)
        return false;
    ActivateLoadedScene(op);
    return true;
}

// Reads and parses the scene's text (defined, else its file); false and an
// error naming the scene or file when it cannot be read or parsed.
bool World::ParseQueuedScene(SceneOp& op) {
    std::string text, label;
    if (auto it = scenes->defined.find(op.name); it != scenes->defined.end()) {
        text = it->second;
        label = "scene '" + op.name + "'";
    } else {
        const auto path = assets->SceneFile(op.name);
        label = path->generic_string();
        std::string error;
        if (!ReadFileLimited(*path, FileLimits::Data, text, error))
            Log::Error("Cannot read scene file: {0}", error);
    }
    try {
        op.parsed = SceneReader::ParseScene(*this, text, label);
    } catch (const SceneFileError& e) {
        Log::Error("{0}", e.what());
    } catch (const std::exception& e) {
        Log::Error("{0}: {1}", label, e.what());
    }
    return op.parsed != nullptr;
}

std::shared_ptr<SceneLoadInParts> World::StartInParts(const SceneOp& op) {
    std::string text;
    std::filesystem::path file;
    auto job = std::make_shared<SceneLoadInParts>();
    if (auto it = scenes->defined.find(op.name); it != scenes->defined.end()) {
        if (it->second.size() < InPartsBytes)
            return nullptr;
        text = it->second;
        job->label = "scene '" + op.name + "'";
    } else {
        const auto path = assets->SceneFile(op.name);
        std::error_code ec;
        const uintmax_t size = path ? std::filesystem::file_size(*path, ec) : 0;
        if (!path || ec || size < InPartsBytes)
            return nullptr; // read at the scene step, errors included
        file = *path;
        job->label = path->generic_string();
    }
    if (!scenes->reader) {
        scenes->reader = std::make_unique<WorkerThread>();
        scenes->reader->Start();
    }
    // The task owns what it reads; it touches nothing of the world.
    scenes->reader->Push([job, text = std::move(text), file = std::move(file)]() mutable {
        std::shared_ptr<const SceneReader::Document> document;
        std::string error;
        if (job->cancelled) {
            error = job->label + ": the load was given up";
        } else {
            try {
                if (!file.empty() && !ReadFileLimited(file, FileLimits::Data, text, error))
                    error = "Cannot read scene file: " + error;
                else
                    document = SceneReader::ParseDocument(text, job->label, &job->cancelled);
                if (!document && error.empty())
                    error = job->label + ": the load was given up";
            } catch (const SceneFileError& e) {
                error = e.what();
            } catch (const std::exception& e) {
                error = job->label + ": " + e.what();
            } catch (...) {
                error = job->label + ": the scene could not be read";
            }
        }
        std::string().swap(text);
        {
            std::lock_guard<std::mutex> guard(job->lock);
            job->document = std::move(document);
            job->error = std::move(error);
            job->ready = true;
        }
        job->finished.notify_all();
    });
    return job;
}

bool World::StepInParts(SceneOp& op, bool wait) {
    SceneLoadInParts& job = *op.inParts;
    // The whole build at once; the activation still comes in a step of its own
    // unless the caller waits (see StepSceneOp).
    wait = wait || frameExactLoads;
    const auto deadline = wait ? std::chrono::steady_clock::time_point::max()
                               : std::chrono::steady_clock::now() + sceneBuildBudget;
    try {
        if (!job.build) {
            {
                std::unique_lock<std::mutex> guard(job.lock);
                if (!job.ready && !wait)
                    return false;
                job.finished.wait(guard, [&job] { return job.ready; });
            }
            if (!job.document) {
                Log::Error("{0}", job.error);
                return true;
            }
            job.build = SceneReader::BeginBuild(*this, job.document, job.label);
            op.op->progress = 0.1f;
        }
        if (!SceneReader::StepBuild(*job.build, deadline)) {
            op.op->progress = 0.1f + 0.8f * SceneReader::BuildProgress(*job.build);
            return false;
        }
        op.parsed = SceneReader::FinishBuild(*job.build);
    } catch (const SceneFileError& e) {
        Log::Error("{0}", e.what());
    } catch (const std::exception& e) {
        Log::Error("{0}: {1}", job.label, e.what());
    }
    return true;
}

void World::ReleaseInParts(SceneOp& op) {
    std::shared_ptr<SceneLoadInParts> job = std::move(op.inParts);
    if (!job)
        return;
    job->cancelled = true;
    if (job->build)
        SceneReader::DropStaged(*job->build);
    // The parsed document of a large scene takes milliseconds to free: the
    // reader thread does it, after whatever it reads now. The job itself may
    // still be in the reader's queue (a cancelled load); it goes with it.
    if (scenes->reader && scenes->reader->Running()) {
        std::shared_ptr<SceneReader::Build> build = std::move(job->build);
        std::shared_ptr<const SceneReader::Document> document;
        {
            std::lock_guard<std::mutex> guard(job->lock);
            document = std::move(job->document);
        }
        if (build || document)
            scenes->reader->Push([build = std::move(build), document = std::move(document)]() mutable {
                build.reset();
                document.reset();
            });
    }
}

void World::CancelSceneLoads() {
    for (SceneOp& op : scenes->ops) {
        op.cancelled = true;
        if (op.inParts)
            op.inParts->cancelled = true;
    }
    // Joined here: a read or parse under way ends first, queued ones are dropped.
    if (scenes->reader)
        scenes->reader->Stop();
    for (SceneOp& op : scenes->ops) {
        ReleaseInParts(op);
        op.parsed.reset();
    }
    scenes->ops.clear();
    scenes->reader.reset();
}

void World::ActivateLoadedScene(SceneOp& op) {
    if (op.mode == LoadSceneMode::Single) {
        std::vector<int> old;
        for (int h : scenes->Order())
            if (h != op.handle && h != scenes->dontDestroyOnLoad && scenes->Find(h) &&
                scenes->Find(h)->loaded)
                old.push_back(h);
        for (int h : old)
            UnloadSceneNow(h);
    }
    SceneRegistry::SceneData* sd = scenes->Find(op.handle);
    if (!sd) {
        op.op->failed = true;
        op.op->done = true;
        return;
    }
    sd->loaded = true;
    std::vector<GameObject*> roots = op.parsed->TakeRoots();
    for (GameObject* r : roots) {
        AddRoot(op.handle, r);
        r->Walk(true, [](GameObject* g) { g->isTemplate = false; });
    }
    op.parsed.reset();
    if (op.mode == LoadSceneMode::Single || scenes->active < 0 || !scenes->Find(scenes->active))
        scenes->active = op.handle;
    std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
    for (auto& r : refs)
        if (GameObject* g = r.Get(); g && g->IsActiveInHierarchy())
            ActivateHierarchy(g);
    op.op->progress = 1;
    op.op->done = true;
    scenes->NotifyLoaded(Scene(op.handle), op.mode);
}

void World::UnloadSceneNow(int handle) {
    SceneRegistry::SceneData* sd = scenes->Find(handle);
    if (!sd)
        return;
    std::vector<Ref<GameObject>> roots(sd->roots.begin(), sd->roots.end());
    sd->tearingDown = true;
    DestroyMany(roots);
    sd = scenes->Find(handle);
    if (!sd)
        return;
    const bool wasLoaded = sd->loaded;
    scenes->Erase(handle, true);
    if (handle == scenes->dontDestroyOnLoad)
        scenes->dontDestroyOnLoad = SceneRegistry::NoScene;
    if (scenes->active == handle) {
        scenes->active = SceneRegistry::NoScene;
        for (int h : scenes->Order())
            if (scenes->Find(h)->loaded) {
                scenes->active = h;
                break;
            }
    }
    if (wasLoaded)
        scenes->NotifyUnloaded(Scene(handle));
}

Scene World::GetActiveScene() const {
    return Scene(scenes->active);
}

bool World::SetActiveScene(Scene s) {
    const SceneRegistry::SceneData* sd = scenes->Find(s.Handle());
    if (!sd || !sd->loaded)
        return false;
    scenes->active = s.Handle();
    return true;
}

int World::ActiveSceneOrNew() {
    if (scenes->active < 0) {
        // Objects made before any scene was loaded go to an empty scene.
        scenes->active = scenes->NewHandle("Untitled");
        scenes->Find(scenes->active)->loaded = true;
    }
    return scenes->active;
}

Scene World::DontDestroyOnLoadScene() const {
    return Scene(scenes->dontDestroyOnLoad);
}

Scene World::GetSceneByName(const std::string& name) const {
    const int h = scenes->ByName(name);
    return h == SceneRegistry::NoScene ? Scene() : Scene(h);
}

int World::SceneCount() const {
    return static_cast<int>(scenes->Order().size());
}

Scene World::GetSceneAt(int index) const {
    const auto& order = scenes->Order();
    if (index < 0 || index >= static_cast<int>(order.size()))
        return Scene();
    return Scene(order[static_cast<size_t>(index)]);
}

int World::SubscribeSceneLoaded(SceneManager::LoadedHandler h) {
    return scenes->SubscribeLoaded(std::move(h));
}

int World::SubscribeSceneUnloaded(SceneManager::UnloadedHandler h) {
    return scenes->SubscribeUnloaded(std::move(h));
}

void World::Unsubscribe(int id) {
    scenes->Unsubscribe(id);
}

} // namespace Engine

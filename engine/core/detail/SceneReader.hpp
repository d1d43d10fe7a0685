#pragma once
// Internal to the engine core: reading scene files, object templates and data
// assets through the type registry. Every file is read the same way, in
// parts: the text is parsed anywhere (ParseDocument touches no engine state,
// so it may run on another thread), then the objects are made on the main
// thread a few at a time (StepBuild until it returns true), then FinishBuild
// hands over the staged objects. ParseScene and ParseTemplate are those steps
// without a deadline.
#include "engine/core/object/GameObject.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {

class World;

struct SceneFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The top-level objects of a read file, staged outside any scene and
// lifecycle-free; removed with this unless taken.
class StagedScene {
public:
    explicit StagedScene(World& w) : world(&w) {}
    ~StagedScene();
    StagedScene(const StagedScene&) = delete;
    StagedScene& operator=(const StagedScene&) = delete;

    // Staged objects become the caller's.
    std::vector<GameObject*> TakeRoots();
    const std::vector<GameObject*>& Roots() const { return roots; }

private:
    friend class SceneReader;
    std::vector<GameObject*> roots;
    bool taken = false;
    World* world;
};

class SceneReader {
public:
    // {"objects": [...]}
    static std::unique_ptr<StagedScene> ParseScene(World& world, const std::string& text,
                                                   const std::string& label);
    // {"object": {...}}: one template root (stays a template).
    static GameObject* ParseTemplate(World& world, const std::string& text, const std::string& label);
    static bool IsTemplateText(const std::string& text);
    // {"type": "Full.Name", ...settings}
    static std::unique_ptr<Object> ParseDataAsset(const std::string& text, const std::string& label);

    // A build dropped before it finished removes what it had made; errors are
    // SceneFileError naming the file and object. Once finished or DropStaged,
    // a build holds no engine object: what is left of it (the document) may
    // be freed on any thread.
    class Document;
    class Build;
    // With `givenUp`: none once it is seen set (it is looked at now and then).
    static std::shared_ptr<const Document> ParseDocument(const std::string& text, const std::string& label,
                                                         const std::atomic<bool>* givenUp = nullptr);
    // A scene file's build.
    static std::shared_ptr<Build> BeginBuild(World& world, std::shared_ptr<const Document> document,
                                             const std::string& label);
    // Makes objects, then reads their settings, then runs their settings
    // hooks, until `deadline` (at least one object or one batch of settings
    // or hooks per call); true once everything is done.
    static bool StepBuild(Build& build, std::chrono::steady_clock::time_point deadline);
    // How far the build is, 0 to 1.
    static float BuildProgress(const Build& build);
    static std::unique_ptr<StagedScene> FinishBuild(Build& build);
    // Removes the objects an unfinished build has made (main thread).
    static void DropStaged(Build& build);
};

} // namespace Engine

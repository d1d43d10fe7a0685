/*
 * Builds the world for the localization tests: Ship writes language files into a temporary assets
 * folder, then Start opens a world on that folder and wires the manager by hand.
 */
#include "tests/template/global/localization/LocalizationFixture.hpp"

#include <sstream>
#include <unistd.h>

namespace LocalizationTesting {

namespace fs = std::filesystem;
using Quorvane::Template::Common::EventController::EventContextType;
using namespace Quorvane::Template::Global::Localization;

void LocalizationTest::Ship(LanguageType language, const std::string& text) {
    assets.Write("localization/" + LocalizationFileManager::FileName(language), text);
}

void LocalizationTest::Start(bool postResolve) {
    const fs::path fonts = Testing::TestWorld::AssetsDir() / "fonts";
    fs::create_directories(assets.Path() / "fonts");
    // Links each font separately instead of the whole folder, so a test can remove one from its
    // own assets and leave the build's file alone.
    for (const auto& entry : fs::directory_iterator(fonts))
        fs::create_symlink(entry.path(), assets.Path() / "fonts" / entry.path().filename());
    tw = std::make_unique<Testing::TestWorld>(assets.Path());
    loadScene = Engine::GameObject::Create("LoadSceneManager")
                    ->AddComponent<Quorvane::Template::Global::LoadScene::LoadSceneManager>();
    loadScene->PostResolved();
    manager = Engine::GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    manager->SetFileManager(std::make_unique<LocalizationFileManager>(saved.Path()));
    manager->preferenceManager = &preferences;
    manager->loadSceneManager = loadScene;
    // Subscribed before PostResolved, so the language set at start-up is already counted in
    // changes.
    manager->AddListener<LanguageChangedEvent>(
        LocalizationManager::Listener([this](const LanguageChangedEventParametrs&) { ++changes; }),
        EventContextType::Global);
    // Passing false lets a test set scene parameters first.
    if (postResolve)
        manager->PostResolved();
}

} // namespace LocalizationTesting

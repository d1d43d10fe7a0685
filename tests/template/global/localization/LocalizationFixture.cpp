/*
 * Gives the localization tests real files to work on, in two temporary folders: one serves as the
 * world's assets, the other receives authoring writes. A test ships its language files first, then
 * Start builds the world over them and wires the managers by hand.
 */
#include "tests/template/global/localization/LocalizationFixture.hpp"

#include <sstream>
#include <unistd.h>

namespace LocalizationTesting {

namespace fs = std::filesystem;
using Quorvane::Template::Common::EventController::EventContextType;
using namespace Quorvane::Template::Global::Localization;

TempFolder::TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "ff_loc_XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs a writable buffer. If it fails, path stays
    // empty and the destructor removes nothing.
    if (::mkdtemp(tmpl.data()))
        path = tmpl;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!path.empty())
        fs::remove_all(path, ec);
}

void TempFolder::Write(const std::string& relative, const std::string& text) const {
    const fs::path p = path / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string TempFolder::Read(const std::string& relative) const {
    std::ifstream in(path / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void LocalizationTest::Ship(LanguageType language, const std::string& text) {
    assets.Write("localization/" + LocalizationFileManager::FileName(language), text);
}

void LocalizationTest::Start(bool postResolve) {
    const fs::path fonts = Testing::TestWorld::AssetsDir() / "fonts";
    fs::create_directories(assets.Path() / "fonts");
    // Links the fonts instead of copying them; the clean-up removes the links, not the fonts.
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
    // Subscribed before PostResolved, so the language change made at start-up is counted as well.
    manager->AddListener<LanguageChangedEvent>(
        LocalizationManager::Listener([this](const LanguageChangedEventParametrs&) { ++changes; }),
        EventContextType::Global);
    if (postResolve)
        manager->PostResolved();
}

} // namespace LocalizationTesting

#pragma once
// A world whose assets folder holds the build's fonts and the localization
// files a test writes, and an in-memory preference store that counts writes.
#include "template/global/json/BoxedValue.hpp"
#include "template/global/load_scene/LoadSceneManager.hpp"
#include "template/global/localization/LocalizationManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"

#include "tests/support/MemoryPreferences.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestWorld.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace LocalizationTesting {

using Quorvane::Template::Global::Json::BoxedValue;

using MemoryPreferences = Testing::MemoryPreferences;

// A fresh folder, removed at the end.
using TempFolder = Testing::TempDir;

// Assets: the build's fonts plus localization files given by the test.
class LocalizationTest : public ::testing::Test {
protected:
    using LanguageType = Quorvane::Template::Global::Localization::LanguageType;
    using LocalizationManager = Quorvane::Template::Global::Localization::LocalizationManager;

    // Writes a file into the assets folder; call before Start().
    void Ship(LanguageType language, const std::string& text);
    // Makes the world and the manager (its authoring writes go to `saved`), and post-resolves it.
    void Start(bool postResolve = true);

    TempFolder assets;
    TempFolder saved;
    std::unique_ptr<Testing::TestWorld> tw;
    MemoryPreferences preferences;
    Quorvane::Template::Global::LoadScene::LoadSceneManager* loadScene = nullptr;
    LocalizationManager* manager = nullptr;
    int changes = 0;
};

} // namespace LocalizationTesting

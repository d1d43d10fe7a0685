// The shipped scenes when not one localization file can be read: no language
// is in force, and every screen that lists or names languages still runs.
#include "tests/integration/GameFixture.hpp"

#include "engine/ui/Widgets.hpp"
#include "template/global/localization/ILocalizationManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/settings_panel/SettingsView.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Quorvane::Template;
using Global::Localization::ILocalizationManager;
using Global::Localization::LanguageType;

// The build's assets with every localization file broken (a duplicate key).
// Scene files are copied, since a linked scene file would be classified by
// where the link leads; everything else is linked.
class DamagedAssets {
public:
    DamagedAssets() {
        std::string tmpl = (fs::temp_directory_path() / "ff_damaged_loc_XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            return;
        root = tmpl;
        const fs::path from = Testing::TestWorld::AssetsDir();
        for (const auto& entry : fs::recursive_directory_iterator(from)) {
            const fs::path to = root / fs::relative(entry.path(), from);
            if (entry.is_directory())
                fs::create_directories(to);
            else if (to.parent_path().filename() == "localization")
                std::ofstream(to, std::ios::binary) << "Start;Play\nStart;Again\n";
            else if (entry.path().extension() == ".json")
                fs::copy_file(entry.path(), to);
            else
                fs::create_symlink(entry.path(), to);
        }
    }
    ~DamagedAssets() {
        std::error_code ec;
        if (!root.empty())
            fs::remove_all(root, ec);
    }
    fs::path root;
};

ILocalizationManager* Localization() {
    return Kestrin::Core::GlobalContext::Instance().GetBean<ILocalizationManager>();
}

TEST(DamagedLocalizationTest, EveryScreenRunsWithoutALanguage) {
    DamagedAssets assets;
    ASSERT_FALSE(assets.root.empty());
    Testing::TestWorld tw(assets.root);

    // The gallery names the language in force while it cycles through all of them.
    ASSERT_TRUE(tw.LoadScene("LocalizationGallery"));
    tw.Advance(12);
    ILocalizationManager* localization = Localization();
    ASSERT_NE(localization, nullptr);
    EXPECT_EQ(localization->GetCurrentLanguageType(), LanguageType::None);
    EXPECT_EQ(localization->GetAvaibleLanguages().size(), 9u) << "the files are there, only broken";
    EXPECT_TRUE(tw.Log().ContainsSubstring(Engine::LogLevel::Error, "Found duplicate key: 'Start.'"));

    // The settings screen lists every language it was offered and refuses each choice.
    ASSERT_TRUE(tw.LoadScene("Game"));
    tw.Advance(3);
    auto* view = Testing::GameFixture::Bean<Local::SettingsPanel::SettingsView>();
    ASSERT_NE(view, nullptr);
    view->Open();
    tw.Step(2);
    Engine::Dropdown* languages = view->languageDropdown.Get();
    ASSERT_NE(languages, nullptr);
    EXPECT_EQ(languages->Options.size(), 9u);
    for (int i = 0; i < static_cast<int>(languages->Options.size()); ++i) {
        languages->Show();
        tw.Step(1);
        languages->Choose(i);
        tw.Step(1);
        EXPECT_EQ(Localization()->GetCurrentLanguageType(), LanguageType::None);
    }
    EXPECT_EQ(Localization()->GetLanguageName(LanguageType::None), "");
}

} // namespace

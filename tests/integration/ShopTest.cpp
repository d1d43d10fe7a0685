// The shop as a player uses it: coins buy an outfit she then wears on the
// menu and in play; too few coins buy nothing and the price shakes; all of it
// is in the store at once and there again after a restart.
#include "tests/integration/GameFixture.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "engine/ui/Text.hpp"
#include "game/shop/Outfit.hpp"
#include "game/shop/OutfitLook.hpp"
#include "game/shop/ShopView.hpp"
#include "game/shop/Wardrobe.hpp"
#include "template/common/panel_manager/IPanelManager.hpp"
#include "template/global/localization/ILocalizationManager.hpp"
#include "template/global/localization/LocalizationFileManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/menu/MenuView.hpp"

#include <memory>
#include <string>

using namespace Quorvane::Template;
using Testing::GameFixture;

namespace {

// A missing object or renderer gives -1 in all four channels, so the comparison with an outfit's
// colour fails instead of following a null pointer.
Engine::Color ColorOf(const std::string& path) {
    Engine::GameObject* go = GameFixture::Active(path);
    auto* r = go ? go->GetComponent<Engine::MeshRenderer>() : nullptr;
    return r ? r->Color : Engine::Color(-1, -1, -1, -1);
}

// Asks the manager on each call, so the expected text is in the language in force and the helper
// still works after a restart.
std::string Translate(const std::string& key) {
    return Kestrin::Core::GlobalContext::Instance()
        .GetBean<Global::Localization::ILocalizationManager>()
        ->Translate(key);
}

// Keeps no pointers of its own: each helper looks its bean up when called, which lets a test go on
// using them after tw.Restart() and SetUp().
class ShopTest : public GameFixture {
protected:
    Game::ShopView* View() { return Bean<Game::ShopView>(); }
    Game::ShopUIController* Controller() { return Bean<Game::ShopUIController>(); }
    // Reached through the controller, so the tests look at the very wardrobe the shop buys into.
    Game::Wardrobe& Wardrobe() { return *Controller()->GetWardrobe(); }
    const Game::OutfitCatalog& Catalog() { return *Controller()->catalog; }
    // The default of -1 tells a total that was never stored from a player with 0 coins.
    static int Money() { return Engine::KeyValueStore::Get().GetInt("Money", -1); }
    void OpenShop(int coins) {
        // Stored before the tap, so that the shop opens with this total and colours its prices by
        // it.
        Engine::KeyValueStore::Get().SetInt("Money", coins);
        ASSERT_TRUE(Tap("UI/Menu/ShopButton"));
        ASSERT_TRUE(View()->IsActive());
    }
    // Cards are numbered as the catalog's list is, from 0: Card(1) is "UI/Shop/Panel/Card1" and
    // shows Outfits.at(1).
    std::string Card(int i) { return "UI/Shop/Panel/Card" + std::to_string(i); }
    // The girl of the menu and the girl of the play wear the outfit's top.
    void ExpectWorn(const Game::Outfit& o) {
        // The menu's passenger, while she hangs under the menu's airplane.
        if (Active("ManInMenu")) {
            EXPECT_EQ(ColorOf("ManInMenu/Chest/ChestSkin"), o.Top) << o.Id;
        }
        Engine::GameObject* player = Active("Player");
        ASSERT_NE(player, nullptr);
        Engine::Transform* girl = player->GetTransform()->Find("Girl");
        ASSERT_NE(girl, nullptr);
        auto* look = girl->GetGameObject()->GetComponent<Game::OutfitLook>();
        ASSERT_NE(look, nullptr);
        // Checks the id the look reports and the colour on the mesh, so an outfit that is noted
        // but not painted fails.
        EXPECT_EQ(look->Worn(), o.Id);
        EXPECT_EQ(girl->Find("Chest/ChestSkin")->GetGameObject()->GetComponent<Engine::MeshRenderer>()->Color,
                  o.Top);
    }
};

TEST_F(ShopTest, ABuyWithEnoughCoinsTakesThemAndSheWearsTheOutfitAtOnceAndAfterARestart) {
    // A copy, not a reference, because it is still used after the restart, when the catalog it
    // came from may be gone.
    const Game::Outfit sunny = Catalog().Outfits.at(1);
    ASSERT_EQ(sunny.Id, "Sunny");
    OpenShop(100);
    EXPECT_EQ(TextOf("UI/Shop/Coins/Money"), "100") << "the coin total is in view";
    EXPECT_EQ(TextOf(Card(0) + "/State"), Translate("Selected")) << "a new player wears the free outfit";

    // A single tap both buys and puts on: the price is taken, the outfit is owned and it becomes
    // the selected one. With a price of 30, 70 of the 100 coins would be left.
    ASSERT_TRUE(Tap(Card(1)));
    EXPECT_EQ(Money(), 100 - sunny.Price);
    EXPECT_TRUE(Wardrobe().Owns("Sunny"));
    EXPECT_EQ(Wardrobe().Selected()->Id, sunny.Id);
    EXPECT_EQ(TextOf("UI/Shop/Coins/Money"), std::to_string(100 - sunny.Price));
    EXPECT_EQ(TextOf(Card(1) + "/State"), Translate("Selected"));
    EXPECT_EQ(TextOf(Card(0) + "/State"), Translate("Owned"));
    EXPECT_EQ(Active(Card(1) + "/PriceRow"), nullptr) << "an owned outfit shows no price";
    ExpectWorn(sunny);

    // The coins and the purchase are on disk now, not at the next periodic write.
    EXPECT_EQ(Engine::KeyValueStore::Get().PendingCount(), 0u);
    {
        // A second store opened on the same file reads what was written there, not the values the
        // running store holds in memory.
        Engine::KeyValueStore disk(Engine::KeyValueStore::Get().FilePath());
        EXPECT_EQ(disk.GetInt("Money", -1), 100 - sunny.Price);
        // Looks for the id anywhere in the string, so the test does not depend on how the list is
        // laid out.
        EXPECT_NE(disk.GetString("Preference.OwnedOutfits").find("Sunny"), std::string::npos);
    }

    // Wearing an owned outfit again costs nothing.
    ASSERT_TRUE(Tap(Card(0)));
    EXPECT_EQ(Money(), 100 - sunny.Price);
    ExpectWorn(Catalog().Outfits.at(0));
    // Put on again so that the restart has to bring back a choice other than the free outfit.
    ASSERT_TRUE(Tap(Card(1)));
    ExpectWorn(sunny);

    ASSERT_TRUE(Tap("UI/Shop/Panel/BackButton"));
    ASSERT_TRUE(Bean<Local::Menu::MenuView>()->IsActive());
    EXPECT_EQ(TextOf("UI/Menu/Coins/Money"), std::to_string(100 - sunny.Price))
        << "the menu shows what is left";

    tw.Restart();
    // Starts the game again by hand, as the framework calls SetUp only once per test.
    SetUp();
    EXPECT_EQ(Money(), 100 - sunny.Price);
    EXPECT_TRUE(Wardrobe().Owns("Sunny"));
    EXPECT_EQ(Wardrobe().Selected()->Id, "Sunny");
    // Checked on the menu first and again once a level runs, since the outfit has to be worn in
    // both.
    ExpectWorn(sunny);
    StartLevel();
    ExpectWorn(sunny);
}

TEST_F(ShopTest, TooFewCoinsTakeNothingAndThePriceShakes) {
    const Game::Outfit sunny = Catalog().Outfits.at(1);
    const Game::Outfit mint = Catalog().Outfits.at(2);
    // The coins are set to Sunny's price, so card 1 is just within reach and card 2 is not only if
    // Mint costs more. With prices of 30 and 40, the player would be 10 short for Mint.
    ASSERT_LT(sunny.Price, mint.Price);
    const int coins = sunny.Price;
    OpenShop(coins);
    auto* price = Active(Card(2) + "/PriceRow/Price")->GetComponent<Engine::Text>();
    EXPECT_EQ(price->Color, View()->TooExpensiveColor) << "a price out of reach looks it";
    EXPECT_EQ(Active(Card(1) + "/PriceRow/Price")->GetComponent<Engine::Text>()->Color, View()->PriceColor);

    auto* row = dynamic_cast<Engine::RectTransform*>(Active(Card(2) + "/PriceRow")->GetTransform());
    // Read before the tap, because the shake moves the row away from this position.
    const Engine::Vector2 rest = row->GetAnchoredPosition();
    ASSERT_TRUE(Tap(Card(2)));
    EXPECT_EQ(Money(), coins);
    EXPECT_FALSE(Wardrobe().Owns(mint.Id));
    EXPECT_EQ(Wardrobe().Selected()->Id, "Classic");
    EXPECT_TRUE(View()->IsShaking(2));
    float moved = 0;
    // Keeps the largest offset of ten frames, since a single sample could catch the row as it
    // passes its resting place. Offsets of 0, 5 and -4 would give 5.
    for (int i = 0; i < 10; ++i) {
        tw.Step(1);
        moved = std::max(moved, std::abs(row->GetAnchoredPosition().x - rest.x));
    }
    EXPECT_GT(moved, 3.0f) << "the price moves side to side";
    // With the ten frames above, the shake has 50 frames to end. The position is then compared
    // exactly, so a row left slightly off its place fails.
    tw.Step(40);
    EXPECT_FALSE(View()->IsShaking(2));
    EXPECT_EQ(row->GetAnchoredPosition(), rest) << "and comes to rest where it was";
    ExpectWorn(Catalog().Outfits.at(0));

    // Exactly enough is enough.
    ASSERT_TRUE(Tap(Card(1)));
    // The total equals the price, so this also fails if a purchase needed even one coin to spare.
    EXPECT_EQ(Money(), 0);
    EXPECT_TRUE(Wardrobe().Owns(sunny.Id));
}

TEST_F(ShopTest, AHelmetAndACapeAreWornInPlayAndPutAwayWithTheOutfit) {
    const Game::Outfit galaxy = Catalog().Outfits.back();
    // The test relies on the last outfit having both a helmet and a cape; a catalog that ends
    // otherwise stops it here.
    ASSERT_TRUE(galaxy.Helmet && galaxy.Cape) << galaxy.Id;
    OpenShop(galaxy.Price);
    // The last card's number is one less than the count: Card7 for eight outfits.
    ASSERT_TRUE(Tap(Card(static_cast<int>(Catalog().Outfits.size()) - 1)));
    ASSERT_EQ(Wardrobe().Selected()->Id, galaxy.Id);
    ASSERT_TRUE(Tap("UI/Shop/Panel/BackButton"));
    StartLevel();
    Engine::GameObject* girl = Active("Player/Girl");
    ASSERT_NE(girl, nullptr);
    // The paths are relative to the girl. An inactive object, a disabled renderer or an empty mesh
    // would each leave the part unseen, so all three are checked.
    for (const char* part : {"Chest/OutfitHelmet", "Chest/OutfitCape"}) {
        Engine::Transform* t = girl->GetTransform()->Find(part);
        ASSERT_NE(t, nullptr) << part;
        EXPECT_TRUE(t->GetGameObject()->IsActiveInHierarchy()) << part;
        EXPECT_TRUE(t->GetGameObject()->GetComponent<Engine::MeshRenderer>()->IsActiveAndEnabled()) << part;
        EXPECT_NE(t->GetGameObject()->GetComponent<Engine::MeshRenderer>()->Mesh.Get(), nullptr) << part;
        EXPECT_EQ(t->GetGameObject()->GetLayer(),
                  girl->GetTransform()->Find("Chest")->GetGameObject()->GetLayer())
            << part << " is drawn as the part it is worn on";
    }
    EXPECT_EQ(girl->GetTransform()
                  ->Find("Chest/OutfitCape")
                  ->GetGameObject()
                  ->GetComponent<Engine::MeshRenderer>()
                  ->Color,
              galaxy.CapeColor);
    // Reads the renderer's own switch, not whether the hair's object is active.
    EXPECT_FALSE(girl->GetTransform()
                     ->Find("Chest/Hair")
                     ->GetGameObject()
                     ->GetComponent<Engine::MeshRenderer>()
                     ->IsEnabled())
        << "no hair through the helmet";

    auto* look = girl->GetComponent<Game::OutfitLook>();
    // Applied straight to the look, without the shop, so the wardrobe's selection stays as it is.
    // The first outfit must have neither helmet nor cape for the checks below to hold.
    look->Apply(Catalog().Outfits.front());
    // IsActiveSelf reads the part's own flag, so a hidden parent cannot make this pass.
    EXPECT_FALSE(girl->GetTransform()->Find("Chest/OutfitHelmet")->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(girl->GetTransform()->Find("Chest/OutfitCape")->GetGameObject()->IsActiveSelf());
    EXPECT_TRUE(girl->GetTransform()
                    ->Find("Chest/Hair")
                    ->GetGameObject()
                    ->GetComponent<Engine::MeshRenderer>()
                    ->IsEnabled());
}

TEST_F(ShopTest, TheBackKeyLeavesTheShopForTheMenu) {
    OpenShop(0);
    Back();
    auto* panels = Bean<Common::PanelManager::IPanelManager>();
    // The panel manager hands out an IView, so the menu view is brought to that type before the
    // pointers are compared.
    EXPECT_EQ(panels->GetCurrentOpenedContentView(),
              static_cast<Common::PanelManager::UI::IView*>(Bean<Local::Menu::MenuView>()));
}

// The shipped outfits: enough of them, sound data, and every name in every language.
TEST_F(ShopTest, TheShippedCatalogIsSoundAndEveryOutfitIsNamedInEveryLanguage) {
    const Game::OutfitCatalog& catalog = Catalog();
    EXPECT_GE(catalog.Outfits.size(), 8u);
    EXPECT_EQ(catalog.Problem(), "");
    EXPECT_EQ(View()->CardCount(), static_cast<int>(catalog.Outfits.size())) << "a card for every outfit";
    using Global::Localization::LocalizationFileManager;
    // The fixed words are listed by hand and the titles come from the catalog, so a new outfit is
    // covered without a change here.
    std::vector<std::string> keys = {"Shop", "Owned", "Selected", "Vibration"};
    for (const Game::Outfit& o : catalog.Outfits)
        keys.push_back(o.TitleKey);
    // A file manager of the test's own, so the game's current language is left alone. The files
    // are initialised before a dictionary is filled from them.
    LocalizationFileManager files;
    files.InitLocalizationFiles();
    for (auto language : LocalizationFileManager::AllLanguages()) {
        // New for each language, so a text from the one before cannot hide a missing key.
        LocalizationFileManager::Dictionary dict;
        files.FillLanguageDictionary(language, dict);
        for (const std::string& key : keys) {
            // Null means the key is missing; an entry with an empty text fails just the same.
            const std::string* text = dict.Find(key);
            EXPECT_TRUE(text && !text->empty())
                << key << " has no text in " << LocalizationFileManager::FileName(language);
        }
    }
}

// The catalogs are built in code, so the plain world is enough and the game is not started.
class OutfitCatalogTest : public Testing::WorldTest {};

TEST_F(OutfitCatalogTest, ProblemsNameTheOutfitAtFault) {
    // Rows two to four keep Classic at price 0, so the fault they are meant to show is not mixed
    // with the lack of a free outfit. Positions in the messages count from 0: "outfit 1" is the
    // second entry.
    const struct {
        std::vector<std::pair<std::string, int>> outfits;
        const char* expected; // part of the message; empty: sound
    } cases[] = {
        {{{"Classic", 0}, {"Sunny", 30}}, ""},
        {{{"Classic", 0}, {"", 30}}, "outfit 1 has no id"},
        {{{"Classic", 0}, {"Sunny", 30}, {"Sunny", 40}}, "\"Sunny\" is listed twice"},
        {{{"Classic", 0}, {"Mint", -5}}, "\"Mint\" has a negative price"},
        {{{"Sunny", 30}}, "no outfit is free"},
    };
    for (const auto& c : cases) {
        Game::OutfitCatalog catalog;
        catalog.SetName("Outfits");
        for (const auto& [id, price] : c.outfits) {
            Game::Outfit o;
            o.Id = id;
            o.Price = price;
            catalog.Outfits.push_back(o);
        }
        const std::string problem = catalog.Problem();
        // A sound catalog is compared for equality, because searching for an empty string succeeds
        // in any message and the row would pass whatever Problem() said.
        if (*c.expected == '\0')
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
    }
}

} // namespace

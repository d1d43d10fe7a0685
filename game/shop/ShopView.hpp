#pragma once
#include "game/shop/Outfit.hpp"
#include "game/shop/Wardrobe.hpp"
#include "template/common/panel_manager/ui/BaseUIController.hpp"
#include "template/common/panel_manager/ui/BaseView.hpp"
#include "template/common/panel_manager/ui/IBackButtonHandler.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"

#include <memory>
#include <vector>

namespace Quorvane::Template::Local::Menu {
class IMenuView;
}
namespace Quorvane::Template::Global::Preference {
class IPreferenceManager;
}
namespace Quorvane::Template::Global::Sound {
class ISoundManager;
}
namespace Quorvane::Template::Global::Haptics {
class IHapticsManager;
}

namespace Game {

class OutfitLook;

// How a card shows its outfit.
enum class ShopCardState { ForSale = 0, Owned = 1, Selected = 2 };

// The widgets of one outfit's card on the shop screen.
struct ShopCard {
    FF_STRUCT(ShopCard)
    Engine::Ref<Engine::Button> Button;
    Engine::Ref<Engine::Image> Background;
    Engine::Ref<Engine::Text> Title;
    // The price (a coin and a number) and, in its place once owned, the state.
    Engine::Ref<Engine::RectTransform> PriceRow;
    Engine::Ref<Engine::Text> Price;
    Engine::Ref<Engine::Text> State;
    // The figure's tinted layers.
    Engine::Ref<Engine::Image> Skin;
    Engine::Ref<Engine::Image> Hair;
    Engine::Ref<Engine::Image> Top;
    Engine::Ref<Engine::Image> Marks;
    Engine::Ref<Engine::Image> Bottom;
    Engine::Ref<Engine::Image> Shoes;
    Engine::Ref<Engine::Image> Helmet;
    Engine::Ref<Engine::Image> Cape;
};

class IShopView : public virtual Quorvane::Template::Common::PanelManager::UI::IView {
    FF_INTERFACE(IShopView)
public:
    virtual int CardCount() const = 0;
    virtual void ShowMoney(int coins) = 0;
    virtual void ShowCard(int index, const Outfit& outfit, ShopCardState state, bool affordable) = 0;
    // Shakes the card's price: the player cannot pay it.
    virtual void ShakePrice(int index) = 0;
};

class IShopUIController : public virtual Quorvane::Template::Common::PanelManager::UI::IUIController {
    FF_INTERFACE(IShopUIController)
public:
    // A card was tapped: wear the outfit if owned, else buy it if the coins allow.
    virtual void CardClicked(int index) = 0;
};

// The shop: one card per outfit with its figure, name and price; the coin
// total at the top; Back (and the back key) return to the menu.
class ShopView : public Quorvane::Template::Common::PanelManager::UI::BaseView,
                 public IShopView,
                 public Quorvane::Template::Common::PanelManager::UI::IBackButtonHandler {
    FF_OBJECT(ShopView)
public:
    static constexpr float ShakeSeconds = 0.45f;

    // Scene settings.
    Engine::Ref<Engine::Text> MoneyText;
    std::vector<ShopCard> Cards;
    Engine::Color CardColor{0.93f, 0.95f, 1.0f, 1};
    Engine::Color SelectedCardColor{1.0f, 0.86f, 0.7f, 1};
    Engine::Color PriceColor{0.16f, 0.19f, 0.3f, 1};
    Engine::Color TooExpensiveColor{0.8f, 0.25f, 0.25f, 1};
    Engine::Color OwnedColor{0.2f, 0.55f, 0.35f, 1};
    Engine::Color SelectedColor{1.0f, 0.5f, 0.12f, 1};

    void PostResolved() override;
    Quorvane::Template::Common::PanelManager::UI::IUIController* GetCurrentController() override;
    Quorvane::Template::Common::PanelManager::UI::ViewType GetViewType() override {
        return Quorvane::Template::Common::PanelManager::UI::ViewType::Content;
    }
    int CardCount() const override { return static_cast<int>(Cards.size()); }
    void ShowMoney(int coins) override;
    void ShowCard(int index, const Outfit& outfit, ShopCardState state, bool affordable) override;
    void ShakePrice(int index) override;
    bool OnBackButton() override;

    // Bound to the buttons.
    void OpenClick();
    void BackClick();

    // Whether the card's price is shaking now.
    bool IsShaking(int index) const;

    // Injected.
    IShopUIController* controller = nullptr;
    Quorvane::Template::Local::Menu::IMenuView* menuView = nullptr;

protected:
    void Update() override;

private:
    struct Shake {
        float left = 0;
        Engine::Vector2 rest{0, 0};
    };
    std::vector<Shake> shakes;
    bool listening = false;
};

// Keeps the wardrobe: buys, dresses the girl (the menu passenger and the
// falling girl, `looks`) and tells the view what to show.
class ShopUIController : public Quorvane::Template::Common::PanelManager::UI::BaseUIController,
                         public IShopUIController,
                         public Quorvane::Template::Kestrin::Core::IPostResolved {
    FF_OBJECT(ShopUIController)
public:
    // Scene settings.
    Engine::Ref<OutfitCatalog> catalog;
    std::vector<Engine::Ref<OutfitLook>> looks;

    void PostResolved() override;
    void OnOpen() override;
    void CardClicked(int index) override;

    // None until the start-up call (and without a catalog).
    Wardrobe* GetWardrobe() { return wardrobe.get(); }

    // Injected.
    IShopView* view = nullptr;
    Quorvane::Template::Global::Preference::IPreferenceManager* preferenceManager = nullptr;
    Quorvane::Template::Global::Sound::ISoundManager* soundManager = nullptr;
    Quorvane::Template::Global::Haptics::IHapticsManager* hapticsManager = nullptr;

private:
    void Refresh();
    void Dress();

    std::unique_ptr<Wardrobe> wardrobe;
};

} // namespace Game

/*
 * Runs the outfit shop: a view that fills cards with an outfit's colours, price and state, and a
 * controller that turns taps into purchases or changes of clothes. A card's click goes from the
 * view to the controller's CardClicked, on to the Wardrobe, and comes back through Dress, which
 * repaints the bodies, and Refresh, which redraws the cards. The controller's PostResolved must
 * have built the wardrobe first; until then its other steps do nothing. Cards and outfits are
 * matched by index, so the order of the catalog is the order on screen.
 */
#include "game/shop/ShopView.hpp"

#include "game/shop/OutfitLook.hpp"
#include "template/global/haptics/IHapticsManager.hpp"
#include "template/global/localization/LocalizedText.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/global/sound/ISoundManager.hpp"
#include "template/local/menu/IMenuView.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/render/Texture.hpp"

#include <cmath>
#include <string>

namespace Game {

using Quorvane::Template::Global::Haptics::HapticType;
using Quorvane::Template::Global::Localization::LocalizedText;

namespace {

// Sets the colour even on a layer being hidden. Passing `shown` each time also brings back a layer
// that the card's previous contents had switched off.
void Tint(const Engine::Ref<Engine::Image>& image, const Engine::Color& color, bool shown = true) {
    if (Engine::Image* i = image.Get()) {
        i->Color = color;
        i->GetGameObject()->SetActive(shown);
    }
}

// Text with a LocalizedText component is given the key through it; writing the text directly is
// only the fallback, and then the raw key is what the player sees.
void ShowKey(const Engine::Ref<Engine::Text>& text, const std::string& key) {
    Engine::Text* t = text.Get();
    if (!t)
        return;
    if (auto* localized = t->GetGameObject()->GetComponent<LocalizedText>())
        localized->SetKeyString(key);
    else
        t->SetText(key);
}

const char* MarksOf(OutfitPattern pattern) {
    switch (pattern) {
    case OutfitPattern::Stripes:
        return "figure_top_stripes";
    case OutfitPattern::Dots:
        return "figure_top_dots";
    case OutfitPattern::Stars:
        return "figure_top_stars";
    case OutfitPattern::None:
        break;
    }
    // Null means no marks, and ShowCard hides the layer for it.
    return nullptr;
}

} // namespace

void ShopView::PostResolved() {
    BaseView::PostResolved();
    // One entry per card, in the same order. ShakePrice and Update index both lists together, so
    // Cards must not change size after this without a new assign.
    shakes.assign(Cards.size(), Shake{});
    // The shake state may be reset by a repeated call, but a second set of listeners would make
    // one tap count twice: buy the outfit, then select it.
    if (listening)
        return;
    listening = true;
    // The index is captured by value, so each button keeps its own card number. The controller is
    // read at the click, not when the listener is added.
    for (size_t i = 0; i < Cards.size(); ++i)
        if (Engine::Button* b = Cards[i].Button.Get())
            b->OnClick.AddListener([this, i] {
                if (controller)
                    controller->CardClicked(static_cast<int>(i));
            });
}

Quorvane::Template::Common::PanelManager::UI::IUIController* ShopView::GetCurrentController() {
    return controller;
}

void ShopView::ShowMoney(int coins) {
    if (Engine::Text* t = MoneyText.Get())
        t->SetText(std::to_string(coins));
}

// Every part of the card is set again on each call, so a card can go from one state to another
// without being cleared first. Widgets left unset are skipped.
void ShopView::ShowCard(int index, const Outfit& outfit, ShopCardState state, bool affordable) {
    if (index < 0 || static_cast<size_t>(index) >= Cards.size())
        return;
    const ShopCard& card = Cards[static_cast<size_t>(index)];
    Tint(card.Background, state == ShopCardState::Selected ? SelectedCardColor : CardColor);
    ShowKey(card.Title, outfit.TitleKey);

    // The price row and the state label are switched in opposition, so one replaces the other.
    // Their contents are still filled in while hidden.
    const bool forSale = state == ShopCardState::ForSale;
    if (Engine::RectTransform* row = card.PriceRow.Get())
        row->GetGameObject()->SetActive(forSale);
    if (Engine::Text* price = card.Price.Get()) {
        price->SetText(std::to_string(outfit.Price));
        price->Color = affordable ? PriceColor : TooExpensiveColor;
    }
    if (Engine::Text* st = card.State.Get()) {
        st->GetGameObject()->SetActive(!forSale);
        st->Color = state == ShopCardState::Selected ? SelectedColor : OwnedColor;
        ShowKey(card.State, state == ShopCardState::Selected ? "Selected" : "Owned");
    }

    Tint(card.Skin, outfit.Skin);
    // The figure follows the same rule as the body in OutfitLook: a helmet hides the hair.
    Tint(card.Hair, outfit.Hair, !outfit.Helmet);
    Tint(card.Top, outfit.Top);
    Tint(card.Bottom, outfit.Bottom);
    Tint(card.Shoes, outfit.Shoes);
    Tint(card.Helmet, outfit.HelmetColor, outfit.Helmet);
    Tint(card.Cape, outfit.CapeColor, outfit.Cape);
    const char* marks = MarksOf(outfit.Pattern);
    Tint(card.Marks, outfit.PatternColor, marks != nullptr);
    // Without marks the old sprite stays in place, unseen, because the layer was just deactivated.
    if (Engine::Image* m = card.Marks.Get(); m && marks)
        m->Sprite = Engine::Ref<Engine::Texture>(Engine::AssetDatabase::Load<Engine::Texture>(marks));
}

void ShopView::ShakePrice(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Cards.size())
        return;
    Shake& s = shakes[static_cast<size_t>(index)];
    Engine::RectTransform* row = Cards[static_cast<size_t>(index)].PriceRow.Get();
    if (!row)
        return;
    // The resting place is taken only when no shake is running. A second tap in mid-shake would
    // otherwise record the displaced position, and the row would settle there.
    if (s.left <= 0)
        s.rest = row->GetAnchoredPosition();
    // A repeated tap starts the full time again rather than adding to it.
    s.left = ShakeSeconds;
}

bool ShopView::IsShaking(int index) const {
    return index >= 0 && static_cast<size_t>(index) < shakes.size() &&
           shakes[static_cast<size_t>(index)].left > 0;
}

void ShopView::Update() {
    // Unscaled: the shop is open on the menu, whatever the game's clock does.
    const float dt = Engine::Time::UnscaledDeltaTime();
    for (size_t i = 0; i < shakes.size(); ++i) {
        Shake& s = shakes[i];
        if (s.left <= 0)
            continue;
        // Counts down even if the row is missing, so IsShaking still comes to an end. Clamping at
        // zero lets the last step below be recognised.
        s.left = std::max(0.0f, s.left - dt);
        Engine::RectTransform* row = Cards[i].PriceRow.Get();
        if (!row)
            continue;
        // A quick side-to-side that dies away: "no".
        const float t = ShakeSeconds - s.left;
        // The swing shrinks in step with the time left: halfway, at 0.225 of 0.45 seconds, it
        // reaches at most 9 units instead of 18. At zero the offset is exactly 0, which puts the
        // row back at rest.
        const float offset = s.left > 0 ? 18.0f * (s.left / ShakeSeconds) * std::sin(t * 45.0f) : 0.0f;
        row->SetAnchoredPosition(s.rest + Engine::Vector2(offset, 0));
    }
}

void ShopView::OpenClick() {
    Open();
}

void ShopView::BackClick() {
    if (menuView)
        menuView->Open();
}

bool ShopView::OnBackButton() {
    BackClick();
    return true;
}

// ---------------------------------------------------------------------------

void ShopUIController::PostResolved() {
    // Both early returns leave the wardrobe null, and Dress, Refresh and CardClicked test for
    // that, so a missing or faulty catalog gives an idle shop rather than a crash.
    const OutfitCatalog* c = catalog.Get();
    if (!c) {
        Engine::Log::Error("{0}: the shop has no outfit catalog", GetGameObject()->GetName());
        return;
    }
    if (const std::string problem = c->Problem(); !problem.empty()) {
        Engine::Log::Error("{0}", problem);
        return;
    }
    if (view && view->CardCount() < static_cast<int>(c->Outfits.size()))
        Engine::Log::Warning("{0}: {1} outfits but room for {2} cards; the rest are not offered",
                             c->GetName(), c->Outfits.size(), view->CardCount());
    // The wardrobe keeps a reference to the catalog, which must therefore outlive it. Dressing
    // follows at once, so the stored outfit is worn before the shop is ever opened.
    wardrobe = std::make_unique<Wardrobe>(*c, preferenceManager);
    Dress();
}

void ShopUIController::OnOpen() {
    BaseUIController::OnOpen();
    // Coins may have changed since the last visit, so the total and the prices are redrawn at each
    // opening.
    Refresh();
}

void ShopUIController::Dress() {
    const Outfit* worn = wardrobe ? wardrobe->Selected() : nullptr;
    if (!worn)
        return;
    for (const Engine::Ref<OutfitLook>& look : looks)
        if (OutfitLook* l = look.Get())
            l->Apply(*worn);
}

void ShopUIController::Refresh() {
    if (!view || !wardrobe)
        return;
    const int money = wardrobe->Money();
    view->ShowMoney(money);
    const Outfit* worn = wardrobe->Selected();
    const std::vector<Outfit>& outfits = catalog->Outfits;
    // Stops at the shorter of the two lists: with 8 outfits and 6 cards, the last two outfits are
    // not drawn.
    for (size_t i = 0; i < outfits.size() && static_cast<int>(i) < view->CardCount(); ++i) {
        const Outfit& o = outfits[i];
        // Comparing addresses works because Selected returns a pointer into this same catalog. The
        // worn test comes first, as a worn outfit is usually owned too and would otherwise show as
        // Owned.
        const ShopCardState state = worn == &o             ? ShopCardState::Selected
                                    : wardrobe->Owns(o.Id) ? ShopCardState::Owned
                                                           : ShopCardState::ForSale;
        view->ShowCard(static_cast<int>(i), o, state, money >= o.Price);
    }
}

void ShopUIController::CardClicked(int index) {
    // The range checked is the catalog's, not the view's, since a scene may hold more cards than
    // there are outfits.
    if (!wardrobe || index < 0 || static_cast<size_t>(index) >= catalog->Outfits.size())
        return;
    const Outfit& o = catalog->Outfits[static_cast<size_t>(index)];
    if (wardrobe->Owns(o.Id)) {
        wardrobe->Select(o.Id);
    } else {
        switch (wardrobe->Buy(o.Id)) {
        case Wardrobe::BuyResult::Bought:
            if (soundManager)
                soundManager->Play("Coin", 0);
            if (hapticsManager)
                hapticsManager->Play(HapticType::Success);
            break;
        case Wardrobe::BuyResult::NotEnoughCoins:
            if (view)
                view->ShakePrice(index);
            if (hapticsManager)
                hapticsManager->Play(HapticType::Impact);
            // Nothing was bought, so the clothes and cards are still right and the redraw below is
            // skipped.
            return;
        case Wardrobe::BuyResult::AlreadyOwned:
        case Wardrobe::BuyResult::Unknown:
            return;
        }
    }
    // Reached after a purchase or a tap on an owned outfit; Buy has already selected what it sold.
    Dress();
    Refresh();
}

FF_STRUCT_TYPE(ShopCard, "Game.ShopCard") {
    t.Field("Button", &ShopCard::Button)
        .Field("Background", &ShopCard::Background)
        .Field("Title", &ShopCard::Title)
        .Field("PriceRow", &ShopCard::PriceRow)
        .Field("Price", &ShopCard::Price)
        .Field("State", &ShopCard::State)
        .Field("Skin", &ShopCard::Skin)
        .Field("Hair", &ShopCard::Hair)
        .Field("Top", &ShopCard::Top)
        .Field("Marks", &ShopCard::Marks)
        .Field("Bottom", &ShopCard::Bottom)
        .Field("Shoes", &ShopCard::Shoes)
        .Field("Helmet", &ShopCard::Helmet)
        .Field("Cape", &ShopCard::Cape);
}

FF_INTERFACE_TYPE(IShopView, "Game.IShopView") {
    t.Extends<Quorvane::Template::Common::PanelManager::UI::IView>();
}

FF_INTERFACE_TYPE(IShopUIController, "Game.IShopUIController") {
    t.Extends<Quorvane::Template::Common::PanelManager::UI::IUIController>();
}

FF_TYPE(ShopView, "Game.ShopView", Quorvane::Template::Common::PanelManager::UI::BaseView) {
    t.Implements<IShopView, Quorvane::Template::Common::PanelManager::UI::IBackButtonHandler>()
        .Field("MoneyText", &ShopView::MoneyText)
        .Field("Cards", &ShopView::Cards)
        .Field("CardColor", &ShopView::CardColor)
        .Field("SelectedCardColor", &ShopView::SelectedCardColor)
        .Field("PriceColor", &ShopView::PriceColor)
        .Field("TooExpensiveColor", &ShopView::TooExpensiveColor)
        .Field("OwnedColor", &ShopView::OwnedColor)
        .Field("SelectedColor", &ShopView::SelectedColor)
        .Inject("controller", &ShopView::controller)
        .Inject("menuView", &ShopView::menuView)
        .Method("OpenClick", &ShopView::OpenClick)
        .Method("BackClick", &ShopView::BackClick);
}

FF_TYPE(ShopUIController, "Game.ShopUIController",
        Quorvane::Template::Common::PanelManager::UI::BaseUIController) {
    // The Wardrobe constructor loads the stored ids in PostResolved, so the preference service has
    // to be usable by then.
    t.Implements<IShopUIController, Quorvane::Template::Kestrin::Core::IPostResolved>()
        .PostResolveDependency<Quorvane::Template::Global::Preference::IPreferenceManager>()
        .Field("catalog", &ShopUIController::catalog)
        .Field("looks", &ShopUIController::looks)
        .Inject("view", &ShopUIController::view)
        .Inject("preferenceManager", &ShopUIController::preferenceManager)
        .Inject("soundManager", &ShopUIController::soundManager)
        .Inject("hapticsManager", &ShopUIController::hapticsManager);
}

} // namespace Game

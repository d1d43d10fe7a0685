#pragma once
#include "game/shop/Outfit.hpp"

#include <string>
#include <vector>

namespace Quorvane::Template::Global::Preference {
class IPreferenceManager;
}

namespace Game {

// The player's outfits: which are owned and which one she wears, stored
// through the preference service, and the purchase that pays for one with the
// coins of the "Money" entry the level flow writes.
class Wardrobe {
public:
    // Both hold string lists, the store's only text type: the ids owned, and
    // the id worn (one entry).
    static constexpr const char* OwnedKey = "OwnedOutfits";
    static constexpr const char* SelectedKey = "SelectedOutfit";

    enum class BuyResult { Bought, AlreadyOwned, NotEnoughCoins, Unknown };

    Wardrobe(const OutfitCatalog& catalog,
             Quorvane::Template::Global::Preference::IPreferenceManager* preferences);

    int Money() const;
    // Free outfits are owned by everyone.
    bool Owns(const std::string& id) const;
    // The outfit worn: the stored one while it is owned and still sold, else the first free one.
    const Outfit* Selected() const;
    // Takes the price from the coins, owns and wears the outfit, and writes the
    // coins and the purchase in one commit of the store: a kill at any moment
    // leaves both or neither. Nothing changes unless it is Bought.
    BuyResult Buy(const std::string& id);
    // Wears an owned outfit; false for one not owned.
    bool Select(const std::string& id);
    // Moves on with every purchase and change of outfit.
    int Revision() const { return revision; }

private:
    const OutfitCatalog& catalog;
    Quorvane::Template::Global::Preference::IPreferenceManager* preferences;
    // Kept as stored, ids no longer sold included, so that nothing bought is lost.
    std::vector<std::string> owned;
    std::string selected;
    int revision = 0;
};

} // namespace Game

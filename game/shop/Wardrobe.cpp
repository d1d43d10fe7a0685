/*
 * Keeps the list of owned outfit ids and the one worn, and sells outfits for coins. The ids are
 * loaded once and written through the preference service, while the coins are read from the
 * key-value store at each use, so no copy here can go stale. Owns is the common test behind
 * Selected, Buy and Select.
 */
#include "game/shop/Wardrobe.hpp"

#include "template/common/keys/ProgressKeysContainer.hpp"
#include "template/global/preference/IPreferenceManager.hpp"

#include "engine/core/util/Log.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <algorithm>

namespace Game {

using Quorvane::Template::Global::Json::StringList;

Wardrobe::Wardrobe(const OutfitCatalog& c, Quorvane::Template::Global::Preference::IPreferenceManager* p)
    : catalog(c), preferences(p) {
    // Without the service the wardrobe still works from empty lists; Selected then falls back to
    // the catalog.
    if (!preferences)
        return;
    owned = preferences->LoadValue<StringList>(OwnedKey, StringList{});
    const StringList worn = preferences->LoadValue<StringList>(SelectedKey, StringList{});
    if (!worn.empty())
        selected = worn.front();
}

int Wardrobe::Money() const {
    return Engine::KeyValueStore::Get().GetInt(
        Quorvane::Template::Common::KeysContrainers::ProgressKeysContainer::MoneyKey, 0);
}

bool Wardrobe::Owns(const std::string& id) const {
    const Outfit* o = catalog.Find(id);
    // A free outfit counts as owned without being in the list, so nothing has to be stored for a
    // new player.
    if (o && o->Price == 0)
        return true;
    return std::find(owned.begin(), owned.end(), id) != owned.end();
}

const Outfit* Wardrobe::Selected() const {
    if (const Outfit* o = catalog.Find(selected); o && Owns(selected))
        return o;
    for (const Outfit& o : catalog.Outfits)
        if (o.Price == 0)
            return &o;
    // With no free outfit the first one is worn even if it is not owned; only an empty catalog
    // gives null.
    return catalog.Outfits.empty() ? nullptr : &catalog.Outfits.front();
}

Wardrobe::BuyResult Wardrobe::Buy(const std::string& id) {
    const Outfit* o = catalog.Find(id);
    if (!o)
        return BuyResult::Unknown;
    // Tested before the coins, so an owned outfit is never paid for twice.
    if (Owns(id))
        return BuyResult::AlreadyOwned;
    Engine::KeyValueStore& store = Engine::KeyValueStore::Get();
    const int money =
        store.GetInt(Quorvane::Template::Common::KeysContrainers::ProgressKeysContainer::MoneyKey, 0);
    // Having exactly the price is enough: 100 coins buy a 100-coin outfit and leave 0.
    if (money < o->Price)
        return BuyResult::NotEnoughCoins;
    store.SetInt(Quorvane::Template::Common::KeysContrainers::ProgressKeysContainer::MoneyKey,
                 money - o->Price);
    owned.push_back(id);
    selected = id;
    if (preferences) {
        preferences->SaveValue<StringList>(OwnedKey, owned);
        preferences->SaveValue<StringList>(SelectedKey, StringList{selected});
        // The coins above are still only buffered: this write commits them with
        // the purchase, the key list and every other pending entry at once.
        preferences->EmergencySave();
    } else {
        store.Flush();
    }
    ++revision;
    Engine::Log::Info("Shop: bought {0} for {1} coins, {2} left", id, o->Price, money - o->Price);
    return BuyResult::Bought;
}

bool Wardrobe::Select(const std::string& id) {
    if (!catalog.Find(id) || !Owns(id))
        return false;
    // Choosing the outfit already stored succeeds without a write or a new revision.
    if (selected != id) {
        selected = id;
        if (preferences)
            preferences->SaveValue<StringList>(SelectedKey, StringList{selected});
        ++revision;
    }
    return true;
}

} // namespace Game

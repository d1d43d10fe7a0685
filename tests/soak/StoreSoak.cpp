// The store side of tools/kill-soak.
//
//   ff_store_soak write STORE ACKS   writes counters into the store for ever and
//                                    appends "key value" to ACKS for each value
//                                    only once a flush has put it on disk
//   ff_store_soak check STORE ACKS   after a kill: the store opens as a sound
//                                    store, every acknowledged value (or a later
//                                    one) is there, and the game's stored
//                                    preferences are all readable
//   ff_store_soak shop STORE ACKS    runs the game's services on a store of its
//                                    own and buys outfits for ever through the
//                                    shop's wardrobe, earning coins when short;
//                                    appends each purchase once it returned
//   ff_store_soak check-shop STORE ACKS
//                                    after a kill: the coins left and the prices
//                                    of the outfits owned add up to the coins
//                                    earned (no coins paid without the outfit,
//                                    no outfit without its coins), and every
//                                    acknowledged purchase is owned
//
// Exit status 0 when all is well; the check prints what is wrong otherwise.
#include "game/shop/Outfit.hpp"
#include "game/shop/Wardrobe.hpp"
#include "template/global/json/JSONSerializer.hpp"
#include "template/global/preference/IPreferenceManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Engine::KeyValueStore;

constexpr int KeyCount = 64;

int Write(const fs::path& store, const fs::path& acks) {
    KeyValueStore kv(store);
    if (kv.FilePath().empty()) {
        std::fprintf(stderr, "store writer: cannot open %s\n", store.c_str());
        return 2;
    }
    std::FILE* out = std::fopen(acks.c_str(), "a");
    if (!out)
        return 2;
    std::mt19937 random(static_cast<unsigned>(getpid()));
    // Counters go on from what the store holds, so every value of a key only grows.
    std::map<std::string, int> next;
    for (int k = 0; k < KeyCount; ++k) {
        const std::string key = "soak." + std::to_string(k);
        next[key] = kv.GetInt(key, 0) + 1;
    }
    for (;;) {
        // Batches of very different sizes, so that kills land inside long commits too.
        const int batch = std::uniform_int_distribution<int>(1, 200)(random);
        std::map<std::string, int> written;
        for (int i = 0; i < batch; ++i) {
            const std::string key = "soak." + std::to_string(random() % KeyCount);
            const int value = next[key]++;
            kv.SetInt(key, value);
            written[key] = value;
        }
        // A pause now and then, so that kills also find the writer between writes.
        usleep(static_cast<useconds_t>(random() % 3000));
        if (!kv.Flush())
            continue; // held by the game for a moment: the values stay pending and go with the next flush
        for (const auto& [key, value] : written)
            std::fprintf(out, "%s %d\n", key.c_str(), value);
        std::fflush(out);
    }
}

// The store as the next start of the game finds it after a kill: opened in a
// world of its own, with what opening it logged kept for the check.
struct Reopened {
    explicit Reopened(const fs::path& store) : world(Options(store)), kv(store) {}
    bool Writable() const { return !kv.FilePath().empty() && !kv.IsReadOnly(); }
    static Engine::World::Options Options(const fs::path& store) {
        Engine::World::Options o;
        o.dataDir = store.parent_path();
        o.logToConsole = false;
        return o;
    }
    Engine::LogCapture log; // first, so it hears the world and the store open
    Engine::World world;
    KeyValueStore kv;
};

int Check(const fs::path& store, const fs::path& acks) {
    int problems = 0;
    auto problem = [&](const std::string& what) {
        std::fprintf(stderr, "kill soak: %s\n", what.c_str());
        ++problems;
    };
    for (const auto& e : fs::directory_iterator(store.parent_path()))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            problem("the store was moved aside as damaged: " + e.path().string());

    Reopened reopened(store);
    KeyValueStore& kv = reopened.kv;
    if (!reopened.Writable())
        problem("the store does not open for writing");
    for (const Engine::LogEntry& e : reopened.log.Entries())
        if (e.level >= Engine::LogLevel::Warning)
            problem("opening logged: " + e.message);

    // The last acknowledged value of each key; a line cut off by the kill is not an acknowledgement.
    std::map<std::string, int> acknowledged;
    size_t count = 0;
    std::ifstream in(acks);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof())
            break; // no line feed: the writer died while writing it
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        acknowledged[line.substr(0, space)] = std::stoi(line.substr(space + 1));
        ++count;
    }
    for (const auto& [key, value] : acknowledged) {
        const int stored = kv.GetInt(key, -1);
        if (stored < value)
            problem(key + " was acknowledged as " + std::to_string(value) + " but the store holds " +
                    std::to_string(stored));
    }

    // The game's preferences: the key list and every value it names read back.
    auto* serializer = Engine::GameObject::Create("Serializer")
                           ->AddComponent<Quorvane::Template::Global::Json::JSONSerializer>();
    const std::string prefix = "Preference.";
    const std::string listText = kv.GetString(prefix);
    size_t preferences = 0;
    if (!listText.empty()) {
        std::optional<Quorvane::Template::Global::Json::StringList> keys;
        try {
            keys = serializer->Deserialize<Quorvane::Template::Global::Json::StringList>(listText);
        } catch (const std::exception& e) {
            problem(std::string("the game's key list does not read: ") + e.what());
        }
        if (keys) {
            for (const std::string& key : *keys) {
                const std::string text = kv.GetString(prefix + key);
                try {
                    if (!text.empty() &&
                        Quorvane::Template::Global::Json::IsNull(serializer->Deserialize(text)))
                        problem("the game's value " + key + " reads as null: " + text);
                } catch (const std::exception& e) {
                    problem("the game's value " + key + " does not read: " + e.what());
                }
                ++preferences;
            }
        } else if (problems == 0) {
            problem("the game's key list is not a list of keys: " + listText);
        }
    }
    if (problems == 0)
        std::printf("store sound: %zu acknowledged writes of %zu keys and %zu game preferences checked\n",
                    count, acknowledged.size(), preferences);
    return problems == 0 ? 0 : 1;
}

// ---- the shop's purchases

// Outfits "soak.0" to "soak.<n-1>", priced 1 to 3 coins by number, and a free one.
constexpr int OutfitCount = 120;
int PriceOf(const std::string& id) {
    if (id.rfind("soak.", 0) != 0)
        return 0;
    return 1 + std::stoi(id.substr(5)) % 3;
}
std::unique_ptr<Game::OutfitCatalog> SoakCatalog() {
    auto catalog = std::make_unique<Game::OutfitCatalog>();
    catalog->SetName("SoakOutfits");
    Game::Outfit free;
    free.Id = "Free";
    catalog->Outfits.push_back(free);
    for (int i = 0; i < OutfitCount; ++i) {
        Game::Outfit o;
        o.Id = "soak." + std::to_string(i);
        o.Price = PriceOf(o.Id);
        catalog->Outfits.push_back(o);
    }
    return catalog;
}
// Written by the soak in the commits that change the coins outside a purchase.
constexpr const char* EarnedKey = "soak.earned"; // every coin ever given
constexpr const char* RoundKey = "soak.round";   // wardrobes emptied so far

int Shop(const fs::path& store, const fs::path& acks) {
    Engine::World::Options o;
    o.assetsDir = FF_SOAK_ASSETS;
    o.dataDir = store.parent_path();
    o.logToConsole = false;
    Engine::World world(o);
    if (!world.LoadSceneNow("Global", Engine::LoadSceneMode::Single))
        return 2;
    using Quorvane::Template::Kestrin::Core::GlobalContext;
    Quorvane::Template::Global::Preference::IPreferenceManager* prefs = nullptr;
    for (int i = 0; i < 600 && !prefs; ++i) {
        world.Frame(1.0f / 60);
        try {
            prefs = GlobalContext::Instance()
                        .GetBean<Quorvane::Template::Global::Preference::IPreferenceManager>();
        } catch (const std::exception&) {
        }
    }
    if (!prefs) {
        std::fprintf(stderr, "shop soak: the preference service never started\n");
        return 2;
    }
    std::FILE* out = std::fopen(acks.c_str(), "a");
    if (!out)
        return 2;
    std::unique_ptr<Game::OutfitCatalog> catalog = SoakCatalog();
    KeyValueStore& kv = KeyValueStore::Get();
    std::mt19937 random(static_cast<unsigned>(getpid()));
    auto wardrobe = std::make_unique<Game::Wardrobe>(*catalog, prefs);
    for (;;) {
        const int round = kv.GetInt(RoundKey, 0);
        std::string next;
        for (const Game::Outfit& outfit : catalog->Outfits)
            if (!wardrobe->Owns(outfit.Id)) {
                next = outfit.Id;
                break;
            }
        if (next.empty()) {
            // All bought: the wardrobe is emptied and its coins given back, in
            // one commit through the same path a purchase takes.
            int refund = 0;
            for (const Game::Outfit& outfit : catalog->Outfits)
                refund += outfit.Price;
            kv.SetInt("Money", wardrobe->Money() + refund);
            kv.SetInt(RoundKey, round + 1);
            prefs->SaveValue<Quorvane::Template::Global::Json::StringList>(Game::Wardrobe::OwnedKey, {});
            prefs->EmergencySave();
            wardrobe = std::make_unique<Game::Wardrobe>(*catalog, prefs);
            continue;
        }
        if (wardrobe->Money() < PriceOf(next)) {
            // A won level: more coins, and the count of all coins given, in one flush.
            const int coins = 1 + static_cast<int>(random() % 10);
            kv.SetInt("Money", wardrobe->Money() + coins);
            kv.SetInt(EarnedKey, kv.GetInt(EarnedKey, 0) + coins);
            if (!kv.Flush())
                return 2;
        } else if (wardrobe->Buy(next) == Game::Wardrobe::BuyResult::Bought) {
            std::fprintf(out, "%d %s\n", round, next.c_str());
            std::fflush(out);
        }
        // The game's frame between taps: the preference service's timers and
        // background writes run as in play.
        if (random() % 4 == 0)
            world.Frame(1.0f / 60);
    }
}

int CheckShop(const fs::path& store, const fs::path& acks) {
    int problems = 0;
    auto problem = [&](const std::string& what) {
        std::fprintf(stderr, "kill soak (shop): %s\n", what.c_str());
        ++problems;
    };
    Reopened reopened(store);
    KeyValueStore& kv = reopened.kv;
    if (!reopened.Writable())
        problem("the store does not open for writing");
    auto* serializer = Engine::GameObject::Create("Serializer")
                           ->AddComponent<Quorvane::Template::Global::Json::JSONSerializer>();
    std::vector<std::string> owned;
    const std::string ownedText = kv.GetString(std::string("Preference.") + Game::Wardrobe::OwnedKey);
    if (!ownedText.empty()) {
        try {
            if (auto list = serializer->Deserialize<Quorvane::Template::Global::Json::StringList>(ownedText))
                owned = *list;
            else
                problem("the owned outfits are not a list: " + ownedText);
        } catch (const std::exception& e) {
            problem(std::string("the owned outfits do not read: ") + e.what());
        }
    }
    int paid = 0;
    for (const std::string& id : owned)
        paid += PriceOf(id);
    const int money = kv.GetInt("Money", 0), earned = kv.GetInt(EarnedKey, 0);
    if (money + paid != earned)
        problem(std::to_string(money) + " coins left and " + std::to_string(paid) + " paid for the " +
                std::to_string(owned.size()) + " outfits owned, but " + std::to_string(earned) +
                " were earned: a purchase was written in part");
    // Purchases acknowledged in the wardrobe's present round are all owned.
    const int round = kv.GetInt(RoundKey, 0);
    std::ifstream in(acks);
    std::string line;
    size_t checked = 0;
    while (std::getline(in, line)) {
        if (in.eof())
            break; // cut off by the kill
        const size_t space = line.find(' ');
        if (space == std::string::npos || std::stoi(line.substr(0, space)) != round)
            continue;
        const std::string id = line.substr(space + 1);
        ++checked;
        if (std::find(owned.begin(), owned.end(), id) == owned.end())
            problem("the purchase of " + id + " returned but is not in the store");
    }
    if (problems == 0)
        std::printf(
            "shop store sound: %d coins earned, %zu outfits owned, %zu purchases of round %d checked\n",
            earned, owned.size(), checked, round);
    return problems == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s write|check|shop|check-shop STORE ACKS\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "write") {
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        return Write(argv[2], argv[3]);
    }
    if (mode == "check")
        return Check(argv[2], argv[3]);
    if (mode == "shop") {
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        return Shop(argv[2], argv[3]);
    }
    if (mode == "check-shop")
        return CheckShop(argv[2], argv[3]);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}

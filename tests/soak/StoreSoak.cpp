// The store side of tools/kill-soak.
//
//   ff_store_soak write STORE ACKS   writes counters into the store for ever and
//                                    appends "key value" to ACKS for each value
//                                    only once a flush has put it on disk
//   ff_store_soak check STORE ACKS   after a kill: the store opens as a sound
//                                    store, every acknowledged value (or a later
//                                    one) is there, and the game's stored
//                                    preferences are all readable
//
// Exit status 0 when all is well; the check prints what is wrong otherwise.
#include "template/global/json/JSONSerializer.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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

int Check(const fs::path& store, const fs::path& acks) {
    int problems = 0;
    auto problem = [&](const std::string& what) {
        std::fprintf(stderr, "kill soak: %s\n", what.c_str());
        ++problems;
    };
    for (const auto& e : fs::directory_iterator(store.parent_path()))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            problem("the store was moved aside as damaged: " + e.path().string());

    Engine::LogCapture log;
    Engine::World::Options o;
    o.dataDir = store.parent_path();
    o.logToConsole = false;
    Engine::World world(o);
    KeyValueStore kv(store);
    if (kv.FilePath().empty() || kv.IsReadOnly())
        problem("the store does not open for writing");
    for (const Engine::LogEntry& e : log.Entries())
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
                    if (!text.empty() && Quorvane::Template::Global::Json::IsNull(serializer->Deserialize(text)))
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s write|check STORE ACKS\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "write") {
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        return Write(argv[2], argv[3]);
    }
    if (mode == "check")
        return Check(argv[2], argv[3]);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}

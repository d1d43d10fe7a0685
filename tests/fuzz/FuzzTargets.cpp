/*
 * Feeds raw bytes to the readers of scenes, templates, data assets, stored values, input scripts,
 * replays and localization files. Input that a reader refuses in its expected way ends the entry
 * with 0, while a stray exception or a failed round trip goes to Fail, which aborts. Entries that
 * need the engine share one world, created on first use, so an entry must not leave state behind
 * that changes how the next input runs. The formats that can also be written are read, written and
 * read again.
 */
#include "tests/fuzz/FuzzTargets.hpp"

#include "app/replay/ReplayFile.hpp"

#include "template/global/json/JSONSerializer.hpp"
#include "template/global/localization/LocalizationFileManager.hpp"

#include "engine/core/detail/SceneReader.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Object.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/input/Input.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace FuzzTargets {

namespace {

// Takes exactly size bytes, zero bytes included, since the input has no terminator.
std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Aborts instead of throwing, so that no catch around a reader can swallow the failure. Being
// noreturn, it also lets callers go on without a return after it.
[[noreturn]] void Fail(const char* target, const std::string& what) {
    std::fprintf(stderr, "fuzz target %s: %s\n", target, what.c_str());
    std::fflush(stderr);
    std::abort();
}

// One world for the whole process: the readers resolve types and object
// templates through it, and making a world per input would dwarf the reading.
Engine::World& TheWorld() {
    // Built once and never deleted, so no world is torn down while the process exits.
    static Engine::World* world = [] {
        Engine::World::Options o;
        // A non-empty FF_ASSETS in the environment wins over the folder compiled in as
        // FF_FUZZ_ASSETS.
        if (const char* env = std::getenv("FF_ASSETS"); env && *env)
            o.assetsDir = env;
        else
            o.assetsDir = FF_FUZZ_ASSETS;
        // mkdtemp needs the six X at the end and overwrites them in place, hence the writable
        // string. If it fails, dataDir keeps its default.
        std::string tmpl = (std::filesystem::temp_directory_path() / "ff_fuzz_XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            o.dataDir = tmpl;
        // A fixed seed keeps the world's random numbers from differing between processes, so a
        // failing input can be run again under the same conditions.
        o.seed = 1;
        o.logToConsole = false;
        return new Engine::World(o);
    }();
    return *world;
}

// Runs a reader that reports bad input with SceneFileError.
template <class Read> void ReadSceneText(const char* target, Read read) {
    // The reader's own error is the accepted refusal and must be caught first; any other standard
    // exception counts as a failure of the target.
    try {
        read();
    } catch (const Engine::SceneFileError&) {
    } catch (const std::exception& e) {
        Fail(target, std::string("an exception other than the reader's error escaped: ") + e.what());
    }
}

} // namespace

int Scene(const uint8_t* data, size_t size) {
    Engine::World& world = TheWorld();
    const std::string text = Text(data, size);
    ReadSceneText("scene", [&] { Engine::SceneReader::ParseScene(world, text, "fuzz.json"); });
    return 0;
}

// The parsed object is destroyed at once, because the shared world would otherwise grow with every
// input that reads. A null result has nothing to destroy.
int ObjectTemplate(const uint8_t* data, size_t size) {
    Engine::World& world = TheWorld();
    const std::string text = Text(data, size);
    ReadSceneText("object-template", [&] {
        if (Engine::GameObject* go = Engine::SceneReader::ParseTemplate(world, text, "fuzz.json"))
            world.DestroyImmediate(go);
    });
    return 0;
}

int DataAsset(const uint8_t* data, size_t size) {
    // ParseDataAsset takes no world argument, but the world has to exist before it resolves types.
    TheWorld();
    const std::string text = Text(data, size);
    ReadSceneText("data-asset", [&] { Engine::SceneReader::ParseDataAsset(text, "fuzz.json"); });
    return 0;
}

int StoredValue(const uint8_t* data, size_t size) {
    TheWorld();
    // One serializer component serves all inputs. It sits on an object in the shared world, so
    // TheWorld must have run before this first initialization.
    static Quorvane::Template::Global::Json::JSONSerializer* serializer = [] {
        Engine::GameObject* holder = Engine::GameObject::Create("FuzzSerializer");
        return holder->AddComponent<Quorvane::Template::Global::Json::JSONSerializer>();
    }();
    using Quorvane::Template::Global::Json::BoxedValue;
    BoxedValue value;
    try {
        // Only this first read may fail. Once it succeeds, an exception while writing or rereading
        // is a failure.
        value = serializer->Deserialize(Text(data, size));
    } catch (const std::exception&) {
        // Text that is not a stored value is refused; the store logs it and uses the default.
        return 0;
    }
    // What was read is written and read back as the same value.
    std::string written;
    try {
        written = serializer->Serialize(value);
    } catch (const std::exception& e) {
        Fail("stored-value", std::string("a value read could not be written: ") + e.what());
    }
    BoxedValue again;
    try {
        again = serializer->Deserialize(written);
    } catch (const std::exception& e) {
        Fail("stored-value", "the written form " + written + " cannot be read: " + e.what());
    }
    // Compares the two written texts, not the input: the input may spell the same value
    // differently, but writing the reread value must give the same text again.
    if (serializer->Serialize(again) != written)
        Fail("stored-value", "the written form " + written + " reads back as another value");
    return 0;
}

int InputScript(const uint8_t* data, size_t size) {
    Engine::World& world = TheWorld();
    // The system is fetched from the shared world, so every input works on the same instance.
    auto& input = world.GetOrAddSystem<Engine::InputSystem>();
    std::string error;
    try {
        if (!input.LoadScript(Text(data, size), error))
            return 0;
    } catch (const std::exception& e) {
        Fail("input-script", std::string("an exception escaped the script reader: ") + e.what());
    }
    // A few frames replay the start of the script.
    for (int i = 0; i < 3; ++i)
        world.Frame(1.0f / 60.0f);
    // The input system outlives this call, so a script left loaded would still be there when the
    // next input runs.
    input.LoadScript("", error);
    return 0;
}

int ReplayFile(const uint8_t* data, size_t size) {
    App::Replay::File file;
    std::string error;
    try {
        if (!App::Replay::Read(Text(data, size), "fuzz.replay", file, error))
            return 0;
    } catch (const std::exception& e) {
        Fail("replay-file", std::string("an exception escaped the replay reader: ") + e.what());
    }
    // A replay that reads also writes, and reads back as the same replay.
    const std::string text = App::Replay::Write(file);
    App::Replay::File back;
    // The text now comes from Write, so a refusal that was fine for the input is a failure here.
    // The same error string is reused and holds the reason of this second read.
    if (!App::Replay::Read(text, "fuzz.replay", back, error))
        Fail("replay-file", "a written replay does not read back: " + error);
    if (App::Replay::Write(back) != text)
        Fail("replay-file", "a replay reads back different from what was written");
    return 0;
}

int LocalizationFile(const uint8_t* data, size_t size) {
    using Manager = Quorvane::Template::Global::Localization::LocalizationFileManager;
    Manager::Dictionary dict;
    try {
        dict = Manager::ParseCSVToDict(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0; // refused with an error, as a duplicate key is
    }
    // A file that reads also writes, and reads back as the same entries.
    std::string written;
    try {
        written = Manager::ParseDictToCSV(dict);
    } catch (const std::exception&) {
        return 0; // a translation the format cannot hold is refused when writing
    }
    Manager::Dictionary again;
    try {
        again = Manager::ParseCSVToDict(written);
    } catch (const std::exception& e) {
        Fail("localization-file", std::string("the written file cannot be read: ") + e.what());
    }
    // Entries are compared rather than text, since a file can be laid out differently from the way
    // ParseDictToCSV writes it.
    if (again.Entries() != dict.Entries())
        Fail("localization-file", "the written file reads back as other entries");
    return 0;
}

// Built on the first call and shared by reference afterwards. The fuzzer's main calls its function
// by name without this table, so a new entry needs a row here to be found by name, besides its
// declaration in the header.
const std::vector<Target>& All() {
    static const std::vector<Target> all = {
        {"scene", &Scene},
        {"object-template", &ObjectTemplate},
        {"data-asset", &DataAsset},
        {"stored-value", &StoredValue},
        {"input-script", &InputScript},
        {"localization-file", &LocalizationFile},
        {"replay-file", &ReplayFile},
    };
    return all;
}

} // namespace FuzzTargets

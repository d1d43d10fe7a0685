/*
 * Turns asset names into files and objects. Constructing a store walks the assets folder once and
 * fills lookup tables by relative path, by asset name and by scene name; loading then works from
 * those tables, not from the disk layout. A load tries the objects already held, then the names
 * known to have failed, then an indexed file, and asks the registered providers only when no file
 * has the name. Results are cached by name, and names whose file could not be read or parsed are
 * remembered so that they are not tried again. The static functions at the end forward to the
 * store of the current World, while loaders and providers sit in one registry shared by all
 * stores.
 */
#include "engine/core/asset/Assets.hpp"

#include "engine/core/asset/FileRead.hpp"
#include "engine/core/detail/AssetStore.hpp"
#include "engine/core/detail/SceneReader.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Strings.hpp"
#include "engine/core/world/World.hpp"

#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace Engine {

FF_TYPE(Asset, "Engine.Asset", Object) {}

namespace {

struct LoaderRegistry {
    std::map<std::string, AssetDatabase::Loader> byExtension;
    std::vector<AssetDatabase::Provider> providers;
};
// Built on the first call, so code that registers a loader during static initialization works
// whatever order the translation units start in.
LoaderRegistry& Loaders() {
    static LoaderRegistry r;
    return r;
}

// Logs why a file cannot be read (missing, a folder, beyond the size limit).
std::optional<std::string> ReadFile(const fs::path& p, const char* what) {
    std::string text, error;
    if (!ReadFileLimited(p, FileLimits::Data, text, error)) {
        Log::Error("Cannot read {0}: {1}", what, error);
        return std::nullopt;
    }
    return text;
}

// Where an indexed file sits under the assets folder, as it was reached: links
// are not resolved, so that a scene linked in from elsewhere is still under
// scenes/. Every indexed path starts with the folder as it was given.
fs::path UnderRoot(const fs::path& p, const fs::path& root) {
    // Works on the text alone: with root "assets" or "assets/", "assets/ui/a.png" becomes
    // "ui/a.png". The loop drops the separator that remains when the root was given without a
    // trailing slash.
    const std::string& full = p.native();
    const std::string& base = root.native();
    if (full.compare(0, base.size(), base) != 0)
        return p.lexically_relative(root);
    size_t at = base.size();
    while (at < full.size() && full[at] == '/')
        ++at;
    return fs::path(full.substr(at));
}

} // namespace

AssetStore::AssetStore(World& w, fs::path r) : world(w), root(std::move(r)) {
    Index();
}

AssetStore::~AssetStore() = default;

// Templates are held as plain pointers, so clearing them only forgets them. The file index and the
// set of failed names stay, so a name that failed before is still refused afterwards.
void AssetStore::Release() {
    loaded.clear();
    templates.clear();
}

void AssetStore::Index() {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        Log::Warning("Assets folder '{0}' does not exist", root.string());
        return;
    }
    // Symbolic links to folders are followed (an asset folder may link shared
    // files in), but each folder is read once: a link loop would otherwise list
    // every file again at each turn. The limits stop a wrong --assets (say "/")
    // from reading the whole disk.
    constexpr int MaxDepth = 16;
    // Counts what the walk visits, folders and unused files included. Going over it returns before
    // any table is filled, so the store ends up with no files rather than a partial index.
    constexpr size_t MaxEntries = 20000;
    std::vector<fs::path> all;
    std::set<fs::path> folders, seenFiles;
    // The root counts as visited from the start, so a link pointing back to it is not entered.
    folders.insert(fs::canonical(root, ec));
    size_t entries = 0;
    bool tooDeep = false;
    for (auto it = fs::recursive_directory_iterator(root,
                                                    fs::directory_options::follow_directory_symlink |
                                                        fs::directory_options::skip_permission_denied,
                                                    ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (++entries > MaxEntries) {
            Log::Error("Assets folder '{0}' holds more than {1} files and folders: not an assets folder, "
                       "nothing is indexed",
                       root.string(), MaxEntries);
            return;
        }
        if (it->is_directory(ec)) {
            const fs::path real = fs::canonical(it->path(), ec);
            if (ec || !folders.insert(real).second)
                it.disable_recursion_pending();
            else if (it.depth() + 1 >= MaxDepth) {
                // Entries directly in the root have depth 0, so a folder at depth 14 is entered
                // and one at depth 15 is not. Only the first such folder is logged.
                if (!tooDeep)
                    Log::Warning("Assets folder '{0}': folders nested deeper than {1} levels are not indexed "
                                 "(the first: '{2}')",
                                 root.string(), MaxDepth, it->path().string());
                tooDeep = true;
                it.disable_recursion_pending();
            }
            ec.clear();
        } else if (it->is_regular_file(ec) && seenFiles.insert(fs::canonical(it->path(), ec)).second)
            all.push_back(it->path());
    }
    // Directory iteration order is unspecified. Since emplace keeps the first entry for a key,
    // sorting makes the winner among equal names the same on each run.
    std::sort(all.begin(), all.end());
    int duplicates = 0;
    for (const fs::path& p : all) {
        const fs::path rel = UnderRoot(p, root);
        const std::string relStr = rel.generic_string();
        const bool isJson = Lower(p.extension().string()) == ".json";
        // Each file gets two keys, with and without its extension: "ui/a.png" and "ui/a". If
        // "ui/a.json" exists too, it sorts first and takes "ui/a".
        byRelative.emplace(relStr, p);
        byRelative.emplace((rel.parent_path() / rel.stem()).generic_string(), p);
        // Only JSON files under a top-level scenes folder count as scenes. They are kept out of
        // the asset names, so Load does not find them as files, but FindFile still reaches them by
        // relative path.
        if (isJson && !rel.empty() && rel.begin()->string() == "scenes") {
            scenes.emplace(p.stem().string(), p);
            continue;
        }
        // "data/Rock.json" is named "Rock", while "img/rock.png" keeps its extension and is named
        // "rock.png".
        const std::string name = isJson ? p.stem().string() : p.filename().string();
        auto [it, inserted] = files.emplace(name, p);
        constexpr int MaxReported = 10;
        if (!inserted && ++duplicates <= MaxReported)
            Log::Error("Two assets are named {0}: {1} and {2}; the first is used", Quote(name),
                       Quote(UnderRoot(it->second, root).generic_string(), 300), Quote(relStr, 300));
    }
    // With 13 duplicates, ten are logged one by one above and this line reports the other 3.
    if (duplicates > 10)
        Log::Error("Assets folder '{0}': {1} more assets share a name with another", root.string(),
                   duplicates - 10);
}

// Goes from the most exact match to the loosest: relative path, then asset name, then bare stem.
// Several files can share a stem, in which case the first one met is returned without a warning.
std::optional<fs::path> AssetStore::FindFile(const std::string& name) const {
    if (auto it = byRelative.find(name); it != byRelative.end())
        return it->second;
    if (auto it = files.find(name); it != files.end())
        return it->second;
    // By file name without its extension, for non-JSON files.
    for (auto& [n, p] : files)
        if (p.stem().string() == name)
            return p;
    return std::nullopt;
}

std::optional<fs::path> AssetStore::SceneFile(const std::string& name) const {
    if (auto it = scenes.find(name); it != scenes.end())
        return it->second;
    return std::nullopt;
}

std::vector<std::string> AssetStore::NamesUnder(const std::string& folder) const {
    std::vector<std::string> out;
    // The prefix is brought to exactly one trailing slash, so "ui" and "ui//" both become "ui/"
    // and a folder "ui2" does not match. An empty folder gives an empty prefix, which matches all
    // indexed names.
    std::string prefix = fs::path(folder).generic_string();
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    if (!prefix.empty())
        prefix += '/';
    for (auto& [n, p] : files)
        if (UnderRoot(p, root).generic_string().compare(0, prefix.size(), prefix) == 0)
            out.push_back(n);
    return out;
}

// Tells whether the name is known, not whether it loads: a file that failed to parse still counts.
// Providers are not asked, so a name only they can supply is reported as absent until it has been
// loaded.
bool AssetStore::Exists(const std::string& name) const {
    return files.count(name) || loaded.count(name) || templates.count(name);
}

// A null asset is ignored. An existing entry of the same name is replaced. Because LoadAny looks
// here before the failed names, adding an asset also makes a name that failed earlier usable.
void AssetStore::Add(const std::string& name, std::unique_ptr<Object> asset) {
    if (!asset)
        return;
    asset->SetName(name);
    loaded[name] = std::move(asset);
}

// Returns the cached template or parses its file; null means no JSON file of that name or a failed
// load.
GameObject* AssetStore::LoadTemplate(const std::string& name) {
    if (auto it = templates.find(name); it != templates.end())
        return it->second;
    if (failed.count(name))
        return nullptr;
    auto fit = files.find(name);
    if (fit == files.end() || Lower(fit->second.extension().string()) != ".json") {
        return nullptr;
    }
    // The set holds the templates now being parsed. If A contains B and B contains A, the second
    // request for A finds it here and gets null instead of recursing without end.
    if (loading.count(name)) {
        Log::Error("Object template '{0}' contains itself", name);
        return nullptr;
    }
    // Each template read inside another one recurses.
    constexpr size_t MaxTemplateNesting = 32;
    // The 33rd template in a chain is refused. It is not marked as failed, so it can still load
    // later from a shallower chain.
    if (loading.size() >= MaxTemplateNesting) {
        Log::Error("Object template '{0}': templates are nested more than {1} deep", name,
                   MaxTemplateNesting);
        return nullptr;
    }
    auto text = ReadFile(fit->second, "object template");
    if (!text) {
        failed.insert(name);
        return nullptr;
    }
    loading.insert(name);
    GameObject* go = nullptr;
    try {
        go = SceneReader::ParseTemplate(world, *text, fit->second.generic_string());
    } catch (const SceneFileError& e) {
        Log::Error("{0}", e.what());
        failed.insert(name);
    } catch (const std::exception& e) {
        // Whatever the reader throws, the template stops loading and the error names its file.
        Log::Error("{0}: {1}", fit->second.generic_string(), e.what());
        failed.insert(name);
    }
    // Reached after success and after both handlers; a name left in the set would be reported as
    // containing itself on its next load.
    loading.erase(name);
    if (go)
        templates[name] = go;
    return go;
}

Object* AssetStore::LoadAny(const std::string& name) {
    if (auto it = loaded.find(name); it != loaded.end())
        return it->second.get();
    if (auto it = templates.find(name); it != templates.end())
        return it->second;
    if (failed.count(name))
        return nullptr;
    auto fit = files.find(name);
    if (fit == files.end()) {
        // Providers are asked in registration order and the first object returned is stored under
        // the name. When none answers, nothing is marked as failed, so a provider registered later
        // can still supply it.
        for (auto& provider : Loaders().providers)
            if (auto o = provider(name)) {
                Object* raw = o.get();
                Add(name, std::move(o));
                return raw;
            }
        return nullptr;
    }
    const fs::path& file = fit->second;
    const std::string ext = Lower(file.extension().string());
    if (ext == ".json") {
        auto text = ReadFile(file, "asset");
        if (!text) {
            failed.insert(name);
            return nullptr;
        }
        // Both kinds of JSON asset share the extension, so the content decides. LoadTemplate takes
        // over from the name and does its own caching and failure tracking.
        if (SceneReader::IsTemplateText(*text))
            return LoadTemplate(name);
        try {
            auto o = SceneReader::ParseDataAsset(*text, file.generic_string());
            Object* raw = o.get();
            o->SetName(name);
            // Stored before OnLoaded runs, so a load of the same name from inside that call finds
            // this object instead of parsing the file again.
            loaded[name] = std::move(o);
            if (auto* a = dynamic_cast<Asset*>(raw))
                a->OnLoaded();
            return raw;
        } catch (const SceneFileError& e) {
            Log::Error("{0}", e.what());
            failed.insert(name);
            return nullptr;
        } catch (const std::exception& e) {
            Log::Error("{0}: {1}", file.generic_string(), e.what());
            failed.insert(name);
            return nullptr;
        }
    }
    auto lit = Loaders().byExtension.find(ext);
    // An extension without a loader is not recorded as a failure, so the name works once a loader
    // has been registered.
    if (lit == Loaders().byExtension.end())
        return nullptr;
    std::unique_ptr<Object> o = lit->second(file, name);
    if (!o) {
        failed.insert(name);
        return nullptr;
    }
    Object* raw = o.get();
    o->SetName(name);
    loaded[name] = std::move(o);
    return raw;
}

// Gives null when the asset exists but has another type; it stays cached and can still be
// requested with the right one.
Object* AssetStore::Load(const std::string& name, const TypeInfo& expected) {
    Object* o = LoadAny(name);
    if (!o)
        return nullptr;
    if (o->GetType().Is(expected))
        return o;
    // A template stands for its root object and that object's components.
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        // A request for the Transform gets the Transform itself. For other component types the
        // loop below returns the GameObject that carries a match, not the component, so callers
        // must fetch it from there.
        if (expected.Is(Transform::StaticType()) || &expected == &Transform::StaticType())
            return go->GetTransform();
        for (auto& c : go->Components())
            if (c->GetType().Is(expected))
                return go;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

GameObject* AssetDatabase::LoadTemplate(const std::string& name) {
    return World::Get().Assets().LoadTemplate(name);
}
Object* AssetDatabase::Load(const std::string& name, const TypeInfo& expected) {
    return World::Get().Assets().Load(name, expected);
}
bool AssetDatabase::Exists(const std::string& name) {
    return World::Get().Assets().Exists(name);
}
void AssetDatabase::Add(const std::string& name, std::unique_ptr<Object> asset) {
    World::Get().Assets().Add(name, std::move(asset));
}
fs::path AssetDatabase::Root() {
    return World::Get().Assets().Root();
}
std::vector<std::string> AssetDatabase::NamesUnder(const std::string& folder) {
    return World::Get().Assets().NamesUnder(folder);
}
// The key must include the dot, as in ".png", because it is compared with the path's extension;
// case does not matter. Registering an extension again replaces its loader. ".json" is handled
// before the registry is consulted, so a loader for it is not used.
void AssetDatabase::RegisterLoader(const std::string& extension, Loader loader) {
    Loaders().byExtension[Lower(extension)] = std::move(loader);
}
void AssetDatabase::RegisterProvider(Provider provider) {
    Loaders().providers.push_back(std::move(provider));
}

std::optional<fs::path> Resources::FindFile(const std::string& name) {
    return World::Get().Assets().FindFile(name);
}

std::optional<std::string> Resources::LoadText(const std::string& name) {
    auto p = FindFile(name);
    if (!p)
        return std::nullopt;
    return ReadFile(*p, "text resource");
}

bool Resources::WriteText(const std::string& relativePath, const std::string& text) {
    const fs::path rel(relativePath);
    // Joining an absolute path to the root would discard the root. The ".." test looks at the raw
    // text, so a name such as "a..b.txt" is refused as well.
    if (rel.is_absolute() || relativePath.find("..") != std::string::npos) {
        Log::Error("Refusing to write outside the assets folder: '{0}'", relativePath);
        return false;
    }
    const fs::path p = World::Get().Assets().Root() / rel;
    std::error_code ec;
    // Its error code is not checked here: if the folder could not be made, opening the file fails
    // and is logged. An existing file is overwritten. The index is left as it was, so a new file
    // is not found by name through this store.
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) {
        Log::Error("Cannot write '{0}'", p.string());
        return false;
    }
    out << text;
    return static_cast<bool>(out);
}

} // namespace Engine

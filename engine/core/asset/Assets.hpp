#pragma once
#include "engine/core/object/Object.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Engine {

class GameObject;

// Base of data assets: records of settings loaded from JSON files under
// assets/ ({"type": "Full.Type.Name", ...fields}). An asset is named after its
// file.
class Asset : public Object {
    FF_OBJECT(Asset)
public:
    Asset() = default;
    ~Asset() override;

    // Copies made of assets elsewhere (the renderer's GPU buffers) go with
    // them: every listener hears the instance id of each asset as it is
    // destroyed, on the thread that destroys it (the main thread).
    using DestroyListener = std::function<void(int64_t instanceId)>;
    static int AddDestroyListener(DestroyListener listener);
    static void RemoveDestroyListener(int handle);

protected:
    friend class AssetDatabase;
    friend class AssetStore;
    // After the settings were read.
    virtual void OnLoaded() {}
};

// Assets of the current world, by name: object templates and data assets are
// named after their JSON file without the extension, other files (textures,
// fonts, sounds, text) by their file name with the extension. Scenes live in
// assets/scenes/ and are loaded through the SceneManager.
class AssetDatabase {
public:
    // An object template; none (and an error naming the file) when it cannot be read.
    static GameObject* LoadTemplate(const std::string& name);
    // Any asset by name, checked against `expected`; none when absent or of another type.
    static Object* Load(const std::string& name, const TypeInfo& expected);
    template <class T> static T* Load(const std::string& name) {
        Object* o = Load(name, T::StaticType());
        return o ? o->template As<T>() : nullptr;
    }
    static bool Exists(const std::string& name);
    // Makes an object made by code known by name (generated textures, meshes).
    static void Add(const std::string& name, std::unique_ptr<Object> asset);
    static std::filesystem::path Root();
    // Every asset name whose file lies under the given folder of assets/.
    static std::vector<std::string> NamesUnder(const std::string& folder);

    // Loaders for files that are not JSON, by extension (".png"); modules
    // register theirs at start-up. A loader returns none on failure.
    using Loader =
        std::function<std::unique_ptr<Object>(const std::filesystem::path& file, const std::string& name)>;
    static void RegisterLoader(const std::string& extension, Loader loader);
    // Providers make assets that have no file (built-in meshes), asked in order.
    using Provider = std::function<std::unique_ptr<Object>(const std::string& name)>;
    static void RegisterProvider(Provider provider);
};

// Read-only text resources of the assets folder, and the authoring writes.
class Resources {
public:
    // By relative path ("localization/English.txt"), by path without extension,
    // or by file name; none when absent.
    static std::optional<std::string> LoadText(const std::string& name);
    static std::optional<std::filesystem::path> FindFile(const std::string& name);
    // Authoring only: writes a file under the assets folder.
    static bool WriteText(const std::string& relativePath, const std::string& text);
};

} // namespace Engine

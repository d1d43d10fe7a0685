#pragma once
// Internal: the enabled cameras, lights and renderers, kept by their enable
// hooks so that drawing never walks the scene.
#include <algorithm>
#include <vector>

namespace Engine {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;

struct RenderRegistry {
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<MeshRenderer*> meshes;
    std::vector<SpriteRenderer*> sprites;
    std::vector<ParticleSystem*> particles;

    static RenderRegistry& Get();

    template <class T> static void Add(std::vector<T*>& v, T* p) {
        if (std::find(v.begin(), v.end(), p) == v.end())
            v.push_back(p);
    }
    template <class T> static void Remove(std::vector<T*>& v, T* p) {
        v.erase(std::remove(v.begin(), v.end(), p), v.end());
    }
};

} // namespace Engine

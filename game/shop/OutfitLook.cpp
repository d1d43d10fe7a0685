/*
 * Recolours a body made of separately named mesh parts and gives it a helmet or a cape on demand.
 * Apply is the way in: it sends five lists of parts through Paint, then shows or hides the two
 * accessories, which Accessory builds when first needed. Parts are looked up by path at each call,
 * and a path that leads to no renderer is skipped, so a body lacking one part still gets the rest.
 */
#include "game/shop/OutfitLook.hpp"

#include "game/shop/Outfit.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Texture.hpp"

namespace Game {

namespace {
// Used both to create the accessory and to find it again, so creation and lookup must share the
// constant or a worn helmet could not be taken off.
constexpr const char* HelmetName = "OutfitHelmet";
constexpr const char* CapeName = "OutfitCape";
} // namespace

Engine::MeshRenderer* OutfitLook::Renderer(const std::string& path) const {
    Engine::Transform* t = GetTransform()->Find(path);
    return t ? t->GetGameObject()->GetComponent<Engine::MeshRenderer>() : nullptr;
}

void OutfitLook::Paint(const std::vector<std::string>& parts, const Outfit& outfit,
                       const Engine::Color& color, bool patterned) {
    // Null for a plain part, and then the flat colour is used. With Stripes, the top gets white
    // plus the pattern texture, since the texture is already coloured.
    Engine::Texture* pattern = patterned ? OutfitPatternTexture(outfit) : nullptr;
    for (const std::string& path : parts)
        if (Engine::MeshRenderer* r = Renderer(path)) {
            // The pattern's texture carries the top's colour already.
            r->Color = pattern ? Engine::Color(1, 1, 1, 1) : color;
            // Assigned even when there is no pattern: the empty reference clears the texture a
            // patterned outfit left behind.
            r->MainTexture = Engine::Ref<Engine::Texture>(pattern);
        }
}

Engine::MeshRenderer* OutfitLook::Accessory(const char* name, const std::string& parent, const char* mesh,
                                            const Engine::Vector3& position, const Engine::Vector3& scale) {
    Engine::Transform* at = parent.empty() ? GetTransform() : GetTransform()->Find(parent);
    if (!at)
        return nullptr;
    // Looking before creating keeps repeated calls from stacking copies. Position, scale and mesh
    // are set only at creation, so later changes to those settings do not reach an accessory
    // already made.
    if (Engine::Transform* made = at->Find(name))
        return made->GetGameObject()->GetComponent<Engine::MeshRenderer>();
    Engine::GameObject* go = Engine::GameObject::Create(name, at);
    // Drawn like the part it is worn on (the root may be on a layer cameras leave out).
    go->SetLayer(at->GetGameObject()->GetLayer());
    go->GetTransform()->SetLocalPosition(position);
    go->GetTransform()->SetLocalScale(scale);
    auto* r = go->AddComponent<Engine::MeshRenderer>();
    r->Mesh = Engine::Ref<Engine::Mesh>(Engine::AssetDatabase::Load<Engine::Mesh>(mesh));
    return r;
}

void OutfitLook::Apply(const Outfit& outfit) {
    Paint(TopParts, outfit, outfit.Top, outfit.Pattern != OutfitPattern::None);
    Paint(BottomParts, outfit, outfit.Bottom, false);
    Paint(HairParts, outfit, outfit.Hair, false);
    Paint(ShoeParts, outfit, outfit.Shoes, false);
    Paint(SkinParts, outfit, outfit.Skin, false);

    // Accessories are made the first time they are worn and kept, hidden, after.
    Engine::Transform* helmetAt = GetTransform()->Find(HelmetParent);
    // Null until a helmet has been made here, so an outfit without one creates nothing just to
    // hide it.
    Engine::Transform* helmet = helmetAt ? helmetAt->Find(HelmetName) : nullptr;
    if (outfit.Helmet) {
        if (Engine::MeshRenderer* r =
                Accessory(HelmetName, HelmetParent, "Sphere", HelmetPosition, HelmetScale)) {
            r->Color = outfit.HelmetColor;
            // A reused helmet may have been switched off by an earlier outfit.
            r->GetGameObject()->SetActive(true);
        }
    } else if (helmet) {
        helmet->GetGameObject()->SetActive(false);
    }
    // Under a helmet the hair would poke through it.
    for (const std::string& path : HairParts)
        if (Engine::MeshRenderer* r = Renderer(path))
            r->SetEnabled(!outfit.Helmet);

    Engine::Transform* capeAt = GetTransform()->Find(CapeParent);
    Engine::Transform* cape = capeAt ? capeAt->Find(CapeName) : nullptr;
    if (outfit.Cape) {
        if (Engine::MeshRenderer* r = Accessory(CapeName, CapeParent, "Box", CapePosition, CapeScale)) {
            r->Color = outfit.CapeColor;
            r->GetGameObject()->SetActive(true);
        }
    } else if (cape) {
        cape->GetGameObject()->SetActive(false);
    }
    worn = outfit.Id;
}

FF_TYPE(OutfitLook, "Game.OutfitLook", Engine::Behaviour) {
    t.Field("TopParts", &OutfitLook::TopParts)
        .Field("BottomParts", &OutfitLook::BottomParts)
        .Field("HairParts", &OutfitLook::HairParts)
        .Field("ShoeParts", &OutfitLook::ShoeParts)
        .Field("SkinParts", &OutfitLook::SkinParts)
        .Field("HelmetParent", &OutfitLook::HelmetParent)
        .Field("HelmetPosition", &OutfitLook::HelmetPosition)
        .Field("HelmetScale", &OutfitLook::HelmetScale)
        .Field("CapeParent", &OutfitLook::CapeParent)
        .Field("CapePosition", &OutfitLook::CapePosition)
        .Field("CapeScale", &OutfitLook::CapeScale);
}

} // namespace Game

#pragma once
#include "engine/core/asset/Assets.hpp"
#include "engine/core/reflect/TypeInfo.hpp"
#include "engine/core/util/Math.hpp"

#include <string>
#include <vector>

namespace Engine {
class Texture;
}

namespace Game {

enum class OutfitPattern { None = 0, Stripes = 1, Dots = 2, Stars = 3 };

// One look of the girl for sale in the shop. The id is what the store keeps:
// it never changes once an outfit has shipped.
struct Outfit {
    FF_STRUCT(Outfit)
    std::string Id;
    // Localization key of its name.
    std::string TitleKey;
    // Coins; 0: everyone has it from the start.
    int Price = 0;
    Engine::Color Top{0.91f, 0.42f, 0.57f, 1};
    Engine::Color Bottom{0.24f, 0.35f, 0.6f, 1};
    Engine::Color Hair{0.42f, 0.23f, 0.12f, 1};
    Engine::Color Shoes{0.17f, 0.17f, 0.18f, 1};
    Engine::Color Skin{0.95f, 0.78f, 0.63f, 1};
    // Marks over the top's colour.
    OutfitPattern Pattern = OutfitPattern::None;
    Engine::Color PatternColor{1, 1, 1, 1};
    bool Helmet = false;
    Engine::Color HelmetColor{1, 1, 1, 1};
    bool Cape = false;
    Engine::Color CapeColor{0.85f, 0.15f, 0.2f, 1};
};

// The outfits of the shop, in the order it shows them, a data asset:
// {"type": "Game.OutfitCatalog", "Outfits": [{"Id": "Classic", "TitleKey": ..., "Price": 0, ...}]}
class OutfitCatalog : public Engine::Asset {
    FF_OBJECT(OutfitCatalog)
public:
    std::vector<Outfit> Outfits;

    // None for an id the catalog does not hold.
    const Outfit* Find(const std::string& id) const;
    int IndexOf(const std::string& id) const;
    // What is wrong with the catalog, naming the outfit (an empty or repeated
    // id, a negative price, no free outfit to start with); empty when sound.
    std::string Problem() const;
};

// The texture of a patterned top: the outfit's top colour with its marks,
// made once per outfit and kept by the asset database.
Engine::Texture* OutfitPatternTexture(const Outfit& outfit);

} // namespace Game

FF_ENUM(Game::OutfitPattern, "Game.OutfitPattern", {"None", 0}, {"Stripes", 1}, {"Dots", 2}, {"Stars", 3})

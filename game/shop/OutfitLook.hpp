#pragma once
#include "engine/core/object/Behaviour.hpp"

#include <string>
#include <vector>

namespace Engine {
class MeshRenderer;
}

namespace Game {

struct Outfit;

// Dresses the girl's body below this object in an outfit: her clothes, hair
// and shoes take its colours (the top its pattern), and a helmet and a cape
// are put on or taken off. The parts are named by path so that the menu
// passenger and the falling girl, built alike, share the settings. Only
// renderers change: the ragdoll's bodies and colliders stay as they are.
class OutfitLook : public Engine::Behaviour {
    FF_OBJECT(OutfitLook)
public:
    std::vector<std::string> TopParts{"Chest/ChestSkin", "Chest/UpperArmL/UpperArmLSkin",
                                      "Chest/UpperArmR/UpperArmRSkin", "Chest/UpperArmL/ShoulderL",
                                      "Chest/UpperArmR/ShoulderR"};
    std::vector<std::string> BottomParts{
        "Hips",           "UpperLegL/UpperLegLSkin", "UpperLegR/UpperLegRSkin",
        "UpperLegL/HipL", "UpperLegR/HipR",          "Waist"};
    std::vector<std::string> HairParts{"Chest/Hair"};
    std::vector<std::string> ShoeParts{"UpperLegL/LowerLegL/ShoeL", "UpperLegR/LowerLegR/ShoeR"};
    std::vector<std::string> SkinParts{"Chest/Head",
                                       "Chest/Neck",
                                       "Chest/UpperArmL/LowerArmL/LowerArmLSkin",
                                       "Chest/UpperArmR/LowerArmR/LowerArmRSkin",
                                       "Chest/UpperArmL/LowerArmL/ElbowL",
                                       "Chest/UpperArmR/LowerArmR/ElbowR",
                                       "Chest/UpperArmL/LowerArmL/HandL",
                                       "Chest/UpperArmR/LowerArmR/HandR",
                                       "UpperLegL/LowerLegL/LowerLegLSkin",
                                       "UpperLegR/LowerLegR/LowerLegRSkin",
                                       "UpperLegL/LowerLegL/KneeL",
                                       "UpperLegR/LowerLegR/KneeR"};
    // Where the helmet and the cape are worn, and their shape there.
    std::string HelmetParent = "Chest";
    Engine::Vector3 HelmetPosition{0, 0.07f, 0.47f};
    Engine::Vector3 HelmetScale{0.37f, 0.31f, 0.36f};
    std::string CapeParent = "Chest";
    Engine::Vector3 CapePosition{0, 0.21f, -0.14f};
    Engine::Vector3 CapeScale{0.44f, 0.025f, 0.72f};

    void Apply(const Outfit& outfit);
    // The id of the outfit worn now; empty before the first Apply.
    const std::string& Worn() const { return worn; }

private:
    void Paint(const std::vector<std::string>& parts, const Outfit& outfit, const Engine::Color& color,
               bool patterned);
    Engine::MeshRenderer* Renderer(const std::string& path) const;
    Engine::MeshRenderer* Accessory(const char* name, const std::string& parent, const char* mesh,
                                    const Engine::Vector3& position, const Engine::Vector3& scale);

    std::string worn;
};

} // namespace Game

#pragma once
#include <string>
#include <vector>

namespace Quorvane::Template::SelectiveStrings {

// The fixed tag lists that marked string fields may take (see
// SelectiveStringAttribute). Filled once at static initialisation, read-only.
class SelectiveStringTagsContainer {
public:
    // "None", "UI/ButtonClick", "BackgroundMusic", "WinSound", "LooseSound", "Coin", "Inpact", "Whoosh",
    // "Star1", "Star2", "Star3", "CoinCount".
    static const std::vector<std::string> SoundTypes;
    // "Global", "Menu", "Game".
    static const std::vector<std::string> BaseSceneNames;

    // A list by its member name ("SoundTypes", "BaseSceneNames"); none for a
    // name the container does not define.
    static const std::vector<std::string>* Find(const std::string& containerName);
};

} // namespace Quorvane::Template::SelectiveStrings

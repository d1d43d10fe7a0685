#pragma once
namespace Quorvane::Template::SelectiveStrings {

// The sound type tags the code plays. "None" means that no sound is wanted:
// every play operation refuses it.
class SoundType {
public:
    static constexpr const char* None = "None";
    static constexpr const char* ButtonClick = "UI/ButtonClick";
    static constexpr const char* BackgroundMusic = "BackgroundMusic";
    static constexpr const char* WinSound = "WinSound";
    static constexpr const char* LooseSound = "LooseSound";
    static constexpr const char* CoinUp = "Coin";
    static constexpr const char* Inpact = "Inpact";
    // An obstacle flying past her close.
    static constexpr const char* Whoosh = "Whoosh";
};

} // namespace Quorvane::Template::SelectiveStrings

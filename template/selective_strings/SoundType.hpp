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
    // The result screen: its stars appearing one by one, and its coins counting in.
    static constexpr const char* Star1 = "Star1";
    static constexpr const char* Star2 = "Star2";
    static constexpr const char* Star3 = "Star3";
    static constexpr const char* CoinCount = "CoinCount";
};

} // namespace Quorvane::Template::SelectiveStrings

#pragma once
namespace Quorvane::Template::Common::KeysContrainers {

// Keys of the player's progress: direct integer entries of the key-value
// store (not typed preference values), the form earlier versions stored.
class ProgressKeysContainer {
public:
    // The zero-based number of the next level to play.
    static constexpr const char* LevelKey = "level";
    // The coin total.
    static constexpr const char* MoneyKey = "Money";
};

} // namespace Quorvane::Template::Common::KeysContrainers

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
    // A typed preference value (bool, false by default), not a direct entry:
    // the player has steered once on the first level, so the first-run hand
    // and the thrower's wait for it are over.
    static constexpr const char* FirstRunHintDoneKey = "FirstRunHintDone";
    // Typed preference values (an int each, default 0): the best stars won on
    // a level, the key followed by the zero-based level number.
    static constexpr const char* BestStarsKey = "BestStars";
};

} // namespace Quorvane::Template::Common::KeysContrainers

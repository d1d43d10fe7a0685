/*
 * Gathers option keys as string constants, so code that saves a value and code that loads it can
 * share one spelling. Changing a string would leave values stored under the old one unfound.
 */
#pragma once
namespace Quorvane::Template::Common::KeysContrainers {

// Keys of the player's options in the preference store.
class OptionsKeysContainer {
public:
    static constexpr const char* MasterVolumeKey = "MasterVolume";
    static constexpr const char* SoundVolumeKey = "SoundVolume";
    static constexpr const char* MusicVolumeKey = "MusicVolume";
    static constexpr const char* CurrentLanguage = "LocalizationCurrentLanguage";
    static constexpr const char* QualitySettingsIndexKey = "QualitySettingsIndexKey";
    static constexpr const char* VibrationKey = "Vibration";
};

} // namespace Quorvane::Template::Common::KeysContrainers

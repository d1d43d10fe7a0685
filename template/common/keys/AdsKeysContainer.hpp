#pragma once
namespace Quorvane::Template::Common::KeysContrainers {

// Keys of the advertising state in the preference store.
class AdsKeysContainer {
public:
    static constexpr const char* IsAdsFree = "IsAdsFree";
    static constexpr const char* FullScreenAdsSwitchOffTime = "FullScreenAdsSwitchOffTime";
};

} // namespace Quorvane::Template::Common::KeysContrainers

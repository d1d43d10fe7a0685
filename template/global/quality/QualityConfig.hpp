#pragma once
#include "engine/core/asset/Assets.hpp"

#include <string>

namespace Quorvane::Template::Global::Quality {

// One graphics preset, a data asset:
// {"type": "Quorvane.Template.Global.Quality.QualityConfig", "engineQualityLevel": 1, "titleKey":
// "QualityMedium", "farClipPlane": 300}
class QualityConfig : public Engine::Asset {
    FF_OBJECT(QualityConfig)
public:
    // Index of the engine's quality level this preset selects.
    int EngineQualityLevel() const { return engineQualityLevel; }
    // Localization key of the preset's title.
    const std::string& TitleKey() const { return titleKey; }
    // Far clipping distance for the camera at this preset.
    float FarClipPlane() const { return farClipPlane; }

private:
    int engineQualityLevel = 0;
    std::string titleKey = "localizationKey";
    float farClipPlane = 200;
};

} // namespace Quorvane::Template::Global::Quality

/*
 * Maps each preset's private members to the names its data asset uses, so renaming a string here
 * breaks existing assets.
 */
#include "template/global/quality/QualityConfig.hpp"

namespace Quorvane::Template::Global::Quality {

FF_TYPE(QualityConfig, "Quorvane.Template.Global.Quality.QualityConfig", Engine::Asset) {
    t.Field("engineQualityLevel", &QualityConfig::engineQualityLevel)
        .Field("titleKey", &QualityConfig::titleKey)
        .Field("farClipPlane", &QualityConfig::farClipPlane);
}

} // namespace Quorvane::Template::Global::Quality

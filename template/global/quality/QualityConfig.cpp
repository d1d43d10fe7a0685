#include "template/global/quality/QualityConfig.hpp"

namespace Quorvane::Template::Global::Quality {

FF_TYPE(QualityConfig, "Quorvane.Template.Global.Quality.QualityConfig", Engine::Asset)
    .Field("engineQualityLevel", &QualityConfig::engineQualityLevel)
    .Field("titleKey", &QualityConfig::titleKey)
    .Field("farClipPlane", &QualityConfig::farClipPlane)
FF_END

} // namespace Quorvane::Template::Global::Quality

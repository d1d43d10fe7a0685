#include "template/global/quality/QualityConfig.hpp"

namespace Quorvane::Template::Global::Quality {

// Type registrations last, where the formatter cannot run them into the code after them.
// clang-format off
FF_TYPE(QualityConfig, "Quorvane.Template.Global.Quality.QualityConfig", Engine::Asset)
    .Field("engineQualityLevel", &QualityConfig::engineQualityLevel)
    .Field("titleKey", &QualityConfig::titleKey)
    .Field("farClipPlane", &QualityConfig::farClipPlane)
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Quality

#include "template/global/quality/IQualityManager.hpp"

namespace Quorvane::Template::Global::Quality {

FF_INTERFACE_TYPE(IQualityManager, "Quorvane.Template.Global.Quality.IQualityManager")
    .Extends<Kestrin::Core::IPostResolved, Kestrin::Core::IBean>()
FF_END

} // namespace Quorvane::Template::Global::Quality

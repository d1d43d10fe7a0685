#include "template/global/quality/IQualityManager.hpp"

namespace Quorvane::Template::Global::Quality {

// Type registrations last, where the formatter cannot run them into the code after them.
// clang-format off
FF_INTERFACE_TYPE(IQualityManager, "Quorvane.Template.Global.Quality.IQualityManager")
    .Extends<Kestrin::Core::IPostResolved, Kestrin::Core::IBean>()
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Quality

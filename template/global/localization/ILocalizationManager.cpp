#include "template/global/localization/ILocalizationManager.hpp"

namespace Quorvane::Template::Global::Localization {

// Type registrations last, where the formatter cannot run them into the code after them.
// clang-format off
FF_INTERFACE_TYPE(ILocalizationManager, "Quorvane.Template.Global.Localization.ILocalizationManager")
    .Extends<Kestrin::Core::IBean>()
FF_END

// clang-format on

} // namespace Quorvane::Template::Global::Localization

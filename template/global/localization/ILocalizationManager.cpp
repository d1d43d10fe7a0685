/*
 * Registers the localization interface with the type system under its full name, as an extension
 * of IBean.
 */
#include "template/global/localization/ILocalizationManager.hpp"

namespace Quorvane::Template::Global::Localization {

FF_INTERFACE_TYPE(ILocalizationManager, "Quorvane.Template.Global.Localization.ILocalizationManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Localization

/*
 * Registers the preference manager interface with the type system as an extension of IBean.
 */
#include "template/global/preference/IPreferenceManager.hpp"

namespace Quorvane::Template::Global::Preference {

FF_INTERFACE_TYPE(IPreferenceManager, "Quorvane.Template.Global.Preference.IPreferenceManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Preference

/*
 * Describes the IBackButtonManager interface to the type registry, with IBean as its only base.
 */
#include "template/global/back_button/IBackButtonManager.hpp"

namespace Quorvane::Template::Global::BackButton {

FF_INTERFACE_TYPE(IBackButtonManager, "Quorvane.Template.Global.BackButton.IBackButtonManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::BackButton

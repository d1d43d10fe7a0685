/*
 * Describes the input manager interface to the type registry as extending IBean.
 */
#include "template/common/input/IInputManager.hpp"

namespace Quorvane::Template::Common::Input {

FF_INTERFACE_TYPE(IInputManager, "Quorvane.Template.Common.Input.IInputManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Common::Input

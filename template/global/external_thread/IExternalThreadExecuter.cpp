/*
 * Registers the background task interface under its full type name and declares it an extension of
 * the bean interface.
 */
#include "template/global/external_thread/IExternalThreadExecuter.hpp"

namespace Quorvane::Template::Global::ExternalThread {

FF_INTERFACE_TYPE(IExternalThreadExecuter,
                  "Quorvane.Template.Global.ExternalThread.IExternalThreadExecuter") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::ExternalThread

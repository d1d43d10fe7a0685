/*
 * Registers the main-thread executor interface under its full name, as an extension of IBean.
 */
#include "template/global/main_thread/IMainThreadExecutor.hpp"

namespace Quorvane::Template::Global::MainThread {

FF_INTERFACE_TYPE(IMainThreadExecutor, "Quorvane.Template.Global.MainThread.IMainThreadExecutor") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::MainThread

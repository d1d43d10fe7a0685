/*
 * Describes the IDatabaseManager interface to the type registry, with IBean as its only base.
 */
#include "template/global/database/IDatabaseManager.hpp"

namespace Quorvane::Template::Global::Database {

FF_INTERFACE_TYPE(IDatabaseManager, "Quorvane.Template.Global.Database.IDatabaseManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Database

/*
 * Describes the IInfo interface to the type registry, with no base interface.
 */
#include "template/global/database/IInfo.hpp"

namespace Quorvane::Template::Global::Database {

FF_INTERFACE_TYPE(IInfo, "Quorvane.Template.Global.Database.IInfo") {}

} // namespace Quorvane::Template::Global::Database

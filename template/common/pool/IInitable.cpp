/*
 * Registers the type by which PoolManager picks out components to notify.
 */
#include "template/common/pool/IInitable.hpp"

namespace Quorvane::Template::Common::Pool {

FF_INTERFACE_TYPE(IInitable, "Quorvane.Template.Common.Pool.IInitable") {}

} // namespace Quorvane::Template::Common::Pool

/*
 * Registers the pool interface's type as an extension of the bean interface.
 */
#include "template/common/pool/IPoolManager.hpp"

namespace Quorvane::Template::Common::Pool {

FF_INTERFACE_TYPE(IPoolManager, "Quorvane.Template.Common.Pool.IPoolManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Common::Pool

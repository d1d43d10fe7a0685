#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Kestrin::Core {

// clang-format off
FF_INTERFACE_TYPE(IBean, "Quorvane.Template.Kestrin.Core.IBean")
FF_END

FF_INTERFACE_TYPE(ISubBean, "Quorvane.Template.Kestrin.Core.ISubBean")
FF_END

FF_INTERFACE_TYPE(IPostInject, "Quorvane.Template.Kestrin.Core.IPostInject")
    .Extends<ISubBean>()
FF_END

FF_INTERFACE_TYPE(IPostResolved, "Quorvane.Template.Kestrin.Core.IPostResolved")
    .Extends<IBean>()
FF_END

FF_INTERFACE_TYPE(IPreReturned, "Quorvane.Template.Kestrin.Core.IPreReturned")
    .Extends<IBean>()
FF_END

FF_INTERFACE_TYPE(IKnowALoss, "Quorvane.Template.Kestrin.Core.IKnowALoss")
    .Extends<IBean>()
FF_END
// clang-format on

} // namespace Quorvane::Template::Kestrin::Core

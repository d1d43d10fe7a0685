#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Kestrin::Core {

FF_INTERFACE_TYPE(IBean, "Quorvane.Template.Kestrin.Core.IBean") {}

FF_INTERFACE_TYPE(ISubBean, "Quorvane.Template.Kestrin.Core.ISubBean") {}

FF_INTERFACE_TYPE(IPostInject, "Quorvane.Template.Kestrin.Core.IPostInject") {
    t.Extends<ISubBean>();
}

FF_INTERFACE_TYPE(IPostResolved, "Quorvane.Template.Kestrin.Core.IPostResolved") {
    t.Extends<IBean>();
}

FF_INTERFACE_TYPE(IPreReturned, "Quorvane.Template.Kestrin.Core.IPreReturned") {
    t.Extends<IBean>();
}

FF_INTERFACE_TYPE(IKnowALoss, "Quorvane.Template.Kestrin.Core.IKnowALoss") {
    t.Extends<IBean>();
}

} // namespace Quorvane::Template::Kestrin::Core

/*
 * Gives the quality interface its type name and records the two interfaces it extends.
 */
#include "template/global/quality/IQualityManager.hpp"

namespace Quorvane::Template::Global::Quality {

FF_INTERFACE_TYPE(IQualityManager, "Quorvane.Template.Global.Quality.IQualityManager") {
    t.Extends<Kestrin::Core::IPostResolved, Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Quality

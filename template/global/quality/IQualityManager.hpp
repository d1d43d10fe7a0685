#pragma once
#include "template/common/event_controller/BaseEvent.hpp"
#include "template/common/event_controller/IEventController.hpp"
#include "template/kestrin/core/IBean.hpp"

#include <string>
#include <vector>

namespace Quorvane::Template::Global::Quality {

// The quality preset changed. Also reachable as QualityManager::QualityChangeEvent.
class QualityChangeEvent : public Common::EventController::BaseEvent {};
// Its parameter record, without fields.
struct QualityChangeEventParametrs {};

// The application's graphics presets: which one is in force, the titles for
// the settings screen, and the change event.
class IQualityManager
    : public virtual Kestrin::Core::IPostResolved,
      public virtual Kestrin::Core::IBean,
      public Common::EventController::IEventController<QualityChangeEvent, QualityChangeEventParametrs> {
    FF_INTERFACE(IQualityManager)
public:
    // Number of presets (0 without a list).
    virtual int GetConfigsCount() const = 0;
    // The preset in force; -1 before the first one is applied.
    virtual int GetCurrentConfigIndex() const = 0;
    // A new list of every preset's title key, in preset order.
    virtual std::vector<std::string> GetAvailableConfigsLocalizationKeys() const = 0;
    // Applies, stores and announces the preset; std::out_of_range for an index outside the list.
    virtual void SetConfig(int index) = 0;
    // The far clip plane of the preset in force; std::out_of_range when none is.
    virtual float GetMaxFarClipPlane() const = 0;
};

} // namespace Quorvane::Template::Global::Quality

#pragma once
#include "template/common/event_controller/BaseEvent.hpp"

namespace Quorvane::Template::Global::Localization {

// The language in force changed; every translated text should be read again.
class LanguageChangedEvent : public Common::EventController::BaseEvent {};

// Its parameter record: the new language is asked of the manager, so it carries nothing.
struct LanguageChangedEventParametrs {};

} // namespace Quorvane::Template::Global::Localization

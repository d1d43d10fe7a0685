#pragma once
#include "template/global/localization/LanguageType.hpp"

#include "engine/ui/Font.hpp"

namespace Quorvane::Template::Global::Localization {

// The font one language is drawn with, set up in the scene: {"LanguageType": "Ja", "LanguageFont":
// "@WenQuanYiMicroHei.ttc"}.
class LanguageParametrs {
public:
    FF_STRUCT(LanguageParametrs)
    Localization::LanguageType LanguageType = Localization::LanguageType::None;
    Engine::Ref<Engine::Font> LanguageFont;
};

} // namespace Quorvane::Template::Global::Localization

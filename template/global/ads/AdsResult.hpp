/*
 * Grades a rewarded video's outcome; the reflection table below repeats the names and values, so
 * both must change together.
 */
#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Global::Ads {

// How a rewarded video ended.
enum class AdsResult { Failed = 0, Skipped = 100, Finished = 200 };

} // namespace Quorvane::Template::Global::Ads

FF_ENUM(Quorvane::Template::Global::Ads::AdsResult, "Quorvane.Template.Global.Ads.AdsResult", {"Failed", 0},
        {"Skipped", 100}, {"Finished", 200})

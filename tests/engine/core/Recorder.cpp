/*
 * Registers the two test behaviours under the type names that scene files use, with Recorder's
 * settable fields.
 */
#include "tests/engine/core/Recorder.hpp"

namespace CoreTests {
FF_TYPE(Recorder, "CoreTests.Recorder", Engine::Behaviour)
    .Field("Tag", &Recorder::Tag)
    .Field("Value", &Recorder::Value) FF_END;

FF_TYPE(Quiet, "CoreTests.Quiet", Engine::Behaviour) FF_END;
} // namespace CoreTests

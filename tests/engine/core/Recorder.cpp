/*
 * Registers Recorder and Quiet by name, with Recorder's fields open to scene files.
 */
#include "tests/engine/core/Recorder.hpp"

namespace CoreTests {
FF_TYPE(Recorder, "CoreTests.Recorder", Engine::Behaviour) {
    t.Field("Tag", &Recorder::Tag).Field("Value", &Recorder::Value);
}

FF_TYPE(Quiet, "CoreTests.Quiet", Engine::Behaviour) {}
} // namespace CoreTests

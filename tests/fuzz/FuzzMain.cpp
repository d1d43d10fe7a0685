// The libFuzzer entry of one target, chosen by FF_FUZZ_TARGET at build time.
#include "tests/fuzz/FuzzTargets.hpp"

#include "engine/core/util/Log.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Readers log every refusal; at thousands of inputs a second that is all the fuzzer
    // would do. FF_FUZZ_LOG=1 shows the messages when looking at one input.
    if (!std::getenv("FF_FUZZ_LOG"))
        Engine::Log::SetLevel(Engine::LogLevel::Off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzTargets::FF_FUZZ_TARGET(data, size);
}

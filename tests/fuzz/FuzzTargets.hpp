#pragma once
// The readers of outside input, each behind one entry that takes raw bytes.
// Every entry is a libFuzzer target (with FF_FUZZ) and is also run by the
// normal test suite on the seed inputs and on every input that once crashed.
//
// An entry returns normally for input it reads or rejects with the reader's
// own error. Anything else (another exception, a wrong round trip) aborts,
// which both libFuzzer and the test suite report with the input.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace FuzzTargets {

using Entry = int (*)(const uint8_t* data, size_t size);

struct Target {
    std::string_view name; // also the folder of its seeds and kept crash inputs
    Entry run;
};

int Scene(const uint8_t* data, size_t size);
int ObjectTemplate(const uint8_t* data, size_t size);
int DataAsset(const uint8_t* data, size_t size);
int StoredValue(const uint8_t* data, size_t size);
int InputScript(const uint8_t* data, size_t size);
int LocalizationFile(const uint8_t* data, size_t size);
int ReplayFile(const uint8_t* data, size_t size);

const std::vector<Target>& All();

} // namespace FuzzTargets

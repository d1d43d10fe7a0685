#pragma once
// The preference service in memory, for suites of the services that read and
// write settings. It answers as the real store does: a stored value of the
// default's type, else the default, which is then kept (as the real store
// keeps what it read). `saves` counts only explicit saves, so "nothing was
// saved" can be seen.
#include "template/global/preference/IPreferenceManager.hpp"

#include <map>
#include <string>

namespace Testing {

class MemoryPreferences : public Quorvane::Template::Global::Preference::IPreferenceManager {
public:
    using BoxedValue = Quorvane::Template::Global::Json::BoxedValue;

    void EmergencySave() override {}
    void SaveBoxed(const std::string& key, const BoxedValue& value) override {
        values[key] = value;
        ++saves;
    }
    BoxedValue LoadBoxed(const std::string& key, const BoxedValue& defaultValue) override {
        auto [it, added] = values.try_emplace(key, defaultValue);
        if (added || it->second.index() != defaultValue.index())
            return defaultValue;
        return it->second;
    }

    std::map<std::string, BoxedValue> values;
    int saves = 0;
};

} // namespace Testing

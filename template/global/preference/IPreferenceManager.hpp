#pragma once
#include "template/global/json/BoxedValue.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/storage/KeyValueStore.hpp"

#include <string>

namespace Quorvane::Template::Global::Preference {

// Typed settings by key: answered from memory at once, persisted in the background.
class IPreferenceManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IPreferenceManager)
public:
    // Stores the value in memory and marks it for persisting. T is bool, int,
    // float, DateTime or LanguageType.
    template <class T> void SaveValue(const std::string& key, const T& value) {
        SaveBoxed(key, Json::Box(value));
    }
    // The stored value; the default when the key is unknown (the default is
    // then stored) or holds a value of another type (logged, nothing stored).
    template <class T> T LoadValue(const std::string& key, const T& defaultValue) {
        const Json::BoxedValue v = LoadBoxed(key, Json::Box(defaultValue));
        const T* t = std::get_if<T>(&v);
        return t ? *t : defaultValue;
    }
    // Writes everything pending now.
    virtual void EmergencySave() = 0;

    // Direct integer entries of the key-value store, beside the typed values:
    // progress that earlier versions stored in that plain form keeps it. The
    // store persists them with everything else on pause, quit and flush.
    virtual int LoadDirectInt(const std::string& key, int defaultValue) {
        return Engine::KeyValueStore::Get().GetInt(key, defaultValue);
    }
    virtual void SaveDirectInt(const std::string& key, int value) {
        Engine::KeyValueStore::Get().SetInt(key, value);
    }

    virtual void SaveBoxed(const std::string& key, const Json::BoxedValue& value) = 0;
    virtual Json::BoxedValue LoadBoxed(const std::string& key, const Json::BoxedValue& defaultValue) = 0;
};

} // namespace Quorvane::Template::Global::Preference

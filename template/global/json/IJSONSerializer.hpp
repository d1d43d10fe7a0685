#pragma once
#include "template/global/json/BoxedValue.hpp"
#include "template/kestrin/core/IBean.hpp"

#include <optional>
#include <string>

namespace Quorvane::Template::Global::Json {

// The text form of stored values. Calls share no state, so the worker thread
// and the main thread may use one serializer at the same time.
class IJSONSerializer : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IJSONSerializer)
public:
    // Compact JSON: {"$content":<value>,"$type":"<type name>"}, or null.
    virtual std::string Serialize(const BoxedValue& obj) const = 0;
    // The value, typed by "$type"; null for valid JSON that is not a value of a
    // known type. Text that is not JSON throws std::invalid_argument.
    virtual BoxedValue Deserialize(const std::string& str) const = 0;

    // The value read as T; none when it is null or of another type.
    template <class T> std::optional<T> Deserialize(const std::string& str) const {
        BoxedValue v = Deserialize(str);
        if (const T* t = std::get_if<T>(&v))
            return *t;
        return std::nullopt;
    }
};

} // namespace Quorvane::Template::Global::Json

#pragma once
#include "template/kestrin/core/IBean.hpp"

#include <string>

namespace Quorvane::Template::Global::Preference {

// The naming of stored preference entries.
class ISerializationKeyBuilder : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(ISerializationKeyBuilder)
public:
    virtual std::string GetSerializationPostfix() const = 0;
    // Prefix + incKey.
    virtual std::string BuildKey(const std::string& incKey) const = 0;
};

} // namespace Quorvane::Template::Global::Preference

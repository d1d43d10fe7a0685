#pragma once
#include "engine/core/object/Object.hpp"
#include "engine/core/reflect/TypeInfo.hpp"

#include <string>
#include <type_traits>

namespace Quorvane::Template::Global::Database {

// A named record of a database. Records are settings records (FF_STRUCT) that
// implement this interface:
//
//   struct SoundInfo : IInfo {
//       FF_STRUCT(SoundInfo)
//       std::string Name;
//       std::string GetName() const override { return Name; }
//   };
//   FF_STRUCT_TYPE(SoundInfo, "Full.Name.SoundInfo") { t.Implements<IInfo>().Field("Name", &SoundInfo::Name);
//   }
class IInfo {
    FF_INTERFACE(IInfo)
public:
    virtual ~IInfo() = default;
    virtual std::string GetName() const = 0;
};

} // namespace Quorvane::Template::Global::Database

// Records are polymorphic (through IInfo), which the registry would otherwise
// refuse as settings values; they are read and copied field by field like any
// other settings record.
template <class T>
struct Engine::ValueTypeOf<
    T, std::enable_if_t<std::is_base_of_v<Quorvane::Template::Global::Database::IInfo, T> &&
                        !std::is_base_of_v<Engine::Object, T> && !std::is_abstract_v<T>>> {
    static const ValueType* Get() {
        static const ValueType v = [] {
            ValueType t;
            t.kind = ValueType::Kind::Struct;
            t.cppName = "struct";
            t.refTarget = [] { return &T::StaticType(); };
            return t;
        }();
        return &v;
    }
};

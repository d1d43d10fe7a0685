#pragma once
#include "template/global/database/IInfo.hpp"

#include <string>
#include <vector>

namespace Quorvane::Template::Global::Database {

template <class T> class IDatabase {
    static_assert(std::is_base_of_v<IInfo, T>, "database records implement IInfo");

public:
    virtual ~IDatabase() = default;
    // The first record of that name; std::out_of_range when there is none.
    virtual T& GetInfo(const std::string& entityName) = 0;
    // The record list itself.
    virtual std::vector<T>& GetEntities() = 0;
};

} // namespace Quorvane::Template::Global::Database

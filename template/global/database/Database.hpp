#pragma once
#include "template/global/database/IDatabase.hpp"
#include "template/global/database/IInfo.hpp"

#include "engine/core/asset/Assets.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace Quorvane::Template::Global::Database {

// The record-type-independent face of every database asset, through which the
// database manager indexes records without knowing their types.
class BaseDatabase : public Engine::Asset {
    FF_OBJECT(BaseDatabase)
public:
    // Every record, in list order.
    virtual std::vector<IInfo*> GetInfos() = 0;
};

// A data asset holding a list of records of one type. A concrete database
// derives from it and registers its list with DescribeEntities:
//
//   class SoundDatabase : public Database<SoundInfo> { FF_OBJECT(SoundDatabase) };
//   FF_TYPE(SoundDatabase, "Full.Name.SoundDatabase", BaseDatabase) { DescribeEntities(t); }
//
// and its file is {"type": "Full.Name.SoundDatabase", "entities": [{...}, ...]}.
template <class T> class Database : public BaseDatabase, public IDatabase<T> {
public:
    using EntityList = std::vector<T>;

    T& GetInfo(const std::string& entityName) override {
        for (T& e : entities)
            if (e.GetName() == entityName)
                return e;
        throw std::out_of_range("No entity with name `" + entityName +
                                "` in Database: " + GetType().FullName());
    }
    std::vector<T>& GetEntities() override { return entities; }
    std::vector<IInfo*> GetInfos() override {
        std::vector<IInfo*> out;
        out.reserve(entities.size());
        for (T& e : entities)
            out.push_back(&e);
        return out;
    }

    // Read-only once loaded: the manager's index points into it.
    std::vector<T> entities;
};

// The entity list of a concrete database, in its type's description.
template <class Db, class Base> void DescribeEntities(Engine::TypeBuilder<Db, Base>& t) {
    t.template Field<typename Db::EntityList>("entities", &Db::entities);
}

} // namespace Quorvane::Template::Global::Database

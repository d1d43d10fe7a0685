/*
 * Indexes the records of the sound database by name at start-up and answers lookups from that
 * index. The map serves lookups by name, and the list keeps the database's order, which a hash map
 * would lose. Both hold plain pointers into the database's own record list, so that list must
 * neither grow nor go away while the index is in use.
 */
#include "template/global/database/DatabaseManager.hpp"

#include <stdexcept>

namespace Quorvane::Template::Global::Database {

void DatabaseManager::PostResolved() {
    FillIndexedDatabase();
}

void DatabaseManager::FillIndexedDatabase() {
    // Without this, a second fill would meet its own earlier names and fail as duplicates.
    indexedDatabase.clear();
    indexedOrder.clear();
    // With no database set the index stays empty and every lookup throws.
    if (BaseDatabase* db = soundDatabase.Get())
        AddDatabase(*db);
}

void DatabaseManager::AddDatabase(BaseDatabase& database) {
    for (IInfo* info : database.GetInfos()) {
        const std::string name = info->GetName();
        // Names must be unique across everything indexed: emplace keeps the first record, and a
        // second one of that name ends start-up with this exception.
        if (!indexedDatabase.emplace(name, info).second)
            throw std::invalid_argument("An item with the same key has already been added. Key: " + name +
                                        " (Database: " + database.GetName() + " of type " +
                                        database.GetType().FullName() + ")");
        indexedOrder.push_back(info);
    }
}

IInfo& DatabaseManager::GetIndexedInfo(const std::string& infoName) {
    auto it = indexedDatabase.find(infoName);
    if (it == indexedDatabase.end())
        throw std::out_of_range("The given key '" + infoName + "' was not present in the dictionary.");
    return *it->second;
}

// Type registrations last, where the formatter cannot run them into the code after them.
// clang-format off
FF_INTERFACE_TYPE(IInfo, "Quorvane.Template.Global.Database.IInfo")
FF_END

FF_TYPE(BaseDatabase, "Quorvane.Template.Global.Database.BaseDatabase", Engine::Asset)
FF_END

FF_INTERFACE_TYPE(IDatabaseManager, "Quorvane.Template.Global.Database.IDatabaseManager")
    .Extends<Kestrin::Core::IBean>()
FF_END

FF_TYPE(DatabaseManager, "Quorvane.Template.Global.Database.DatabaseManager", Engine::Behaviour)
    .Implements<IDatabaseManager, Kestrin::Core::IPostResolved>()
    .Singleton()
    .Field("soundDatabase", &DatabaseManager::soundDatabase)
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Database

/*
 * Builds a name index over the sound database once dependencies are resolved, and answers lookups
 * from it. The index holds pointers into the database's own list, so that list must not grow or
 * shrink afterwards.
 */
#include "template/global/database/DatabaseManager.hpp"

#include <stdexcept>

namespace Quorvane::Template::Global::Database {

void DatabaseManager::PostResolved() {
    FillIndexedDatabase();
}

void DatabaseManager::FillIndexedDatabase() {
    // Both containers are emptied together; leftover names would make a refill fail as duplicates.
    indexedDatabase.clear();
    indexedOrder.clear();
    if (BaseDatabase* db = soundDatabase.Get())
        AddDatabase(*db);
}

void DatabaseManager::AddDatabase(BaseDatabase& database) {
    for (IInfo* info : database.GetInfos()) {
        const std::string name = info->GetName();
        // Names must be unique: a second "Click" is not inserted and start-up fails with the name
        // and database in the message.
        if (!indexedDatabase.emplace(name, info).second)
            throw std::invalid_argument("An item with the same key has already been added. Key: " + name +
                                        " (Database: " + database.GetName() + " of type " +
                                        database.GetType().FullName() + ")");
        // The map has no stable order, so this list keeps the records in database order.
        indexedOrder.push_back(info);
    }
}

IInfo& DatabaseManager::GetIndexedInfo(const std::string& infoName) {
    auto it = indexedDatabase.find(infoName);
    if (it == indexedDatabase.end())
        throw std::out_of_range("The given key '" + infoName + "' was not present in the dictionary.");
    return *it->second;
}

FF_TYPE(BaseDatabase, "Quorvane.Template.Global.Database.BaseDatabase", Engine::Asset) {}

FF_TYPE(DatabaseManager, "Quorvane.Template.Global.Database.DatabaseManager", Engine::Behaviour) {
    t.Implements<IDatabaseManager, Kestrin::Core::IPostResolved>().Singleton().Field(
        "soundDatabase", &DatabaseManager::soundDatabase);
}

} // namespace Quorvane::Template::Global::Database

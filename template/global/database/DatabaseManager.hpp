#pragma once
#include "template/global/database/Database.hpp"
#include "template/global/database/IDatabaseManager.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvane::Template::Global::Database {

class DatabaseManager : public Engine::Behaviour,
                        public IDatabaseManager,
                        public Kestrin::Core::IPostResolved {
    FF_OBJECT(DatabaseManager)
public:
    void PostResolved() override;

    IInfo& GetIndexedInfo(const std::string& infoName) override;
    const std::vector<IInfo*>& GetIndexedInfos() const override { return indexedOrder; }

    // Scene setting: the sound descriptions. Typed by the database base so that
    // this module does not depend on the sound module that uses it.
    Engine::Ref<BaseDatabase> soundDatabase;

private:
    void FillIndexedDatabase();
    void AddDatabase(BaseDatabase& database);

    std::unordered_map<std::string, IInfo*> indexedDatabase;
    std::vector<IInfo*> indexedOrder;
};

} // namespace Quorvane::Template::Global::Database

#pragma once
#include "template/global/database/IInfo.hpp"
#include "template/kestrin/core/IBean.hpp"

#include <string>
#include <typeinfo>
#include <vector>

namespace Quorvane::Template::Global::Database {

// Records of every database, indexed by name at start-up.
class IDatabaseManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IDatabaseManager)
public:
    // The record of that name as a T: std::out_of_range when the name is not
    // indexed, std::bad_cast when the record is not a T.
    template <class T> T& GetInfo(const std::string& infoName) {
        IInfo& info = GetIndexedInfo(infoName);
        T* t = dynamic_cast<T*>(&info);
        if (!t)
            throw std::bad_cast();
        return *t;
    }
    // Every indexed record that is a T, in indexing order.
    template <class T> std::vector<T*> GetAllInfoByType() {
        std::vector<T*> out;
        for (IInfo* info : GetIndexedInfos())
            if (T* t = dynamic_cast<T*>(info))
                out.push_back(t);
        return out;
    }

    // The type-erased lookups behind the templates.
    virtual IInfo& GetIndexedInfo(const std::string& infoName) = 0;
    virtual const std::vector<IInfo*>& GetIndexedInfos() const = 0;
};

} // namespace Quorvane::Template::Global::Database

#pragma once
#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"

#include <vector>

namespace Quorvane::Template::Common::Pool {

// One pool to fill at start-up: the template and its count before quality scaling.
struct PreinitInfo {
    FF_STRUCT(PreinitInfo)
    Engine::Ref<Engine::GameObject> Prefab;
    int Count = 0;
};

// Data asset: {"type": "Quorvane.Template.Common.Pool.PreinitConfig", "PreinitList": [{"Prefab": "@Coin",
// "Count": 10}]}
class PreinitConfig : public Engine::Asset {
    FF_OBJECT(PreinitConfig)
public:
    std::vector<PreinitInfo> PreinitList;
};

} // namespace Quorvane::Template::Common::Pool

#include "engine/core/asset/Assets.hpp"
#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Texture.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/scenery/DynamicCloud.hpp"
#include "game/scenery/SceneryPreview.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Engine;

namespace {

class SceneryFileTest : public Testing::WorldTest {};

TEST_F(SceneryFileTest, ObstacleTemplatesCarryMeshCollidersAndTheCoinItsLayer) {
    for (const char* name : {"Crate", "Barrel", "Tyre", "Anvil", "Coin"}) {
        SCOPED_TRACE(name);
        GameObject* t = AssetDatabase::LoadTemplate(name);
        ASSERT_NE(t, nullptr);
        auto* mc = t->GetComponent<MeshCollider>();
        ASSERT_NE(mc, nullptr);
        ASSERT_NE(mc->SharedMesh(), nullptr);
        EXPECT_GE(mc->SharedMesh()->positions.size(), 8u);
        EXPECT_EQ(t->GetLayer(), std::string(name) == "Coin" ? Game::Layers::Coin() : 0);
    }
    GameObject* plane = AssetDatabase::LoadTemplate("Airplane");
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(plane->GetTransform()->Find("Stern"), nullptr);
    // The passenger is a ten-bone ragdoll.
    GameObject* passenger = AssetDatabase::LoadTemplate("Passenger");
    ASSERT_NE(passenger, nullptr);
    EXPECT_EQ(passenger->GetComponentsInChildren<Rigidbody>(true).size(), 10u);
    EXPECT_EQ(passenger->GetComponentsInChildren<CharacterJoint>(true).size(), 9u);
}

TEST_F(SceneryFileTest, GeneratedCloudTexturesAreSoftEdged) {
    for (const char* name : {"cloud_puff", "cloud_wide", "cloud_small"}) {
        SCOPED_TRACE(name);
        auto* tex = AssetDatabase::Load<Texture>(name);
        ASSERT_NE(tex, nullptr);
        // Clear all round: a heap running off the picture shows as a straight cut.
        float edge = 0;
        for (int x = 0; x < tex->Width(); ++x)
            edge = std::max({edge, tex->GetPixel(x, 0).a, tex->GetPixel(x, tex->Height() - 1).a});
        for (int y = 0; y < tex->Height(); ++y)
            edge = std::max({edge, tex->GetPixel(0, y).a, tex->GetPixel(tex->Width() - 1, y).a});
        EXPECT_LT(edge, 0.02f);
        EXPECT_GT(tex->GetPixel(tex->Width() / 2, tex->Height() / 2).a, 0.5f);
    }
}

TEST_F(SceneryFileTest, SceneryPlaysTheLevelStart) {
    ASSERT_TRUE(tw.LoadScene("Scenery"));
    GameObject* stern = tw.Find("Sky/AirPlane/Stern");
    ASSERT_NE(stern, nullptr);
    Ref<GameObject> menuPlane(tw.Find("Sky/AirPlaneInMenu"));
    Ref<GameObject> man(tw.Find("Sky/ManInMenu"));
    GameObject* girl = tw.Find("Girl");
    ASSERT_TRUE(menuPlane && man && girl);
    EXPECT_FALSE(girl->IsActiveSelf());

    // The preview starts the level 3 s in; at the crash, under a second
    // later, the game's airplane takes the menu airplane's place and sheds its
    // tail, and she is in play.
    Ref<GameObject> wreck(stern);
    tw.Advance(4.5f);
    EXPECT_FALSE(menuPlane);
    EXPECT_FALSE(man);
    EXPECT_TRUE(girl->IsActiveSelf());
    ASSERT_TRUE(wreck);
    EXPECT_EQ(stern->GetTransform()->GetParent(), nullptr);
    EXPECT_NE(stern->GetComponent<Rigidbody>(), nullptr);

    // The airplane sinks slowly, spins in place and stays clear of what it
    // throws; the wreck never crosses the play area and is gone.
    GameObject* plane = tw.Find("Sky/AirPlane");
    const Vector3 planeStart = plane->GetTransform()->GetPosition();
    const float playHeight = tw.Find("ControlPoint")->GetTransform()->GetPosition().y;
    for (int i = 0; i < 600; ++i) {
        tw.Step(1);
        const Vector3 p = plane->GetTransform()->GetPosition();
        ASSERT_GT(p.y, -6.0f);
        ASSERT_LT(glm::length(Vector2(p.x - planeStart.x, p.z - planeStart.z)), 1.0f);
        if (GameObject* w = wreck.Get()) {
            const Vector3 at = w->GetTransform()->GetPosition();
            if (std::abs(at.y - playHeight) < 3) {
                // Three units clear of the widest play area a screen shows (2.1 either side).
                ASSERT_GT(std::abs(at.x), 2.1f + 3) << "the wreck crosses her play area";
            }
        }
    }
    EXPECT_FALSE(wreck);
    // The girl hangs on her spring near the control point.
    EXPECT_LT(glm::distance(girl->GetTransform()->GetPosition(),
                            tw.Find("ControlPoint")->GetTransform()->GetPosition()),
              1.5f);
    int thrown = 0;
    for (GameObject* r : World::Get().GetActiveScene().GetRootGameObjects())
        if (r->GetComponent<Game::Obstacle>())
            ++thrown;
    EXPECT_GE(thrown, 1);
    // Camera at its game pose.
    auto* cam = Camera::Main();
    ASSERT_NE(cam, nullptr);
    const Quaternion goal = tw.Find("Sky/GamePosition")->GetTransform()->GetRotation();
    EXPECT_GT(std::abs(glm::dot(cam->GetTransform()->GetRotation(), goal)), 0.999f);
    for (const char* column : {"Sky/CloudsA", "Sky/CloudsB", "Sky/CloudsC", "Sky/CloudsD", "Sky/CloudsE"}) {
        const auto* clouds = tw.Find(column)->GetComponent<Game::DynamicCloud>();
        EXPECT_EQ(clouds->Clouds().size(), static_cast<size_t>(clouds->CloudCount)) << column;
        EXPECT_GE(clouds->CloudCount, 5) << column;
    }
    EXPECT_TRUE(tw.Log().Messages(LogLevel::Error).empty());
    for (const std::string& w : tw.Log().Messages(LogLevel::Warning))
        ADD_FAILURE() << w;
}

} // namespace

/*
 * Registers the collider types and their fields for reflection, and passes a collider's life on to
 * the PhysicsWorld. Enabling adds it, disabling parks it so that it can come back, and destruction
 * removes it. The ways in go through PhysicsWorld::Get; the ways out use Find and do nothing when
 * it returns null.
 */
#include "engine/physics/Collider.hpp"

#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/detail/PhysicsInternal.hpp"

namespace Engine {

using namespace PhysicsDetail;

FF_TYPE(Collider, "Engine.Collider", Component) {
    t.Field("IsTrigger", &Collider::IsTrigger);
}

FF_TYPE(BoxCollider, "Engine.BoxCollider", Collider) {
    t.Field("Center", &BoxCollider::Center).Field("Size", &BoxCollider::Size);
}

FF_TYPE(SphereCollider, "Engine.SphereCollider", Collider) {
    t.Field("Center", &SphereCollider::Center).Field("Radius", &SphereCollider::Radius);
}

FF_TYPE(CapsuleCollider, "Engine.CapsuleCollider", Collider) {
    t.Field("Center", &CapsuleCollider::Center)
        .Field("Radius", &CapsuleCollider::Radius)
        .Field("Height", &CapsuleCollider::Height)
        .Field("Direction", &CapsuleCollider::Direction);
}

FF_TYPE(MeshCollider, "Engine.MeshCollider", Collider) {
    t.Field("Mesh", &MeshCollider::Mesh).Field("Convex", &MeshCollider::Convex);
}

Collider::~Collider() {
    if (entry)
        if (auto* pw = PhysicsWorld::Find())
            pw->Remove(this);
}

// The simulation is touched just for an awoken, active, non-template object. On an inactive one
// SetEnabled(false) stores the flag and returns.
void Collider::SetEnabled(bool on) {
    if (enabled == on)
        return;
    enabled = on;
    GameObject* go = GetGameObject();
    if (!go || go->IsTemplate() || !HasAwoken() || !go->IsActiveInHierarchy())
        return;
    if (on)
        PhysicsWorld::Get().Add(this);
    else if (auto* pw = PhysicsWorld::Find())
        pw->Park(this);
}

void Collider::OnEnable() {
    PhysicsWorld::Get().Add(this);
}

void Collider::OnDisable() {
    if (auto* pw = PhysicsWorld::Find())
        pw->Park(this);
}

void Collider::OnDestroy() {
    if (auto* pw = PhysicsWorld::Find())
        pw->Remove(this);
}

Rigidbody* Collider::AttachedRigidbody() const {
    return entry && entry->body ? entry->body->rb : nullptr;
}

// Its own mesh wins. Otherwise reflection finds the renderer component and reads its Mesh field,
// and the result is null at the first step that fails.
Mesh* MeshCollider::SharedMesh() const {
    if (Engine::Mesh* m = Mesh.Get())
        return m;
    // The renderer's mesh, found through the registry so that physics needs no renderer header.
    static const TypeInfo* rendererType = TypeInfo::Find("Engine.MeshRenderer");
    // The static above is initialised once, so a lookup that failed then is tried again here on
    // later calls.
    if (!rendererType)
        rendererType = TypeInfo::Find("Engine.MeshRenderer");
    if (!rendererType)
        return nullptr;
    Component* r = GetGameObject()->GetComponent(*rendererType);
    if (!r)
        return nullptr;
    const FieldInfo* f = rendererType->FindField("Mesh");
    // refGet belongs to reference fields, hence the check of the kind before it is called.
    if (!f || f->type->kind != ValueType::Kind::Ref)
        return nullptr;
    void* self = rendererType->FromObject(r);
    Object* o = f->type->refGet(f->Address(self));
    return o ? o->As<Engine::Mesh>() : nullptr;
}

} // namespace Engine

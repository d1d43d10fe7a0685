/*
 * Numbers objects and manages the block behind weak handles, made on first request. The object
 * holds one count and each bound handle another, so the block lasts until both sides let go.
 */
#include "engine/core/object/Object.hpp"

#include <atomic>

namespace Engine {

namespace {
std::atomic<int64_t> nextInstanceId{1};
}

FF_TYPE(Object, "Engine.Object", void) {}

Object::Object() : instanceId(nextInstanceId.fetch_add(1)) {}

Object::~Object() {
    MarkDestroyed();
    Recycler::KeepText(name);
}

void Object::SetName(const std::string& n) {
    Recycler::AssignText(name, n);
}

std::string Object::ToString() const {
    return GetName() + " (" + GetType().FullName() + ")";
}

RefBlock* Object::AcquireRefBlock() {
    if (!refBlock) {
        refBlock = new (Recycler::Allocate(sizeof(RefBlock))) RefBlock();
        // A handle taken after destruction reads as none from the start.
        refBlock->target = destroyed ? nullptr : this;
        refBlock->count = 1; // the object's own hold
    }
    return refBlock;
}

void Object::MarkDestroyed() {
    destroyed = true;
    if (refBlock) {
        refBlock->target = nullptr;
        RefBlock* b = refBlock;
        // Cleared so that a repeated call, as from the destructor, does not release the hold
        // twice.
        refBlock = nullptr;
        ReleaseRefBlock(b);
    }
}

void ReleaseRefBlock(RefBlock* b) {
    if (--b->count == 0) {
        b->~RefBlock();
        Recycler::Free(b, sizeof(RefBlock));
    }
}

} // namespace Engine

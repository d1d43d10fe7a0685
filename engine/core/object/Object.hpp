#pragma once
#include "engine/core/object/Recycler.hpp"
#include "engine/core/reflect/TypeInfo.hpp"

#include <cstdint>
#include <string>

namespace Engine {

// Shared by an object and the weak handles to it; the object clears `target`
// when it is destroyed. Engine objects live on the main thread, so the count
// is not atomic.
struct RefBlock {
    Object* target = nullptr;
    uint32_t count = 0;
};

// Base of everything the engine owns and names: scene objects, components,
// object templates and data assets.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The memory of destroyed objects is taken again by new ones of the same
    // size (see Recycler): making and destroying clones goes to the heap only
    // until the blocks they need have been freed once.
    FF_RECYCLED_MEMORY

    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const { return StaticType(); }
    template <class FfBase> static void DescribeType(TypeBuilder<Object, FfBase>& t);

    int64_t GetInstanceID() const { return instanceId; }
    virtual const std::string& GetName() const { return name; }
    virtual void SetName(const std::string& n);
    // The text form used in messages: "Name (Full.Type.Name)".
    virtual std::string ToString() const;

    // False once the engine has destroyed the object (the memory may already
    // be gone for raw pointers; use Ref<T> for anything that can outlive it).
    bool IsAlive() const { return !destroyed; }

    RefBlock* AcquireRefBlock();

    // Registry casts: this object as a T (a class or interface), or none.
    template <class T> T* As() {
        const TypeInfo& t = GetType();
        return static_cast<T*>(t.Cast(t.FromObject(this), T::StaticType()));
    }
    void* As(const TypeInfo& target) {
        const TypeInfo& t = GetType();
        return t.Cast(t.FromObject(this), target);
    }
    bool Is(const TypeInfo& target) const { return GetType().Is(target); }

protected:
    std::string name;

private:
    friend class World;
    friend class GameObject;
    void MarkDestroyed();

    int64_t instanceId;
    RefBlock* refBlock = nullptr;
    bool destroyed = false;
};

void ReleaseRefBlock(RefBlock* b);

// Weak handle: reads as none once its target is destroyed. T may be a class
// derived from Object or an interface registered in the type registry.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // From an object pointer of a class derived from Object.
    template <class U,
              class = std::enable_if_t<std::is_base_of_v<Object, U> && std::is_convertible_v<U*, T*>>>
    Ref(U* p) {
        if (p)
            Set(p->AcquireRefBlock(), p);
    }
    // From an object and its view as T (the caller did the cast).
    Ref(Object* o, T* p) {
        if (o && p)
            Set(o->AcquireRefBlock(), p);
    }
    Ref(const Ref& r) { Set(r.block, r.ptr); }
    Ref(Ref&& r) noexcept : block(r.block), ptr(r.ptr) {
        r.block = nullptr;
        r.ptr = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> Ref(const Ref<U>& r) {
        Set(r.block, static_cast<T*>(r.ptr));
    }
    ~Ref() { Drop(); }
    Ref& operator=(const Ref& r) {
        if (this != &r) {
            RefBlock* b = r.block;
            T* p = r.ptr;
            if (b)
                ++b->count;
            Drop();
            block = b;
            ptr = p;
        }
        return *this;
    }
    Ref& operator=(Ref&& r) noexcept {
        if (this != &r) {
            Drop();
            block = r.block;
            ptr = r.ptr;
            r.block = nullptr;
            r.ptr = nullptr;
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Drop();
        return *this;
    }

    // Builds a handle to any object as T through the registry; none when the
    // object is not a T.
    static Ref FromObject(Object* o) {
        Ref r;
        r.ResetFromObject(o);
        return r;
    }
    bool ResetFromObject(Object* o) {
        Drop();
        if (!o)
            return true;
        T* p = o->template As<T>();
        if (!p)
            return false;
        Set(o->AcquireRefBlock(), p);
        return true;
    }

    T* Get() const { return (block && block->target) ? ptr : nullptr; }
    Object* GetObject() const { return block ? block->target : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    // Two handles are equal when they lead to the same live object (or both none).
    template <class U> bool operator==(const Ref<U>& o) const { return GetObject() == o.GetObject(); }
    bool operator==(const T* p) const { return Get() == p; }

private:
    template <class U> friend class Ref;
    void Set(RefBlock* b, T* p) {
        block = b;
        ptr = p;
        if (block)
            ++block->count;
    }
    void Drop() {
        if (block)
            ReleaseRefBlock(block);
        block = nullptr;
        ptr = nullptr;
    }
    RefBlock* block = nullptr;
    T* ptr = nullptr;
};

} // namespace Engine

#pragma once
// The type registry: one static TypeInfo per class, interface, settings record
// and data asset. Scene loading, cloning, the container and diagnostics all read
// this one description. Type identity is the address of the TypeInfo.
//
// Declaring a class:
//
//   class Obstacle : public Engine::Behaviour, public IThrowable {
//       FF_OBJECT(Obstacle)
//   public:
//       float Speed = 1;
//   };
//
//   // Obstacle.cpp
//   FF_TYPE(Game::Obstacle, "Game.Obstacle", Engine::Behaviour) {
//       t.Implements<IThrowable>().Field("Speed", &Obstacle::Speed);
//   }
//
// Interfaces use FF_INTERFACE(I) in the class and FF_INTERFACE_TYPE(I, "Full.Name")
// with t.Extends<...>() in the source file named after their header; records
// that are not objects use FF_STRUCT(S) and FF_STRUCT_TYPE(S, "Full.Name").

#include "engine/core/util/Math.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Engine {

class Object;
class TypeInfo;
template <class T> class Ref;
template <class C, class B> class TypeBuilder;

enum class Visibility { Public, Protected, Private };

// ---------------------------------------------------------------------------
// Enumerations: a name table per enum class, for stored and shown names.
struct EnumInfo {
    std::string fullName;
    std::vector<std::pair<std::string, int64_t>> values;
    const std::string* NameOf(int64_t v) const;
    bool ValueOf(std::string_view name, int64_t& out) const;
};
template <class E> struct EnumTraits; // specialised by FF_ENUM

// ---------------------------------------------------------------------------
// Value types of settings fields, type erased so that JSON reading, writing and
// cloning are written once, in the engine, for every field of every class.
struct ValueType {
    enum class Kind {
        Bool,
        Int,
        Int64,
        Float,
        Double,
        String,
        Vec2,
        Vec3,
        Vec4,
        Quat,
        Color,
        Enum,
        Ref,
        List,
        Struct
    };
    Kind kind = Kind::Int;
    const char* cppName = "";
    const TypeInfo* (*refTarget)() = nullptr; // Ref: the referenced type; Struct: the record type
    const EnumInfo* enumInfo = nullptr;       // Enum
    const ValueType* element = nullptr;       // List
    // Enum
    int64_t (*enumGet)(const void*) = nullptr;
    void (*enumSet)(void*, int64_t) = nullptr;
    // Ref: read the referenced object, write a reference to an object (the registry
    // casts it to the target type; an object of another type writes none).
    Object* (*refGet)(const void*) = nullptr;
    bool (*refSet)(void*, Object*) = nullptr;
    // List
    size_t (*listSize)(const void*) = nullptr;
    void (*listResize)(void*, size_t) = nullptr;
    void* (*listAt)(void*, size_t) = nullptr;
    // Plain assignment for every kind but Ref, List and Struct.
    void (*assign)(void* dst, const void* src) = nullptr;
};

template <class T, class = void> struct ValueTypeOf; // below

// ---------------------------------------------------------------------------
// Settings fields: public configuration read from scene files and copied by cloning.
struct FieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    bool readable = true;
    bool writable = true;
    const TypeInfo* owner = nullptr;
    void* (*address)(void* self, const void* member) = nullptr; // self is a pointer of the owner type
    std::shared_ptr<const void> member;                         // the pointer-to-member, boxed
    // Allowed values of a number field read from a file (Range): counts get a
    // sane bound, so a typo cannot make the game build millions of objects.
    bool ranged = false;
    double minValue = 0, maxValue = 0;
    void* Address(void* self) const { return address(self, member.get()); }
};

// ---------------------------------------------------------------------------
// Public methods that scene data may bind to widget events by name (a button's
// click calls MenuView.StartClick). Taking nothing, a float or an int.
struct MethodInfo {
    enum class Params { None, Float, Int };
    std::string name;
    Params params = Params::None;
    const TypeInfo* owner = nullptr;
    // self is a pointer of the owner type; the one matching `params` is set.
    std::function<void(void* self)> call;
    std::function<void(void* self, float)> callFloat;
    std::function<void(void* self, int)> callInt;
};

// ---------------------------------------------------------------------------
// Injection points ([Inject] fields) of a class level.
enum class InjectKind { Single, Array, Collection };

struct InjectPoint {
    std::string name;
    Visibility visibility = Visibility::Private;
    InjectKind kind = InjectKind::Single;
    const TypeInfo* owner = nullptr;
    // Single: the declared type; Array and Collection: the element type.
    const TypeInfo* (*valueType)() = nullptr;
    // self is a pointer of the owner type; values are pointers of valueType.
    std::function<void(void* self, void* value)> setSingle;
    std::function<void(void* self, const std::vector<void*>& values)> setMany;
    std::function<void(void* self)> clear;
    std::function<void*(void* self)> getSingle;
};

// ---------------------------------------------------------------------------
class TypeInfo {
public:
    enum class Category { Class, Interface, Struct };

    const std::string& FullName() const { return fullName; }
    const std::string& Name() const { return shortName; }
    Category GetCategory() const { return category; }
    bool IsInterface() const { return category == Category::Interface; }
    bool IsAbstract() const { return abstract; }

    const TypeInfo* BaseClass() const { return baseClass; }
    // Interfaces declared by this class or interface itself.
    const std::vector<const TypeInfo*>& DeclaredInterfaces() const { return declaredInterfaces; }
    // Every interface the type implements: its own, its base classes', and the
    // interfaces those extend; each once, in a stable order.
    const std::vector<const TypeInfo*>& AllInterfaces() const;
    // Whether this type is `other`, derives from it or implements it.
    bool Is(const TypeInfo& other) const;
    template <class T> bool Is() const { return Is(T::StaticType()); }

    // The singleton mark carried by the class itself (not inherited).
    bool HasOwnSingletonMark() const { return singletonMark; }
    // Post-resolve dependency lists: whether this level carries the mark, and its types.
    bool HasOwnPostResolveMark() const { return postResolveMark; }
    const std::vector<const TypeInfo*>& OwnPostResolveDependencies() const { return postResolveDependencies; }

    const std::vector<InjectPoint>& OwnInjectPoints() const { return injectPoints; }
    const std::vector<FieldInfo>& OwnFields() const { return fields; }
    // Settings of this level and every base level, base first (gathered once).
    const std::vector<const FieldInfo*>& AllFields() const;
    const FieldInfo* FindField(std::string_view name) const;
    const std::vector<MethodInfo>& OwnMethods() const { return methods; }
    // A bindable method of this class or a base class, by exact name; none when there is none.
    const MethodInfo* FindMethod(std::string_view name) const;

    // Factory: a new instance for concrete classes and structs with a default
    // constructor; none otherwise. Objects are returned as Object*, records as void*.
    bool CanCreate() const { return static_cast<bool>(factory); }
    std::unique_ptr<Object> CreateObject() const;
    void* CreateRaw() const; // structs and non-object classes; free with DestroyRaw
    void DestroyRaw(void* p) const;

    // From a pointer of this type to a pointer of `target` (a base class or an
    // interface); none when this type is not a `target`.
    void* Cast(void* self, const TypeInfo& target) const;
    // From an Object* of this (most derived) type to this type's own pointer.
    void* FromObject(Object* o) const { return fromObject ? fromObject(o) : nullptr; }
    Object* ToObject(void* self) const { return toObject ? toObject(self) : nullptr; }

    // Engine hooks a Behaviour overrides; the engine dispatches only to these.
    struct Hooks {
        bool start = false, update = false, lateUpdate = false, fixedUpdate = false;
    };
    const Hooks& GetHooks() const { return hooks; }

    // Facts another layer derives from the type alone (a container's bean
    // types, its injection plan): made once per type by `F(const TypeInfo&)`
    // on the first ask from any thread, then kept with the type for good.
    template <class F> const F& Facts() const;

    // Registry lookups by full dotted name or by short name (when unique).
    static const TypeInfo* Find(std::string_view name);
    // The registered type of a polymorphic C++ class (typeid of the object), so that
    // objects that are no engine objects can be handled by their concrete class.
    static const TypeInfo* FindByCppType(const std::type_info& cppType);
    static std::vector<const TypeInfo*> All();

    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

private:
    template <class C, class B> friend class TypeBuilder;
    friend struct TypeRegistrar;
    TypeInfo() = default;
    // Fills the interface and "is" caches once, when the type is built, so that
    // reading a type later never writes (types are read from every thread).
    void Finalize() const;

    struct Parent {
        const TypeInfo* (*type)();
        void* (*up)(void*);
    };

    std::string fullName, shortName;
    Category category = Category::Class;
    bool abstract = false;
    const TypeInfo* baseClass = nullptr;
    void* (*upToBase)(void*) = nullptr;
    std::vector<const TypeInfo*> declaredInterfaces;
    std::vector<Parent> parents; // base class first, then declared interfaces
    bool singletonMark = false;
    bool postResolveMark = false;
    std::vector<const TypeInfo*> postResolveDependencies;
    std::vector<InjectPoint> injectPoints;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::function<void*()> factory;
    const std::type_info* cppType = nullptr; // polymorphic classes only
    void (*destroyRaw)(void*) = nullptr;
    void* (*fromObject)(Object*) = nullptr;
    Object* (*toObject)(void*) = nullptr;
    Hooks hooks;
    mutable std::vector<const TypeInfo*> allInterfaces;
    mutable bool allInterfacesReady = false;
    // Gathered on first use, which scene files read on a worker may share.
    mutable std::vector<const FieldInfo*> allFields;
    mutable std::atomic<bool> allFieldsReady{false};
    mutable std::unordered_set<const TypeInfo*> isSet;
    // Every base and interface with the upcasts that lead to it (the path
    // Cast takes), sorted by target: found once, when the type is built.
    struct CastRoute {
        const TypeInfo* target;
        uint32_t first, count; // in castHops
    };
    mutable std::vector<CastRoute> castRoutes;
    mutable std::vector<void* (*)(void*)> castHops;
    void FindRoute(const TypeInfo& target, std::vector<void* (*)(void*)>& hops) const;
    // The facts of other layers, by kind (see Facts).
    static constexpr size_t MaxFactKinds = 8;
    static size_t NextFactKind();
    template <class F> static size_t FactKind() {
        static const size_t kind = NextFactKind();
        return kind;
    }
    mutable std::atomic<const void*> facts[MaxFactKinds] = {};
};

template <class F> const F& TypeInfo::Facts() const {
    std::atomic<const void*>& slot = facts[FactKind<F>()];
    if (const void* known = slot.load(std::memory_order_acquire))
        return *static_cast<const F*>(known);
    // Made outside any lock (facts of a type may ask for those of its bases);
    // of two threads making them at once, the first to store wins.
    const F* made = new F(*this);
    const void* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete made;
        return *static_cast<const F*>(expected);
    }
    return *made;
}

// Makes a type known by name. Run once per type at static initialisation.
struct TypeRegistrar {
    explicit TypeRegistrar(const TypeInfo& (*get)());
};

} // namespace Engine

// ---------------------------------------------------------------------------
// Declaration macros (inside the class body).
// The describing body of FF_TYPE is a member (it names private fields).
#define FF_DESCRIBED_BY_BUILDER(Class)                                                                       \
    template <class, class> friend class ::Engine::TypeBuilder;                                              \
    template <class FfBase> static void DescribeType(::Engine::TypeBuilder<Class, FfBase>& t);

#define FF_OBJECT(Class)                                                                                     \
    FF_DESCRIBED_BY_BUILDER(Class)                                                                           \
                                                                                                             \
public:                                                                                                      \
    static const ::Engine::TypeInfo& StaticType();                                                           \
    const ::Engine::TypeInfo& GetType() const override {                                                     \
        return StaticType();                                                                                 \
    }                                                                                                        \
                                                                                                             \
private:

#define FF_INTERFACE(Class)                                                                                  \
    FF_DESCRIBED_BY_BUILDER(Class)                                                                           \
                                                                                                             \
public:                                                                                                      \
    static const ::Engine::TypeInfo& StaticType();                                                           \
                                                                                                             \
private:

#define FF_STRUCT(Class)                                                                                     \
    static const ::Engine::TypeInfo& StaticType();                                                           \
    FF_DESCRIBED_BY_BUILDER(Class)

#define FF_CAT_(a, b) a##b
#define FF_CAT(a, b) FF_CAT_(a, b)

// Definition macros (in one source file). Each is the head of the body that
// describes the type through its builder `t`, as a function body reads:
//   FF_TYPE(Coin, "Game.Coin", Behaviour) { t.Field("Value", &Coin::Value); }
//   FF_INTERFACE_TYPE(ICoinSink, "Game.ICoinSink") { t.Extends<IBean>(); }
// The formatter reads the head as a function's, so it needs no macro list.
// Interfaces register in the source file named after the header that
// declares them.
#define FF_TYPE(T_, FullName, Base)                                                                          \
    FF_TYPE_DEFINE_(T_, Base, FullName, Class, FF_CAT(ffTypeRegistrar_, __COUNTER__))
#define FF_INTERFACE_TYPE(T_, FullName)                                                                      \
    FF_TYPE_DEFINE_(T_, void, FullName, Interface, FF_CAT(ffTypeRegistrar_, __COUNTER__))
#define FF_STRUCT_TYPE(T_, FullName)                                                                         \
    FF_TYPE_DEFINE_(T_, void, FullName, Struct, FF_CAT(ffTypeRegistrar_, __COUNTER__))

#define FF_TYPE_DEFINE_(T_, Base, FullName, Cat, Registrar)                                                  \
    template <> void T_::DescribeType<Base>(::Engine::TypeBuilder<T_, Base>&);                               \
    static const ::Engine::TypeRegistrar Registrar(&T_::StaticType);                                         \
    const ::Engine::TypeInfo& T_::StaticType() {                                                             \
        static const ::Engine::TypeInfo* const info = [] {                                                   \
            ::Engine::TypeBuilder<T_, Base> t(FullName, ::Engine::TypeInfo::Category::Cat);                  \
            DescribeType<Base>(t);                                                                           \
            return &t.Build();                                                                               \
        }();                                                                                                 \
        return *info;                                                                                        \
    }                                                                                                        \
    template <> void T_::DescribeType<Base>([[maybe_unused]] ::Engine::TypeBuilder<T_, Base> & t)

// Enum name table, at namespace scope in a header (outside any namespace):
//   FF_ENUM(Game::WayState, "Game.WayState", {"Eject", 0}, {"Line", 1})
#define FF_ENUM(Enum, FullName, ...)                                                                         \
    template <> struct Engine::EnumTraits<Enum> {                                                            \
        static const ::Engine::EnumInfo& Info() {                                                            \
            static const ::Engine::EnumInfo info{FullName, {__VA_ARGS__}};                                   \
            return info;                                                                                     \
        }                                                                                                    \
    };

// The builder the definition macros describe a type with.
#include "engine/core/reflect/TypeBuilder.hpp"

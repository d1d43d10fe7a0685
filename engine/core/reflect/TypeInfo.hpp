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
};

// Makes a type known by name. Run once per type at static initialisation.
struct TypeRegistrar {
    explicit TypeRegistrar(const TypeInfo& (*get)());
};

// ---------------------------------------------------------------------------
// Value type traits.
namespace detail {
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Element = T; };
template <class T, class = void> struct HasStaticType : std::false_type {};
template <class T> struct HasStaticType<T, std::void_t<decltype(T::StaticType())>> : std::true_type {};
template <class T, class = void> struct HasEnumTraits : std::false_type {};
template <class T> struct HasEnumTraits<T, std::void_t<decltype(EnumTraits<T>::Info())>> : std::true_type {};

template <class T> void Assign(void* d, const void* s) {
    *static_cast<T*>(d) = *static_cast<const T*>(s);
}
template <class T> const ValueType* Plain(ValueType::Kind k, const char* name) {
    static const ValueType v = [&] {
        ValueType t;
        t.kind = k;
        t.cppName = name;
        t.assign = &Assign<T>;
        return t;
    }();
    return &v;
}
} // namespace detail

template <class T, class> struct ValueTypeOf {
    static const ValueType* Get() {
        using K = ValueType::Kind;
        if constexpr (std::is_same_v<T, bool>)
            return detail::Plain<T>(K::Bool, "bool");
        else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int32_t>)
            return detail::Plain<T>(K::Int, "int");
        else if constexpr (std::is_same_v<T, int64_t>)
            return detail::Plain<T>(K::Int64, "long");
        else if constexpr (std::is_same_v<T, float>)
            return detail::Plain<T>(K::Float, "float");
        else if constexpr (std::is_same_v<T, double>)
            return detail::Plain<T>(K::Double, "double");
        else if constexpr (std::is_same_v<T, std::string>)
            return detail::Plain<T>(K::String, "string");
        else if constexpr (std::is_same_v<T, glm::vec2>)
            return detail::Plain<T>(K::Vec2, "Vector2");
        else if constexpr (std::is_same_v<T, glm::vec3>)
            return detail::Plain<T>(K::Vec3, "Vector3");
        else if constexpr (std::is_same_v<T, glm::vec4>)
            return detail::Plain<T>(K::Vec4, "Vector4");
        else if constexpr (std::is_same_v<T, glm::quat>)
            return detail::Plain<T>(K::Quat, "Quaternion");
        else if constexpr (std::is_same_v<T, Color>)
            return detail::Plain<T>(K::Color, "Color");
        else if constexpr (std::is_enum_v<T> && detail::HasEnumTraits<T>::value) {
            static const ValueType v = [] {
                ValueType t;
                t.kind = K::Enum;
                t.cppName = "enum";
                t.enumInfo = &EnumTraits<T>::Info();
                t.enumGet = [](const void* p) -> int64_t {
                    return static_cast<int64_t>(*static_cast<const T*>(p));
                };
                t.enumSet = [](void* p, int64_t x) { *static_cast<T*>(p) = static_cast<T>(x); };
                t.assign = &detail::Assign<T>;
                return t;
            }();
            return &v;
        } else if constexpr (detail::IsRef<T>::value) {
            using Target = typename detail::IsRef<T>::Target;
            static const ValueType v = [] {
                ValueType t;
                t.kind = K::Ref;
                t.cppName = "Ref";
                t.refTarget = [] { return &Target::StaticType(); };
                t.refGet = [](const void* p) -> Object* { return static_cast<const T*>(p)->GetObject(); };
                t.refSet = [](void* p, Object* o) -> bool { return static_cast<T*>(p)->ResetFromObject(o); };
                return t;
            }();
            return &v;
        } else if constexpr (detail::IsVector<T>::value) {
            using E = typename detail::IsVector<T>::Element;
            static const ValueType v = [] {
                ValueType t;
                t.kind = K::List;
                t.cppName = "List";
                t.element = ValueTypeOf<E>::Get();
                t.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
                t.listResize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
                t.listAt = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
                return t;
            }();
            return &v;
        } else if constexpr (detail::HasStaticType<T>::value && !std::is_polymorphic_v<T>) {
            static const ValueType v = [] {
                ValueType t;
                t.kind = K::Struct;
                t.cppName = "struct";
                t.refTarget = [] { return &T::StaticType(); };
                return t;
            }();
            return &v;
        } else {
            static_assert(sizeof(T) == 0,
                          "type cannot be a settings field: register it (FF_STRUCT/FF_ENUM) or use Ref<T>");
            return nullptr;
        }
    }
};

// ---------------------------------------------------------------------------
namespace detail {
template <class T> struct InjectTraits { static constexpr bool valid = false; };
template <class T> struct InjectTraits<T*> {
    static constexpr bool valid = true;
    static constexpr InjectKind kind = InjectKind::Single;
    using Element = T;
};
template <class T> struct InjectTraits<std::vector<T*>> {
    static constexpr bool valid = true;
    static constexpr InjectKind kind = InjectKind::Array;
    using Element = T;
};
template <class T> struct InjectTraits<std::list<T*>> {
    static constexpr bool valid = true;
    static constexpr InjectKind kind = InjectKind::Collection;
    using Element = T;
};

template <class C, class B> void* UpCast(void* p) {
    return static_cast<B*>(static_cast<C*>(p));
}
} // namespace detail

class Behaviour;

// Builder used by the FF_TYPE family of macros.
template <class C, class B> class TypeBuilder {
public:
    TypeBuilder(const char* fullName, TypeInfo::Category category) : info(new TypeInfo()) {
        info->fullName = fullName;
        const std::string_view n(fullName);
        const auto dot = n.rfind('.');
        info->shortName = std::string(dot == std::string_view::npos ? n : n.substr(dot + 1));
        info->category = category;
        info->abstract = std::is_abstract_v<C>;
        if constexpr (std::is_polymorphic_v<C>)
            info->cppType = &typeid(C);
        if constexpr (!std::is_void_v<B>) {
            info->baseClass = &B::StaticType();
            info->upToBase = &detail::UpCast<C, B>;
            info->parents.push_back({[] { return &B::StaticType(); }, &detail::UpCast<C, B>});
        }
        if constexpr (std::is_base_of_v<Object, C>) {
            info->fromObject = [](Object* o) -> void* { return static_cast<C*>(o); };
            info->toObject = [](void* p) -> Object* { return static_cast<C*>(p); };
            if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
                info->factory = []() -> void* { return static_cast<Object*>(new C()); };
        } else if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
            info->factory = []() -> void* { return new C(); };
            info->destroyRaw = [](void* p) { delete static_cast<C*>(p); };
        }
        SetHooks();
    }

    template <class... I> TypeBuilder& Implements() {
        (AddInterface<I>(), ...);
        return *this;
    }
    template <class... I> TypeBuilder& Extends() { return Implements<I...>(); }

    TypeBuilder& Singleton() {
        info->singletonMark = true;
        return *this;
    }

    template <class... D> TypeBuilder& PostResolveDependency() {
        info->postResolveMark = true;
        (info->postResolveDependencies.push_back(&D::StaticType()), ...);
        return *this;
    }

    template <class T> TypeBuilder& Field(const char* name, T C::*member, bool writable = true) {
        FieldInfo f;
        f.name = name;
        f.type = ValueTypeOf<T>::Get();
        f.writable = writable;
        f.owner = nullptr; // set in Build
        f.member = std::make_shared<T C::*>(member);
        f.address = [](void* self, const void* m) -> void* {
            return &(static_cast<C*>(self)->*(*static_cast<T C::*const*>(m)));
        };
        info->fields.push_back(std::move(f));
        return *this;
    }
    // Bounds of the number field declared just before, checked when files are read.
    TypeBuilder& Range(double minValue, double maxValue) {
        FieldInfo& f = info->fields.back();
        f.ranged = true;
        f.minValue = minValue;
        f.maxValue = maxValue;
        return *this;
    }

    TypeBuilder& Method(const char* name, void (C::*m)()) {
        MethodInfo mi;
        mi.name = name;
        mi.call = [m](void* self) { (static_cast<C*>(self)->*m)(); };
        info->methods.push_back(std::move(mi));
        return *this;
    }
    TypeBuilder& Method(const char* name, void (C::*m)(float)) {
        MethodInfo mi;
        mi.name = name;
        mi.params = MethodInfo::Params::Float;
        mi.callFloat = [m](void* self, float v) { (static_cast<C*>(self)->*m)(v); };
        info->methods.push_back(std::move(mi));
        return *this;
    }
    TypeBuilder& Method(const char* name, void (C::*m)(int)) {
        MethodInfo mi;
        mi.name = name;
        mi.params = MethodInfo::Params::Int;
        mi.callInt = [m](void* self, int v) { (static_cast<C*>(self)->*m)(v); };
        info->methods.push_back(std::move(mi));
        return *this;
    }

    template <class T>
    TypeBuilder& Inject(const char* name, T C::*member, Visibility visibility = Visibility::Private) {
        using Tr = detail::InjectTraits<T>;
        static_assert(Tr::valid,
                      "an [Inject] field is a T*, a std::vector<T*> (array) or a std::list<T*> (collection)");
        using E = typename Tr::Element;
        InjectPoint p;
        p.name = name;
        p.visibility = visibility;
        p.kind = Tr::kind;
        p.valueType = [] { return &E::StaticType(); };
        if constexpr (Tr::kind == InjectKind::Single) {
            p.setSingle = [member](void* self, void* v) {
                static_cast<C*>(self)->*member = static_cast<E*>(v);
            };
            p.getSingle = [member](void* self) -> void* { return static_cast<C*>(self)->*member; };
            p.clear = [member](void* self) { static_cast<C*>(self)->*member = nullptr; };
        } else {
            p.setMany = [member](void* self, const std::vector<void*>& vs) {
                T out;
                for (void* v : vs)
                    out.push_back(static_cast<E*>(v));
                static_cast<C*>(self)->*member = std::move(out);
            };
            p.clear = [member](void* self) { static_cast<C*>(self)->*member = T{}; };
        }
        info->injectPoints.push_back(std::move(p));
        return *this;
    }

    const TypeInfo& Build() {
        for (auto& f : info->fields)
            f.owner = info;
        for (auto& m : info->methods)
            m.owner = info;
        for (auto& p : info->injectPoints)
            p.owner = info;
        info->Finalize();
        return *info;
    }

private:
    template <class I> void AddInterface() {
        static_assert(std::is_base_of_v<I, C>, "a type can only implement interfaces it derives from");
        info->declaredInterfaces.push_back(&I::StaticType());
        info->parents.push_back({[] { return &I::StaticType(); }, &detail::UpCast<C, I>});
    }
    // A behaviour gets per-frame calls only for the hooks its class overrides.
    // A hook that cannot be named (overloaded, say) counts as overridden.
    void SetHooks() {
        auto& h = info->hooks;
        if constexpr (requires { &C::Start; })
            h.start = !std::is_same_v<decltype(&C::Start), void (Behaviour::*)()>;
        else
            h.start = true;
        if constexpr (requires { &C::Update; })
            h.update = !std::is_same_v<decltype(&C::Update), void (Behaviour::*)()>;
        else
            h.update = true;
        if constexpr (requires { &C::LateUpdate; })
            h.lateUpdate = !std::is_same_v<decltype(&C::LateUpdate), void (Behaviour::*)()>;
        else
            h.lateUpdate = true;
        if constexpr (requires { &C::FixedUpdate; })
            h.fixedUpdate = !std::is_same_v<decltype(&C::FixedUpdate), void (Behaviour::*)()>;
        else
            h.fixedUpdate = true;
    }

    TypeInfo* info; // lives for the whole process, like every type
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

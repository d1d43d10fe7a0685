/*
 * Turns C++ types and member pointers into type-erased records that other code can use without
 * knowing the class. ValueTypeOf yields one static table of function pointers per field type, and
 * InjectTraits sorts injected members by container. The builder's constructor allocates a TypeInfo
 * and fills in names, base class, casts, factory and hooks; the chained calls then append fields,
 * methods, interfaces and injection points. Build must come last, because it stamps the owner on
 * each record and computes the caches, which later additions would miss.
 */
#pragma once
// How a registration describes its type: the value types of fields (numbers,
// vectors, colours, enums, references, lists and records), injection points
// and the builder that FF_TYPE's body calls (t.Field, t.Implements, t.Inject,
// ...). Included by TypeInfo.hpp; the registry's model is there.
#include "engine/core/reflect/TypeInfo.hpp"

#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Engine {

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
    // The static is per T, not per argument: the first call fixes kind and name, so a given T must
    // come with the same pair each time.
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
        // The first matching branch wins and the others are not instantiated for this T, so the
        // lambdas below may use members that only their own kind of T has.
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
                // The number is cast as it is, without a look at the name table, so the caller has
                // to validate it.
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
                // Kept as a function so that the target is described only when somebody asks.
                // Calling StaticType() here would run while the owning class is still being
                // described, and two classes holding a Ref to each other would re-enter their own
                // static initialisation.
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
                // Resolved at once, one vector layer per step: a vector of vectors of float gives
                // List, List, Float. A record may still hold a vector of itself, since the Struct
                // branch puts off its StaticType() call.
                t.element = ValueTypeOf<E>::Get();
                t.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
                t.listResize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
                // The index is not checked, and the pointer holds only until the next listResize,
                // which may move the elements.
                t.listAt = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
                return t;
            }();
            return &v;
        } else if constexpr (detail::HasStaticType<T>::value && !std::is_polymorphic_v<T>) {
            // A class with virtual functions does not get here but ends at the assertion below, so
            // polymorphic objects are held through Ref, not by value.
            static const ValueType v = [] {
                ValueType t;
                t.kind = K::Struct;
                t.cppName = "struct";
                t.refTarget = [] { return &T::StaticType(); };
                return t;
            }();
            return &v;
        } else {
            // The condition depends on T, so it fires only when this branch is really
            // instantiated.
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

// The void* must hold exactly a C*. The typed cast matters with several bases: if B starts 48
// bytes into C, address 1000 becomes 1048, while passing the void* on unchanged would leave it
// pointing at the wrong part.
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
        // "Game.Coin" has its last dot at 4 and gives "Coin"; a name without a dot serves as both.
        const auto dot = n.rfind('.');
        info->shortName = std::string(dot == std::string_view::npos ? n : n.substr(dot + 1));
        info->category = category;
        info->abstract = std::is_abstract_v<C>;
        if constexpr (std::is_polymorphic_v<C>)
            info->cppType = &typeid(C);
        if constexpr (!std::is_void_v<B>) {
            // This call builds the base class first, so its caches are complete by the time
            // Finalize of this type relies on them.
            info->baseClass = &B::StaticType();
            info->upToBase = &detail::UpCast<C, B>;
            // Being pushed in the constructor puts the base ahead of the interfaces, and FindRoute
            // tries parents in that order.
            info->parents.push_back({[] { return &B::StaticType(); }, &detail::UpCast<C, B>});
        }
        if constexpr (std::is_base_of_v<Object, C>) {
            info->fromObject = [](Object* o) -> void* { return static_cast<C*>(o); };
            info->toObject = [](void* p) -> Object* { return static_cast<C*>(p); };
            // The result is converted to Object* before it becomes void*, because CreateObject
            // casts it back to Object*; a C* would be wrong wherever Object is not at the start of
            // C. Abstract classes and those without a public default constructor get no factory.
            if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
                info->factory = []() -> void* { return static_cast<Object*>(new C()); };
        } else if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
            // Here the void* is a C*, which is what destroyRaw needs to run the right destructor;
            // the two are set together.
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
        // Set apart from the list, so an empty call still leaves the mark. Each D is described
        // right here, so none of them may lead back to this type while it is being described.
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
        // A pointer to member cannot be converted to void*, so it is boxed on the heap; the
        // shared_ptr remembers how to delete it and lets copies of the FieldInfo share it. The
        // address lambda unboxes it as the same T C::*.
        f.member = std::make_shared<T C::*>(member);
        f.address = [](void* self, const void* m) -> void* {
            return &(static_cast<C*>(self)->*(*static_cast<T C::*const*>(m)));
        };
        info->fields.push_back(std::move(f));
        return *this;
    }
    // Bounds of the number field declared just before, checked when files are read.
    TypeBuilder& Range(double minValue, double maxValue) {
        // Applies to the last field pushed, so at least one Field call must come first:
        // Field("Count", ...).Range(1, 64) bounds Count alone.
        FieldInfo& f = info->fields.back();
        f.ranged = true;
        f.minValue = minValue;
        f.maxValue = maxValue;
        return *this;
    }

    // The overload is chosen by the exact signature, so const methods and ones that return a value
    // do not match. Only the function that fits params is filled; the other two stay empty, and
    // calling an empty std::function throws.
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
        // Put off like refTarget, so classes may inject each other.
        p.valueType = [] { return &E::StaticType(); };
        if constexpr (Tr::kind == InjectKind::Single) {
            p.setSingle = [member](void* self, void* v) {
                // The value must already be an E*, cast through the registry if need be; no
                // adjustment happens here. The field does not own what it points to.
                static_cast<C*>(self)->*member = static_cast<E*>(v);
            };
            p.getSingle = [member](void* self) -> void* { return static_cast<C*>(self)->*member; };
            p.clear = [member](void* self) { static_cast<C*>(self)->*member = nullptr; };
        } else {
            p.setMany = [member](void* self, const std::vector<void*>& vs) {
                // Filled aside and then moved in, so the old contents are replaced rather than
                // extended, the order of the values is kept, and an empty list empties the field.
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
        // Owners are stamped here in one go. From now on the vectors must not grow, since
        // AllFields and FindField hand out pointers to their elements.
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
        // The inheritance must also be public and unambiguous, or UpCast does not compile.
        static_assert(std::is_base_of_v<I, C>, "a type can only implement interfaces it derives from");
        info->declaredInterfaces.push_back(&I::StaticType());
        info->parents.push_back({[] { return &I::StaticType(); }, &detail::UpCast<C, I>});
    }
    // A behaviour gets per-frame calls only for the hooks its class overrides.
    // A hook that cannot be named (overloaded, say) counts as overridden.
    void SetHooks() {
        // A member pointer's type names the class that declares the member. If neither C nor a
        // class between it and Behaviour declares Start, &C::Start is a void (Behaviour::*)() and
        // the flag is false. If a class in between overrides it, the type names that class, so
        // inherited overrides count too.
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

// Reading values of registered fields from JSON: numbers checked before they
// are narrowed, references resolved within the file or to assets, and every
// error naming the file, object and field.
#include "engine/core/detail/AssetStore.hpp"
#include "engine/core/detail/FieldAccess.hpp"
#include "engine/core/detail/SceneParser.hpp"
#include "engine/core/detail/SceneReader.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <cctype>
#include <cmath>
#include <limits>

namespace Engine {

using json = nlohmann::json;

// Does not return: the readers below rely on the throw to stop them before a bad value is used,
// and some end in a call to it without a return statement. With all parts set the message reads
// like: level.json: object 'Root/Arm', field 'points[2]': expected a number.
void ParseContext::Fail(const std::string& what) const {
    std::string msg = file;
    if (!objectPath.empty())
        msg += ": object '" + Excerpt(objectPath, 200) + "'";
    if (!field.empty())
        msg += ", field '" + Excerpt(field, 200) + "'";
    msg += ": " + what;
    throw SceneFileError(msg);
}

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts matter: std::tolower is undefined for a negative char, which a UTF-8 byte can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Values are quoted in messages by a short excerpt: a value nested 100,000
// deep would overflow the stack if dumped whole, and a 5 MB token says no more
// than its start.
void AppendExcerpt(const json& j, std::string& out, int depth) {
    constexpr size_t MaxText = 80;
    constexpr int MaxDepth = 3;
    constexpr size_t MaxItems = 4;
    if (j.is_string()) {
        out += '"' + Excerpt(j.get_ref<const std::string&>(), 40) + '"';
        return;
    }
    if (!j.is_array() && !j.is_object()) {
        out += j.dump();
        return;
    }
    const bool array = j.is_array();
    out += array ? '[' : '{';
    // Stops the recursion: the outermost value has depth 0, so three levels are opened and a
    // non-empty container on the fourth shows as [...] or {...}.
    if (depth >= MaxDepth) {
        if (!j.empty())
            out += "...";
    } else {
        size_t n = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++n) {
            if (n)
                out += ", ";
            // The length is that of the whole excerpt, nested parts included, so deep and wide
            // values share one limit. It is tested before an item is added, so the last item may
            // run past it. Six short numbers come out as [1, 2, 3, 4, ...].
            if (n == MaxItems || out.size() > MaxText) {
                out += "...";
                break;
            }
            if (!array)
                out += '"' + Excerpt(it.key(), 40) + "\": ";
            AppendExcerpt(it.value(), out, depth + 1);
        }
    }
    out += array ? ']' : '}';
}

// Numbers are checked before they are narrowed: a count of 4294967298 must
// not become 2, nor a mass of 1e300 infinity.
float Number(const json& j, const ParseContext& c) {
    if (!j.is_number())
        c.Fail("expected a number, found " + Show(j));
    const double v = j.get<double>();
    // Written as a negated <= so that NaN, which fails every ordered comparison, is refused too.
    if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max())))
        c.Fail(Show(j) + " is out of range (a number between -3.4e38 and 3.4e38)");
    return static_cast<float>(v);
}

// Callers must pass lo <= 0 <= hi: the unsigned branch does not test lo, and a negative hi would
// turn into a huge limit in the cast.
int64_t Integer(const json& j, int64_t lo, int64_t hi, const ParseContext& c) {
    // Goes by how the number was written: 3.0 is a floating-point value to the JSON library and is
    // refused, though it is whole.
    if (!j.is_number_integer())
        c.Fail("expected an integer, found " + Show(j));
    // The parser stores non-negative integers as unsigned. Comparing those as uint64_t catches
    // 9223372036854775808, which would wrap to a negative number if read as int64_t first.
    const bool inRange = j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                                : j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
    if (!inRange)
        c.Fail(Show(j) + " is out of range (an integer from " + std::to_string(lo) + " to " +
               std::to_string(hi) + ")");
    return j.get<int64_t>();
}

template <int N> glm::vec<N, float> Vec(const json& j, const ParseContext& c) {
    if (!j.is_array() || j.size() != static_cast<size_t>(N))
        c.Fail("expected an array of " + std::to_string(N) + " numbers, found " + Show(j));
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i)
        v[i] = Number(j[static_cast<size_t>(i)], c);
    return v;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}

Color ReadColor(const json& j, const ParseContext& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {1, 1, 1, 1};
            // Each step takes the two digits after position i, which skips the '#'. For "#FF8000",
            // i = 2 reads '8' and '0', giving 128 / 255, about 0.5, for green. Seven characters
            // fill three channels and leave alpha at its initial 1; nine fill all four.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2 < s.size() ? i + 2 : i + 1]);
                if (hi < 0 || lo < 0)
                    c.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found " + Show(j));
                ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            return {ch[0], ch[1], ch[2], ch[3]};
        }
        c.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found " + Show(j));
    }
    // Array components are taken as given, with no scaling by 255 and no clamping to 0..1. A
    // missing alpha becomes 1.
    if (j.is_array() && (j.size() == 3 || j.size() == 4))
        return {Number(j[0], c), Number(j[1], c), Number(j[2], c), j.size() == 4 ? Number(j[3], c) : 1.0f};
    c.Fail("expected a colour ([r, g, b, a] or \"#RRGGBB\"), found " + Show(j));
}

// Turns the object a reference leads to into what the field can hold. A named component type is
// looked at first, so it applies even where the field would accept the object itself.
Object* SelectOn(GameObject* go, const TypeInfo& target, const std::string& componentType,
                 const ParseContext& c) {
    if (!componentType.empty()) {
        const TypeInfo* ct = TypeInfo::Find(componentType);
        if (!ct)
            c.Fail("unknown component type '" + Excerpt(componentType) + "' in reference");
        // Both tests are needed: the component must be of the type the reference names and also
        // fit the field.
        for (auto& comp : go->Components())
            if (comp->GetType().Is(*ct) && comp->GetType().Is(target))
                return comp.get();
        c.Fail("object '" + Excerpt(go->GetName()) + "' has no component of type " + Excerpt(componentType));
    }
    if (&target == &GameObject::StaticType() || &target == &Object::StaticType())
        return go;
    // With no type named, the first fitting component in the object's order is taken.
    for (auto& comp : go->Components())
        if (comp->GetType().Is(target))
            return comp.get();
    c.Fail("object '" + Excerpt(go->GetName()) + "' has no component of type " + target.FullName());
}

// Finds the target of a reference or fails; it does not return null. Text starting with '@' names
// an asset, anything else a path from a top-level object of the same file.
Object* ResolveRef(const std::string& s, const TypeInfo& target, const ParseContext& c) {
    if (!s.empty() && s[0] == '@') {
        const std::string name = s.substr(1);
        Object* o = c.world->Assets().Load(name, target);
        if (!o)
            c.Fail("no asset '" + Excerpt(name) + "' of type " + target.FullName());
        // An asset that is a game object goes through the same selection as a scene object, so a
        // component field can refer to it and receive its component.
        if (auto* go = dynamic_cast<GameObject*>(o))
            return SelectOn(go, target, "", c);
        return o;
    }
    // "Root/Arm/Hand:Camera" splits at the first colon into the path "Root/Arm/Hand" and the type
    // "Camera". The path then splits at its first slash: "Root" is matched against the top-level
    // objects and "Arm/Hand" is searched below it.
    std::string path = s, comp;
    if (auto colon = s.find(':'); colon != std::string::npos) {
        path = s.substr(0, colon);
        comp = s.substr(colon + 1);
    }
    const auto slash = path.find('/');
    const std::string rootName = path.substr(0, slash);
    GameObject* root = nullptr;
    int sameName = 0;
    if (c.roots)
        for (GameObject* r : *c.roots)
            if (r->GetName() == rootName) {
                // Keeps the first match but goes on counting, so that the error can say how many
                // share the name.
                root = root ? root : r;
                ++sameName;
            }
    // Picking the first would blame whatever that one lacks.
    if (sameName > 1)
        c.Fail("reference to '" + Excerpt(path) + "' is ambiguous: " + std::to_string(sameName) +
               " top-level objects are named '" + Excerpt(rootName) + "'");
    // A missing root and a missing child both leave go null and end in the same error.
    GameObject* go = root;
    if (go && slash != std::string::npos) {
        Transform* t = go->GetTransform()->Find(path.substr(slash + 1));
        go = t ? t->GetGameObject() : nullptr;
    }
    if (!go)
        c.Fail("reference to '" + Excerpt(path) + "': no such object in this file");
    return SelectOn(go, target, comp, c);
}

// Declared ahead because reading is recursive: ReadList calls it for each element, and ReadStruct
// reaches it through ReadField.
void ReadValue(const json& j, const ValueType& t, void* addr, ParseContext& c);

// Gives the shortest text that reads back as the same double: 0.1 stays "0.1", where
// std::to_string would give "0.100000".
std::string NumberText(double v) {
    std::string s = fmt::format("{}", v);
    return s;
}

// Walks the keys of the JSON, not the fields of the type, so a field the file leaves out keeps the
// value it had.
void ReadStruct(const json& j, const TypeInfo& type, void* self, ParseContext& c) {
    if (!j.is_object())
        c.Fail("expected an object for " + type.FullName() + ", found " + Show(j));
    const std::string outer = c.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = FindFieldLoose(type, it.key());
        // Extended before the lookup is judged, so that an unknown key is named in its own error:
        // "stats" becomes "stats.armour". The outer name is put back after the loop for the
        // caller's later messages.
        c.field = outer + "." + it.key();
        if (!f)
            c.Fail("unknown field of " + type.FullName());
        ReadField(it.value(), type, self, *f, c);
    }
    c.field = outer;
}

// Euler angles in degrees, or a quaternion [x, y, z, w].
glm::quat ReadRotation(const json& j, const ParseContext& c) {
    if (j.is_array() && j.size() == 3)
        return EulerDegrees(Vec<3>(j, c));
    if (j.is_array() && j.size() == 4) {
        const glm::vec4 v = Vec<4>(j, c);
        // The file puts w last, while the constructor is given it first. Normalizing lets the file
        // hold any scale: [0, 0, 2, 2] becomes about [0, 0, 0.707, 0.707].
        return glm::normalize(glm::quat(v.w, v.x, v.y, v.z));
    }
    c.Fail("expected Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w], found " + Show(j));
}

// A value's name, or its number when the table has it.
void ReadEnum(const json& j, const ValueType& t, void* addr, const ParseContext& c) {
    int64_t v = 0;
    if (j.is_string()) {
        if (!t.enumInfo->ValueOf(j.get<std::string>(), v))
            c.Fail("'" + Excerpt(j.get<std::string>()) + "' is not a value of " + t.enumInfo->fullName);
    } else if (j.is_number_integer()) {
        // The full range is allowed here, since the table decides what is valid; the call still
        // refuses unsigned values too large for int64_t.
        v = Integer(j, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), c);
        // A number must match an entry by itself: 3 is refused if the table has just 1 and 2. The
        // error lists the names with their numbers.
        if (!t.enumInfo->NameOf(v)) {
            std::string names;
            for (const auto& [n, value] : t.enumInfo->values)
                names += (names.empty() ? "" : ", ") + n + " = " + std::to_string(value);
            c.Fail(std::to_string(v) + " is not a value of " + t.enumInfo->fullName + " (" + names + ")");
        }
    } else
        c.Fail("expected a name of " + t.enumInfo->fullName + ", found " + Show(j));
    t.enumSet(addr, v);
}

void ReadRef(const json& j, const ValueType& t, void* addr, const ParseContext& c) {
    // A JSON null clears the reference and is no error, unlike a path that leads nowhere.
    if (j.is_null()) {
        t.refSet(addr, nullptr);
        return;
    }
    if (!j.is_string())
        c.Fail("expected a reference (\"Root/Child\", \"Root/Child:Type\" or \"@asset\"), found " + Show(j));
    const TypeInfo& target = *t.refTarget();
    Object* o = ResolveRef(j.get<std::string>(), target, c);
    // The setter has the last word on the type: an asset that is not a game object comes back from
    // ResolveRef without a check of its own there.
    if (!t.refSet(addr, o))
        c.Fail("'" + Excerpt(j.get<std::string>()) + "' is not a " + target.FullName());
}

void ReadList(const json& j, const ValueType& t, void* addr, ParseContext& c) {
    if (!j.is_array())
        c.Fail("expected an array, found " + Show(j));
    // Sized before the loop so that each element is read in place through listAt.
    t.listResize(addr, j.size());
    const std::string outer = c.field;
    for (size_t i = 0; i < j.size(); ++i) {
        // Built from the saved name each time, so the indices do not pile up: "points[0]", then
        // "points[1]".
        c.field = outer + "[" + std::to_string(i) + "]";
        ReadValue(j[i], *t.element, t.listAt(addr, i), c);
    }
    c.field = outer;
}

// The address must point to an object of exactly the C++ type that t.kind stands for; the casts
// below cannot check it.
void ReadValue(const json& j, const ValueType& t, void* addr, ParseContext& c) {
    using K = ValueType::Kind;
    switch (t.kind) {
    case K::Bool:
        if (!j.is_boolean())
            c.Fail("expected true or false, found " + Show(j));
        *static_cast<bool*>(addr) = j.get<bool>();
        break;
    // The limits passed to Integer are those of int, so the cast cannot lose anything.
    case K::Int:
        *static_cast<int*>(addr) =
            static_cast<int>(Integer(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), c));
        break;
    case K::Int64:
        *static_cast<int64_t*>(addr) =
            Integer(j, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), c);
        break;
    case K::Float:
        *static_cast<float*>(addr) = Number(j, c);
        break;
    // Whole numbers are accepted as well. There is no narrowing to guard against, so being finite
    // is enough.
    case K::Double:
        if (!j.is_number() || !std::isfinite(j.get<double>()))
            c.Fail("expected a number, found " + Show(j));
        *static_cast<double*>(addr) = j.get<double>();
        break;
    case K::String:
        if (!j.is_string())
            c.Fail("expected a string, found " + Show(j));
        *static_cast<std::string*>(addr) = j.get<std::string>();
        break;
    case K::Vec2:
        *static_cast<glm::vec2*>(addr) = Vec<2>(j, c);
        break;
    case K::Vec3:
        *static_cast<glm::vec3*>(addr) = Vec<3>(j, c);
        break;
    case K::Vec4:
        *static_cast<glm::vec4*>(addr) = Vec<4>(j, c);
        break;
    case K::Quat:
        *static_cast<glm::quat*>(addr) = ReadRotation(j, c);
        break;
    case K::Color:
        *static_cast<Color*>(addr) = ReadColor(j, c);
        break;
    case K::Enum:
        ReadEnum(j, t, addr, c);
        break;
    case K::Ref:
        ReadRef(j, t, addr, c);
        break;
    case K::List:
        ReadList(j, t, addr, c);
        break;
    case K::Struct:
        // For a struct, refTarget gives the type whose fields are read, not the target of a
        // reference.
        ReadStruct(j, *t.refTarget(), addr, c);
        break;
    }
}

} // namespace

// The exact name is tried first, so two fields that differ only in case can both be reached.
// Otherwise the first match in the order of AllFields wins; null means there is none, and the
// caller reports it.
const FieldInfo* FindFieldLoose(const TypeInfo& t, const std::string& name) {
    if (const FieldInfo* f = t.FindField(name))
        return f;
    for (const FieldInfo* f : t.AllFields())
        if (EqualsNoCase(f->name, name))
            return f;
    return nullptr;
}

std::string Show(const json& j) {
    std::string out;
    AppendExcerpt(j, out, 0);
    return out;
}

// The value is stored first and its range tested after, so when this throws the field may already
// hold the refused value.
void ReadField(const json& j, const TypeInfo& type, void* self, const FieldInfo& f, ParseContext& c) {
    ReadValue(j, *f.type, FieldAddress(type, self, f), c);
    if (f.ranged && j.is_number()) {
        const double v = j.get<double>();
        // Both limits are allowed values: with a range from 0 to 1, 1 passes and 1.5 fails. The
        // number is compared as the file gives it, before any rounding to float.
        if (v < f.minValue || v > f.maxValue)
            c.Fail(Show(j) + " is out of range (from " + NumberText(f.minValue) + " to " +
                   NumberText(f.maxValue) + ")");
    }
}

} // namespace Engine

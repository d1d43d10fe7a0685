/*
 * Turns JSON text into staged scenes, object templates and data assets. Objects and their
 * components are made in a first pass, component settings are read in a second and settings hooks
 * run last, because a setting may refer to an object that stands later in the text. Parser holds
 * the state of these passes; ParseScene and ParseTemplate run them in one go, while ParseDocument,
 * BeginBuild, StepBuild and FinishBuild spread them over many calls. A bad file ends in a
 * SceneFileError, and staged roots belong to a SceneFile, whose destructor destroys them unless
 * TakeRoots was called.
 */
#include "engine/core/SceneFile.hpp"

#include "engine/core/AssetStore.hpp"
#include "engine/core/Behaviour.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace Engine {

namespace {

using json = nlohmann::json;

// Where the reader stands, for error messages, and what references resolve against. roots stays
// null until the settings pass, and for a data asset throughout; while it is null, a reference to
// an object fails and only "@asset" references resolve.
struct Context {
    std::string file;
    std::string objectPath;
    std::string field;
    World* world = nullptr;
    const std::vector<GameObject*>* roots = nullptr;

    // Builds the message from whatever is set: file a.json, object Root/Lamp and field Light.range
    // give "a.json: object 'Root/Lamp', field 'Light.range': " and then the reason. Being
    // noreturn, it lets callers use a checked value right after the test with no return of their
    // own.
    [[noreturn]] void Fail(const std::string& what) const {
        std::string msg = file;
        if (!objectPath.empty())
            msg += ": object '" + Excerpt(objectPath, 200) + "'";
        if (!field.empty())
            msg += ", field '" + Excerpt(field, 200) + "'";
        msg += ": " + what;
        throw SceneFileError(msg);
    }
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An exact match wins, so fields that differ only in case stay reachable; otherwise the first one
// equal without case is taken. Two keys can thus hit one field: the JSON library iterates keys in
// sorted order, so with a field speed, "Speed" is stored first and "speed" then overwrites it.
const FieldInfo* FindFieldLoose(const TypeInfo& t, const std::string& name) {
    if (const FieldInfo* f = t.FindField(name))
        return f;
    for (const FieldInfo* f : t.AllFields())
        if (EqualsNoCase(f->name, name))
            return f;
    return nullptr;
}

void* FieldAddress(const TypeInfo& mostDerived, void* self, const FieldInfo& f) {
    void* owner = mostDerived.Cast(self, *f.owner);
    return owner ? f.Address(owner) : nullptr;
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
    // At the depth limit only the brackets are written: [[[[1]]]] comes out as [[[[...]]]], and an
    // empty array there as [].
    if (depth >= MaxDepth) {
        if (!j.empty())
            out += "...";
    } else {
        size_t n = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++n) {
            if (n)
                out += ", ";
            // out is shared by the whole recursion, so its length limits all levels together.
            // [1,2,3,4,5,6] stops at the fifth item and gives [1, 2, 3, 4, ...].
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

std::string Show(const json& j) {
    std::string out;
    AppendExcerpt(j, out, 0);
    return out;
}

// Numbers are checked before they are narrowed: a count of 4294967298 must
// not become 2, nor a mass of 1e300 infinity.
float Number(const json& j, const Context& c) {
    if (!j.is_number())
        c.Fail("expected a number, found " + Show(j));
    const double v = j.get<double>();
    // Written as a negated <= so that a NaN fails as well. The test is made on the double, since
    // converting an out-of-range double to float is undefined.
    if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max())))
        c.Fail(Show(j) + " is out of range (a number between -3.4e38 and 3.4e38)");
    return static_cast<float>(v);
}

// The JSON library keeps non-negative integers as unsigned and negative ones as signed, and each
// is compared in its own type: read as signed, 18446744073709551615 would look like -1. The
// unsigned branch leaves lo untested, so lo must not be above 0. A number written 3.0 is a float
// and is refused.
int64_t Integer(const json& j, int64_t lo, int64_t hi, const Context& c) {
    if (!j.is_number_integer())
        c.Fail("expected an integer, found " + Show(j));
    const bool inRange = j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                                : j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
    if (!inRange)
        c.Fail(Show(j) + " is out of range (an integer from " + std::to_string(lo) + " to " +
               std::to_string(hi) + ")");
    return j.get<int64_t>();
}

template <int N> glm::vec<N, float> Vec(const json& j, const Context& c) {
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

// Takes text of exactly 7 or 9 characters or an array of 3 or 4 numbers; alpha is 1 when left out.
// Array components are not clamped to 0..1.
Color ReadColor(const json& j, const Context& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {1, 1, 1, 1};
            // i steps over the digit pairs and i / 2 is the channel: "#FF8000" gives 255/255 = 1,
            // 128/255 = 0.502 and 0, and alpha keeps its 1.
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
    if (j.is_array() && (j.size() == 3 || j.size() == 4))
        return {Number(j[0], c), Number(j[1], c), Number(j[2], c), j.size() == 4 ? Number(j[3], c) : 1.0f};
    c.Fail("expected a colour ([r, g, b, a] or \"#RRGGBB\"), found " + Show(j));
}

// Picks what a reference means on an object that is already found. Derived types count as a match,
// and the order of the components decides between several. It returns a match or throws, never
// null.
Object* SelectOn(GameObject* go, const TypeInfo& target, const std::string& componentType, const Context& c) {
    if (!componentType.empty()) {
        const TypeInfo* ct = TypeInfo::Find(componentType);
        if (!ct)
            c.Fail("unknown component type '" + Excerpt(componentType) + "' in reference");
        for (auto& comp : go->Components())
            if (comp->GetType().Is(*ct) && comp->GetType().Is(target))
                return comp.get();
        c.Fail("object '" + Excerpt(go->GetName()) + "' has no component of type " + Excerpt(componentType));
    }
    // With no component named, a field of type GameObject or plain Object takes the object itself,
    // so this comes before the search through the components.
    if (&target == &GameObject::StaticType() || &target == &Object::StaticType())
        return go;
    for (auto& comp : go->Components())
        if (comp->GetType().Is(target))
            return comp.get();
    c.Fail("object '" + Excerpt(go->GetName()) + "' has no component of type " + target.FullName());
}

// Resolves "@asset", "Root/Child" and "Root/Child:Type". For "Root/Arm/Hand:Light" comp becomes
// Light, rootName Root, and Arm/Hand is looked up below that root. Objects are searched only under
// the roots of the file being read, so a like-named object elsewhere in the world is not picked
// up.
Object* ResolveRef(const std::string& s, const TypeInfo& target, const Context& c) {
    if (!s.empty() && s[0] == '@') {
        const std::string name = s.substr(1);
        Object* o = c.world->Assets().Load(name, target);
        if (!o)
            c.Fail("no asset '" + Excerpt(name) + "' of type " + target.FullName());
        if (auto* go = dynamic_cast<GameObject*>(o))
            return SelectOn(go, target, "", c);
        return o;
    }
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
                root = root ? root : r;
                ++sameName;
            }
    // Picking the first would blame whatever that one lacks.
    if (sameName > 1)
        c.Fail("reference to '" + Excerpt(path) + "' is ambiguous: " + std::to_string(sameName) +
               " top-level objects are named '" + Excerpt(rootName) + "'");
    GameObject* go = root;
    if (go && slash != std::string::npos) {
        Transform* t = go->GetTransform()->Find(path.substr(slash + 1));
        go = t ? t->GetGameObject() : nullptr;
    }
    if (!go)
        c.Fail("reference to '" + Excerpt(path) + "': no such object in this file");
    return SelectOn(go, target, comp, c);
}

void ReadValue(const json& j, const ValueType& t, void* addr, Context& c);

std::string NumberText(double v) {
    std::string s = fmt::format("{}", v);
    return s;
}

// The range is tested after the store, on the JSON number and not on the narrowed field; a failure
// throws and the half-read object is discarded with it. Only a plain number is tested, not the
// elements of a vector or list.
void ReadField(const json& j, const TypeInfo& type, void* self, const FieldInfo& f, Context& c) {
    ReadValue(j, *f.type, FieldAddress(type, self, f), c);
    if (f.ranged && j.is_number()) {
        const double v = j.get<double>();
        if (v < f.minValue || v > f.maxValue)
            c.Fail(Show(j) + " is out of range (from " + NumberText(f.minValue) + " to " +
                   NumberText(f.maxValue) + ")");
    }
}

// Fields without a key keep the value they had. c.field grows by the key before the lookup, so an
// unknown key is named in the message, and gets its outer value back at the end for the fields
// that follow.
void ReadStruct(const json& j, const TypeInfo& type, void* self, Context& c) {
    if (!j.is_object())
        c.Fail("expected an object for " + type.FullName() + ", found " + Show(j));
    const std::string outer = c.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = FindFieldLoose(type, it.key());
        c.field = outer + "." + it.key();
        if (!f)
            c.Fail("unknown field of " + type.FullName());
        ReadField(it.value(), type, self, *f, c);
    }
    c.field = outer;
}

// Stores one JSON value at addr, which must point to a live object of the type t describes, since
// the casts are unchecked. Lists and structs recurse and extend c.field, so a message can point to
// Path.points[2].x.
void ReadValue(const json& j, const ValueType& t, void* addr, Context& c) {
    using K = ValueType::Kind;
    switch (t.kind) {
    case K::Bool:
        if (!j.is_boolean())
            c.Fail("expected true or false, found " + Show(j));
        *static_cast<bool*>(addr) = j.get<bool>();
        break;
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
    // Three numbers are Euler angles in degrees, four are a quaternion in the order x, y, z, w.
    case K::Quat:
        if (j.is_array() && j.size() == 3)
            *static_cast<glm::quat*>(addr) = EulerDegrees(Vec<3>(j, c));
        else if (j.is_array() && j.size() == 4) {
            // glm's constructor takes w first, hence the reordering. Normalizing turns [0, 0, 0,
            // 2] into the unit rotation [0, 0, 0, 1].
            const glm::vec4 v = Vec<4>(j, c);
            *static_cast<glm::quat*>(addr) = glm::normalize(glm::quat(v.w, v.x, v.y, v.z));
        } else
            c.Fail("expected Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w], found " +
                   Show(j));
        break;
    case K::Color:
        *static_cast<Color*>(addr) = ReadColor(j, c);
        break;
    // A number must be one of the declared values: with values 1 and 2, a combined 3 is refused,
    // and the message lists the valid ones.
    case K::Enum: {
        int64_t v = 0;
        if (j.is_string()) {
            if (!t.enumInfo->ValueOf(j.get<std::string>(), v))
                c.Fail("'" + Excerpt(j.get<std::string>()) + "' is not a value of " + t.enumInfo->fullName);
        } else if (j.is_number_integer()) {
            v = Integer(j, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), c);
            if (!t.enumInfo->NameOf(v)) {
                std::string names;
                for (const auto& [n, value] : t.enumInfo->values)
                    names += (names.empty() ? "" : ", ") + n + " = " + std::to_string(value);
                c.Fail(std::to_string(v) + " is not a value of " + t.enumInfo->fullName + " (" + names + ")");
            }
        } else
            c.Fail("expected a name of " + t.enumInfo->fullName + ", found " + Show(j));
        t.enumSet(addr, v);
        break;
    }
    case K::Ref: {
        if (j.is_null()) {
            t.refSet(addr, nullptr);
            break;
        }
        if (!j.is_string())
            c.Fail("expected a reference (\"Root/Child\", \"Root/Child:Type\" or \"@asset\"), found " +
                   Show(j));
        const TypeInfo& target = *t.refTarget();
        Object* o = ResolveRef(j.get<std::string>(), target, c);
        if (!t.refSet(addr, o))
            c.Fail("'" + Excerpt(j.get<std::string>()) + "' is not a " + target.FullName());
        break;
    }
    case K::List: {
        if (!j.is_array())
            c.Fail("expected an array, found " + Show(j));
        // Sized before the loop, because listAt addresses elements that must already exist. The
        // list ends up exactly as long as the array, and an empty array empties it.
        t.listResize(addr, j.size());
        const std::string outer = c.field;
        for (size_t i = 0; i < j.size(); ++i) {
            c.field = outer + "[" + std::to_string(i) + "]";
            ReadValue(j[i], *t.element, t.listAt(addr, i), c);
        }
        c.field = outer;
        break;
    }
    case K::Struct:
        ReadStruct(j, *t.refTarget(), addr, c);
        break;
    }
}

// A component waiting for its settings. settings points into the parsed JSON and component into
// its owning object, so both must outlive the second pass.
struct Pending {
    Component* component;
    const json* settings;
    std::string path;
};

std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Serves both the "transform" and the "rect" key, looking fields up on the transform's actual
// type. It runs while objects are still being made, so a reference to an object cannot resolve
// here.
void ReadTransform(const json& j, GameObject* go, Context& c) {
    Transform* t = go->GetTransform();
    const TypeInfo& type = t->GetType();
    void* self = type.FromObject(t);
    for (auto it = j.begin(); it != j.end(); ++it) {
        c.field = "transform." + it.key();
        const FieldInfo* f = FindFieldLoose(type, it.key());
        if (!f)
            c.Fail("unknown field of " + type.FullName());
        ReadField(it.value(), type, self, *f, c);
    }
    c.field.clear();
}

} // namespace

// Carries one file through its passes. Run ParseObject for every root first, then ReadSettings or,
// in steps, ReadSettingsOf for each pending component; the JSON must live until then. With
// deferred set, ParseObject makes a single object and leaves its children on that stack.
struct SceneFile::Parser {
    Parser(World& w, const std::string& label) : world(w) {
        ctx.file = label;
        ctx.world = &w;
    }

    // Deeper hierarchies are refused rather than read: every walk over an
    // object's children (reading, cloning, destroying) recurses.
    static constexpr int MaxDepth = 256;

    // Checks the keys, makes the object or clones a template, links it to its parent, then applies
    // its properties, components and children. Component settings are only queued. The caller puts
    // a returned root into a SceneFile, which removes it if a later step fails.
    GameObject* ParseObject(const json& j, Transform* parent, const std::string& parentPath) {
        // Counts levels and steps back on a throw as well as on return. A root is at depth 1, so
        // level 256 is still read and level 257 is refused.
        struct DepthGuard {
            int& d;
            explicit DepthGuard(int& v) : d(++v) {}
            ~DepthGuard() { --d; }
        } guard(depth);
        if (depth > MaxDepth) {
            ctx.objectPath = parentPath;
            ctx.field = "children";
            ctx.Fail("objects are nested more than " + std::to_string(MaxDepth) + " levels deep");
        }
        if (!j.is_object()) {
            ctx.objectPath = parentPath;
            ctx.field.clear();
            ctx.Fail("expected an object description, found " + Show(j));
        }
        static const char* known[] = {"name", "active",     "layer",    "tag",   "transform",
                                      "rect", "components", "children", "prefab"};
        std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
        GameObject* go = nullptr;
        ctx.objectPath = ChildPath(parentPath, name.empty() ? "?" : name);
        ctx.field.clear();
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find_if(std::begin(known), std::end(known),
                             [&](const char* k) { return it.key() == k; }) == std::end(known)) {
                ctx.field = it.key();
                ctx.Fail("unknown key of an object");
            }
        if (j.contains("name") && !j["name"].is_string()) {
            ctx.field = "name";
            ctx.Fail("expected a string");
        }
        if (j.contains("prefab")) {
            ctx.field = "prefab";
            if (!j["prefab"].is_string())
                ctx.Fail("expected the name of an object template");
            std::string pn = j["prefab"].get<std::string>();
            if (!pn.empty() && pn[0] == '@')
                pn = pn.substr(1);
            GameObject* tmpl = world.Assets().LoadTemplate(pn);
            if (!tmpl)
                ctx.Fail("no object template '" + Excerpt(pn) + "'");
            go = SceneFile::CloneStaged(world, tmpl);
            if (name.empty())
                name = go->GetName();
            go->SetName(name);
        } else {
            if (name.empty()) {
                ctx.field = "name";
                ctx.Fail("an object needs a name");
            }
            const bool rect = j.contains("rect");
            go = world.CreateTemplateObject(name, rect);
        }
        // Recorded before anything below can throw: a root is not in the SceneFile's list until
        // this method returns, and after a failure only this record leads to it.
        created.push_back(go);
        if (parent) {
            go->GetTransform()->parent = parent;
            parent->AppendChild(go->GetTransform());
        }
        // Copied because adding components and parsing children overwrite ctx.objectPath.
        const std::string path = ctx.objectPath;
        if (j.contains("active")) {
            ctx.field = "active";
            if (!j["active"].is_boolean())
                ctx.Fail("expected true or false");
            go->activeSelf = j["active"].get<bool>();
        }
        if (j.contains("layer")) {
            ctx.field = "layer";
            const json& l = j["layer"];
            int64_t layer = -1;
            if (l.is_string())
                layer = Layers::NameToLayer(l.get<std::string>());
            else if (l.is_number_integer())
                layer = l.is_number_unsigned() && l.get<uint64_t>() > 31 ? -1 : l.get<int64_t>();
            if (layer < 0 || layer > 31)
                ctx.Fail("unknown layer " + Show(l) + " (a layer name or a number from 0 to 31)");
            go->layer = static_cast<int>(layer);
        }
        if (j.contains("tag")) {
            ctx.field = "tag";
            if (!j["tag"].is_string())
                ctx.Fail("expected a string");
            go->tag = j["tag"].get<std::string>();
        }
        // Both keys write to the same transform and "rect" comes second, so it wins where they set
        // the same field.
        for (const char* key : {"transform", "rect"})
            if (j.contains(key)) {
                ctx.field = key;
                if (!j[key].is_object())
                    ctx.Fail("expected an object of transform settings");
                if (std::string(key) == "rect" && !dynamic_cast<RectTransform*>(go->GetTransform()))
                    ctx.Fail("a rectangle layout needs an object made with \"rect\"");
                ReadTransform(j[key], go, ctx);
            }
        if (j.contains("components")) {
            ctx.field = "components";
            const json& list = j["components"];
            if (!list.is_array())
                ctx.Fail("expected an array of components");
            // Components are appended, so on a prefab instance they add to those of the clone and
            // do not change them.
            for (size_t i = 0; i < list.size(); ++i)
                AddComponent(go, list[i], path, i);
        }
        if (j.contains("children")) {
            ctx.field = "children";
            const json& list = j["children"];
            if (!list.is_array())
                ctx.Fail("expected an array of objects");
            // Each entry keeps this object's depth, so the nesting limit holds although the
            // children are made in later calls.
            if (deferred) {
                // Last child on top: taken from the top, they are made in file order.
                for (size_t i = list.size(); i-- > 0;)
                    deferred->push_back({&list[i], go->GetTransform(), path, depth});
            } else {
                for (const json& ch : list)
                    ParseObject(ch, go->GetTransform(), path);
            }
        }
        ctx.objectPath = path;
        return go;
    }

    // Makes the object on top of the deferred stack (its children go on the stack).
    GameObject* ParseDeferred() {
        // Moved out and popped first: ParseObject may push children onto the same vector, and a
        // reference into it could dangle. The stack must not be empty. With children A and B and a
        // child C of A, B and A are pushed, A is popped and pushes C, so the order is A, C, B.
        Deferred next = std::move(deferred->back());
        deferred->pop_back();
        depth = next.depth;
        return ParseObject(*next.description, next.parent, next.parentPath);
    }

    void AddComponent(GameObject* go, const json& cj, const std::string& path, size_t index) {
        ctx.objectPath = path;
        ctx.field = "components[" + std::to_string(index) + "]";
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
            ctx.Fail("a component is an object with a \"type\"");
        const std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = TypeInfo::Find(typeName);
        // An unknown type only logs a warning: a MissingComponent keeps the type name and the
        // slot, so later components keep their index. Its settings are not queued and so not
        // checked.
        if (!type) {
            Log::Warning("{0}: object '{1}': unknown component type '{2}'; the slot is left empty", ctx.file,
                         Excerpt(path, 200), Excerpt(typeName));
            auto missing = std::make_unique<MissingComponent>(typeName);
            missing->gameObject = go;
            go->components.push_back(std::move(missing));
            return;
        }
        // Transforms are excluded because an object already has the one it was made with.
        if (!type->Is(Component::StaticType()) || !type->CanCreate() || type->Is(Transform::StaticType()))
            ctx.Fail("'" + Excerpt(typeName) + "' is not a component that can be added");
        std::unique_ptr<Object> o = type->CreateObject();
        auto* comp = static_cast<Component*>(o.release());
        comp->gameObject = go;
        go->components.push_back(std::unique_ptr<Component>(comp));
        if (cj.contains("enabled")) {
            ctx.field = "enabled";
            auto* b = dynamic_cast<Behaviour*>(comp);
            if (!cj["enabled"].is_boolean() || !b)
                ctx.Fail("\"enabled\" is true or false, on behaviours only");
            b->SetEnabled(cj["enabled"].get<bool>());
        }
        pending.push_back({comp, &cj, path});
    }

    // Second pass: settings, once every object of the file exists.
    void ReadSettings(const std::vector<GameObject*>& roots) {
        ctx.roots = &roots;
        for (const Pending& p : pending)
            ReadSettingsOf(p);
        ctx.field.clear();
        // Hooks wait until all settings are read, so a hook can look at other components of the
        // file and find them filled in.
        for (GameObject* root : roots)
            RunSettingsHooks(root);
    }

    void ReadSettingsOf(const Pending& p) {
        ctx.objectPath = p.path;
        const TypeInfo& type = p.component->GetType();
        void* self = type.FromObject(p.component);
        for (auto it = p.settings->begin(); it != p.settings->end(); ++it) {
            // Both keys were dealt with by AddComponent in the first pass.
            if (it.key() == "type" || it.key() == "enabled")
                continue;
            ctx.field = type.Name() + "." + it.key();
            const FieldInfo* f = FindFieldLoose(type, it.key());
            if (!f)
                ctx.Fail("unknown field of " + type.FullName());
            if (!f->writable)
                ctx.Fail("the field cannot be written");
            ReadField(it.value(), type, self, *f, ctx);
        }
    }

    static void RunSettingsHooks(GameObject* root) {
        root->Walk(true, [](GameObject* g) {
            for (auto& c : g->Components())
                SceneFileAccess(c.get());
        });
    }

    // After a failure: staged roots the file does not hold yet go with it.
    void CollectStray(std::vector<GameObject*>& roots) const {
        // Only parentless objects are added, because a child is destroyed with its root. The
        // search skips roots already listed, which would otherwise be destroyed twice.
        for (GameObject* g : created)
            if (!g->GetTransform()->GetParent() && std::find(roots.begin(), roots.end(), g) == roots.end())
                roots.push_back(g);
    }

    static void SceneFileAccess(Component* c) { SceneFile::RunSettingsHook(c, nullptr); }

    // An object description whose parent exists and which is still to be made.
    struct Deferred {
        const json* description;
        Transform* parent;
        std::string parentPath;
        int depth; // the parent's
    };

    World& world;
    Context ctx;
    int depth = 0;
    std::vector<Pending> pending;
    // Objects made by ParseObject, a prefab instance counting as one; BuildProgress compares its
    // size with objectCount, which counts the same way.
    std::vector<GameObject*> created;
    // Set when the hierarchy is made a few objects at a time: children are
    // put here instead of being made at once.
    std::vector<Deferred>* deferred = nullptr;
};

// Staged objects live in the world, so they are destroyed through it, and the world must still
// exist. After TakeRoots, or with no world set, nothing is destroyed.
SceneFile::~SceneFile() {
    if (!taken && world)
        for (GameObject* r : roots)
            world->DestroyImmediate(r);
}

// Hands the roots over to the caller: the list itself is only copied, and the flag is what keeps
// the destructor off them.
std::vector<GameObject*> SceneFile::TakeRoots() {
    taken = true;
    return roots;
}

static json ParseJson(const std::string& text, const std::string& label) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        // Out-of-range numbers (1e400) are the library's out_of_range, not a parse error.
        throw SceneFileError(label + ": not valid JSON: " + e.what());
    }
}

// Parsing without exceptions gives a discarded value for bad text, which is not an object, so
// invalid JSON simply answers false.
bool SceneFile::IsTemplateText(const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    return j.is_object() && j.contains("object");
}

namespace {
// How many object descriptions a scene file holds (a prefab instance counts
// as one). Iterative: it runs on the reader thread, whose stack may be small.
size_t CountDescriptions(const json& objects) {
    size_t count = 0;
    // A stack of arrays still to count. Two roots, the first with three children, give 2 + 3 = 5.
    // Malformed parts are skipped here and reported when the objects are made.
    std::vector<const json*> lists{&objects};
    while (!lists.empty()) {
        const json* list = lists.back();
        lists.pop_back();
        if (!list->is_array())
            continue;
        for (const json& o : *list) {
            ++count;
            if (!o.is_object())
                continue;
            if (auto ch = o.find("children"); ch != o.end())
                lists.push_back(&*ch);
        }
    }
    return count;
}
} // namespace

// The parsed text with no link to a world, so it can be made away from the thread that builds
// objects and then be shared read-only.
class SceneFile::Document {
public:
    json root;
    size_t objectCount = 0;
};

// What a build keeps between StepBuild calls. parser points at the deferred member, so a Build
// must stay at one address; document is declared before parser and so outlives the JSON pointers
// the parser holds.
class SceneFile::Build {
public:
    Build(World& w, std::shared_ptr<const Document> d, const std::string& label)
        : document(std::move(d)), parser(w, label) {
        file = std::make_unique<SceneFile>();
        file->world = &w;
        parser.deferred = &deferred;
    }
    std::shared_ptr<const Document> document;
    Parser parser;
    std::unique_ptr<SceneFile> file; // its destructor removes the staged objects of an unfinished build
    std::vector<Parser::Deferred> deferred;
    // The staged objects in hierarchy order, for their settings hooks.
    std::vector<GameObject*> hookOrder;
    // Needed beside hookOrder because a scene without objects leaves that list empty even once it
    // is made.
    bool hookOrderMade = false;
    size_t nextRoot = 0, nextSettings = 0, nextHook = 0;
    size_t rootCount = 0;
};

namespace {
// The JSON library's document builder, asking every thousand arrays and
// objects whether the read was given up; false from a start ends the parse.
// The library's own parse uses the same builder, so errors read the same.
class GiveUpParse : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    // true makes the base class throw on bad JSON, so a false result from the parse can only mean
    // that it was given up.
    GiveUpParse(json& root, const std::atomic<bool>& givenUp)
        : json_sax_dom_parser(root, true), givenUp(givenUp) {}
    bool start_object(std::size_t n) { return Going() && json_sax_dom_parser::start_object(n); }
    bool start_array(std::size_t n) { return Going() && json_sax_dom_parser::start_array(n); }

private:
    // The counter's low ten bits are zero at starts 0, 1024, 2048 and so on; only then is the flag
    // loaded. Relaxed order is enough since no other data is read on the strength of it.
    bool Going() { return (starts++ & 1023) != 0 || !givenUp.load(std::memory_order_relaxed); }
    const std::atomic<bool>& givenUp;
    size_t starts = 0;
};
} // namespace

// Needs no world and makes no objects. Returns null only when givenUp was seen set; bad JSON
// throws, with or without the flag. A wrong top-level shape passes here and is refused by
// BeginBuild.
std::shared_ptr<const SceneFile::Document> SceneFile::ParseDocument(const std::string& text,
                                                                    const std::string& label,
                                                                    const std::atomic<bool>* givenUp) {
    auto d = std::make_shared<Document>();
    if (givenUp) {
        try {
            GiveUpParse builder(d->root, *givenUp);
            if (!json::sax_parse(text, &builder))
                return nullptr;
        } catch (const json::exception& e) {
            throw SceneFileError(label + ": not valid JSON: " + e.what());
        }
    } else {
        d->root = ParseJson(text, label);
    }
    if (d->root.is_object())
        if (auto objects = d->root.find("objects"); objects != d->root.end())
            d->objectCount = CountDescriptions(*objects);
    return d;
}

std::shared_ptr<SceneFile::Build>
SceneFile::BeginBuild(World& world, std::shared_ptr<const Document> document, const std::string& label) {
    auto b = std::make_shared<Build>(world, std::move(document), label);
    const json& j = b->document->root;
    // contains comes first because operator[] on a const JSON object requires the key to exist.
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        b->parser.ctx.Fail("a scene file is an object with an array \"objects\"");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects") {
            b->parser.ctx.field = it.key();
            b->parser.ctx.Fail("unknown key of a scene file");
        }
    b->rootCount = j["objects"].size();
    return b;
}

// Runs the phases in order (objects, settings, hooks) and returns true when all are done, false
// when the deadline cut it short and it must be called again. The clock is read after the work, so
// even a call past its deadline makes progress. After a throw the file owns every staged root, and
// dropping the Build destroys them.
bool SceneFile::StepBuild(Build& b, std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    const json& objects = b.document->root["objects"];
    std::vector<GameObject*>& roots = b.file->roots;
    try {
        // Objects, one at a time in file order: a root, then its descendants.
        while (b.nextRoot < b.rootCount || !b.deferred.empty()) {
            // Descendants of the last root go first; the next root starts only once the stack is
            // empty.
            if (!b.deferred.empty()) {
                b.parser.ParseDeferred();
            } else {
                b.parser.depth = 0;
                roots.push_back(b.parser.ParseObject(objects[b.nextRoot++], nullptr, ""));
            }
            if (Clock::now() >= deadline)
                return false;
        }
        b.parser.ctx.roots = &roots;
        const auto& pending = b.parser.pending;
        while (b.nextSettings < pending.size()) {
            // Up to 32 components between clock reads: 70 pending ones go in runs of 32, 32 and 6.
            const size_t end = std::min(pending.size(), b.nextSettings + 32);
            for (; b.nextSettings < end; ++b.nextSettings)
                b.parser.ReadSettingsOf(pending[b.nextSettings]);
            if (Clock::now() >= deadline)
                return false;
        }
        b.parser.ctx.field.clear();
        if (!b.hookOrderMade) {
            // The order of a walk of each root, the one the settings hooks of a
            // file read at once run in.
            std::vector<Transform*> stack;
            // An explicit stack with children pushed in reverse gives parents before children and
            // siblings in order: R with children A and C, and B below A, gives R, A, B, C.
            for (GameObject* root : roots) {
                stack.push_back(root->GetTransform());
                while (!stack.empty()) {
                    Transform* t = stack.back();
                    stack.pop_back();
                    b.hookOrder.push_back(t->GetGameObject());
                    const auto& kids = t->Children();
                    for (size_t i = kids.size(); i-- > 0;)
                        stack.push_back(kids[i]);
                }
            }
            b.hookOrderMade = true;
        }
        while (b.nextHook < b.hookOrder.size()) {
            const size_t end = std::min(b.hookOrder.size(), b.nextHook + 32);
            for (; b.nextHook < end; ++b.nextHook)
                for (auto& c : b.hookOrder[b.nextHook]->Components())
                    RunSettingsHook(c.get(), nullptr);
            // The first test lets a call that has just finished the last run return true even past
            // its deadline, not ask for one more call.
            if (b.nextHook < b.hookOrder.size() && Clock::now() >= deadline)
                return false;
        }
    } catch (...) {
        b.parser.CollectStray(roots);
        throw;
    }
    return true;
}

// With 50 of 200 objects made the result is 0.25 / 3 = 0.083; with all made and half the settings
// read it is (1 + 0.5) / 3 = 0.5.
float SceneFile::BuildProgress(const Build& b) {
    // Making objects, reading settings and running the hooks count alike.
    const auto share = [](size_t done, size_t total) {
        // An empty phase counts as finished, which also avoids 0 / 0.
        return total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    };
    // The settings share counts only once this is true, because pending still grows until then and
    // an empty list would read as finished.
    const bool made = b.nextRoot >= b.rootCount && b.deferred.empty();
    const double objects =
        made ? 1.0 : std::min(0.99, share(b.parser.created.size(), b.document->objectCount));
    const double settings = share(b.nextSettings, b.parser.pending.size());
    const double hooks = b.hookOrderMade ? share(b.nextHook, b.hookOrder.size()) : 0.0;
    // Below 1 until FinishBuild: a load is read once its progress shows it.
    return static_cast<float>(std::min(0.99, (objects + (made ? settings : 0.0) + hooks) / 3.0));
}

std::unique_ptr<SceneFile> SceneFile::FinishBuild(Build& b) {
    return std::move(b.file);
}

// Destroys the staged objects now, even while others still hold the Build, and clears the hook
// list and the child stack that point to them. The Build cannot be stepped after this; following
// FinishBuild there are no objects left here to destroy.
void SceneFile::DropStaged(Build& b) {
    b.file.reset();
    b.hookOrder.clear();
    b.deferred.clear();
}

// Runs the passes in one call: deferred stays null, so ParseObject recurses into children. The
// returned file keeps owning the roots until TakeRoots.
std::unique_ptr<SceneFile> SceneFile::ParseScene(World& world, const std::string& text,
                                                 const std::string& label) {
    auto file = std::make_unique<SceneFile>();
    file->world = &world;
    const json j = ParseJson(text, label);
    Parser p(world, label);
    try {
        if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
            p.ctx.Fail("a scene file is an object with an array \"objects\"");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "objects") {
                p.ctx.field = it.key();
                p.ctx.Fail("unknown key of a scene file");
            }
        for (const json& o : j["objects"])
            file->roots.push_back(p.ParseObject(o, nullptr, ""));
        p.ReadSettings(file->roots);
    } catch (...) {
        // A root that failed halfway is only in created; adding it here puts it under the file's
        // destructor.
        for (GameObject* g : p.created)
            if (!g->GetTransform()->GetParent() &&
                std::find(file->roots.begin(), file->roots.end(), g) == file->roots.end())
                file->roots.push_back(g);
        throw; // the SceneFile destructor removes every staged object
    }
    return file;
}

// The local holder owns the staged object while it is read, so a throw during the passes destroys
// it.
GameObject* SceneFile::ParseTemplate(World& world, const std::string& text, const std::string& label) {
    SceneFile holder;
    holder.world = &world;
    const json j = ParseJson(text, label);
    Parser p(world, label);
    try {
        if (!j.is_object() || !j.contains("object"))
            p.ctx.Fail("an object template file is an object with a member \"object\"");
        holder.roots.push_back(p.ParseObject(j["object"], nullptr, ""));
        p.ReadSettings(holder.roots);
    } catch (...) {
        for (GameObject* g : p.created)
            if (!g->GetTransform()->GetParent() &&
                std::find(holder.roots.begin(), holder.roots.end(), g) == holder.roots.end())
                holder.roots.push_back(g);
        throw;
    }
    // TakeRoots marks the holder as taken, so its destructor leaves the returned object alone and
    // the caller now owns it.
    return holder.TakeRoots().front();
}

// Makes a single object in one pass, with no parser and no settings hook. With no roots in the
// context, fields may refer to assets by "@name" but not to scene objects. The caller owns the
// result, and a throw frees the half-read asset.
std::unique_ptr<Object> SceneFile::ParseDataAsset(const std::string& text, const std::string& label) {
    const json j = ParseJson(text, label);
    Context c;
    c.file = label;
    c.world = World::Current();
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        c.Fail("a data asset file is an object with a \"type\"");
    const std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = TypeInfo::Find(typeName);
    if (!type || !type->Is(Asset::StaticType()) || !type->CanCreate())
        c.Fail("'" + Excerpt(typeName) + "' is not a data asset type");
    std::unique_ptr<Object> o = type->CreateObject();
    void* self = type->FromObject(o.get());
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "type")
            continue;
        c.field = it.key();
        const FieldInfo* f = FindFieldLoose(*type, it.key());
        if (!f)
            c.Fail("unknown field of " + type->FullName());
        ReadField(it.value(), *type, self, *f, c);
    }
    return o;
}

} // namespace Engine

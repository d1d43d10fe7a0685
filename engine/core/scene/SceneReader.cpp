/*
 * Turns JSON text into staged scenes, object templates and data assets. For a scene, ParseDocument
 * reads the text without touching a world, BeginBuild checks the top level, StepBuild is called
 * until it returns true, and FinishBuild hands over the result. The Build in between holds the
 * position reached, the document that the parser's pointers lead into, and the staged objects,
 * which are destroyed with it unless handed over. ParseScene and ParseTemplate run the same steps
 * in one go, while ParseDataAsset reads its fields directly.
 */
#include "engine/core/detail/SceneReader.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/detail/SceneParser.hpp"
#include "engine/core/detail/Staging.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>

namespace Engine {

using json = nlohmann::json;

// Until TakeRoots is called the staged objects belong to this scene, so dropping an unfinished or
// failed one removes them from the world.
StagedScene::~StagedScene() {
    if (!taken)
        for (GameObject* r : roots)
            world->DestroyImmediate(r);
}

// From here on the caller is responsible for the objects, and the destructor leaves them alone.
std::vector<GameObject*> StagedScene::TakeRoots() {
    taken = true;
    return roots;
}

namespace {

json ParseJson(const std::string& text, const std::string& label) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        // Out-of-range numbers (1e400) are the library's out_of_range, not a parse error.
        throw SceneFileError(label + ": not valid JSON: " + e.what());
    }
}

// Thrown out of the parse when the read was given up.
struct GivenUp {};

// The library's parse, asking every thousand arrays and objects whether the
// read was given up. Its callback keeps every value, so the document and the
// errors read as those of a plain parse.
json ParseJsonUnlessGivenUp(const std::string& text, const std::string& label,
                            const std::atomic<bool>& givenUp) {
    size_t starts = 0;
    const json::parser_callback_t check = [&](int, json::parse_event_t event, json&) {
        // The counter moves on start events alone, and the flag is read when it stands at 0, 1024,
        // 2048 and so on. Relaxed order is enough because no other data is read on the strength of
        // the flag.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            (starts++ & 1023) == 0 && givenUp.load(std::memory_order_relaxed))
            throw GivenUp{};
        return true;
    };
    try {
        // GivenUp is not a json::exception, so it passes the handler below and reaches
        // ParseDocument.
        return json::parse(text, check);
    } catch (const json::exception& e) {
        throw SceneFileError(label + ": not valid JSON: " + e.what());
    }
}

// How many object descriptions a scene file holds (a prefab instance counts
// as one). Iterative: it runs on the reader thread, whose stack may be small.
size_t CountDescriptions(const json& objects) {
    size_t count = 0;
    // For one root with two children, the first list adds 1 and the children's list adds 2, giving
    // 3.
    std::vector<const json*> lists{&objects};
    while (!lists.empty()) {
        const json* list = lists.back();
        lists.pop_back();
        if (!list->is_array())
            continue;
        for (const json& o : *list) {
            // Counted before the type check, so an entry that is not an object counts too; the
            // build rejects it later.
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

// Parses with exceptions turned off: malformed text gives a discarded value, which is not an
// object, so the answer is false.
bool SceneReader::IsTemplateText(const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    return j.is_object() && j.contains("object");
}

class SceneReader::Document {
public:
    json root;
    size_t objectCount = 0;
};

// The state of one build between calls of StepBuild. Members are destroyed in reverse order, so
// the document outlives the parser that points into it. The world must outlive the build, because
// removing the staged objects needs it.
class SceneReader::Build {
public:
    Build(World& w, std::shared_ptr<const Document> d, const std::string& label)
        : document(std::move(d)), parser(w, label), file(std::make_unique<StagedScene>(w)) {}
    std::shared_ptr<const Document> document;
    SceneParser parser;
    std::unique_ptr<StagedScene> file; // its destructor removes the staged objects of an unfinished build
    // The descriptions of the top-level objects.
    std::vector<const json*> rootDescriptions;
    // The staged objects in hierarchy order, for their settings hooks.
    std::vector<GameObject*> hookOrder;
    bool hookOrderMade = false;
    // How far each of the three stages has come; StepBuild picks up from here.
    size_t nextRoot = 0, nextSettings = 0, nextHook = 0;
};

// Null means that the read was given up; malformed text throws instead. Without a flag the result
// is never null.
std::shared_ptr<const SceneReader::Document> SceneReader::ParseDocument(const std::string& text,
                                                                        const std::string& label,
                                                                        const std::atomic<bool>* givenUp) {
    auto d = std::make_shared<Document>();
    if (givenUp) {
        try {
            d->root = ParseJsonUnlessGivenUp(text, label, *givenUp);
        } catch (const GivenUp&) {
            return nullptr;
        }
    } else {
        d->root = ParseJson(text, label);
    }
    // Counts for the progress display and checks nothing: a missing "objects" leaves the count at
    // 0, and BeginBuild reports it.
    if (d->root.is_object())
        if (auto objects = d->root.find("objects"); objects != d->root.end())
            d->objectCount = CountDescriptions(*objects);
    return d;
}

// The document must not be null, so a caller that passed a flag to ParseDocument has to test its
// result first.
std::shared_ptr<SceneReader::Build>
SceneReader::BeginBuild(World& world, std::shared_ptr<const Document> document, const std::string& label) {
    auto b = std::make_shared<Build>(world, std::move(document), label);
    const json& j = b->document->root;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        b->parser.ctx.Fail("a scene file is an object with an array \"objects\"");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects") {
            b->parser.ctx.field = it.key();
            b->parser.ctx.Fail("unknown key of a scene file");
        }
    for (const json& o : j["objects"])
        b->rootDescriptions.push_back(&o);
    return b;
}

namespace {

// The order of a walk of each root: the order the settings hooks run in.
std::vector<GameObject*> HierarchyOrder(const std::vector<GameObject*>& roots) {
    // An explicit stack with children pushed last to first. A root R with children A and B, where
    // A has a child A1, gives R, A, A1, B.
    std::vector<GameObject*> order;
    std::vector<Transform*> stack;
    for (GameObject* root : roots) {
        stack.push_back(root->GetTransform());
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            order.push_back(t->GetGameObject());
            const auto& kids = t->Children();
            for (size_t i = kids.size(); i-- > 0;)
                stack.push_back(kids[i]);
        }
    }
    return order;
}

} // namespace

// Returns false when the deadline passes, to be called again with the same build, and true when
// everything is done. Time is checked after a piece of work, so even a deadline already past lets
// each call get further. After an exception the build cannot go on, and its staged objects are
// removed along with it.
bool SceneReader::StepBuild(Build& b, std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    // The latest possible time means no deadline, and the clock is then not read.
    const bool timed = deadline != Clock::time_point::max();
    const auto due = [&] { return timed && Clock::now() >= deadline; };
    std::vector<GameObject*>& roots = b.file->roots;
    try {
        // Objects, one at a time in file order: a root, then its descendants.
        while (b.nextRoot < b.rootDescriptions.size() || b.parser.ChildrenWaiting()) {
            // Waiting descendants come before the next root. When none waits, the loop condition
            // guarantees that a root is left.
            if (!b.parser.ParseNextChild())
                roots.push_back(b.parser.ParseRoot(*b.rootDescriptions[b.nextRoot++]));
            if (due())
                return false;
        }
        // Set once the list holds every top-level object and before the first component setting is
        // read.
        b.parser.ctx.roots = &roots;
        while (b.nextSettings < b.parser.PendingCount()) {
            // Batches of 32 save reading the clock for every component: 70 pending ones are done
            // in steps ending at 32, 64 and 70.
            const size_t end = std::min(b.parser.PendingCount(), b.nextSettings + 32);
            for (; b.nextSettings < end; ++b.nextSettings)
                b.parser.ReadSettingsOf(b.nextSettings);
            if (due())
                return false;
        }
        // Made once and kept, because nextHook is an index into this very list and must mean the
        // same object in a later call.
        if (!b.hookOrderMade) {
            b.hookOrder = HierarchyOrder(roots);
            b.hookOrderMade = true;
        }
        while (b.nextHook < b.hookOrder.size()) {
            const size_t end = std::min(b.hookOrder.size(), b.nextHook + 32);
            for (; b.nextHook < end; ++b.nextHook)
                for (auto& c : b.hookOrder[b.nextHook]->Components())
                    StagingAccess::SettingsLoaded(c.get(), nullptr);
            // The last batch does not stop for the deadline, so a finished build is reported in
            // the same call.
            if (b.nextHook < b.hookOrder.size() && due())
                return false;
        }
    } catch (...) {
        // Adds objects that did not reach the list, so that the staged scene's destructor removes
        // them too.
        b.parser.CollectStray(roots);
        throw;
    }
    return true;
}

// With 10 of 20 objects made the result is 0.5 / 3, about 0.17. With all objects made and 32 of 64
// settings read it is 1.5 / 3 = 0.5.
float SceneReader::BuildProgress(const Build& b) {
    // Making objects, reading settings and running the hooks count alike.
    const auto share = [](size_t done, size_t total) {
        return total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    };
    const bool made = b.nextRoot >= b.rootDescriptions.size() && !b.parser.ChildrenWaiting();
    const double objects =
        made ? 1.0 : std::min(0.99, share(b.parser.CreatedCount(), b.document->objectCount));
    // An empty total counts as complete, so this share is left out below until the objects are
    // made; before that the pending list may be empty or still growing.
    const double settings = share(b.nextSettings, b.parser.PendingCount());
    const double hooks = b.hookOrderMade ? share(b.nextHook, b.hookOrder.size()) : 0.0;
    // Below 1 until FinishBuild: a load is read once its progress shows it.
    return static_cast<float>(std::min(0.99, (objects + (made ? settings : 0.0) + hooks) / 3.0));
}

// Call this once StepBuild has returned true. The build holds no staged scene afterwards and
// cannot be stepped again.
std::unique_ptr<StagedScene> SceneReader::FinishBuild(Build& b) {
    return std::move(b.file);
}

// Removes the staged objects at once, even if the build itself is still held elsewhere. The hook
// order is cleared because its pointers would be left dangling.
void SceneReader::DropStaged(Build& b) {
    b.file.reset();
    b.hookOrder.clear();
}

std::unique_ptr<StagedScene> SceneReader::ParseScene(World& world, const std::string& text,
                                                     const std::string& label) {
    auto build = BeginBuild(world, ParseDocument(text, label), label);
    StepBuild(*build, std::chrono::steady_clock::time_point::max());
    return FinishBuild(*build);
}

GameObject* SceneReader::ParseTemplate(World& world, const std::string& text, const std::string& label) {
    // BeginBuild is bypassed because it demands an array "objects"; the single "object" becomes
    // the one root instead.
    auto build = std::make_shared<Build>(world, ParseDocument(text, label), label);
    const json& j = build->document->root;
    if (!j.is_object() || !j.contains("object"))
        build->parser.ctx.Fail("an object template file is an object with a member \"object\"");
    build->rootDescriptions.push_back(&j["object"]);
    StepBuild(*build, std::chrono::steady_clock::time_point::max());
    // A build that ends without a throw has exactly one root here. TakeRoots marks it as taken
    // before the temporary staged scene is destroyed, so it survives and passes to the caller.
    return FinishBuild(*build)->TakeRoots().front();
}

std::unique_ptr<Object> SceneReader::ParseDataAsset(const std::string& text, const std::string& label) {
    const json j = ParseJson(text, label);
    ParseContext c;
    c.file = label;
    // May be null, as data assets can be read without a current world as far as this function is
    // concerned.
    c.world = World::Current();
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        c.Fail("a data asset file is an object with a \"type\"");
    const std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = TypeInfo::Find(typeName);
    if (!type || !type->Is(Asset::StaticType()) || !type->CanCreate())
        c.Fail("'" + Excerpt(typeName) + "' is not a data asset type");
    // Held by the unique_ptr while its fields are read, so an error in one of them frees the
    // half-filled asset.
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

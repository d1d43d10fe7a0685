// What the page (and the browser test driving it) may ask the running game:
// the texts and sliders on screen with where they are, the characters on
// screen their fonts lack, where an object of the active scene is, a stored
// preference, and how many writes the store holds back. Only reads: a page cannot change the game through
// these.
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/scene/Scene.hpp"
#include "engine/render/Screen.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiSystem.hpp"
#include "engine/ui/Widgets.hpp"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
std::string answer; // kept until the next call, so the page can read it

// The screen rectangle a UI element covers, from the bottom left.
nlohmann::json Extent(const Engine::RectTransform& rt) {
    Engine::Vector3 c[4];
    rt.GetWorldCorners(c);
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {{"x0", x0}, {"y0", y0}, {"x1", x1}, {"y1", y1}};
}

// The first active object of that name, depth first from the scene's roots.
const Engine::GameObject* FindActive(const Engine::GameObject* object, const std::string& name) {
    if (!object->IsActiveInHierarchy())
        return nullptr;
    if (object->GetName() == name)
        return object;
    for (Engine::Transform* child : object->GetTransform()->Children())
        if (const Engine::GameObject* found = FindActive(child->GetGameObject(), name))
            return found;
    return nullptr;
}
// Calls `visit` with every text of the screen-space canvases a player sees:
// drawn, not faded out, not empty.
template <class F> void ForEachVisibleText(F&& visit) {
    std::vector<Engine::UiSystem::Entry> entries;
    for (Engine::Canvas* canvas : Engine::Canvas::AllRootCanvases()) {
        if (canvas->RenderMode != Engine::RenderMode::ScreenSpaceOverlay)
            continue;
        entries.clear();
        Engine::UiSystem::CollectGraphics(*canvas, entries);
        for (const auto& e : entries) {
            auto* text = dynamic_cast<Engine::Text*>(e.graphic);
            if (text && e.alpha > 0.01f && !text->GetText().empty())
                visit(*text);
        }
    }
}
} // namespace

extern "C" {

// {"width":W,"height":H,"texts":[{"text":..,"x0":..,"y0":..,"x1":..,"y1":..}]}: every
// visible text of the screen-space canvases, in screen pixels from the bottom left.
EMSCRIPTEN_KEEPALIVE const char* ff_web_texts() {
    nlohmann::json texts = nlohmann::json::array();
    ForEachVisibleText([&](const Engine::Text& text) {
        nlohmann::json t = Extent(*text.GetRectTransform());
        t["text"] = text.GetText();
        texts.push_back(std::move(t));
    });
    answer = nlohmann::json{
        {"width", Engine::Screen::Width()},
        {"height", Engine::Screen::Height()},
        {"texts",
         texts}}.dump();
    return answer.c_str();
}

// [{"name":..,"value":V,"x0":..,"y0":..,"x1":..,"y1":..,"fill":{"x0":..}}]: every
// active slider of the screen-space canvases (a progress bar is one), its value
// from 0 to 1 along its range, its rectangle and its fill's, in screen pixels.
EMSCRIPTEN_KEEPALIVE const char* ff_web_sliders() {
    nlohmann::json sliders = nlohmann::json::array();
    for (Engine::Canvas* canvas : Engine::Canvas::AllRootCanvases()) {
        if (canvas->RenderMode != Engine::RenderMode::ScreenSpaceOverlay)
            continue;
        for (Engine::Slider* slider : canvas->GetGameObject()->GetComponentsInChildren<Engine::Slider>()) {
            const Engine::RectTransform* rt = slider->GetGameObject()->GetRectTransform();
            if (!rt)
                continue;
            nlohmann::json s = Extent(*rt);
            s["name"] = slider->GetGameObject()->GetName();
            s["value"] = slider->NormalizedValue();
            const Engine::RectTransform* fill = slider->FillRect.Get();
            s["fill"] =
                fill && fill->GetGameObject()->IsActiveInHierarchy() ? Extent(*fill) : nlohmann::json();
            sliders.push_back(std::move(s));
        }
    }
    answer = sliders.dump();
    return answer.c_str();
}

// {"texts":N,"missing":[{"text":..,"code":"U+XXXX"}]}: the visible texts of the
// screen-space canvases, and each character one of them holds that its font
// has no glyph for (it would be drawn as an empty box).
EMSCRIPTEN_KEEPALIVE const char* ff_web_missing_glyphs() {
    nlohmann::json missing = nlohmann::json::array();
    size_t count = 0;
    ForEachVisibleText([&](const Engine::Text& text) {
        ++count;
        const Engine::Font* font = text.ResolvedFont();
        for (char32_t c : Engine::DecodeUtf8(text.GetText())) {
            if (c == U'\n' || c == U'\r' || (font && font->HasCharacter(static_cast<uint32_t>(c))))
                continue;
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            missing.push_back({{"text", text.GetText()}, {"code", code}});
        }
    });
    answer = nlohmann::json{{"texts", count}, {"missing", missing}}.dump();
    return answer.c_str();
}

// A stored preference as JSON: a string, a number, or null when absent.
EMSCRIPTEN_KEEPALIVE const char* ff_web_stored(const char* key) {
    const Engine::KeyValueStore& store = Engine::KeyValueStore::Get();
    const std::string k = key ? key : "";
    switch (store.KindOf(k)) {
    case Engine::KeyValueStore::EntryKind::String:
        answer = nlohmann::json(store.GetString(k)).dump();
        break;
    case Engine::KeyValueStore::EntryKind::Int:
        answer = nlohmann::json(store.GetInt(k)).dump();
        break;
    default:
        answer = "null";
    }
    return answer.c_str();
}

// [x,y,z]: the world position of the active scene's first active object of
// that name; null when there is none.
EMSCRIPTEN_KEEPALIVE const char* ff_web_position(const char* name) {
    const std::string wanted = name ? name : "";
    answer = "null";
    for (const Engine::GameObject* root : Engine::SceneManager::GetActiveScene().GetRootGameObjects())
        if (const Engine::GameObject* found = FindActive(root, wanted)) {
            const Engine::Vector3 p = found->GetTransform()->GetPosition();
            answer = nlohmann::json::array({p.x, p.y, p.z}).dump();
            break;
        }
    return answer.c_str();
}

// How many of the store's writes are not flushed to its file yet.
EMSCRIPTEN_KEEPALIVE int ff_web_store_pending() {
    return static_cast<int>(Engine::KeyValueStore::Get().PendingCount());
}

// Every stored key whose string entry starts with `prefix`, as a JSON array.
EMSCRIPTEN_KEEPALIVE const char* ff_web_stored_keys(const char* prefix) {
    answer = nlohmann::json(Engine::KeyValueStore::Get().StringKeysWithPrefix(prefix ? prefix : "")).dump();
    return answer.c_str();
}
}

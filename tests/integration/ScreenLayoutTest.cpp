// The game scene's screens as a player sees them: at the shapes of common
// phones and tablets every widget sits inside its panel and clear of the
// others, a tap on a button's middle reaches that button, and in every
// language each label fits its box on as many lines as it has room for.
#include "tests/integration/GameFixture.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/device/Device.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Widgets.hpp"
#include "game/level/GameManager.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "template/global/ads/IAdsManager.hpp"
#include "template/global/localization/ILocalizationManager.hpp"
#include "template/global/localization/LocalizationFileManager.hpp"
#include "template/global/localization/LocalizedText.hpp"
#include "template/global/quality/IQualityManager.hpp"
#include "template/kestrin/core/GlobalContext.hpp"
#include "template/local/game_result/IGameResultView.hpp"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Quorvane::Template;
using Engine::RectTransform;
using Testing::GameFixture;

namespace {

using Rect = RectTransform::Rect;

struct Shape {
    const char* name;
    int width, height;
};
// Portrait shapes the canvas scaler handles differently: the reference 9:16,
// a tall phone (less canvas width) and a tablet (less canvas height).
const Shape kShapes[] = {{"9:16 phone", 1080, 1920}, {"9:20 phone", 1080, 2400}, {"3:4 tablet", 1536, 2048}};

// Room a widget keeps from its panel's edge, and widgets from each other, in canvas units.
constexpr float kPanelMargin = 20;
constexpr float kGap = 8;

RectTransform* RectOf(Engine::GameObject* go) {
    return go ? dynamic_cast<RectTransform*>(go->GetTransform()) : nullptr;
}

// `rt` in the canvas root's units.
Rect InCanvas(const RectTransform& rt, const RectTransform& canvas) {
    Engine::Vector3 c[4];
    rt.GetWorldCorners(c);
    const Engine::Vector3 lo = canvas.InverseTransformPoint(c[0]);
    const Engine::Vector3 hi = canvas.InverseTransformPoint(c[2]);
    return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)};
}

Rect Union(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::string Show(const Rect& r) {
    std::ostringstream s;
    s << "[" << r.x << ".." << r.x + r.width << " x " << r.y << ".." << r.y + r.height << "]";
    return s.str();
}

// What a widget draws: the rectangles of its drawn parts (a button's lip
// hangs below the button; a slider's handle stands out of its bar).
Rect Extent(Engine::GameObject* go, const RectTransform& canvas) {
    std::optional<Rect> r;
    for (Engine::Graphic* g : go->GetComponentsInChildren<Engine::Graphic>())
        if (RectTransform* rt = RectOf(g->GetGameObject())) {
            const Rect part = InCanvas(*rt, canvas);
            r = r ? Union(*r, part) : part;
        }
    return r ? *r : InCanvas(*RectOf(go), canvas);
}

bool StretchesOverParent(Engine::GameObject* go) {
    const RectTransform* rt = RectOf(go);
    return rt->anchorMin == Engine::Vector2(0, 0) && rt->anchorMax == Engine::Vector2(1, 1) &&
           rt->sizeDelta == Engine::Vector2(0, 0);
}

std::string PathOf(Engine::GameObject* go) {
    std::string path = go->GetName();
    for (Engine::Transform* t = go->GetTransform()->GetParent(); t; t = t->GetParent())
        path = t->GetGameObject()->GetName() + "/" + path;
    return path;
}

// Everything wrong with the open screen at `screenPath` at the present screen
// size: its widgets are the children of its panel (or of the screen itself).
std::vector<std::string> LayoutProblems(const std::string& screenPath) {
    std::vector<std::string> out;
    Engine::GameObject* screen = GameFixture::Active(screenPath);
    Engine::GameObject* ui = GameFixture::Active("UI");
    if (!screen || !ui)
        return {screenPath + " is not on screen"};
    const RectTransform& canvas = *RectOf(ui);
    const Rect whole = InCanvas(canvas, canvas);
    Engine::GameObject* panel = GameFixture::Active(screenPath + "/Panel");
    Engine::GameObject* container = panel ? panel : screen;
    const Rect box = InCanvas(*RectOf(container), canvas);
    if (panel && (box.x < whole.x || box.y < whole.y || box.x + box.width > whole.x + whole.width ||
                  box.y + box.height > whole.y + whole.height))
        out.push_back(PathOf(panel) + " " + Show(box) + " leaves the screen " + Show(whole));

    std::vector<std::pair<Engine::GameObject*, Rect>> widgets;
    for (int i = 0; i < container->GetTransform()->GetChildCount(); ++i) {
        Engine::GameObject* w = container->GetTransform()->GetChild(i)->GetGameObject();
        if (!w->IsActiveSelf() || StretchesOverParent(w))
            continue;
        widgets.emplace_back(w, Extent(w, canvas));
    }
    for (const auto& [w, r] : widgets) {
        // Half a unit of slack for the rounding of scaled layouts.
        const float m = kPanelMargin - 0.5f;
        if (r.x < box.x + m || r.y < box.y + m || r.x + r.width > box.x + box.width - m ||
            r.y + r.height > box.y + box.height - m)
            out.push_back(PathOf(w) + " " + Show(r) + " is not " + std::to_string(int(kPanelMargin)) +
                          " units inside " + container->GetName() + " " + Show(box));
    }
    for (size_t i = 0; i < widgets.size(); ++i)
        for (size_t j = i + 1; j < widgets.size(); ++j) {
            const Rect& a = widgets[i].second;
            const Rect& b = widgets[j].second;
            const float g = kGap - 0.5f;
            const bool apart = a.x + a.width + g <= b.x || b.x + b.width + g <= a.x ||
                               a.y + a.height + g <= b.y || b.y + b.height + g <= a.y;
            if (!apart)
                out.push_back(PathOf(widgets[i].first) + " " + Show(a) + " and " + PathOf(widgets[j].first) +
                              " " + Show(b) + " are not " + std::to_string(int(kGap)) + " units apart");
        }

    // A tap on the middle of each control reaches that control, not a label or a panel over it.
    for (Engine::Selectable* s : screen->GetComponentsInChildren<Engine::Selectable>()) {
        if (!s->IsInteractable())
            continue; // shows a value only (the progress bar)
        Engine::Vector3 c[4];
        RectOf(s->GetGameObject())->GetWorldCorners(c);
        const Engine::Vector2 middle((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
        const Engine::RaycastResult hit = Engine::UiEventRouter::Raycast(middle);
        bool reached = false;
        for (Engine::Transform* t = hit.IsValid() ? hit.gameObject->GetTransform() : nullptr; t && !reached;
             t = t->GetParent())
            reached = t->GetGameObject() == s->GetGameObject();
        if (!reached)
            out.push_back("a tap on " + PathOf(s->GetGameObject()) + " lands on " +
                          (hit.IsValid() ? PathOf(hit.gameObject.Get()) : std::string("nothing")));
    }
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += "\n  " + l;
    return s;
}

class ScreenLayoutTest : public GameFixture {
protected:
    void TearDown() override {
        Engine::Screen::SetSize(Engine::Screen::DefaultWidth, Engine::Screen::DefaultHeight);
    }

    // Lays the open screen out at every shape and collects what is wrong.
    void CheckAtEveryShape(const std::string& screenPath) {
        for (const Shape& shape : kShapes) {
            Engine::Screen::SetSize(shape.width, shape.height);
            tw.Step(2, 0);
            const std::vector<std::string> problems = LayoutProblems(screenPath);
            EXPECT_TRUE(problems.empty()) << screenPath << " at " << shape.name << ":" << Join(problems);
        }
        Engine::Screen::SetSize(Engine::Screen::DefaultWidth, Engine::Screen::DefaultHeight);
        tw.Step(2, 0);
    }
};

TEST_F(ScreenLayoutTest, EveryScreenKeepsItsWidgetsInsideTheirPanelApartAndWithinReach) {
    CheckAtEveryShape("UI/Menu");
    ASSERT_TRUE(Tap("UI/Menu/SettingsButton"));
    ASSERT_TRUE(WaitFor([] { return Active("UI/Settings") != nullptr; }));
    CheckAtEveryShape("UI/Settings");
    ASSERT_TRUE(Tap("UI/Settings/Panel/BackButton"));
    ASSERT_TRUE(WaitFor([] { return Active("UI/Menu") != nullptr; }));
    ASSERT_TRUE(Tap("UI/Menu/ShopButton"));
    ASSERT_TRUE(WaitFor([] { return Active("UI/Shop") != nullptr; }));
    CheckAtEveryShape("UI/Shop");
    ASSERT_TRUE(Tap("UI/Shop/Panel/BackButton"));
    ASSERT_TRUE(WaitFor([] { return Active("UI/Menu") != nullptr; }));

    StartLevel();
    CheckAtEveryShape("UI/Game");
    ASSERT_TRUE(Tap("UI/Game/PauseButton"));
    ASSERT_TRUE(WaitFor([] { return Active("UI/Pause") != nullptr; }));
    CheckAtEveryShape("UI/Pause");
    ASSERT_TRUE(Tap("UI/Pause/Panel/ResumeButton"));
    ASSERT_TRUE(WaitFor([] { return Active("UI/Game") != nullptr; }));

    auto* result = Bean<Local::GameResult::IGameResultView>();
    ASSERT_NE(result, nullptr);
    RemoveAllThrown();
    result->OpenForWin();
    ASSERT_TRUE(CloseAds());
    CheckAtEveryShape("UI/GameResult/Win");
    result->OpenForLoose();
    ASSERT_TRUE(CloseAds());
    CheckAtEveryShape("UI/GameResult/Loose");
}

// The result screens grow for their rewarded offers and still fit.
TEST_F(ScreenLayoutTest, TheResultScreensFitWithTheirOffersShown) {
    Engine::Device::SetReachabilityOverride(Engine::Device::ReachabilityOverride::Online);
    StartLevel();
    // The first rewarded video may run ten seconds into a session.
    ASSERT_TRUE(WaitFor(
        [] {
            RemoveAllThrown();
            return Kestrin::Core::GlobalContext::Instance()
                .GetBean<Global::Ads::IAdsManager>()
                ->CanOfferReward();
        },
        20));
    // A hit, with the loss a second later: the continue is offered.
    Engine::GameObject* girl = Active("Player/Girl");
    ASSERT_NE(girl, nullptr);
    Engine::GameObject* crate =
        Engine::Instantiate(Engine::AssetDatabase::LoadTemplate("Crate"), girl->GetTransform()->GetPosition(),
                            Engine::Quaternion(1, 0, 0, 0), nullptr);
    crate->AddComponent<Game::Obstacle>();
    ASSERT_TRUE(WaitFor([] { return Active("UI/GameResult/Loose/Panel/ContinueButton") != nullptr; }, 3));
    CheckAtEveryShape("UI/GameResult/Loose");

    Bean<Game::GameManager>()->Coin += 12;
    auto* result = Bean<Local::GameResult::IGameResultView>();
    Bean<Game::GameManager>()->OnEndLevel(true);
    result->OpenForWin();
    ASSERT_TRUE(Active("UI/GameResult/Win/Panel/DoubleButton"));
    CheckAtEveryShape("UI/GameResult/Win");
    Engine::Device::SetReachabilityOverride(Engine::Device::ReachabilityOverride::None);
}

// Chinese and Japanese put no spaces between words: the text layout breaks
// their lines between any two ideographs or kana.
bool WrittenWithoutSpaces(const std::string& value) {
    for (char32_t c : Engine::DecodeUtf8(value))
        if (Engine::IsIdeographic(c))
            return true;
    return false;
}

// Everything wrong with `text` showing its present value in its box.
std::vector<std::string> FitProblems(const Engine::Text& text) {
    std::vector<std::string> out;
    const std::string& value = text.GetText();
    if (value.empty())
        return out;
    const std::string who = PathOf(text.GetGameObject()) + " \"" + value + "\"";
    const Rect box = text.GetRectTransform()->GetRect();
    const auto lines = text.LayoutLines(1);
    if (text.PreferredHeight() > box.height + 0.5f) {
        out.push_back(who + " needs " + std::to_string(lines.size()) + " lines, " +
                      std::to_string(int(text.PreferredHeight())) + " units high; its box is " +
                      std::to_string(int(box.width)) + " x " + std::to_string(int(box.height)) +
                      " (the text is " + std::to_string(int(text.PreferredWidth())) + " units wide)");
    }
    if (text.HorizontalOverflow == Engine::HorizontalWrapMode::Overflow &&
        text.PreferredWidth() > box.width + 0.5f)
        out.push_back(who + " is " + std::to_string(int(text.PreferredWidth())) + " units wide in a box of " +
                      std::to_string(int(box.width)));
    // Lines cut inside a word: the box is too narrow (scripts without spaces break anywhere).
    const size_t words = 1 + static_cast<size_t>(std::count(value.begin(), value.end(), ' '));
    if (!WrittenWithoutSpaces(value) && lines.size() > words)
        out.push_back(who + " breaks inside a word");
    Engine::Font* font = text.ResolvedFont();
    for (const auto& line : lines)
        for (char32_t c : line.chars)
            if (!font->HasCharacter(c)) {
                out.push_back(who + " has no glyph for U+" + std::to_string(static_cast<uint32_t>(c)));
                break;
            }
    return out;
}

TEST_F(ScreenLayoutTest, EveryLabelFitsItsBoxInEveryLanguage) {
    using namespace Global::Localization;
    auto& global = Kestrin::Core::GlobalContext::Instance();
    auto* localization = global.GetBean<ILocalizationManager>();
    auto* quality = global.GetBean<Global::Quality::IQualityManager>();
    ASSERT_NE(localization, nullptr);
    ASSERT_NE(quality, nullptr);
    Engine::GameObject* ui = tw.Find("UI");
    Engine::GameObject* loading = tw.Find("LoadingView");
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(loading, nullptr);
    const std::vector<Engine::Text*> texts = ui->GetComponentsInChildren<Engine::Text>(true);
    ASSERT_GT(texts.size(), 20u);
    auto textAt = [&](const std::string& path) {
        Engine::Transform* t = ui->GetTransform()->Find(path);
        return t ? t->GetGameObject()->GetComponent<Engine::Text>() : nullptr;
    };
    Engine::Text* hint =
        loading->GetTransform()->Find("Hint Panel/Hint")->GetGameObject()->GetComponent<Engine::Text>();
    ASSERT_NE(hint, nullptr);

    // Texts the game writes: the largest counts a long play reaches, and what
    // the two drop-downs show (choosing a language puts its own name there).
    const struct {
        const char* path;
        std::vector<std::string> values;
    } written[] = {
        {"Game/Coins/CoinCount", {"999"}},
        {"Game/LevelPlate/Number", {"999"}},
        {"Menu/Coins/Money", {"99999"}},
        {"Shop/Coins/Money", {"99999"}},
        {"Shop/Panel/Card7/PriceRow/Price", {"9999"}},
        {"Menu/LevelPath/Plate3/Number", {"999"}},
        {"GameResult/Win/Panel/CoinRow/Run", {"+999"}},
        {"GameResult/Win/Panel/CoinRow/Total/Money", {"99999"}},
        {"GameResult/Loose/Panel/Reached", {"100%"}},
    };

    for (LanguageType language : LocalizationFileManager::AllLanguages()) {
        SCOPED_TRACE(LanguageTypeName(language));
        localization->ChangeLanguage(language);
        tw.Step(1);
        std::vector<std::string> problems;
        for (Engine::Text* text : texts) {
            if (auto* label = text->GetComponent<LocalizedText>())
                label->TranslateText();
            if (auto* font = text->GetComponent<LocalizedFont>())
                font->ApplyFont();
            for (const std::string& p : FitProblems(*text))
                problems.push_back(p);
        }
        auto tryValues = [&](Engine::Text* text, const std::vector<std::string>& values) {
            ASSERT_NE(text, nullptr);
            const std::string before = text->GetText();
            for (const std::string& v : values) {
                text->SetText(v);
                for (const std::string& p : FitProblems(*text))
                    problems.push_back(p);
            }
            text->SetText(before);
        };
        for (const auto& w : written)
            tryValues(textAt(w.path), w.values);
        std::vector<std::string> qualityNames;
        for (const std::string& key : quality->GetAvailableConfigsLocalizationKeys())
            qualityNames.push_back(localization->Translate(key));
        tryValues(textAt("Settings/Panel/QualityRow/Dropdown/Label"), qualityNames);
        tryValues(textAt("Settings/Panel/LanguageRow/Dropdown/Label"),
                  {localization->GetLanguageName(language)});
        tryValues(textAt("GameResult/Win/Panel/LevelLine"), {localization->Translate("Level") + " 999"});
        // A card's state: owned, or worn.
        tryValues(textAt("Shop/Panel/Card0/State"),
                  {localization->Translate("Owned"), localization->Translate("Selected")});
        // The loading screen's hints, in the font the loading screen gives them.
        hint->Font = Engine::Ref<Engine::Font>(localization->GetFontForCurrentLanguage());
        std::vector<std::string> hints;
        for (int i = 1; i <= 5; ++i)
            hints.push_back(localization->Translate("Hint" + std::to_string(i)));
        tryValues(hint, hints);
        EXPECT_TRUE(problems.empty()) << Join(problems);
    }
}

} // namespace

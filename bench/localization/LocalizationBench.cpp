// Figures of a language change on screen (offscreen; Mesa's software rasteriser here):
//   language_switch_ms       English to Japanese with 200 localized labels on a canvas, from
//                            ChangeLanguage until the next frame's pixels are done: new
//                            translations and fonts for every label, glyphs rasterised into
//                            an atlas that has none of them yet, layout, geometry, drawing
//   language_switch_back_ms  Japanese back to English (its glyphs already in the atlas)
//   language_switch_cpu_ms   main-thread CPU time of the English to Japanese change and its frame
//                            (time spent waiting for the rasteriser is not CPU time)
//   language_change_cpu_ms   the part of it spent in ChangeLanguage: translations and fonts of
//                            the 200 labels
//   language_switch_frame_ms a frame of the same canvas without a change (the baseline)
//   language_switch_ratio    language_switch_ms over the baseline frame
// Each round draws at a font size not used before, so the atlas work is paid in every round.
#include "bench/BenchSupport.hpp"
#include "bench/OffscreenWorld.hpp"
#include "template/global/localization/LocalizationManager.hpp"
#include "template/global/localization/LocalizedText.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiSystem.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace Engine;
using namespace Quorvane::Template::Global::Localization;

namespace {

using Clock = std::chrono::steady_clock;

using Bench::ThreadCpuMs;

using Bench::Median;

// The shipped keys, over and over: 200 labels in 4 columns, following the language.
std::vector<Text*> MakeLabels(LocalizationManager& manager,
                              const LocalizationFileManager::Dictionary& english) {
    GameObject* canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    std::vector<Text*> labels;
    for (int i = 0; i < 200; ++i) {
        GameObject* w = GameObject::CreateUI("Label " + std::to_string(i), canvas->GetTransform());
        RectTransform* rt = w->GetRectTransform();
        rt->SetAnchors({0, 1}, {0, 1});
        rt->SetPivot({0, 1});
        rt->SetSizeDelta({260, 36});
        rt->SetAnchoredPosition({static_cast<float>((i % 4) * 270), -static_cast<float>(i / 4) * 38});
        Text* t = w->AddComponent<Text>();
        t->Color = Color(0, 0, 0, 1);
        t->SetText(english.Entries()[static_cast<size_t>(i) % english.Size()].first);
        labels.push_back(t);
        auto* localized = w->AddComponent<LocalizedText>();
        localized->localizationManager = &manager;
        localized->PostResolved();
    }
    return labels;
}

} // namespace

int main() {
    Log::SetLevel(LogLevel::Error);
    Bench::OffscreenWorld offscreen;
    World& world = offscreen.world;
    auto finish = [&] { offscreen.Finish(); };

    auto* manager = GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    Font* latin = AssetDatabase::Load<Font>("DejaVuSans.ttf");
    Font* cjk = AssetDatabase::Load<Font>("WenQuanYiMicroHei.ttc");
    manager->SpecificParametrs = {{LanguageType::En, Ref<Font>(latin)}, {LanguageType::Ja, Ref<Font>(cjk)}};
    manager->PostResolved();

    LocalizationFileManager::Dictionary english;
    manager->FileManager().FillLanguageDictionary(LanguageType::En, english);
    if (english.Empty() || !latin || !cjk) {
        std::fprintf(stderr, "the shipped localization files or fonts are missing\n");
        return 1;
    }
    const std::vector<Text*> labels = MakeLabels(*manager, english);

    const int rounds = 12;
    std::vector<double> toJapanese, backToEnglish, steady, changeCpu, switchCpu;
    for (int round = 0; round < rounds; ++round) {
        // A size not drawn before: the atlases at this size start empty.
        for (Text* t : labels)
            t->FontSize = 20 + round;
        world.Frame(1.0f / 60.0f);
        finish();
        for (int k = 0; k < 3; ++k) {
            const auto t0 = Clock::now();
            world.Frame(1.0f / 60.0f);
            finish();
            steady.push_back(Bench::MsBetween(t0, Clock::now()));
        }
        auto t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        manager->ChangeLanguage(LanguageType::Ja);
        changeCpu.push_back(ThreadCpuMs() - c0);
        world.Frame(1.0f / 60.0f);
        switchCpu.push_back(ThreadCpuMs() - c0);
        finish();
        toJapanese.push_back(Bench::MsBetween(t0, Clock::now()));
        world.Frame(1.0f / 60.0f);
        finish();
        t0 = Clock::now();
        manager->ChangeLanguage(LanguageType::En);
        world.Frame(1.0f / 60.0f);
        finish();
        backToEnglish.push_back(Bench::MsBetween(t0, Clock::now()));
    }
    if (labels.front()->Font.Get() != latin || manager->GetCurrentLanguageType() != LanguageType::En) {
        std::fprintf(stderr, "the labels did not follow the language\n");
        return 1;
    }
    const double switchMs = Median(toJapanese), frameMs = Median(steady);
    std::printf("language_switch_ms %.3f ms\n", switchMs);
    std::printf("language_switch_back_ms %.3f ms\n", Median(backToEnglish));
    std::printf("language_switch_cpu_ms %.3f ms\n", Median(switchCpu));
    std::printf("language_change_cpu_ms %.3f ms\n", Median(changeCpu));
    std::printf("language_switch_frame_ms %.3f ms\n", frameMs);
    std::printf("language_switch_ratio %.2f x\n", switchMs / std::max(frameMs, 1e-6));
    world.GetOrAddSystem<RenderSystem>().Detach();
    return 0;
}

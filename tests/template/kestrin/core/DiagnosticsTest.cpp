/*
 * Checks the text report a context gives of its beans, and when a failed lookup writes that report
 * to the log. One test compares the whole report with a string built from run-time instance ids;
 * the other tries the two debug switches in turn. The debug build flag belongs to Engine::Log and
 * outlives a test, so the fixture saves it on construction and restores it in TearDown.
 */
#include "tests/template/kestrin/core/KestrinFixture.hpp"

#include "engine/core/util/Log.hpp"

#include <fmt/format.h>

using namespace KestrinTests;
using Engine::LogLevel;

namespace {

class Diagnostics : public KestrinTest {
protected:
    void TearDown() override { Engine::Log::SetDebugBuild(wasDebugBuild); }
    bool wasDebugBuild = Engine::Log::IsDebugBuild();
};

TEST_F(Diagnostics, ReportOfAContextWithoutPrototypes) {
    auto* plain = Root<PlainBean>("Plain", false);
    auto* ctx = Context<GlobalContext>(
        "Ctx", [&](GlobalContext& c) { c.SingletonBeanPresetObjects = {plain->GetGameObject()}; });
    const std::string c =
        fmt::format("Ctx (Quorvane.Template.Kestrin.Core.GlobalContext) (id = {0}),", ctx->GetInstanceID());
    const std::string p = fmt::format("Plain (KestrinTests.PlainBean) (id = {0}),", plain->GetInstanceID());
    // A bean is listed under each type it can be found by: the context appears under four
    // headings, the plain bean under IBean and its own class. The comparison is exact, so heading
    // order and whitespace count too.
    const std::string expected = "Singltones: \n"
                                 "\tQuorvane.Template.Kestrin.Core.KestrinContext: \n\t \t" +
                                 c +
                                 "\n"
                                 "\tQuorvane.Template.Kestrin.Core.IBean: \n\t \t" +
                                 c + "\n\t \t" + p +
                                 "\n"
                                 "\tQuorvane.Template.Kestrin.Core.GlobalContext: \n\t \t" +
                                 c +
                                 "\n"
                                 "\tQuorvane.Template.Kestrin.Core.BaseKestrinContext: \n\t \t" +
                                 c +
                                 "\n"
                                 "\tKestrinTests.PlainBean: \n\t \t" +
                                 p +
                                 "\n"
                                 "Prototypes: \n"
                                 "Context tree: \n";
    EXPECT_EQ(ctx->DebugContext(), expected);
}

TEST_F(Diagnostics, FailedLookupWritesTheReportOnlyInDebug) {
    auto* ctx = Context<GlobalContext>("Ctx");
    Engine::Log::SetDebugBuild(false);
    EXPECT_THROW(ctx->GetBean<IUnused>(), NoSuchBeanException);
    EXPECT_EQ(tw.Log().Count(LogLevel::Warning), 0u);

    // The context's own flag is enough, even with the debug build off.
    ctx->IsDebug = true;
    EXPECT_THROW(ctx->GetBean<IUnused>(), NoSuchBeanException);
    EXPECT_TRUE(tw.Log().Contains(LogLevel::Warning, ctx->DebugContext()));

    // Without clearing, the warning from the previous step would satisfy the last check.
    tw.Log().Clear();
    ctx->IsDebug = false;
    Engine::Log::SetDebugBuild(true);
    EXPECT_THROW(ctx->GetBean<IUnused>(), NoSuchBeanException);
    EXPECT_TRUE(tw.Log().Contains(LogLevel::Warning, ctx->DebugContext()));
}

} // namespace

/*
 * Checks the types listed for a bean class, the explicit dependencies gathered along its class
 * chain, and the messages, causes and bases of the exceptions. One helper compares the type lists
 * in two parts, interfaces in any order and classes in exact order. The dependency test loads an
 * empty scene first because it creates real game objects and components; the others work on static
 * type information or plain objects.
 */
#include "tests/support/TestWorld.hpp"
#include "tests/template/kestrin/core/TestBeans.hpp"

#include <gmock/gmock.h>

using namespace KestrinTests;
using Engine::TypeInfo;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

using Types = std::vector<const TypeInfo*>;

// Interfaces in any order, then the class walk in order.
void ExpectBeanTypes(const TypeInfo& cls, const Types& interfaces, const Types& classes) {
    const Types& all = BaseKestrinContext::GetBeanTypes(cls);
    // This has to be a fatal check: the iterators below step interfaces.size() places into the
    // list and would run past its end if it were shorter. For ServiceA the sizes are 3 + 2 = 5, so
    // the head is the first three entries and the tail the last two.
    ASSERT_EQ(all.size(), interfaces.size() + classes.size()) << cls.FullName();
    const Types head(all.begin(), all.begin() + static_cast<long>(interfaces.size()));
    const Types tail(all.begin() + static_cast<long>(interfaces.size()), all.end());
    EXPECT_THAT(head, ::testing::UnorderedElementsAreArray(interfaces)) << cls.FullName();
    EXPECT_EQ(tail, classes) << cls.FullName();
}

TEST(BeanTypes, InterfacesThenTheClassChainUpToTheEngineBase) {
    const TypeInfo& bean = IBean::StaticType();
    const TypeInfo& post = IPostResolved::StaticType();
    // A class over a behaviour base that implements an interface extending IBean, plus IPostResolved.
    ExpectBeanTypes(ServiceA::StaticType(), {&IServiceA::StaticType(), &bean, &post},
                    {&ServiceA::StaticType(), &Started::StaticType()});
    // Deriving adds one class at the front of the walk and no interface: the three inherited ones
    // are still listed once each, giving 3 + 3 = 6 entries.
    ExpectBeanTypes(DerivedServiceA::StaticType(), {&IServiceA::StaticType(), &bean, &post},
                    {&DerivedServiceA::StaticType(), &ServiceA::StaticType(), &Started::StaticType()});
    ExpectBeanTypes(PlainBean::StaticType(), {&bean}, {&PlainBean::StaticType()});
    // The walk stops at the first class that is no bean.
    ExpectBeanTypes(BeanLeaf::StaticType(), {&bean}, {&BeanLeaf::StaticType(), &BeanBase::StaticType()});
    ExpectBeanTypes(GlobalContext::StaticType(), {&KestrinContext::StaticType(), &bean},
                    {&GlobalContext::StaticType(), &BaseKestrinContext::StaticType()});
    EXPECT_EQ(BaseKestrinContext::IgnoredTypes().size(), 6u);
    EXPECT_TRUE(BaseKestrinContext::IgnoredTypes().count(&Engine::Behaviour::StaticType()));
    EXPECT_TRUE(BaseKestrinContext::IgnoredTypes().count(&Engine::Component::StaticType()));
}

TEST(BeanTypes, ExplicitDependenciesAreTheUnionOfTheMarksOfTheClassChain) {
    Testing::TestWorld tw;
    ASSERT_TRUE(tw.LoadSceneText("Main", R"({"objects": []})"));
    auto* ctx = Engine::GameObject::Create("Ctx")->AddComponent<BaseKestrinContext>();
    auto deps = [&](auto* bean) { return ctx->GetDependencies(bean); };
    auto* go = Engine::GameObject::Create("Beans");
    go->SetActive(false);
    // No value and an empty list are different answers here, so code that uses the result must not
    // treat them alike.
    EXPECT_EQ(deps(go->AddComponent<SBean>()), std::nullopt);
    EXPECT_EQ(deps(go->AddComponent<PlainBean>()), std::nullopt);
    EXPECT_EQ(deps(go->AddComponent<GBean>()), Types{}); // inherited empty list: not none
    EXPECT_EQ(deps(go->AddComponent<MBean>()), Types{&IP::StaticType()});
}

TEST(Exceptions, EveryClassHasThreeConstructorsAndTheFamilyIsOne) {
    const auto inner = std::make_exception_ptr(std::runtime_error("cause"));
    NoSuchBeanException none;
    NoSuchBeanException msg("m");
    NoSuchBeanException withInner("n", inner);
    // EXPECT_STREQ tells a null pointer from an empty string, so this also requires what() to
    // return a real string.
    EXPECT_STREQ(none.what(), "");
    EXPECT_STREQ(msg.what(), "m");
    // Comparing exception_ptr values tests for the same exception object, not for equal text.
    EXPECT_EQ(withInner.InnerException(), inner);
    NotInitializedException ni("x", inner);
    KestrinException ke("k", inner);
    const KestrinException& asBase = ni;
    EXPECT_STREQ(asBase.what(), "x");
    EXPECT_EQ(ke.InnerException(), inner);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_TRUE((std::is_base_of_v<std::exception, KestrinException>));
    EXPECT_TRUE((std::is_base_of_v<KestrinException, NoSuchBeanException>));
    EXPECT_TRUE((std::is_base_of_v<KestrinException, NotInitializedException>));
}

} // namespace

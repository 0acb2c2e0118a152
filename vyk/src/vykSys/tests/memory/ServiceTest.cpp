/*
 * Checks the base class that gives a service a single instance: Create builds it, Instance returns
 * it or null, and Destroy ends it. The instance is shared by the whole process, so a test that
 * creates one also destroys it, or the next test would not start empty.
 */
#include "vykSys/memory/Service.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// A service that notes what it saw of itself while it went.
class Registry : public vyk::Service<Registry, vyk::AllocKind::Sound, "Registry"> {
public:
    explicit Registry(int size) : size(size) {}
    // Virtual because Destroy is called on Registry even when the object is a LargeRegistry.
    virtual ~Registry() { instanceWhileDestroyed = Instance(); }

    int size;
    static inline Registry* instanceWhileDestroyed = nullptr;
};

// One of the service's forms.
class LargeRegistry : public Registry {
public:
    LargeRegistry() : Registry(1000) {}
};

TEST(ServiceTest, CreateMakesTheOneInstanceAndDestroyEndsIt)
{
    EXPECT_EQ(Registry::Instance(), nullptr);
    Registry* made = Registry::Create(7);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Registry::Instance(), made);
    EXPECT_EQ(made->size, 7);

    // Set to a non-null value first, so that the null found below can only come from the
    // destructor.
    Registry::instanceWhileDestroyed = made;
    Registry::Destroy();
    EXPECT_EQ(Registry::Instance(), nullptr);
    // What the service owns finds no instance while it is taken down.
    EXPECT_EQ(Registry::instanceWhileDestroyed, nullptr);
}

TEST(ServiceTest, CreateMakesTheFormItIsAskedFor)
{
    LargeRegistry* made = Registry::Create<LargeRegistry>();
    EXPECT_EQ(Registry::Instance(), made);
    EXPECT_EQ(made->size, 1000);
    Registry::Destroy();
    EXPECT_EQ(Registry::Instance(), nullptr);
}

TEST(ServiceTest, DestroyWithoutCreateSaysSoAndDoesNothing)
{
    LogCapture log;
    Registry::Destroy();
    EXPECT_TRUE(log.Has({"Registry::Destroy: the service was not created"}));
    EXPECT_EQ(Registry::Instance(), nullptr);
}

TEST(ServiceDeathTest, ASecondCreateIsFatal)
{
    // Both calls run in the death test's child process, so the parent is left without an instance.
    EXPECT_EXIT(
        {
            Registry::Create(1);
            Registry::Create(2);
        },
        ::testing::ExitedWithCode(255), "Registry::Create: the service exists already");
}

} // namespace

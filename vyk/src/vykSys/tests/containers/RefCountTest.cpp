#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <gtest/gtest.h>

namespace {

// Counts its live instances, so that a test sees when one is destroyed.
class Counted : public vyk::TaggedRefCount<vyk::AllocKind::VykSys> {
public:
    explicit Counted(int* live) : m_live(live) { ++*m_live; }
    ~Counted() override { --*m_live; }

private:
    int* m_live;
};

TEST(RefCountTest, ReleasingTheLastHolderDestroysTheObjectAndClearsTheHolder)
{
    int live = 0;
    vyk::RefCountPtr<Counted> holder(new Counted(&live));
    EXPECT_EQ(holder->GetRefCount(), 1);
    holder.Release();
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(holder);
    holder.Release();
    EXPECT_EQ(live, 0);
}

TEST(RefCountTest, CopiesShareOneObjectUntilTheLastGoes)
{
    int live = 0;
    auto* object = new Counted(&live);
    {
        vyk::RefCountPtr<Counted> first(object);
        vyk::RefCountPtr<Counted> second = first;
        vyk::RefCountPtr<vyk::RefCount> asBase = second;
        EXPECT_EQ(object->GetRefCount(), 3);
        first.Release();
        second = nullptr;
        EXPECT_EQ(live, 1);
        EXPECT_EQ(object->GetRefCount(), 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(RefCountTest, AssigningTheHeldPointerChangesNoCount)
{
    int live = 0;
    vyk::RefCountPtr<Counted> holder(new Counted(&live));
    Counted* object = holder.Get();
    holder = object;
    EXPECT_EQ(live, 1);
    EXPECT_EQ(object->GetRefCount(), 1);
    const auto& self = holder;
    holder = self;
    EXPECT_EQ(object->GetRefCount(), 1);
    vyk::RefCountPtr<Counted> other(object);
    holder = other;
    EXPECT_EQ(object->GetRefCount(), 2);
}

TEST(RefCountTest, AssigningAnotherObjectReleasesTheOldOne)
{
    int live = 0;
    vyk::RefCountPtr<Counted> holder(new Counted(&live));
    holder = new Counted(&live);
    EXPECT_EQ(live, 1);
    vyk::RefCountPtr<Counted> moved = std::move(holder);
    EXPECT_FALSE(holder);
    EXPECT_EQ(moved->GetRefCount(), 1);
}

// A target object that hands out a weak handle to itself.
class Target {
public:
    Target() : m_handleOwner(this) {}
    const vyk::RefCountPtr<vyk::Handle<Target>>& GetHandle() const { return m_handleOwner.Get(); }

private:
    vyk::HandleOwner<Target> m_handleOwner;
};

TEST(RefCountTest, HandleReadsNullOnceItsTargetIsGoneAndOutlivesIt)
{
    auto* target = new Target;
    vyk::RefCountPtr<vyk::Handle<Target>> first = target->GetHandle();
    vyk::RefCountPtr<vyk::Handle<Target>> second = first;
    EXPECT_EQ(first->Get(), target);
    EXPECT_EQ(first->GetRefCount(), 3);

    delete target;
    EXPECT_EQ(first->Get(), nullptr);
    EXPECT_EQ(second->Get(), nullptr);
    EXPECT_EQ(second->GetRefCount(), 2);
    first.Release();
    EXPECT_EQ(second->GetRefCount(), 1);
    second.Release();
}

} // namespace

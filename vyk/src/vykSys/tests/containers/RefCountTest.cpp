/*
 * Checks how shared, single-owner and weak pointers decide when an object is destroyed. Counted
 * keeps a number in the test up to date as objects come and go, so a test can compare that number
 * and GetRefCount() after copying, assigning, moving or releasing a holder. Target owns a
 * HandleOwner and shows that a handle can outlive the object it refers to. The OwningPointer tests
 * use the same counter to show that only a pointer that owns its object deletes it.
 */
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/OwningPointer.h"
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
    // Borrowed from the test, which declares its counter before the holders so that the destructor
    // can still write to it.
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
    // Releasing an empty holder must do nothing; a second decrement would take live to -1.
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
        // A holder of the base type shares the same count, which makes three holders.
        vyk::RefCountPtr<vyk::RefCount> asBase = second;
        EXPECT_EQ(object->GetRefCount(), 3);
        first.Release();
        second = nullptr;
        EXPECT_EQ(live, 1);
        // Only asBase is left, so the closing brace destroys the object through a RefCount
        // pointer.
        EXPECT_EQ(object->GetRefCount(), 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(RefCountTest, AssigningTheHeldPointerChangesNoCount)
{
    int live = 0;
    vyk::RefCountPtr<Counted> holder(new Counted(&live));
    Counted* object = holder.Get();
    // The count is 1 here, so dropping the old reference before taking the new one would destroy
    // the object being assigned.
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
    // Three references: first, second and the one kept by the target's HandleOwner.
    EXPECT_EQ(first->GetRefCount(), 3);

    delete target;
    EXPECT_EQ(first->Get(), nullptr);
    EXPECT_EQ(second->Get(), nullptr);
    // Deleting the target dropped its owner's reference, 3 to 2, and the handle itself lives on
    // for the other holders.
    EXPECT_EQ(second->GetRefCount(), 2);
    first.Release();
    EXPECT_EQ(second->GetRefCount(), 1);
    second.Release();
}

// Deleted through its base: an owning pointer must reach the destructor virtually.
using OwningCounted = vyk::OwningPointer<vyk::RefCount>;

TEST(OwningPointerTest, DeletesTheObjectOnlyWhenItOwnsIt)
{
    int live = 0;
    Counted borrowed(&live);
    {
        OwningCounted owning(new Counted(&live), true);
        // The object is on the stack, so deleting it here would be an error; live must still be 1
        // after the block.
        OwningCounted notOwning(&borrowed, false);
        OwningCounted empty;
        EXPECT_TRUE(owning.Owns());
        EXPECT_FALSE(notOwning.Owns());
        EXPECT_FALSE(empty);
        EXPECT_FALSE(OwningCounted(nullptr, true).Owns());
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 1);
}

TEST(OwningPointerTest, MovingHandsOwnershipOverSoTheObjectIsDeletedOnce)
{
    int live = 0;
    OwningCounted first(new Counted(&live), true);
    vyk::RefCount* object = first.Get();
    OwningCounted second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_FALSE(first.Owns());
    EXPECT_EQ(second.Get(), object);

    OwningCounted third(new Counted(&live), true);
    third = std::move(second);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(third.Get(), object);

    // Resetting to the same pointer only changes who owns it. With ownership given up, the object
    // stays alive until the next call takes it back and the null reset deletes it.
    third.Reset(object, false);
    EXPECT_EQ(live, 1);
    EXPECT_FALSE(third.Owns());
    third.Reset(object, true);
    third.Reset(nullptr, false);
    EXPECT_EQ(live, 0);
}

} // namespace

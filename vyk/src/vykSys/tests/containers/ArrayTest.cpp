/*
 * Checks how Array grows its storage, which allocation tag it carries, and how it constructs,
 * copies and destroys its elements. Capacities are compared as exact numbers, so a change in the
 * growth policy fails here even when the contents stay right. Arrays of counted pointers make
 * element lifetimes visible: each live copy is one reference, and a missing or doubled destruction
 * shifts the count. The static range steps are also run on raw memory, without an array around
 * them.
 */
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vyk::AllocKind;
using vyk::Array;
using vyk::MakeAllocTag;

TEST(ArrayTest, EmptyArrayOwnsNothing)
{
    Array<int> array;
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(array.begin(), array.end());
    // With 8-byte pointers this is 16 bytes; the tag and the two counts have to fit in the 8
    // beside the pointer.
    EXPECT_EQ(sizeof(Array<int>), 8 + sizeof(void*));
}

TEST(ArrayTest, AddDoublesTheCapacityFromOne)
{
    Array<int> array;
    std::vector<int> capacities;
    for (int i = 0; i < 9; ++i) {
        array.Add(i);
        capacities.push_back(array.Capacity());
    }
    // Storage grows only when full: the adds number 1, 2, 3, 5 and 9 each find no room and double
    // it.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(array[i], i);
}

TEST(ArrayTest, ReserveAllocatesExactlyTheRequestedCapacity)
{
    Array<int> array;
    array.Reserve(5);
    EXPECT_EQ(array.Capacity(), 5);
    // A request below the capacity leaves the storage alone; Reserve does not shrink.
    array.Reserve(3);
    EXPECT_EQ(array.Capacity(), 5);
    for (int i = 0; i < 6; ++i)
        array.Add(i);
    // The sixth element finds 5 places full and doubles them to 10, so capacities need not be
    // powers of two.
    EXPECT_EQ(array.Capacity(), 10);
}

TEST(ArrayTest, AddEachAppendsMadeElementsInOneGrowth)
{
    Array<int> array;
    array.Add(7);
    array.AddEach(4, [](int32_t i) { return 10 * i; });
    // Doubling the capacity of 1 would give 2, too few for 1 + 4 elements, so the storage takes
    // exactly the 5 needed.
    EXPECT_EQ(array.Capacity(), 5);
    array.AddEach(0, [](int32_t) -> int { ADD_FAILURE() << "nothing to make"; return 0; });
    ASSERT_EQ(array.Count(), 5);
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{7, 0, 10, 20, 30}));
}

// Elements added unwritten lie after the ones there, in one growth, and keep what the caller writes.
TEST(ArrayTest, AddUninitializedHandsOutTheNewElementsToWrite)
{
    Array<uint8_t> array;
    array.Add(7);
    uint8_t* added = array.AddUninitialized(4);
    ASSERT_EQ(added, array.begin() + 1);
    EXPECT_EQ(array.Capacity(), 5);
    for (int32_t i = 0; i < 4; ++i)
        added[i] = uint8_t(10 * i);
    // Asking for no elements answers the end and leaves count and capacity alone; there is nothing
    // to write through the pointer.
    EXPECT_EQ(array.AddUninitialized(0), array.end());
    ASSERT_EQ(array.Count(), 5);
    EXPECT_EQ(std::vector<uint8_t>(array.begin(), array.end()), (std::vector<uint8_t>{7, 0, 10, 20, 30}));
}

// Appending a few elements at a time grows the storage as Add does: twice the appends take at most one
// more growth.
TEST(ArrayTest, AddEachGrowsGeometrically)
{
    const auto growths = [](int32_t appends) {
        Array<int> array;
        int32_t count = 0;
        for (int32_t i = 0; i < appends; ++i) {
            const int32_t capacity = array.Capacity();
            array.AddEach(3, [](int32_t j) { return j; });
            // The comparison adds 1 when the append changed the capacity and 0 otherwise.
            count += array.Capacity() != capacity;
        }
        EXPECT_EQ(array.Count(), 3 * appends);
        return count;
    };
    EXPECT_LE(growths(2000), growths(1000) + 1);
    // Doubling from 3 reaches 3 * 1024 = 3072 places at the eleventh growth, enough for the 3000
    // elements.
    EXPECT_LE(growths(1000), 12);
}

TEST(ArrayTest, FirstStorageTakesTheArrayKindAndLaterStorageKindZero)
{
    Array<int> array(AllocKind::String);
    EXPECT_EQ(array.Tag(), MakeAllocTag(AllocKind::String));
    // Without elements there is no storage to allocate, so the kind still waits for the copy's own
    // first allocation.
    Array<int> emptyCopy(array);
    EXPECT_EQ(emptyCopy.Tag(), MakeAllocTag(AllocKind::String));

    // The first allocation uses the kind up: from here the tag is 0, and copies made later take
    // that 0.
    array.Add(1);
    EXPECT_EQ(array.Tag(), 0u);
    Array<int> copy(array);
    EXPECT_EQ(copy.Tag(), 0u);
    EXPECT_EQ(copy.Capacity(), 1);
}

TEST(ArrayTest, AddingAnElementOfTheSameArrayWhileGrowingCopiesItFirst)
{
    Array<std::vector<int>> array;
    array.Add(std::vector<int>{1, 2, 3});
    // The argument refers into the array's own storage, which is full at 1 and again at 2. Freeing
    // the old storage before copying the element would leave the reference dangling.
    array.Add(array[0]);
    array.Add(array[1]);
    ASSERT_EQ(array.Count(), 3);
    EXPECT_EQ(array[2], (std::vector<int>{1, 2, 3}));
}

TEST(ArrayTest, InsertAndRemoveKeepTheOrder)
{
    Array<int> array(4, 7);
    array.Insert(0, 1);
    // Index 5 equals the count at this point, so the insertion appends.
    array.Insert(5, 9);
    array.Insert(2, 3);
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{1, 7, 3, 7, 7, 7, 9}));
    array.RemoveAt(0);
    // Removing the 1 has moved the others down, so the 3 inserted at index 2 is now at index 1.
    array.RemoveAt(1);
    array.RemoveLast();
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{7, 7, 7, 7}));
}

TEST(ArrayTest, RemoveFirstTakesTheFirstEqualElementAndAnswersItsIndex)
{
    Array<int> array(AllocKind::Misc);
    for (int value : {4, 5, 4, 6})
        array.Add(value);
    EXPECT_EQ(array.IndexOf(6), 3);
    EXPECT_TRUE(array.Contains(5));
    EXPECT_EQ(array.RemoveFirst(4), 0);
    EXPECT_EQ(array.RemoveFirst(9), -1);
    EXPECT_FALSE(array.Contains(9));
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{5, 4, 6}));
    array.Add(4);
    // The array is 5, 4, 6, 4 here; both fours go in one call, where RemoveFirst would leave the
    // last.
    array.RemoveEvery(4);
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{5, 6}));
}

class CountedElement : public vyk::RefCount {};

TEST(ArrayTest, ArrayOfCountedPointersHoldsOneReferencePerElement)
{
    vyk::RefCountPtr<CountedElement> object(new CountedElement);
    {
        Array<vyk::RefCountPtr<CountedElement>> array;
        for (int i = 0; i < 5; ++i)
            array.Add(object);
        // One reference is held by object and five by the elements.
        EXPECT_EQ(object->GetRefCount(), 6);
        Array<vyk::RefCountPtr<CountedElement>> copy;
        copy = array;
        EXPECT_EQ(object->GetRefCount(), 11);
        const auto& self = copy;
        // Assigning the array to itself must keep its five references: the count stays at 1 + 5 +
        // 5 = 11.
        copy = self;
        EXPECT_EQ(object->GetRefCount(), 11);
        array.FreeStorage();
        EXPECT_EQ(object->GetRefCount(), 6);
        EXPECT_EQ(array.Capacity(), 0);
    }
    // The copy's destructor released the last five elements; array had none left to release.
    EXPECT_EQ(object->GetRefCount(), 1);
}

// Records the order in which its instances are destroyed.
class Ordered : public vyk::RefCount {
public:
    // The vector is borrowed and has to outlive the instance, whose destructor writes to it.
    Ordered(int id, std::vector<int>* destroyed) : m_id(id), m_destroyed(destroyed) {}
    ~Ordered() override { m_destroyed->push_back(m_id); }

private:
    int m_id;
    std::vector<int>* m_destroyed;
};

TEST(ArrayTest, RangeStepsCountEachCopyAndReleaseInOrder)
{
    using Pointer = vyk::RefCountPtr<Ordered>;
    // Declared before every pointer to an Ordered, so that it is still there when shared releases
    // the last object at the end of the test.
    std::vector<int> destroyed;
    // Plain bytes with the alignment of a pointer: no constructor or destructor runs for them, so
    // each range built here needs its own DestroyRange.
    alignas(Pointer) unsigned char raw[3 * sizeof(Pointer)];
    Pointer* storage = reinterpret_cast<Pointer*>(raw);
    {
        Array<Pointer> source;
        for (int id = 1; id <= 3; ++id)
            source.Add(Pointer(new Ordered(id, &destroyed)));
        EXPECT_EQ(Array<Pointer>::CopyRange(source.begin(), source.end(), storage), storage + 3);
        for (const Pointer& pointer : source)
            EXPECT_EQ(pointer->GetRefCount(), 2);
    }
    // The source array is gone, and the copies in the raw storage alone keep the three objects
    // alive.
    EXPECT_TRUE(destroyed.empty());
    Array<Pointer>::DestroyRange(storage, storage + 3);
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));

    Pointer shared(new Ordered(4, &destroyed));
    // The previous DestroyRange left raw memory behind, so the fill constructs three pointers
    // rather than assigning to old ones: 1 + 3 = 4 references.
    Array<Pointer>::FillRange(storage, storage + 3, shared);
    EXPECT_EQ(shared->GetRefCount(), 4);
    Array<Pointer>::DestroyRange(storage, storage + 3);
    EXPECT_EQ(shared->GetRefCount(), 1);
}

TEST(ArrayTest, MoveTakesTheStorage)
{
    Array<int> array(3, 5);
    const int* storage = array.begin();
    Array<int> moved(std::move(array));
    EXPECT_EQ(moved.begin(), storage);
    // The source is left without storage, so the two arrays do not free the same block.
    EXPECT_EQ(array.Capacity(), 0);
    array = std::move(moved);
    EXPECT_EQ(array.begin(), storage);
    EXPECT_EQ(array.Count(), 3);
}

} // namespace

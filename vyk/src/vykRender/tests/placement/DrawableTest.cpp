/*
 * Checks which drawables a list draws, and that a drawable agrees with the cells, registry and
 * out-of-cell lists holding it for as long as it lives. The fakes record instead of rendering:
 * NumberedDrawable appends its number to the fixture's drawn, so one comparison covers both choice
 * and order, while FakeCell and FakeList keep plain pointers. The fixture installs its
 * CullingDevice before each test body. Membership tests put the drawable in an inner scope and
 * look at the lists after it is destroyed.
 */
#include "vykRender/placement/Drawable.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using vyk::Drawable;

namespace {

// Keeps its drawables in a vector and counts the calls, so that a test sees whether the two lists
// stayed in step and whether anything was touched.
class FakeCell : public vyk::PlacementCell {
public:
    void GetAmbient(float out[4]) const override { std::fill(out, out + 4, 0.5f); }
    void AddDrawable(Drawable* drawable) override
    {
        drawables.push_back(drawable);
        ++calls;
    }
    // std::erase drops every equal entry and accepts a pointer that is not there; the call is
    // counted either way, so calls also shows a needless removal.
    void RemoveDrawable(Drawable* drawable) override
    {
        std::erase(drawables, drawable);
        ++calls;
    }

    std::vector<Drawable*> drawables;
    int calls = 0;
};

class FakeList : public vyk::OutOfCellDrawableList, public vyk::DrawableRegistry {
public:
    void Add(Drawable* drawable) override { drawables.push_back(drawable); }
    void Remove(Drawable* drawable) override { std::erase(drawables, drawable); }
    void AddDrawable(Drawable* drawable) override { Add(drawable); }
    void RemoveDrawable(Drawable* drawable) override { Remove(drawable); }

    std::vector<Drawable*> drawables;
};

// Culls every sphere whose centre lies behind the camera, at z above 0, once the transform has moved it.
class CullingDevice : public vyk::RecordingRenderDevice {
public:
    // The radius is ignored, and a centre exactly at z 0 counts as in view.
    bool IsSphereCulled(const vyk::Matrix& transform, const vyk::Vec3& centre, float) const override
    {
        vyk::Vec3 world;
        transform.Transform(&world, centre);
        return world.z > 0.0f;
    }
};

// Writes its number into the shared record when drawn.
class NumberedDrawable : public Drawable {
public:
    NumberedDrawable(int number, std::vector<int>* drawn) : m_number(number), m_drawn(drawn) {}
    void Draw(int32_t key) override
    {
        m_drawn->push_back(m_number);
        lastKey = key;
    }

    int32_t lastKey = -1;

private:
    int m_number;
    std::vector<int>* m_drawn;
};

class DrawableTest : public ::testing::Test {
protected:
    DrawableTest() { vyk::RenderDevice::SetInstance(&device); }
    // The installed pointer is to a member, so it is cleared here, before the members are
    // destroyed.
    ~DrawableTest() override { vyk::RenderDevice::SetInstance(nullptr); }

    CullingDevice device;
    std::vector<int> drawn;
};

constexpr int32_t kKey = 5;

TEST_F(DrawableTest, NewDrawableIsNeverCulledAndRegisteredForItsLife)
{
    FakeList registry;
    // Installed before the drawable is constructed and left until the inner scope has ended, so
    // that the registry sees both its construction and its destruction.
    vyk::DrawableRegistry::SetInstance(&registry);
    {
        NumberedDrawable drawable(1, &drawn);
        EXPECT_EQ(drawable.flags, Drawable::kNeverCulled);
        EXPECT_EQ(drawable.boundsTransform, nullptr);
        EXPECT_TRUE(drawable.Cells().IsEmpty());
        EXPECT_EQ(registry.drawables, std::vector<Drawable*>{&drawable});
    }
    EXPECT_TRUE(registry.drawables.empty());
    vyk::DrawableRegistry::SetInstance(nullptr);
}

TEST_F(DrawableTest, ListDrawsWhatPassesTheBitsTheKeyAndTheCull)
{
    struct Case {
        int32_t flags;
        int32_t excludeKey;
        float z; // above 0: behind the camera
        bool drawn;
    };
    // Bit 4 is never culled, while bits 2 and 1 each stop the drawing: 6 is 4 + 2 and 5 is 4 + 1.
    // Entries 2, 4 and 6 are expected to be drawn.
    const Case cases[] = {
        {6, 0, -10, false},   // not drawn wins over never culled
        {5, 0, -10, false},   // hidden wins too
        {4, 0, 10, true},     // never culled: drawn behind the camera
        {0, 0, 10, false},    // culled
        {0, 0, -10, true},    // in view
        {4, kKey, -10, false}, // excluded by the key
        {4, kKey + 1, -10, true},
    };
    std::vector<std::unique_ptr<NumberedDrawable>> drawables;
    vyk::Array<Drawable*> list;
    std::vector<int> expected;
    vyk::Matrix lift;
    // Adds 1 to each z: -10 becomes -9 and 10 becomes 11, so the table's outcomes do not depend on
    // it. It matters in the last step below.
    lift.SetTranslation({0, 0, 1});
    for (const Case& c : cases) {
        const int number = int(drawables.size());
        drawables.push_back(std::make_unique<NumberedDrawable>(number, &drawn));
        drawables.back()->flags = c.flags;
        drawables.back()->excludeKey = c.excludeKey;
        drawables.back()->boundsCentre = {0, 0, c.z};
        drawables.back()->boundsTransform = &lift;
        list.Add(drawables.back().get());
        if (c.drawn)
            expected.push_back(number);
    }
    vyk::DrawDrawableList(list, kKey);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(drawables[2]->lastKey, kKey);
    // culledCount grows by the length of the list, 7 here, whatever happens to the entries;
    // drawableCount grows by those drawn, 3 here.
    EXPECT_EQ(device.Counters().culledCount, int32_t(std::size(cases)));
    EXPECT_EQ(device.Counters().drawableCount, int32_t(expected.size()));

    // The transform places the sphere: lifted past the camera plane, the sphere at z -0.5 is culled.
    drawn.clear();
    // Entry 4 was drawn above with flags 0; now the lift takes its centre from -0.5 to 0.5.
    drawables[4]->boundsCentre = {0, 0, -0.5f};
    vyk::DrawDrawableList(list, kKey);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 4), 0);
}

TEST_F(DrawableTest, EmptyListAddsNothingToTheCounters)
{
    vyk::DrawDrawableList(vyk::List<Drawable*>(), kKey);
    EXPECT_EQ(device.Counters().culledCount, 0);
    EXPECT_EQ(device.Counters().drawableCount, 0);
}

TEST_F(DrawableTest, ListLongerThanABatchIsDrawnOnceEachInOrder)
{
    // Every seventh is culled, so that the batches fill across culled entries.
    constexpr int kCount = 3000;
    std::vector<std::unique_ptr<NumberedDrawable>> drawables;
    vyk::List<Drawable*> list;
    std::vector<int> expected;
    for (int i = 0; i < kCount; ++i) {
        drawables.push_back(std::make_unique<NumberedDrawable>(i, &drawn));
        const bool culled = i % 7 == 3;
        // A new drawable starts as never culled, so without this the device's answer would not
        // count.
        drawables.back()->flags = 0;
        drawables.back()->boundsCentre = {0, 0, culled ? 1.0f : -1.0f};
        list.PushBack(drawables.back().get());
        if (!culled)
            expected.push_back(i);
    }
    // 429 of the 3000 entries have i % 7 == 3, which leaves 2571 to draw. Were that no more than
    // one batch, the test would pass without crossing from one batch to the next.
    ASSERT_GT(int(expected.size()), Drawable::kDrawBatch);
    vyk::DrawDrawableList(list, kKey);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(device.Counters().culledCount, kCount);
    EXPECT_EQ(device.Counters().drawableCount, int32_t(expected.size()));
}

TEST_F(DrawableTest, CellListsStayInStepBothWays)
{
    FakeCell a, b, c;
    {
        NumberedDrawable drawable(1, &drawn);
        vyk::PlacementCell* first[] = {&a, &b};
        drawable.SetCells(first, 2);
        EXPECT_EQ(a.drawables, std::vector<Drawable*>{&drawable});
        EXPECT_EQ(b.drawables, std::vector<Drawable*>{&drawable});

        // The same cells in another order change nothing, not even the list's order.
        vyk::PlacementCell* reordered[] = {&b, &a};
        drawable.SetCells(reordered, 2);
        // One call per cell from the first SetCells; removing and adding again could leave the
        // same lists but a higher count.
        EXPECT_EQ(a.calls + b.calls, 2);
        EXPECT_EQ(std::vector<vyk::PlacementCell*>(drawable.Cells().begin(), drawable.Cells().end()),
                  (std::vector<vyk::PlacementCell*>{&a, &b}));

        // Leaves a, keeps b, enters c after it.
        vyk::PlacementCell* moved[] = {&c, &b};
        drawable.SetCells(moved, 2);
        EXPECT_TRUE(a.drawables.empty());
        EXPECT_EQ(c.drawables, std::vector<Drawable*>{&drawable});
        EXPECT_EQ(std::vector<vyk::PlacementCell*>(drawable.Cells().begin(), drawable.Cells().end()),
                  (std::vector<vyk::PlacementCell*>{&b, &c}));

        // Neither adding a cell already held nor removing one not held may change anything.
        drawable.AddCell(&c);
        EXPECT_EQ(c.drawables.size(), 1u);
        drawable.RemoveCell(&a);
        EXPECT_EQ(drawable.Cells().Count(), 2);
        drawable.RemoveCell(&c);
        EXPECT_TRUE(c.drawables.empty());
        // Back into a, so that the drawable ends its life in two cells, b and a, and has to leave
        // both.
        drawable.AddCell(&a);
    }
    EXPECT_TRUE(a.drawables.empty());
    EXPECT_TRUE(b.drawables.empty());
}

TEST_F(DrawableTest, OutOfCellListHoldsTheDrawableOnce)
{
    FakeList first, second;
    {
        NumberedDrawable drawable(1, &drawn);
        drawable.EnterOutOfCellList(&first);
        // Entering the list it is already in must not leave a second entry, which FakeList would
        // keep.
        drawable.EnterOutOfCellList(&first);
        EXPECT_EQ(first.drawables.size(), 1u);
        drawable.EnterOutOfCellList(&second);
        EXPECT_TRUE(first.drawables.empty());
        EXPECT_EQ(second.drawables, std::vector<Drawable*>{&drawable});
        EXPECT_EQ(drawable.OutOfCellOwner(), &second);
        drawable.LeaveOutOfCellList();
        EXPECT_TRUE(second.drawables.empty());
        EXPECT_EQ(drawable.OutOfCellOwner(), nullptr);
        drawable.EnterOutOfCellList(&first);
    }
    EXPECT_TRUE(first.drawables.empty());
}

} // namespace

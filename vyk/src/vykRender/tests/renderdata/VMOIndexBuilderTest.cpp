/*
 * Checks the builders that turn a position into an index fraction from 0 to 0.9999. The constant
 * builder clamps its value, the distance builders keep the fractional part of distance over
 * period, and the random builder derives its value from the position alone. Input that is not a
 * number, or a period of 0, has to end as 0. All are called through the common base class, so one
 * table covers them.
 */
#include "vykRender/renderdata/VMOIndexBuilder.h"

#include "vykRender/tests/TestValues.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

using vyk::Vec3;
using vyk::VMOIndexBuilder;

namespace {


struct BuildCase {
    const char* name;
    // Held through the base class, so builders of different types can share the table.
    std::shared_ptr<VMOIndexBuilder> builder;
    Vec3 position;
    float expected;
};

// Arguments are deduced, and a bare brace list cannot be, so vectors passed here have to be
// written as Vec3{...}.
template <typename B, typename... Args>
std::shared_ptr<VMOIndexBuilder> Make(Args... args)
{
    return std::make_shared<B>(args...);
}

TEST(VMOIndexBuilderTest, BuildersGiveTheirFractionClampedBelowOne)
{
    using vyk::ConstVMOIndexBuilder;
    using vyk::DistFromCenterVMOIndexBuilder;
    using vyk::DistFromPlaneVMOIndexBuilder;
    using vyk::RandomVMOIndexBuilder;
    const Vec3 origin;
    // Distance 5 over period 2 is 2.5, which leaves 0.5. For the normal (0, 0, 2), height 2.5 over
    // period 10 gives 0.25; without scaling the normal to unit length it would give 0.5.
    const BuildCase cases[] = {
        {"a constant above the top is held as 0.9999", Make<ConstVMOIndexBuilder>(1.5f), {7, 8, 9}, 0.9999f},
        {"a constant below 0 is held as 0", Make<ConstVMOIndexBuilder>(-2.0f), origin, 0.0f},
        {"a constant in range is kept", Make<ConstVMOIndexBuilder>(0.5f), origin, 0.5f},
        {"a constant that is not a number is held as 0", Make<ConstVMOIndexBuilder>(kNaN), origin, 0.0f},
        {"distance 5 in periods of 2 is half a period", Make<DistFromCenterVMOIndexBuilder>(origin, 2.0f), {3, 4, 0}, 0.5f},
        {"distance 4 in periods of 2 starts a period", Make<DistFromCenterVMOIndexBuilder>(origin, 2.0f), {4, 0, 0}, 0.0f},
        {"the distance is measured from the centre", Make<DistFromCenterVMOIndexBuilder>(Vec3{1, 1, 1}, 4.0f), {1, 1, 2}, 0.25f},
        {"the centre itself is 0", Make<DistFromCenterVMOIndexBuilder>(Vec3{1, 1, 1}, 4.0f), {1, 1, 1}, 0.0f},
        {"a fraction above 0.9999 is clamped", Make<DistFromCenterVMOIndexBuilder>(origin, 1.0f), {0.99995f, 0, 0}, 0.9999f},
        {"a period of 0 gives 0", Make<DistFromCenterVMOIndexBuilder>(origin, 0.0f), {3, 0, 0}, 0.0f},
        {"a position that is not a number gives 0", Make<DistFromCenterVMOIndexBuilder>(origin, 2.0f), {kNaN, 0, 0}, 0.0f},
        {"a zero normal stands for (0, 1, 0)", Make<DistFromPlaneVMOIndexBuilder>(origin, origin, 10.0f), {3, 5, 7}, 0.5f},
        {"the zero normal's plane ignores x and z", Make<DistFromPlaneVMOIndexBuilder>(origin, origin, 10.0f), {9, 0, 9}, 0.0f},
        {"a normal is made unit length", Make<DistFromPlaneVMOIndexBuilder>(origin, Vec3{0, 0, 2}, 10.0f), {0, 0, 2.5f}, 0.25f},
        {"both sides of the plane count alike", Make<DistFromPlaneVMOIndexBuilder>(Vec3{0, 0, 1}, Vec3{0, 0, 1}, 10.0f), {0, 0, -1.5f}, 0.25f},
        {"a position off the plane that is not a number gives 0", Make<DistFromPlaneVMOIndexBuilder>(origin, Vec3{0, 0, 1}, 10.0f), {0, 0, kNaN}, 0.0f},
        {"random at the origin is 0", Make<RandomVMOIndexBuilder>(), origin, 0.0f},
        {"random at (1, 2, 3)", Make<RandomVMOIndexBuilder>(), {1, 2, 3}, 0.70624942f},
        {"random at (-4.5, 0.25, 10)", Make<RandomVMOIndexBuilder>(), {-4.5f, 0.25f, 10}, 0.48112062f},
        {"random of a position that is not a number is 0", Make<RandomVMOIndexBuilder>(), {kNaN, 1, 1}, 0.0f},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        float value = c.builder->Build(c.position);
        EXPECT_NEAR(value, c.expected, 1e-6f);
        // Compared exactly: a builder may not carry state from one call to the next, not even the
        // random one.
        EXPECT_EQ(value, c.builder->Build(c.position)) << "the same position gives the same value";
    }
}

TEST(VMOIndexBuilderTest, TheTopIndexIsTheSinglePrecisionValue0x3F7FF972)
{
    vyk::ConstVMOIndexBuilder top(2.0f);
    // Neighbouring floats just below 1 are about 6e-8 apart, so the 1e-6 tolerance used above
    // cannot tell them apart. Comparing the bits pins the clamp to exactly 0.9999f.
    EXPECT_EQ(std::bit_cast<uint32_t>(top.Build({})), 0x3F7FF972u);
}

} // namespace

/*
 * Checks that a curve set holds at most one curve per kind and owns what it holds. Curves are made
 * through Add, reached through Get and edited in place through the returned pointers, so comparing
 * those pointers shows whether two sets share a curve. Copying and assigning must give the
 * receiving set separate curves with equal values.
 */
#include "vykRender/renderdata/VMOCurveSet.h"

#include <gtest/gtest.h>

using vyk::VMOCurve;
using vyk::VMOCurveSet;
namespace VMOKind = vyk::VMOKind;

namespace {

TEST(VMOCurveSetTest, AddMakesOneStoppedCurvePerKind)
{
    VMOCurveSet set;
    EXPECT_TRUE(set.IsEmpty());
    VMOCurve* colors = set.Add(VMOKind::Colors);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->loops, 0);
    EXPECT_EQ(colors->phase, 0.0f);
    EXPECT_EQ(colors->rate, 0.0f);
    EXPECT_EQ(colors->sample, nullptr);
    colors->rate = 2.0f;
    EXPECT_EQ(set.Add(VMOKind::Colors), colors) << "a second add keeps the curve";
    EXPECT_EQ(colors->rate, 2.0f);
    EXPECT_FALSE(set.IsEmpty());
    EXPECT_EQ(set.Get(VMOKind::Positions), nullptr);
    // All names no single curve, so Add refuses it with null, just as Get answers null for an
    // index below the range.
    EXPECT_EQ(set.Add(VMOKind::All), nullptr);
    EXPECT_EQ(set.Get(-1), nullptr);
    set.Remove(VMOKind::Colors);
    EXPECT_EQ(set.Get(VMOKind::Colors), nullptr);
    EXPECT_TRUE(set.IsEmpty());
}

TEST(VMOCurveSetTest, CopiesOwnCurvesOfTheirOwn)
{
    VMOCurveSet original;
    original.Add(VMOKind::Positions)->rate = 3.0f;
    original.Add(VMOKind::TexCoords)->loops = 2;

    VMOCurveSet copy(original);
    ASSERT_NE(copy.Get(VMOKind::Positions), nullptr);
    EXPECT_NE(copy.Get(VMOKind::Positions), original.Get(VMOKind::Positions));
    EXPECT_EQ(copy.Get(VMOKind::Positions)->rate, 3.0f);
    EXPECT_EQ(copy.Get(VMOKind::Colors), nullptr);
    copy.Get(VMOKind::TexCoords)->loops = 5;
    EXPECT_EQ(original.Get(VMOKind::TexCoords)->loops, 2);

    // Assignment replaces every kind: the target's colour curve, absent in the source, goes.
    VMOCurveSet target;
    target.Add(VMOKind::Colors);
    target = original;
    EXPECT_EQ(target.Get(VMOKind::Colors), nullptr);
    EXPECT_NE(target.Get(VMOKind::Positions), original.Get(VMOKind::Positions));
    EXPECT_EQ(target.Get(VMOKind::TexCoords)->loops, 2);

    VMOCurve* kept = target.Get(VMOKind::Positions);
    // Going through a reference makes source and target one object without a literal
    // self-assignment, which compilers warn about.
    VMOCurveSet& self = target;
    target = self;
    EXPECT_EQ(target.Get(VMOKind::Positions), kept) << "self-assignment changes nothing";
    EXPECT_EQ(kept->rate, 3.0f);
}

} // namespace

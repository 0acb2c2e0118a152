#include "game/messages/ZR2Msg.h"

#include <gtest/gtest.h>

namespace {

// Every entry of the matrix numbered by its place, under the kind.
vyk::Matrix Numbered(int32_t kind)
{
    vyk::Matrix matrix;
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
            matrix.m[row][column] = float(row * 4 + column);
    matrix.kind = kind;
    return matrix;
}

} // namespace

// An attack announced without values of its own: what every receiver reads when the event gave nothing.
TEST(GameMsgFieldsTest, AnAttackBuiltWithoutValuesHoldsTheDefaults)
{
    const AttackStartingMsg attack;
    EXPECT_EQ(attack.active, 1);
    EXPECT_EQ(attack.attackClass, 1);
    EXPECT_EQ(attack.param, 4);
    EXPECT_EQ(attack.impact, 1);
    EXPECT_EQ(attack.strength, 1);
    EXPECT_EQ(attack.attacker, nullptr);
    EXPECT_EQ(attack.weapon, nullptr);
    EXPECT_EQ(attack.blockTrack, 0.0f);
    EXPECT_EQ(attack.hasTransform, 0);
    EXPECT_EQ(attack.transform.kind, vyk::Matrix::kIdentity);
    EXPECT_EQ(attack.reach, 0.0f);
    EXPECT_EQ(attack.boneA, 2);
    EXPECT_EQ(attack.boneB, 3);
    EXPECT_EQ(attack.param4, 1);
    EXPECT_EQ(attack.answer, -1.0f);
    EXPECT_EQ(attack.unblocked, attack.active);
}

// Copying an attack, by construction, by assignment or embedded in another message, copies the transform
// by its kind: the entries the kind leaves without meaning keep what the copy held.
TEST(GameMsgFieldsTest, CopiesCopyTheTransformByItsKind)
{
    struct Case {
        int32_t kind;
        int32_t rows;
        int32_t columns;
    };
    for (const Case& c : {Case{vyk::Matrix::kIdentity, 0, 0}, Case{vyk::Matrix::kLinear, 3, 3},
                          Case{vyk::Matrix::kAffine, 4, 3}, Case{vyk::Matrix::kFull, 4, 4}}) {
        SCOPED_TRACE(c.kind);
        AttackStartingMsg from;
        from.attackId = 17;
        from.hasTransform = 1;
        from.transform = Numbered(c.kind);
        NotifyEnemyOfAttackMsg outer;
        for (auto& row : outer.attack.transform.m)
            for (float& value : row)
                value = -1.0f;
        outer.attack = from;
        EXPECT_EQ(outer.attack.attackId, 17);
        EXPECT_EQ(outer.attack.transform.kind, c.kind);
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t column = 0; column < 4; ++column)
                EXPECT_EQ(outer.attack.transform.m[row][column],
                          row < c.rows && column < c.columns ? float(row * 4 + column) : -1.0f)
                    << row << " " << column;
        const AttackStartingMsg constructed(from);
        EXPECT_EQ(constructed.transform.kind, c.kind);
        EXPECT_EQ(constructed.attackId, 17);
        if (c.rows > 0) {
            EXPECT_EQ(constructed.transform.m[c.rows - 1][0], float((c.rows - 1) * 4));
        }
    }
}

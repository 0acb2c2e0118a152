/*
 * Tests the boss form of the top-level behaviour, with an archer started on a boss class image by
 * StartArcher. It checks where the start finds the tune blocks in the boss record, when a target
 * counts as lost, and how the boss answers telekinesis and feeding. Results are read from the
 * state record, from the fields a handler writes into its message and, for feeding, from the
 * sub-behaviour that the message starts.
 */
#include "game/ai/toplevel/TopLevelBossBehavior.h"

#include "game/ai/states/GetSuckedBehavior.h"
#include "game/ai/tests/ranged/RangedFixture.h"
#include "game/ai/weapons/CreatureWeaponSet.h"

#include <gtest/gtest.h>

namespace aitest {

namespace {

class TopLevelBossTest : public RangedFixture {};

TEST_F(TopLevelBossTest, StartFillsTheStateFromTheBossRecord)
{
    const BossClassImage image;
    TopLevelBossBehavior* top = StartArcher(image);
    ASSERT_NE(top, nullptr);
    BossStateData& state = top->BossState();
    const auto* base = static_cast<const uint8_t*>(archer->GetClassData());
    // The offsets are written out instead of taken from the record's constants, so a shifted
    // constant shows up here. The list needs at least kTuneBlockCount entries, or the loop below
    // reads past its end.
    const int64_t blocks[] = {12, 76, 284, 840, 844, 876, 960, 968, 992, 1004};
    for (int32_t i = 0; i < ActorStateData::kTuneBlockCount; ++i)
        EXPECT_EQ(state.tuneBlocks[i], base + blocks[i]) << "block " << i;
    EXPECT_EQ(state.startPhase, 1);
    EXPECT_EQ(state.maxHealth, 120.0f);
    EXPECT_EQ(state.health, 120.0f);
    EXPECT_TRUE(state.vulnerable);
    EXPECT_FALSE(state.dead);
    EXPECT_STREQ(state.deathKind.CText(), "unknown_death");
    EXPECT_EQ(state.lastAttack.attackId, -1);
    EXPECT_EQ(state.bossWord, 0);
    ASSERT_NE(state.weaponSet, nullptr);
    EXPECT_STREQ(state.weaponSet->Description().PrimaryClass(), "bow");
    EXPECT_EQ(top->GetStateData(), &state.maxHealth);
    EXPECT_EQ(top->GetCombatStateData(), &state.maxHealth);
    EXPECT_NE(archer->Lighting(), nullptr) << "the boss is lit";

    CreatureTypeMsg type;
    EXPECT_TRUE(archer->HandleMsg(type));
    EXPECT_EQ(type.type, 1);
    StealthKillQueryMsg stealth;
    EXPECT_TRUE(archer->HandleMsg(stealth));
    EXPECT_FALSE(stealth.allowed) << "a boss cannot be stealth-killed";
    EXPECT_EQ(CombatTune(top).Launch().Speed(), 500.0f) << "the ranged part lies in the combat block";
}

TEST_F(TopLevelBossTest, TheReactionWordMakesItInvulnerableAndAShortRecordHasNoBlocks)
{
    BossClassImage image;
    image.Put(BossRecord::kReaction, int32_t(1));
    EXPECT_FALSE(StartArcher(image)->BossState().vulnerable);

    BossClassImage shortImage;
    // 300 bytes end 16 bytes into the combat block, which starts at 284, while the reaction block
    // at 76 still fits whole.
    shortImage.bytes.resize(300);
    TopLevelBossBehavior* top = StartArcher(shortImage);
    EXPECT_NE(top->BossState().tuneBlocks[1], nullptr);
    EXPECT_EQ(top->BossState().tuneBlocks[2], nullptr) << "the combat block does not fit";
    // The weapon set is made even without a combat block; its description then names no primary
    // class.
    EXPECT_EQ(top->BossState().weaponSet->Description().PrimaryClass(), nullptr);
    EXPECT_EQ(top->BossState().maxHealth, 120.0f);
}

// The target is lost beyond the lose range or out of sight (here under the floor), never for its height.
TEST_F(TopLevelBossTest, TheTargetIsLostByRangeOrSightButNotByHeight)
{
    const BossClassImage image;
    TopLevelBossBehavior* top = StartArcher(image);
    // The ordinary top level already loses a target 65 up; the boss must keep one 900 up.
    const struct {
        const char* what;
        vyk::Vec3 at;
        bool lost;
    } cases[] = {
        {"in range and in sight", {600, 0, 0}, false},
        {"high above", {100, 0, 900}, false},
        {"beyond the lose range", {1001, 0, 0}, true},
        {"behind the floor", {300, 0, -400}, true},
    };
    for (const auto& c : cases) {
        // The line-of-sight database is global and outlives a case, so it is emptied to keep one
        // case's answer from serving the next.
        vyk::LosDatabase::Global().Clear();
        EXPECT_EQ(top->IsTargetLost(MakeCreature(c.what, c.at)), c.lost) << c.what;
    }
    EXPECT_TRUE(top->IsTargetLost(nullptr));
}

// Telekinesis: selectable when nothing stands between, acted on only when a boss script agrees; a boss
// without one never agrees.
TEST_F(TopLevelBossTest, TelekinesisActsOnlyWhereTheBossScriptAgrees)
{
    const BossClassImage image;
    StartArcher(image);
    IsTelekinesisSelectableMsg selectable;
    selectable.player = target;
    EXPECT_TRUE(archer->HandleMsg(selectable));
    EXPECT_TRUE(selectable.answer);
    IsTelekinesisActionableMsg actionable;
    actionable.player = target;
    actionable.answer = true;
    EXPECT_TRUE(archer->HandleMsg(actionable));
    EXPECT_FALSE(actionable.answer);
    // Left unset above and 1 afterwards, where the ordinary top level answers 0.
    EXPECT_EQ(actionable.throwKind, 1);
}

// Fed on while dead, the boss takes up "getsucked" with the feeding block's values; alive it is not fed on.
TEST_F(TopLevelBossTest, ADeadBossFedOnStartsGetSucked)
{
    const BossClassImage image;
    TopLevelBossBehavior* top = StartArcher(image);
    BloodSuckQueryMsg alive;
    EXPECT_FALSE(archer->HandleMsg(alive));
    EXPECT_EQ(alive.answer, -1);

    // Set straight in the record after the start, so the query has to look at the current flag:
    // the same boss now answers 1 instead of -1.
    top->BossState().dead = true;
    BloodSuckQueryMsg query;
    EXPECT_TRUE(archer->HandleMsg(query));
    EXPECT_EQ(query.answer, 1);
    auto* sucked = dynamic_cast<GetSuckedBehavior*>(top->GetSubBehavior());
    ASSERT_NE(sucked, nullptr);
    EXPECT_EQ(sucked->Bone(), 7);
    EXPECT_EQ(sucked->Lump(Suckable::kHealth), 30.0f);
    EXPECT_EQ(sucked->Lump(Suckable::kLore), 10.0f);
}

} // namespace

} // namespace aitest

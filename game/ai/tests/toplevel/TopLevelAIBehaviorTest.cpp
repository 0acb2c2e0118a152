/*
 * Tests the top-level behaviour of an ordinary creature: what its start copies from the class
 * image into the state record, which messages it answers, changes or passes on, and how death
 * narrows that choice. A test builds a class image, patches it if needed, and starts a guard on it
 * with StartGuard. It then sends messages and reads the result from the returned flag, from the
 * fields written into the message and from the state record. Patches have to be in the image
 * before the start, because the start reads it.
 */
#include "game/ai/toplevel/TopLevelAIBehavior.h"

#include "game/ai/states/CrowdControl.h"
#include "game/ai/tests/MonsterFixture.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/AttachedMissileRegistry.h"
#include "vykRender/fx/CreatureRamps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace aitest {

namespace {

class TopLevelAITest : public MonsterFixture {};

TEST_F(TopLevelAITest, StartFillsTheStateRecordFromTheClassImage)
{
    const MonsterClassImage image;
    TopLevelAIBehavior* top = StartGuard(image);
    ASSERT_NE(top, nullptr);
    MonsterStateData& state = top->MonsterState();
    const auto* base = static_cast<const uint8_t*>(guard->GetClassData());
    using namespace MonsterTuneLayout;
    EXPECT_EQ(state.tuneBlocks[0], base + kPerception);
    EXPECT_EQ(state.tuneBlocks[1], base + kReaction);
    EXPECT_EQ(state.tuneBlocks[2], base + 56) << "the melee base reads the combat block through it";
    EXPECT_EQ(state.tuneBlocks[7], base + kHighlight);
    EXPECT_EQ(state.tuneBlocks[8], base + kHeadLook);
    EXPECT_EQ(state.startPhase, 0);
    EXPECT_EQ(state.maxHealth, 80.0f);
    EXPECT_EQ(state.health, 80.0f);
    EXPECT_TRUE(state.vulnerable);
    EXPECT_STREQ(state.deathKind.CText(), "unknown_death");
    // -1 means that no attack has been recorded; later tests see it replaced by 41 on a living
    // creature and left alone on a dead one.
    EXPECT_EQ(state.lastAttack.attackId, -1);
    ASSERT_NE(state.weaponSet, nullptr);
    // These compare addresses, not values: both getters must point at maxHealth inside the live
    // record, so a change of health is seen through either.
    EXPECT_EQ(top->GetStateData(), &state.maxHealth);
    EXPECT_EQ(top->GetCombatStateData(), &state.maxHealth);
    EXPECT_TRUE(CrowdControl::Instance()->Contains(guard));

    CreatureTypeMsg type;
    EXPECT_TRUE(guard->HandleMsg(type));
    EXPECT_EQ(type.type, 16);

    // Drawn and sheathed through the weapon links the draw and sheath states send.
    WeaponLinkMsg draw;
    draw.weaponKind = 1;
    draw.linkJoint = 12;
    draw.action = 1;
    EXPECT_TRUE(guard->HandleMsg(draw));
    EXPECT_TRUE(state.weaponSet->IsWeaponDrawnOfKind(1));
    // The copy keeps weapon kind 1, so the two messages differ in action (1 draws, 2 sheathes) and
    // in joint.
    WeaponLinkMsg sheath = draw;
    sheath.action = 2;
    sheath.linkJoint = 4;
    EXPECT_TRUE(guard->HandleMsg(sheath));
    EXPECT_FALSE(state.weaponSet->IsWeaponDrawn());

    guard->SetTopBehavior(nullptr);
    EXPECT_FALSE(CrowdControl::Instance()->Contains(guard)) << "the creature leaves the crowd with its top level";
}

TEST_F(TopLevelAITest, ANonZeroReactionWordZeroMakesTheCreatureInvulnerableAndAShortImageReadsAsNoBlocks)
{
    MonsterClassImage image;
    image.Put(MonsterTuneLayout::kReaction, int32_t(1));
    EXPECT_FALSE(StartGuard(image)->MonsterState().vulnerable);

    MonsterClassImage shortImage;
    // The combat block starts at byte 56, so 60 bytes hold just its first four. A block that does
    // not fit whole must come out as null rather than as a pointer into a cut-off block.
    shortImage.bytes.resize(60);
    TopLevelAIBehavior* top = StartGuard(shortImage);
    EXPECT_EQ(top->MonsterState().tuneBlocks[1], nullptr);
    EXPECT_EQ(top->MonsterState().tuneBlocks[2], nullptr);
    DarkGiftTargetMsg target;
    target.gift = 4;
    EXPECT_TRUE(guard->HandleMsg(target));
    // With a full image the same gift answers bone 7. Here the message is still taken, but the
    // bone stays 0.
    EXPECT_EQ(target.bone, 0);
}

TEST_F(TopLevelAITest, TheSpecialAttackPassesUnblockableUnlessTheReactionBlockAllowsIt)
{
    struct Case {
        int32_t attackClass;
        int32_t blockableWord;
        bool cleared;
    };
    // Clearing takes both class 3 and a blockable word of 0: the second case fails on the word,
    // the third on the class.
    for (const Case& c : {Case{3, 0, true}, Case{3, 1, false}, Case{1, 0, false}}) {
        MonsterClassImage image;
        image.Put(MonsterTuneLayout::kReaction + ReactionBlock::kSpecialBlockable, c.blockableWord);
        TopLevelAIBehavior* top = StartGuard(image);
        AttackStartingMsg attack;
        attack.attackClass = c.attackClass;
        attack.attackId = 41;
        EXPECT_TRUE(guard->HandleMsg(attack));
        // A new message has active at 1. Comparing with the expected flag catches a wrong clear as
        // well as a missing one.
        EXPECT_EQ(attack.active == 0, c.cleared) << c.attackClass << " " << c.blockableWord;
        EXPECT_EQ(attack.unblocked == 0, c.cleared);
        EXPECT_EQ(top->MonsterState().lastAttack.attackId, 41);
        EXPECT_EQ(top->MonsterState().lastAttack.active, attack.active) << "the copy is the changed message";
    }
}

TEST_F(TopLevelAITest, CharmSelectionAndTargetHighlightTheCreature)
{
    const MonsterClassImage image;
    StartGuard(image);

    DarkGiftSelectionMsg other;
    other.gift = 2;
    other.on = true;
    EXPECT_TRUE(guard->HandleMsg(other));
    EXPECT_EQ(guard->HiliteOverride(), nullptr) << "only charm highlights";

    DarkGiftSelectionMsg on;
    on.gift = 4;
    on.on = true;
    EXPECT_TRUE(guard->HandleMsg(on));
    EXPECT_NE(guard->HiliteOverride(), nullptr);
    DarkGiftSelectionMsg off = on;
    off.on = false;
    EXPECT_TRUE(guard->HandleMsg(off));
    EXPECT_EQ(guard->HiliteOverride(), nullptr);

    // The selection was switched off just above, so a highlight found after this message can only
    // come from the target message itself.
    DarkGiftTargetMsg charm;
    charm.gift = 4;
    EXPECT_TRUE(guard->HandleMsg(charm));
    EXPECT_EQ(charm.bone, 7);
    EXPECT_NE(guard->HiliteOverride(), nullptr);
    DarkGiftTargetMsg lift;
    lift.gift = 6;
    EXPECT_TRUE(guard->HandleMsg(lift));
    EXPECT_EQ(lift.bone, 9);
}

TEST_F(TopLevelAITest, ADeadCreatureOnlyTakesTheMessagesOfTheDead)
{
    const MonsterClassImage image;
    TopLevelAIBehavior* top = StartGuard(image);
    top->MonsterState().dead = true;
    // A living creature may clear the flags of class 3, so active still at 1 afterwards shows that
    // the refusal comes before the message is touched.
    AttackStartingMsg attack;
    attack.attackClass = 3;
    attack.attackId = 5;
    EXPECT_FALSE(guard->HandleMsg(attack));
    EXPECT_EQ(attack.active, 1);
    EXPECT_EQ(top->MonsterState().lastAttack.attackId, -1);
    // Sent to the top level directly, so the false is its own answer and not that of another
    // handler on the creature.
    GetHitMsg hit;
    EXPECT_FALSE(top->HandleMsg(hit));
    DarkGiftTargetMsg charm;
    charm.gift = 4;
    EXPECT_FALSE(guard->HandleMsg(charm));
    EXPECT_EQ(charm.bone, 0);

    CreatureTypeMsg type;
    EXPECT_TRUE(guard->HandleMsg(type));
    EXPECT_EQ(type.type, 16);
    AttachMissileMsg missile;
    EXPECT_TRUE(guard->HandleMsg(missile)) << "a missile may still stick in it";

    // Pointers to the base keep the real type of each message. A plain array takes them because a
    // vector cannot be built from a list of move-only pointers.
    const std::unique_ptr<vyk::Msg> allowed[] = {
        std::make_unique<CreatureStateMsg>(),   std::make_unique<CreatureTypeMsg>(),
        std::make_unique<InteractTestMsg>(),    std::make_unique<EngageMsg>(),
        std::make_unique<BloodSuckQueryMsg>(),  std::make_unique<BloodSuckInitMsg>(),
        std::make_unique<BloodSuckStartMsg>(),  std::make_unique<BloodSuckUpdateMsg>(),
        std::make_unique<BloodSuckFinishMsg>(), std::make_unique<AttachMissileMsg>(),
        std::make_unique<ResurrectCreatureMsg>()};
    for (const auto& msg : allowed)
        EXPECT_TRUE(TopLevelBaseBehavior::IsAllowedWhenDead(*msg)) << msg->Name().CText();
    // AbortBloodSuckMsg is refused although the five other blood-suck messages above are let
    // through.
    const std::unique_ptr<vyk::Msg> refused[] = {std::make_unique<GetHitMsg>(), std::make_unique<AttackStartingMsg>(),
                                                 std::make_unique<AbortBloodSuckMsg>(),
                                                 std::make_unique<DarkGiftSelectionMsg>()};
    for (const auto& msg : refused)
        EXPECT_FALSE(TopLevelBaseBehavior::IsAllowedWhenDead(*msg)) << msg->Name().CText();
    // ProcessMsg and DrawMsg pass, so a dead creature can go on being updated and drawn; hiding
    // does not.
    EXPECT_TRUE(TopLevelBaseBehavior::IsAllowedWhenDead(vyk::ProcessMsg(0.1f, 1.0f)));
    EXPECT_TRUE(TopLevelBaseBehavior::IsAllowedWhenDead(vyk::DrawMsg(nullptr)));
    EXPECT_FALSE(TopLevelBaseBehavior::IsAllowedWhenDead(vyk::HideMsg(true)));
}

TEST_F(TopLevelAITest, TelekinesisAndHidingAndLosingTheTarget)
{
    const MonsterClassImage image;
    TopLevelAIBehavior* top = StartGuard(image);
    Creature* player = MakeCreature("malrek", {100.0f, 0.0f, 0.0f});

    IsTelekinesisSelectableMsg selectable;
    selectable.player = player;
    EXPECT_FALSE(guard->HandleMsg(selectable)) << "type 16 is outside category 1: passed on";
    IsTelekinesisActionableMsg actionable;
    actionable.player = player;
    // Both fields start at values the refusal must overwrite; a handler that took the message and
    // left them alone would fail below.
    actionable.throwKind = 3;
    actionable.answer = true;
    EXPECT_TRUE(guard->HandleMsg(actionable));
    EXPECT_FALSE(actionable.answer) << "an unanswered state question refuses";
    EXPECT_EQ(actionable.throwKind, 0);
    EXPECT_FALSE(top->CanBeTelekinesedBy(nullptr));
    EXPECT_TRUE(top->CanBeTelekinesedBy(player)) << "nothing between the two lifted points";

    vyk::HideMsg hide(true);
    EXPECT_FALSE(top->HandleMsg(hide)) << "hiding is passed on to the creature";
    EXPECT_TRUE(guard->IsHidden());

    EXPECT_TRUE(top->IsTargetLost(MakeCreature("far", {301.0f, 0.0f, 0.0f})));
    EXPECT_TRUE(top->IsTargetLost(MakeCreature("high", {10.0f, 0.0f, 65.0f})));
    EXPECT_TRUE(top->IsTargetLost(nullptr));
}

} // namespace

} // namespace aitest

/*
 * Builds struct images in two ways and checks what the typed views read out of them. Most images
 * come from a shipped header and a shipped value file, which ShippedImage joins into one block of
 * bytes; the last test lays its bytes out by hand and then shortens them. A view such as
 * MonsterTune, BossTune or WeaponTune is given the bytes with their size, and hands out smaller
 * views for weapons, combat and launch. Expected numbers are those of the shipped value files, so
 * a change to the headers' layout, the offset constants or the values shows up here.
 */
#include "game/ai/actor/MonsterTune.h"

#include "game/ai/toplevel/TopLevelBossBehavior.h"
#include "game/world/missiles/MissileBehavior.h"
#include "game/world/weapons/WeaponBehavior.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/StructImage.h"
#include "vykScene/template/TemplateValue.h"
#include "vykScene/template/TuneData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// A file that can't be opened gives an empty text and no error here; the failure shows only later,
// in the image built from it. The text goes on as a C string, so it would end at the first zero
// byte.
vyk::String ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return vyk::String::FromText(text.str().c_str());
}

// The image a shipped class's header gives its shipped values.
vyk::StructImage ShippedImage(const char* root, const char* header, const char* values)
{
    // Opened as binary because the values are read as raw bytes, where a newline translation would
    // shift or change them.
    std::ifstream in(Cat(VYK_GAME_DATA, "/assets/etypes/", values), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vyk::TemplateValues read;
    // A failed read is reported but does not stop the helper, which still builds an image from
    // whatever was read. The callers' size checks are what end a test before it reads on.
    EXPECT_TRUE(vyk::TuneDataLoader::ReadValuesFile(reinterpret_cast<const uint8_t*>(file.data()),
                                                    int32_t(file.size()), read, vyk::String::FromText(values)));
    // The builder needs somewhere to put the fixups, but the list ends with this call: the views
    // are handed only bytes and a size.
    vyk::PointerFixups fixups;
    return vyk::BuildStructImage(vyk::String::FromText(root),
                                 ReadText(Cat(VYK_GAME_DATA, "/src/etemplates/", header)), read, nullptr, &fixups);
}

class MonsterTuneTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in the reverse one, so the symbol scope exists
    // before the header service and outlasts it.
    SymbolScope symbols;
    vyktest::ScopedService<vyk::EtemplateHeader> headers;
};

// The guard's header and values give the record the game reads: its health, its sword with its bones,
// its shadow; and the sword's own header its class and kind.
TEST_F(MonsterTuneTest, TheGuardsImageDescribesItsSwordAndShadow)
{
    const vyk::StructImage image = ShippedImage("TopLevelAITune", "toplevelaiTune.h", "cryptguard.tun");
    // A fatal check, because the expectations below say nothing useful about a record that is cut
    // short: fields outside the image read as zero or null.
    ASSERT_GE(image.Size(), int32_t(sizeof(MonsterTuneRecord)));
    const MonsterTune tune(image.Bytes(), image.Size());
    EXPECT_EQ(tune.Health(), 60.0f);
    const WeaponDescription weapons = tune.Weapons();
    EXPECT_STREQ(weapons.PrimaryClass(), "cryptsword");
    EXPECT_EQ(weapons.PrimaryAttach(), 4);
    EXPECT_TRUE(weapons.PrimaryDroppable());
    // A weapon that is not named comes back as a null pointer, not as an empty text, so callers
    // have to test it before use.
    EXPECT_EQ(weapons.SecondaryClass(), nullptr);
    EXPECT_EQ(weapons.ExtraCount(), 0);
    EXPECT_EQ(weapons.HandAttach(), 201);
    EXPECT_EQ(tune.ShadowKind(), 0);
    EXPECT_EQ(tune.Shadow().maxDistance, 128.0f);
    EXPECT_FALSE(tune.NoCharm());

    // The combat block right after the head: the offsets the melee family reads.
    const MeleeCombatTune combat = tune.Combat();
    EXPECT_EQ(combat.TurnStep(), 0.15f);
    EXPECT_EQ(combat.Word(MeleeCombatTune::kBareHandClass), 0);
    EXPECT_EQ(combat.BusyTargetAttackChance(), 25.0f);
    EXPECT_EQ(combat.ComboLength(), 3);
    EXPECT_EQ(combat.TriggerPos().maxRange, 96.0f);
    // The count is asserted before the row is read: index 2 is the last of three rows, and the out
    // parameter is only worth checking when the call returned true.
    ASSERT_EQ(combat.ComboHitPosCount(), 3);
    AttackRegion third{};
    ASSERT_TRUE(combat.ComboHitPos(2, third));
    EXPECT_EQ(third.maxRange, 96.0f);
    EXPECT_EQ(combat.Triple(MeleeCombatTune::kInitialBranch).chances[1], 15.0f);
    ASSERT_EQ(combat.SpecialCount(), 1);
    SpecialAttackEntry special{};
    ASSERT_TRUE(combat.Special(0, special));
    EXPECT_EQ(special.triggerPos.minRange, 48.0f);
    ASSERT_EQ(combat.UnstoppableCount(), 1);
    UnstoppableAttackEntry unstoppable{};
    ASSERT_TRUE(combat.Unstoppable(0, unstoppable));
    EXPECT_EQ(unstoppable.hitPos.leftAngle, 35.0f);
    EXPECT_EQ(unstoppable.alignment.flags[10], 1);
    EXPECT_EQ(unstoppable.alignment.maxDistance, 72.0f);
    EXPECT_EQ(unstoppable.grab, 0);
    // This word has no constant of its own here, so it is reached from its neighbour: four bytes,
    // one word, before kMaxBlocks. Likewise the word at kLightAttackDefence + 4 is the second one
    // of that block. Moving either constant moves these reads too.
    EXPECT_EQ(combat.Float(MeleeCombatTune::kMaxBlocks - 4), 20.0f) << "the laugh chance";
    EXPECT_EQ(combat.Word(MeleeCombatTune::kMaxBlocks), 2);
    EXPECT_EQ(combat.Float(MeleeCombatTune::kLightAttackDefence + 4), 50.0f);
    EXPECT_EQ(combat.Float(MeleeCombatTune::kCrawlHealth), 10.0f);
    EXPECT_EQ(combat.Word(MeleeCombatTune::kHitSource), 0);
    // The combat block has to lie wholly inside the image, so its end is its offset in the record
    // plus its own size.
    EXPECT_GE(image.Size(), int32_t(MonsterTune::kCombatOffset + MeleeCombatTune::kSize));

    // The blocks after the combat block: senses, reactions, highlight and head-look bones.
    ASSERT_GE(image.Size(), int32_t(MonsterTuneLayout::kEnd));
    EXPECT_EQ(tune.Perception().hearingRange, 480.0f);
    EXPECT_EQ(tune.Perception().hearingFactor, 0.5f);
    EXPECT_EQ(tune.Word(MonsterTuneLayout::kReaction, ReactionBlock::kInvulnerable), 0);
    EXPECT_STREQ(tune.HitSound(3, 4), "sfx/combat/block_hand");
    // Two different ways to get null: class 1 is a valid row whose name is not set, while class 8,
    // checked next, is one past the classes 0 to 7 and has no row at all.
    EXPECT_EQ(tune.HitSound(1, 0), nullptr);
    EXPECT_EQ(tune.HitSound(8, 0), nullptr) << "no weapon class, no sound";
    EXPECT_EQ(tune.Word(MonsterTuneLayout::kReaction, ReactionBlock::kDecapitation), 1);
    EXPECT_EQ(tune.Float(MonsterTuneLayout::kReaction, ReactionBlock::kLayTime), 1.5f);
    EXPECT_EQ(tune.Word(MonsterTuneLayout::kReaction, ReactionBlock::kDiesOnBack), 1);
    // The flag picks one of two lists with separate counts. With two entries in the first, index 1
    // is its last and index 2 must be refused, not read from whatever follows.
    ASSERT_EQ(tune.HighlightCount(false), 2);
    ASSERT_EQ(tune.HighlightCount(true), 1);
    HighlightEntry entry{};
    ASSERT_TRUE(tune.HighlightAt(false, 1, entry));
    EXPECT_EQ(entry.value, 0.4f);
    EXPECT_FALSE(tune.HighlightAt(false, 2, entry));
    EXPECT_EQ(tune.Word(MonsterTuneLayout::kHighlight, HighlightBlock::kTelekinesisBone), 14);
    EXPECT_EQ(tune.Word(MonsterTuneLayout::kHeadLook, 0), 16);

    const vyk::StructImage sword = ShippedImage("WeaponTune", "weaponTune.h", "cryptsword.tun");
    // The fixed part is 31 words, 124 bytes. Being larger than that proves that name texts follow,
    // which the word offsets below point to.
    EXPECT_GT(sword.Size(), 31 * 4) << "the names after the words";
    const WeaponTune swordTune(sword.Bytes(), sword.Size());
    EXPECT_EQ(swordTune.WeaponClass(), 3);
    EXPECT_EQ(swordTune.Kind(), WeaponTune::kMelee);
    EXPECT_EQ(swordTune.MaxCondition(), 100.0f) << "a float word between the kind and the reserved words";
    const vyk::StructImageView swordView(sword.Bytes(), sword.Size());
    // Sound and effect names stand in pairs from word 17, one pair per attacker's weapon class:
    // sound at 17 + 2 * class, effect one word later. So words 17 and 18 belong to class 0, the
    // latter unset, and words 29 and 30 to class 6.
    EXPECT_STREQ(swordView.Text(17 * 4), "sfx/combat/block_hand");
    EXPECT_EQ(swordView.Text(18 * 4), nullptr);
    EXPECT_STREQ(swordView.Text(29 * 4), "sfx/combat/block_steel");
    EXPECT_STREQ(swordView.Text(30 * 4), "sparks");

    // The bare hands' class: weapon class 0, a thud for every blow.
    const vyk::StructImage hands = ShippedImage("WeaponTune", "weaponTune.h", "hands.tun");
    const vyk::StructImageView handsView(hands.Bytes(), hands.Size());
    EXPECT_EQ(WeaponTune(hands.Bytes(), hands.Size()).WeaponClass(), 0);
    EXPECT_EQ(WeaponTune(hands.Bytes(), hands.Size()).MaxCondition(), 0.0f) << "bare hands never wear";
    // Word 23 is 17 + 2 * 3, so this pair is what the hands give when struck by class 3, the class
    // of the sword above.
    EXPECT_STREQ(handsView.Text(23 * 4), "sfx/combat/block_hand");
    EXPECT_STREQ(handsView.Text(24 * 4), "sparks");
}

// The lord's header and values give the boss record at the offsets the boss reads: its health, its bow, its
// lose range and the ranged part of its combat block; the bow and the crossbow are ranged weapons, and the
// arrow sticks.
TEST_F(MonsterTuneTest, TheLordsImageDescribesItsBowAndItsRangedFight)
{
    const vyk::StructImage image = ShippedImage("TopLevelBossTune", "toplevelbossTune.h", "cryptlord.tun");
    // Checked against the whole boss record, since the reads below reach well beyond health, into
    // the combat block and the feed bone.
    ASSERT_GE(image.Size(), int32_t(BossRecord::kSize));
    const BossTune lord(image.Bytes(), image.Size());
    EXPECT_EQ(lord.Health(), 200.0f);
    EXPECT_FALSE(lord.Invulnerable());
    EXPECT_EQ(lord.LoseRange(), 1500.0f);
    EXPECT_EQ(lord.Sight().normal.range, 1200.0f);
    EXPECT_STREQ(lord.Weapons().PrimaryClass(), "cryptbow");
    EXPECT_EQ(lord.Weapons().HandAttach(), 201);
    const MeleeCombatTune combat = lord.Combat();
    EXPECT_TRUE(combat.RangedAttack());
    EXPECT_EQ(combat.ShotsPerLoad(), 2);
    EXPECT_EQ(combat.MaxRange(), 1400.0f);
    EXPECT_STREQ(combat.Launch().MissileClass(), "arrowa");
    EXPECT_EQ(combat.Launch().Speed(), 900.0f);
    EXPECT_EQ(combat.Launch().MaxRedirect(), 180.0f);
    EXPECT_EQ(lord.Shadow().kind, 0);
    // Read as a single byte straight from the image, without a view, so the size check above is
    // the only bound on it.
    EXPECT_EQ(image.Bytes()[BossRecord::kFeedBone], 16);

    const vyk::StructImage bow = ShippedImage("WeaponTune", "weaponTune.h", "cryptbow.tun");
    EXPECT_EQ(WeaponTune(bow.Bytes(), bow.Size()).Kind(), WeaponTune::kRanged);
    EXPECT_EQ(WeaponTune(bow.Bytes(), bow.Size()).AimMode(), 1);
    const vyk::StructImage crossbow = ShippedImage("WeaponTune", "weaponTune.h", "crossbow.tun");
    EXPECT_EQ(WeaponTune(crossbow.Bytes(), crossbow.Size()).SpawnBone(), 9);
    const vyk::StructImage arrow = ShippedImage("MissileTune", "missileTune.h", "arrowa.tun");
    EXPECT_EQ(MissileTune(arrow.Bytes(), arrow.Size()).Life(), 5.0f);
    EXPECT_TRUE(MissileTune(arrow.Bytes(), arrow.Size()).Sticks());
}

// A cut or damaged image reads what lies inside it: no name, row or count reaches past its end.
TEST_F(MonsterTuneTest, ADamagedImageReadsOnlyWhatLiesInsideIt)
{
    // The bytes are laid out as the record, then "axe" with its zero (4 bytes), then one extra
    // weapon row. Names and rows are offsets from the start of the image: the name is at sizeof
    // record, the row at sizeof record + 4.
    MonsterTuneRecord record{};
    record.health = 50.0f;
    record.weapons.primaryClass = int32_t(sizeof record);
    record.weapons.extraWeapons = int32_t(sizeof record) + 4;
    // Claims 1000 rows where the bytes hold one, so the view must cut the count by the image's
    // size.
    record.weapons.extraCount = 1000;
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
    // The length is given because a plain literal would stop at the zero, and the name would then
    // run into the row behind it.
    bytes += std::string("axe\0", 4);
    const ExtraWeaponRecord extra{int32_t(sizeof record), 9, 0};
    bytes += std::string(reinterpret_cast<const char*>(&extra), sizeof extra);

    const MonsterTune whole(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(whole.Weapons().ExtraCount(), 1) << "the rows that fit";
    EXPECT_STREQ(whole.Weapons().ExtraClass(0), "axe");
    EXPECT_EQ(whole.Weapons().ExtraAttach(0), 9);
    EXPECT_EQ(whole.Weapons().ExtraClass(1), nullptr);

    // Two bytes past the record leave "ax" without its zero, so the name is refused. The row would
    // start at + 4, beyond the end, so the count drops to 0.
    const MonsterTune cut(bytes.data(), int32_t(sizeof record) + 2);
    EXPECT_EQ(cut.Health(), 50.0f);
    EXPECT_EQ(cut.Weapons().PrimaryClass(), nullptr) << "the name's end lies outside";
    EXPECT_EQ(cut.Weapons().ExtraCount(), 0);
    // Six bytes still hold the four of the health, which therefore reads normally; fields further
    // on answer zero.
    const MonsterTune tiny(bytes.data(), 6);
    EXPECT_EQ(tiny.Health(), 50.0f);
    EXPECT_EQ(tiny.ShadowKind(), 0);
    EXPECT_EQ(tiny.Weapons().PrimaryAttach(), 0);
    // The size claims 100 bytes but there is no memory behind it, so the view must look at the
    // pointer before trusting the size.
    const MonsterTune none(nullptr, 100);
    EXPECT_EQ(none.Health(), 0.0f);
}

} // namespace

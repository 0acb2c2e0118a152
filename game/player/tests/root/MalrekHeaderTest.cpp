/*
 * Checks that malrekTune.h and malrekIntro.h lay the class data out where the game's record
 * readers expect it. Each test fills a map from field paths to text values, typed in by hand or
 * loaded from the demo's malrek.tun, and BuildStructImage turns the header text and the map into
 * one block of bytes. The readers then pick their records out of that block at fixed offsets, and
 * the test compares the fields with the values that went in. Size checks stand ahead of reads
 * because several readers answer a short image with zeros, which would make a layout error look
 * like a wrong value.
 */
#include "game/player/classdata/MalrekClassData.h"
#include "game/player/classdata/MalrekEnvironmentTune.h"
#include "game/player/classdata/MalrekEngageRecord.h"
#include "game/player/classdata/MalrekHandlerTune.h"
#include "game/player/classdata/MalrekAttackTune.h"
#include "game/player/classdata/MalrekClimbTune.h"
#include "game/player/classdata/MalrekGrabTune.h"
#include "game/player/classdata/MalrekComboTune.h"
#include "game/player/classdata/MalrekDefenceTune.h"
#include "game/player/classdata/MalrekDarkGiftTune.h"
#include "game/player/classdata/MalrekSuperJumpTune.h"
#include "game/player/classdata/MalrekRangedTune.h"
#include "game/player/classdata/MalrekWeaponTune.h"
#include "game/player/classdata/MalrekHUDTune.h"
#include "game/player/classdata/MalrekHarmTune.h"
#include "game/player/classdata/MalrekMoveTune.h"
#include "game/player/classdata/MalrekTuneRecord.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/StructImage.h"
#include "vykScene/template/TemplateValue.h"
#include "vykScene/template/TuneData.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace malrekHeader {

// Reads a whole header into one string by streaming the file's buffer. A file that can't be opened
// raises no error here: nothing is streamed and the result is empty text, so a wrong name shows up
// only later, in the image built from it.
vyk::String ReadHeader(const char* name)
{
    std::ifstream file(Cat(VYK_GAME_DATA, "/src/etemplates/", name));
    std::stringstream text;
    text << file.rdbuf();
    return vyk::String::FromText(text.str().c_str());
}

// The player's headers, built with values at some of their fields, read back through the game's own
// readers: the header lays the class data out as the game reads it.
class MalrekHeaderTest : public ::testing::Test {
protected:
    // Declared ahead of the header service, so the symbols exist before it is constructed and are
    // still there when it is destroyed.
    SymbolScope symbols;
    vyktest::ScopedService<vyk::EtemplateHeader> headers;
};

// Writes distinct values at chosen fields through their header paths and reads each back through
// the C++ record that should hold it. A field that is moved, resized or inserted in only one of
// the two layouts shifts the ones after it, so fields late in a record and high array indices are
// the telling ones.
TEST_F(MalrekHeaderTest, TheClassDataHeaderGivesTheRecordsOffsets)
{
    struct Case {
        const char* path;
        // Tells how the text is to be stored: in this table 3 goes with fields read back as
        // floats, 2 with integers and 8 with text.
        int32_t kind;
        const char* text;
    };
    // To cover a new field, add a row here and a matching expectation below. Numbered path parts
    // correspond to array indices and lettered ones to components: lookatlimit3z is read as
    // lookAtLimits[3][2], and gift6.colorb.alpha as gifts[6].colorB[3].
    const Case cases[] = {
        {"malrektune.drainperiod", 3, "2.5"},
        {"malrektune.defaultgiftrow.gift6", 2, "1"},
        {"malrektune.defaultgiftrow.loreLevel", 2, "3"},
        {"malrektune.senserange", 3, "900"},
        {"malrektune.sound5", 8, "bang"},
        {"malrektune.rangedstealthkilldistance", 3, "77"},
        {"malrektune.movement3", 3, "4"},
        {"malrektune.grabtest.eyeheight", 3, "55"},
        {"malrektune.approachtest13", 3, "13"},
        {"malrektune.lookatlimit3z", 3, "45"},
        {"malrektune.block1", 3, "90"},
        {"malrektune.interactiontest.flag15", 2, "7"},
        {"malrektune.trailingswitch", 2, "1"},
        {"malrektune.normaljump.gravityup", 3, "-784"},
        {"malrektune.normaljump.maxtime", 3, "0.5"},
        {"malrektune.normalprofile2.airspeed", 3, "90"},
        {"malrektune.combatjump5.maxtime", 3, "0.25"},
        {"malrektune.combatprofile4.mindistance", 3, "60"},
        {"malrektune.lightingscale1", 3, "0.75"},
        {"malrektune.gift6.colorb.alpha", 3, "0.25"},
        {"malrektune.environment.fireeffect0", 8, "burning"},
        {"malrektune.environment.firebone3", 2, "44"},
        {"malrektune.environment.swimdepth", 3, "60"},
        {"malrektune.environment.markereffect", 8, "marker"},
        {"malrektune.environment.shadowlightoffsetz", 3, "800"},
        {"malrektune.environment.laddertest.eyeheight", 3, "33"},
        {"malrektune.engage.rankadjustunready", 2, "5"},
        {"malrektune.engage.rankadjustswitch", 2, "-2"},
        {"malrektune.engage.combattimeout", 3, "1.5"},
        {"malrektune.engage.contactfrontlimit", 3, "0.625"},
        {"malrektune.engage.contactbackradius", 3, "31"},
        {"malrektune.engage.chaineddistance", 3, "120"},
        {"malrektune.engage.interactionheightabove", 3, "80"},
        {"malrektune.engage.superjumptestradius", 3, "21"},
        {"malrektune.engage.giftunavailablesound", 8, "nope"},
        {"malrektune.handlertune.creatureclass", 8, "keeper"},
        {"malrektune.handlertune.blurname", 8, "trail of malrek"},
        {"malrektune.handlertune.kind0.level0", 8, "first"},
        {"malrektune.handlertune.kind8.level5", 8, "last"},
        {"malrektune.move.stickdeadzone", 3, "0.125"},
        {"malrektune.move.landprobedepth", 3, "36"},
        {"malrektune.move.falltodeathgravity", 3, "-900"},
        {"malrektune.move.falltodeathsound", 8, "scream"},
        {"malrektune.attack.attackreach", 3, "64"},
        {"malrektune.attack.attackshakec", 3, "0.4"},
        {"malrektune.harm.deathdusteffect", 8, "dust"},
        {"malrektune.harm.rebirthtintblue", 3, "0.75"},
        {"malrektune.harm.drowncuttime", 3, "1.5"},
        {"malrektune.harm.getuppresses", 2, "4"},
        {"malrektune.climb.laddertopprobeheight", 3, "60"},
        {"malrektune.climb.wallhugpeekrate", 3, "96"},
        {"malrektune.hud.glowfardistance", 3, "900"},
        {"malrektune.hud.glowneardistance", 3, "150"},
        {"malrektune.grab.grabholdtime", 3, "3"},
        {"malrektune.grab.grabloopattacks", 2, "2"},
        {"malrektune.grab.throwdirection8.speed", 3, "250"},
        {"malrektune.combo.attacktimerreset", 3, "0.25"},
        {"malrektune.combo.bloodeffect", 8, "gore"},
        {"malrektune.combo.stealthkillalign.flag3", 2, "9"},
        {"malrektune.combo.stealthkillalign.eyeheight", 3, "44"},
        {"malrektune.combo.flyturnrate", 3, "180"},
        {"malrektune.defence.blockreadytime", 3, "0.25"},
        {"malrektune.defence.blockchargepointsclass4", 3, "6"},
        {"malrektune.defence.sidejumpfar", 3, "110"},
        {"malrektune.defence.fallgravity", 3, "-700"},
    };
    // The map is keyed by path, so a path listed twice in the table would keep only its last
    // value.
    vyk::TemplateValues values;
    for (const Case& c : cases)
        values[vyk::Symbol::FromText(c.path)] = vyk::TemplateValue(vyk::String::FromText(c.text), c.kind);
    vyk::PointerFixups fixups;
    // The build takes the structure's name, the header text that describes it and the values to
    // place. It also fills the list of fixups, which the next step needs.
    const vyk::StructImage image = vyk::BuildStructImage(vyk::String::FromText("malrekTune"),
                                                         ReadHeader("malrekTune.h"), values, nullptr, &fixups);
    // The fixups are written into the image's own bytes, which it hands out as const, hence the
    // cast. This has to come before the readers below, since they take the same bytes.
    vyk::ApplyPointerFixups(const_cast<uint8_t*>(image.Bytes()), image.Size(), fixups);
    // Asserted, not just expected: with an image that ends before the record does, the comparisons
    // after this would say nothing about the offsets.
    ASSERT_GE(image.Size(), int32_t(kMalrekTuneOffset + sizeof(MalrekTuneRecord)));

    // The engage and handler readers further down are built from this object instead of from the
    // raw bytes, so it has to stay in scope until they are done.
    const MalrekClassData data(image.Bytes(), image.Size(), vyk::String::FromText("malrek"));
    EXPECT_EQ(data.DrainPeriod(), 2.5f);
    EXPECT_EQ(data.DefaultGiftRow().gifts[6], 1);
    EXPECT_EQ(data.DefaultGiftRow().loreLevel, 3);
    EXPECT_EQ(data.SenseRange(), 900.0f);
    EXPECT_STREQ(data.Sound(5), "bang");
    EXPECT_EQ(data.RangedStealthKillDistance(), 77.0f);
    EXPECT_EQ(data.StickThreshold(), 0.5f) << "the header's default";

    const MalrekTuneRecord tune = ReadMalrekTune(image.Bytes(), image.Size(), "malrek");
    EXPECT_EQ(tune.movement[3], 4.0f);
    EXPECT_EQ(tune.grabTest.eyeHeight, 55.0f);
    EXPECT_EQ(tune.approachTest[13], 13.0f);
    EXPECT_EQ(tune.lookAtLimits[3][2], 45.0f);
    float blockAngle = 0.0f;
    // The record doesn't declare this slot as a float, though the value was stored as one. Copying
    // the bytes recovers the 90 without a numeric conversion and without reading the slot through
    // a pointer of the wrong type.
    std::memcpy(&blockAngle, &tune.block[1], sizeof blockAngle);
    EXPECT_EQ(blockAngle, 90.0f);
    EXPECT_EQ(tune.interactionTest.flags[15], 7);
    EXPECT_EQ(tune.trailingSwitch, 1);
    EXPECT_EQ(tune.normalJump.gravityUp, -784.0f);
    EXPECT_EQ(tune.normalJump.maxTime, 0.5f);
    // The value was written at normalprofile2, so this also ties the named index kJumpSideways to
    // the header's numbering. Reordering the jump kinds without the header would fail here.
    EXPECT_EQ(tune.normalProfiles[kJumpSideways].airSpeed, 90.0f);
    EXPECT_EQ(tune.combatJumps[5].maxTime, 0.25f);
    EXPECT_EQ(tune.combatProfiles[4].minDistance, 60.0f);
    EXPECT_EQ(tune.lightingScales[1], 0.75f);
    EXPECT_EQ(tune.gifts[6].colorB[3], 0.25f);

    // The same image holds this record too, at its own offset. Every further record gets its own
    // size check, so a failure points at the record that no longer fits.
    ASSERT_GE(image.Size(), int32_t(kMalrekEnvironmentOffset + sizeof(MalrekEnvironmentTune)));
    const MalrekEnvironment environment(image.Bytes(), image.Size(), "malrek");
    // The tune holds a reference to the name, not the text itself, and the environment object
    // resolves it. That is why the field is passed back through Name.
    EXPECT_STREQ(environment.Name(environment.Tune().fireEffects[0]), "burning");
    EXPECT_EQ(environment.Tune().fireBones[3], 44);
    EXPECT_EQ(environment.Tune().swimDepth, 60.0f);
    EXPECT_STREQ(environment.Name(environment.Tune().markerEffect), "marker");
    EXPECT_EQ(environment.Tune().shadowLightOffset[2], 800.0f);
    EXPECT_EQ(environment.Tune().ladderTest.eyeHeight, 33.0f);
    ASSERT_GE(image.Size(), int32_t(kMalrekEngageOffset + sizeof(MalrekEngageRecord)));
    const MalrekEngageData engage(data);
    EXPECT_EQ(engage.RankAdjustUnready(), 5);
    // A negative number shows that the field keeps its sign on the way through the text, the image
    // and the accessor.
    EXPECT_EQ(engage.RankAdjustSwitch(), -2);
    EXPECT_EQ(engage.Record().combatTimeout, 1.5f);
    EXPECT_EQ(engage.ContactFrontLimit(), 0.625f);
    EXPECT_EQ(engage.ContactBackRadius(), 31.0f);
    EXPECT_EQ(engage.ChainedDistance(), 120.0f);
    EXPECT_EQ(engage.InteractionHeightAbove(), 80.0f);
    EXPECT_EQ(engage.SuperJumpTestRadius(), 21.0f);
    EXPECT_STREQ(engage.GiftUnavailableSound(), "nope");
    ASSERT_GE(image.Size(), int32_t(kMalrekHandlerTuneOffset + sizeof(MalrekHandlerTune)));
    const MalrekHandlerData handlers(data);
    EXPECT_STREQ(handlers.CreatureClass(), "keeper");
    // No row sets this name, so it reads as empty text. EXPECT_STREQ tells an empty string from a
    // null pointer, so the accessor must return a real string here.
    EXPECT_STREQ(handlers.BlurClass(), "");
    EXPECT_STREQ(handlers.BlurName(), "trail of malrek");
    // The two arguments are the kind and the level from the path. Setting kind 0 level 0 and kind
    // 8 level 5 checks the start of the table and the step from one kind to the next: a wrong row
    // length would leave the first right and the second wrong.
    EXPECT_STREQ(handlers.HitReactSound(0, 0), "first");
    EXPECT_STREQ(handlers.HitReactSound(8, 5), "last");
    ASSERT_GE(image.Size(), int32_t(kMalrekMoveTuneOffset + sizeof(MalrekMoveTune)));
    // Text comes back through a separate string, while the numbers come back in the returned
    // record. The harm and combo readers work in the same way.
    vyk::String scream;
    const MalrekMoveTune move = ReadMalrekMoveTune(image.Bytes(), image.Size(), &scream);
    EXPECT_EQ(move.stickDeadZone, 0.125f);
    EXPECT_EQ(move.landProbeDepth, 36.0f);
    EXPECT_EQ(move.fallToDeathGravity, -900.0f);
    EXPECT_STREQ(scream.CText(), "scream");
    ASSERT_GE(image.Size(), int32_t(kMalrekHarmTuneOffset + sizeof(MalrekHarmTune)));
    MalrekHarmNames harmNames;
    const MalrekHarmTune harm = ReadMalrekHarmTune(image.Bytes(), image.Size(), &harmNames);
    EXPECT_STREQ(harmNames.deathDustEffect.CText(), "dust");
    EXPECT_STREQ(harmNames.rebirthEffect.CText(), "");
    EXPECT_EQ(harm.rebirthTint[2], 0.75f);
    EXPECT_EQ(harm.drownCutTime, 1.5f);
    EXPECT_EQ(harm.getUpPresses, 4);
    ASSERT_GE(image.Size(), int32_t(kMalrekHUDTuneOffset + sizeof(MalrekHUDTune)));
    const MalrekHUDTune hud = ReadMalrekHUDTune(image.Bytes(), image.Size());
    EXPECT_EQ(hud.glowFarDistance, 900.0f);
    EXPECT_EQ(hud.glowNearDistance, 150.0f);
    // Only the size is cut, to four bytes into the record; the bytes still hold the 150 read just
    // above. Getting 0 shows that the reader goes by the size it is given.
    EXPECT_EQ(ReadMalrekHUDTune(image.Bytes(), int32_t(kMalrekHUDTuneOffset + 4)).glowNearDistance, 0.0f)
        << "a short image reads zeros";
    ASSERT_GE(image.Size(), int32_t(kMalrekGrabTuneOffset + sizeof(MalrekGrabTune)));
    const MalrekGrabTune grab = ReadMalrekGrabTune(image.Bytes(), image.Size());
    EXPECT_EQ(grab.grabHoldTime, 3.0f);
    EXPECT_EQ(grab.grabLoopAttacks, 2);
    // The path calls this component speed, and it is the second number of the direction's row, so
    // index 1 is the one to read.
    EXPECT_EQ(grab.grabThrowDirections[8][1], 250.0f);
    ASSERT_GE(image.Size(), int32_t(kMalrekComboTuneOffset + sizeof(MalrekComboTune)));
    vyk::String bloodEffect;
    const MalrekComboTune combo = ReadMalrekComboTune(image.Bytes(), image.Size(), &bloodEffect);
    EXPECT_EQ(combo.attackTimerReset, 0.25f);
    EXPECT_STREQ(bloodEffect.CText(), "gore");
    EXPECT_EQ(combo.stealthKillAlign.flags[3], 9);
    EXPECT_EQ(combo.stealthKillAlign.eyeHeight, 44.0f);
    EXPECT_EQ(combo.flyTurnRate, 180.0f);
    // The string still holds "gore" from the full read, so the empty result below proves that a
    // short read clears it and does not leave the old name behind.
    ReadMalrekComboTune(image.Bytes(), int32_t(kMalrekComboTuneOffset + 8), &bloodEffect);
    EXPECT_STREQ(bloodEffect.CText(), "") << "a short image names no effect";
    // This reader returns an optional, unlike those that fill a short record with zeros. The value
    // must therefore be asserted before it is dereferenced.
    const std::optional<MalrekDefenceTune> defence = ReadMalrekDefenceTune(image.Bytes(), image.Size());
    ASSERT_TRUE(defence.has_value());
    EXPECT_EQ(defence->blockReadyTime, 0.25f);
    EXPECT_EQ(defence->blockChargePointsClass4, 6.0f);
    EXPECT_EQ(defence->sideJumpFar, 110.0f);
    EXPECT_EQ(defence->fallGravity, -700.0f);
    EXPECT_EQ(defence->nudgeRange, 0.0f) << "a value the text leaves out";
    // Four bytes less than the whole record, so only its tail is missing. Even that yields no
    // record at all, so a caller never gets one that is partly filled.
    const int32_t shortOfTheRecord = int32_t(kMalrekDefenceTuneOffset + sizeof(MalrekDefenceTune) - 4);
    EXPECT_FALSE(ReadMalrekDefenceTune(image.Bytes(), shortOfTheRecord))
        << "an image that ends inside the record keeps the player's defaults";
    // The slot just before the last one that was set. It must stay empty, which shows that "last"
    // landed in its own slot and did not spill into its neighbour.
    EXPECT_STREQ(handlers.HitReactSound(8, 4), "");
    ASSERT_GE(image.Size(), int32_t(kMalrekAttackTuneOffset + sizeof(MalrekAttackTune)));
    const MalrekAttackTune attack = ReadMalrekAttackTune(image.Bytes(), image.Size());
    EXPECT_EQ(attack.attackReach, 64.0f);
    // 0.4 has no exact float form, so this exact comparison holds only if the text was converted
    // to the same nearest float as the literal.
    EXPECT_EQ(attack.attackShakeC, 0.4f);
    EXPECT_EQ(ReadMalrekAttackTune(image.Bytes(), int32_t(kMalrekAttackTuneOffset + 8)).attackConeCos, 0.0f)
        << "a short image reads zeros";
    ASSERT_GE(image.Size(), int32_t(kMalrekClimbTuneOffset + sizeof(MalrekClimbTune)));
    const MalrekClimbTune climb = ReadMalrekClimbTune(image.Bytes(), image.Size());
    EXPECT_EQ(climb.ladderTopProbeHeight, 60.0f);
    EXPECT_EQ(climb.wallHugPeekRate, 96.0f);
}

// The demo's tune values: every jump solves to its tuned heights and times without a message, every
// profile gives a take-off and a top speed.
TEST_F(MalrekHeaderTest, TheDemoJumpsSolveAsTuned)
{
    // Opened as binary so that no newline translation changes the bytes or their count; the loader
    // receives both.
    std::ifstream in(Cat(VYK_GAME_DATA, "/assets/etypes/malrek.tun"), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vyk::TemplateValues values;
    ASSERT_TRUE(vyk::TuneDataLoader::ReadValuesFile(reinterpret_cast<const uint8_t*>(file.data()),
                                                    int32_t(file.size()), values, vyk::String::FromText("malrek.tun")));
    vyk::PointerFixups fixups;
    const vyk::StructImage image = vyk::BuildStructImage(vyk::String::FromText("malrekTune"),
                                                         ReadHeader("malrekTune.h"), values, nullptr, &fixups);
    const MalrekTuneRecord tune = ReadMalrekTune(image.Bytes(), image.Size(), "malrek");
    // Must exist before the first Solve, because the check for an empty log further down covers
    // all the solves in this test.
    LogCapture log;
    JumpController normal;
    // Asserted because each normal profile below is computed from this solved controller; without
    // a solution their speeds would mean nothing.
    ASSERT_TRUE(normal.Solve(&tune.normalJump, "normalJump"));
    EXPECT_GT(normal.boostAccel, 0.0f);
    for (const JumpProfileBlock& block : tune.normalProfiles) {
        JumpProfile profile;
        profile.Compute(block, normal);
        EXPECT_GT(profile.launchSpeed, 0.0f);
        EXPECT_GT(profile.topSpeed, profile.launchSpeed);
    }
    JumpController jump;
    EXPECT_TRUE(jump.Solve(&tune.sideVertJump, "sideVertJump"));
    // One controller is solved again for each jump, so a profile has to be computed right after
    // the Solve it belongs to. Jump 0 has no profile, which shifts the index by one: jump 1 uses
    // profile 0 and jump 5 uses profile 4.
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(jump.Solve(&tune.combatJumps[i], "combat"));
        if (i > 0) {
            JumpProfile profile;
            profile.Compute(tune.combatProfiles[i - 1], jump);
            EXPECT_GT(profile.topSpeed, profile.launchSpeed) << i;
        }
    }
    EXPECT_EQ(log.All(), "");
    // The hang's probes still meet the wall below the top and clear the air above it, and the hang
    // distance is within the probes' reach.
    const MalrekClimbTune climb = ReadMalrekClimbTune(image.Bytes(), image.Size());
    // The hang values belong to the climb record and the probe values to the ledge array, so
    // retuning one side alone can break these bounds. The drop must lie strictly between ledge[0]
    // and ledge[0] + ledge[3].
    EXPECT_GT(climb.edgeHangDrop, tune.ledge[0]);
    EXPECT_LT(climb.edgeHangDrop, tune.ledge[0] + tune.ledge[3]);
    EXPECT_LT(climb.edgeHangDistance, tune.ledge[1]);
    EXPECT_GT(climb.ladderExitDelay, 0.0f);
}

// The expected numbers here and in the next two tests are the demo's own tuning, so a deliberate
// change in malrek.tun has to be repeated here.
TEST_F(MalrekHeaderTest, TheDemoDarkGiftsAndRangedValuesReadWhole)
{
    std::ifstream in(Cat(VYK_GAME_DATA, "/assets/etypes/malrek.tun"), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vyk::TemplateValues values;
    ASSERT_TRUE(vyk::TuneDataLoader::ReadValuesFile(reinterpret_cast<const uint8_t*>(file.data()),
                                                    int32_t(file.size()), values, vyk::String::FromText("malrek.tun")));
    const vyk::StructImage image =
        vyk::BuildStructImage(vyk::String::FromText("malrekTune"), ReadHeader("malrekTune.h"), values, nullptr, nullptr);
    ASSERT_GE(image.Size(), int32_t(kMalrekDarkGiftTuneOffset + sizeof(MalrekDarkGiftTune)));
    MalrekDarkGiftNames names;
    const MalrekDarkGiftTune gifts = ReadMalrekDarkGiftTune(image.Bytes(), image.Size(), &names);
    EXPECT_EQ(gifts.charmRange, 600.0f);
    EXPECT_EQ(gifts.charmNearFraction, 0.75f);
    EXPECT_EQ(gifts.ruptureFlashColour[0], 1.0f);
    EXPECT_EQ(gifts.ruptureFlashTimes[3], 0.6f);
    EXPECT_EQ(gifts.speedFreezeScale, 0.25f);
    // The second entry of the table: its number and a distance nested in its align part together
    // check the size of an entry and the layout inside it.
    EXPECT_EQ(gifts.speedAlignTable[1].number, 2);
    EXPECT_EQ(gifts.speedAlignTable[1].align.maxDistance, 96.0f);
    EXPECT_EQ(gifts.superJumpCamPitch, 20.0f);
    EXPECT_STREQ(names.ruptureEmitterClass.CText(), "");
    const MalrekRangedTune ranged = ReadMalrekRangedTune(image.Bytes(), image.Size());
    EXPECT_EQ(ranged.boltSpeed, 1200.0f) << "the ranged record follows the dark gifts'";
    EXPECT_EQ(ranged.crossbowTime, 0.5f);
    // The short size is passed both with a names record to fill and with null, the form for a
    // caller that wants only the numbers.
    ReadMalrekDarkGiftTune(image.Bytes(), int32_t(kMalrekDarkGiftTuneOffset + 8), &names);
    EXPECT_EQ(ReadMalrekDarkGiftTune(image.Bytes(), int32_t(kMalrekDarkGiftTuneOffset + 8), nullptr).ruptureDamage,
              0.0f)
        << "a short image reads zeros";
}

// The same damages object is read twice, first from the whole image and then from a short one, so
// the second half also shows that a new read replaces the earlier table.
TEST_F(MalrekHeaderTest, TheDemoWeaponDamageTableReadsWholeAndAShortImageReadsNone)
{
    std::ifstream in(Cat(VYK_GAME_DATA, "/assets/etypes/malrek.tun"), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vyk::TemplateValues values;
    ASSERT_TRUE(vyk::TuneDataLoader::ReadValuesFile(reinterpret_cast<const uint8_t*>(file.data()),
                                                    int32_t(file.size()), values, vyk::String::FromText("malrek.tun")));
    const vyk::StructImage image =
        vyk::BuildStructImage(vyk::String::FromText("malrekTune"), ReadHeader("malrekTune.h"), values, nullptr, nullptr);
    ASSERT_GE(image.Size(), int32_t(kMalrekWeaponTuneOffset + sizeof(MalrekWeaponTune)));
    malrek::MalrekWeaponDamages damages;
    damages.Read(image.Bytes(), image.Size());
    EXPECT_EQ(damages.EmpoweredFactor(), 1.5f);
    // An attack's damage is looked up by weapon name and attack name together, and null means no
    // such pair. The entry is used only before the object is read again.
    const malrek::MalrekAttackDamage* bolt =
        malrek::FindAttackDamage(damages.Weapons(), damages.WeaponCount(), "Crossbow", "1stattack");
    ASSERT_NE(bolt, nullptr) << "the crossbow's bolt has its damage";
    EXPECT_EQ(bolt->damage, 25.0f);

    // After the full read above, the table must be gone: a count of 0 and a null pointer. The
    // factor falls back to 1 and not to 0, so damage multiplied by it would stay as it is.
    damages.Read(image.Bytes(), int32_t(kMalrekWeaponTuneOffset + 4));
    EXPECT_EQ(damages.WeaponCount(), 0);
    EXPECT_EQ(damages.Weapons(), nullptr);
    EXPECT_EQ(damages.EmpoweredFactor(), 1.0f) << "a short image reads no table";
}

TEST_F(MalrekHeaderTest, TheDemoSuperJumpReadsWhole)
{
    std::ifstream in(Cat(VYK_GAME_DATA, "/assets/etypes/malrek.tun"), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vyk::TemplateValues values;
    ASSERT_TRUE(vyk::TuneDataLoader::ReadValuesFile(reinterpret_cast<const uint8_t*>(file.data()),
                                                    int32_t(file.size()), values, vyk::String::FromText("malrek.tun")));
    const vyk::StructImage image =
        vyk::BuildStructImage(vyk::String::FromText("malrekTune"), ReadHeader("malrekTune.h"), values, nullptr, nullptr);
    ASSERT_GE(image.Size(), int32_t(kMalrekSuperJumpTuneOffset + sizeof(MalrekSuperJumpTune)));
    MalrekSuperJumpNames names;
    const MalrekSuperJumpTune jump = ReadMalrekSuperJumpTune(image.Bytes(), image.Size(), &names);
    EXPECT_EQ(jump.superJumpMinDistance, 150.0f);
    EXPECT_EQ(jump.superJumpMaxDistance, 500.0f);
    // The third sphere's height depends on the size of the two before it, so a change in the
    // sphere's layout shows here.
    EXPECT_EQ(jump.superJumpBodySpheres[2].height, 66.0f);
    EXPECT_EQ(jump.landingRoomProbes, 4);
    EXPECT_EQ(jump.landingRoomRadius, 24.0f);
    EXPECT_EQ(jump.telekinesisDamage, 25.0f);
    EXPECT_STREQ(names.previewEffectName.CText(), "sparks");
    EXPECT_STREQ(names.telekinesisImpactEffect.CText(), "puff");
    EXPECT_STREQ(names.markerAClass.CText(), "superjumpmarkera");
    EXPECT_STREQ(names.previewFlyerClass.CText(), "superjumppreview");
    EXPECT_EQ(jump.superJumpRestartTime, 1.0f);
    EXPECT_EQ(jump.landingLockCombat, 0.125f);
    EXPECT_EQ(jump.landingLockNormal, 0.25f);
    EXPECT_EQ(ReadMalrekSuperJumpTune(image.Bytes(), int32_t(kMalrekSuperJumpTuneOffset + 8), nullptr).superJumpSpeed,
              0.0f)
        << "a short image reads zeros";
}

// Builds the small intro record, whose two fields are both names, and reads it through the plain
// image view without a reader of its own.
TEST_F(MalrekHeaderTest, TheInitDataHeaderNamesTheLevels)
{
    vyk::TemplateValues values;
    values[vyk::Symbol::FromText("malrekintro.levelname")] =
        vyk::TemplateValue(vyk::String::FromText("testcrypt"), 8);
    values[vyk::Symbol::FromText("malrekintro.restorelevelname")] =
        vyk::TemplateValue(vyk::String::FromText("crypt2"), 8);
    vyk::PointerFixups fixups;
    const vyk::StructImage image = vyk::BuildStructImage(vyk::String::FromText("malrekIntro"),
                                                         ReadHeader("malrekIntro.h"), values, nullptr, &fixups);
    vyk::ApplyPointerFixups(const_cast<uint8_t*>(image.Bytes()), image.Size(), fixups);
    const vyk::StructImageView view = image.View();
    // The argument is a byte offset, not an index: the level name's slot is at 0 and the restore
    // level's follows at 4. Swapping the two fields in the header would swap these results.
    EXPECT_STREQ(view.Text(0), "testcrypt");
    EXPECT_STREQ(view.Text(4), "crypt2");
}

} // namespace malrekHeader

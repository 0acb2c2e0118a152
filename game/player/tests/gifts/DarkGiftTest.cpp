/*
 * Checks the rules for paying for, using and ending dark gifts, and for the powerup object and
 * aura that go with them. A possessor owns the gifts, the charge points and the selection; gifts
 * call back into it for position, combat mode and the aura, and the recording possessor logs those
 * aura calls. Some gifts spend points, others recharge over time, and two-stage ones recharge too
 * but have a selecting stage before use. Time passes only through the Update calls a test makes,
 * so every delay can be followed by hand.
 */
#include "game/player/gifts/DarkGiftPossessor.h"
#include "game/player/gifts/DarkGifts.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "tests/support/LogCapture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A possessor that writes down the aura calls and answers the combat mode the test sets.
class RecordingPossessor final : public DarkGiftPossessor {
public:
    // The maximum of 100 charge points is what the clamping case runs into.
    RecordingPossessor() : DarkGiftPossessor(100.0f) {}

    // Fixed values that the tests look for on a spawned powerup object: y of 2 and a z rotation of
    // 0.5.
    vyk::Vec3 GetPosition() const override { return {1.0f, 2.0f, 3.0f}; }
    vyk::Vec3 GetRotation() const override { return {0.0f, 0.0f, 0.5f}; }
    void StopAura() override { calls.push_back("stop aura"); }
    void StartAura(const vyk::String& effectName) override
    {
        calls.push_back(std::string("start aura ") + effectName.CText());
    }
    bool IsInCombatMode() const override { return combat; }

    // Read when a gift asks, so changing it alone moves nothing: a test then has to refresh the
    // selected powerup.
    bool combat = false;
    std::vector<std::string> calls;
};

// The members are public because the cases are lambdas that reach them through a DarkGiftTest
// reference, which protected access from the derived test class would not allow.
class DarkGiftTest : public PlayerCreatureFixture {
public:
    using PlayerCreatureFixture::IsScheduledForDeletion;
    using PlayerCreatureFixture::SetPlayerFlag;
    using PlayerCreatureFixture::tick;

    DarkGiftTest()
    {
        // The class has to exist before a gift tries to spawn an object of it.
        AddClass("powerup");
        Fresh();
    }

    // A new possessor whose gifts spawn "powerup" objects and start the aura "aura" after a second.
    void Fresh()
    {
        // Ends the old gifts' powerups while their possessor still exists, since ending one may
        // call its StopAura.
        if (possessor)
            possessor->EndAllPowerups();
        possessor = std::make_unique<RecordingPossessor>();
        for (int32_t kind = 0; kind < kDarkGiftCount; ++kind)
            possessor->GetGift(kind)->SetPowerup(vyk::String::FromText("powerup"), vyk::String::FromText("aura"),
                                                 1.0f);
    }

    // The kind must be a real one: GetGift returns null for -1 and for kDarkGiftCount, and the
    // result is dereferenced.
    DarkGift& Gift(int32_t kind) { return *possessor->GetGift(kind); }
    // Throws std::bad_cast for a gift that is paid for with points, because the cast is to a
    // reference.
    RegeneratingDarkGift& Regenerating(int32_t kind) { return dynamic_cast<RegeneratingDarkGift&>(Gift(kind)); }

    std::unique_ptr<RecordingPossessor> possessor;
};

// Runs a table of small scenarios, each on a new possessor, so points, selection and recharge do
// not carry over between them.
TEST_F(DarkGiftTest, EdgeCasesOverARecordingPossessor)
{
    struct Case {
        const char* name;
        std::function<void(DarkGiftTest&)> run;
    };
    const Case cases[] = {
        {"a point-based gift is usable once the points reach its cost, and then shows its powerup in combat",
         [](DarkGiftTest& t) {
             // Combat is on from the start, so the powerup appears as soon as the points suffice,
             // with no refresh.
             t.possessor->combat = true;
             t.possessor->Select(kDarkGiftFury);
             // The cost is 5: 4 points are too few, and one more reaches it exactly, which is
             // enough.
             t.possessor->AddChargePoints(4.0f);
             EXPECT_FALSE(t.Gift(kDarkGiftFury).CanUse());
             EXPECT_FALSE(t.Gift(kDarkGiftFury).HasPowerupObject());
             t.possessor->AddChargePoints(1.0f);
             EXPECT_TRUE(t.Gift(kDarkGiftFury).CanUse());
             ASSERT_TRUE(t.Gift(kDarkGiftFury).HasPowerupObject());
             // Kept because the gift forgets its object on use. The object itself is only
             // scheduled for deletion at that point, so it can still be asked about.
             const Creature* object = t.Gift(kDarkGiftFury).PowerupObject();
             EXPECT_EQ(object->Name(), DarkGift::kPowerupName);
             EXPECT_EQ(object->Position().y, 2.0f);
             EXPECT_EQ(object->Rotation().z, 0.5f);
             // Using it spends the cost, which takes the points below it and the powerup away.
             t.Gift(kDarkGiftFury).Use();
             EXPECT_EQ(t.possessor->GetChargePoints(), 0.0f);
             EXPECT_FALSE(t.Gift(kDarkGiftFury).HasPowerupObject());
             EXPECT_TRUE(IsScheduledForDeletion(object));
         }},
        {"outside combat mode the powerup waits for the switch",
         [](DarkGiftTest& t) {
             t.possessor->AddChargePoints(10.0f);
             t.possessor->Select(kDarkGiftSpeed);
             EXPECT_TRUE(t.Gift(kDarkGiftSpeed).HasPowerupObject()) << "selecting a usable gift shows it";
             // Refreshing outside combat takes away the powerup that selecting had shown;
             // refreshing in combat brings it back.
             t.possessor->RefreshSelectedPowerup();
             EXPECT_FALSE(t.Gift(kDarkGiftSpeed).HasPowerupObject());
             t.possessor->combat = true;
             t.possessor->RefreshSelectedPowerup();
             EXPECT_TRUE(t.Gift(kDarkGiftSpeed).HasPowerupObject());
         }},
        {"charge points stay within 0 and the maximum",
         [](DarkGiftTest& t) {
             // 80 + 50 would be 130 and is held at 100. Spending 130 from there would give -30 and
             // is held at 0.
             t.possessor->AddChargePoints(80.0f);
             t.possessor->AddChargePoints(50.0f);
             EXPECT_EQ(t.possessor->GetChargePoints(), 100.0f);
             t.possessor->SpendChargePoints(130.0f);
             EXPECT_EQ(t.possessor->GetChargePoints(), 0.0f);
         }},
        {"finishing a regenerating gift that was never used leaves its recharge alone",
         [](DarkGiftTest& t) {
             // A recharge starts only from use, so the timer stays at 0 and the gift is still
             // ready.
             t.Gift(kDarkGiftStealth).Finish();
             EXPECT_EQ(t.Regenerating(kDarkGiftStealth).RechargeTimer(), 0.0f);
             EXPECT_TRUE(t.Gift(kDarkGiftStealth).CanUse());
         }},
        {"reselecting the selected gift only tells it again; another one deselects and finishes it",
         [](DarkGiftTest& t) {
             t.possessor->Select(kDarkGiftStealth);
             t.Gift(kDarkGiftStealth).Use();
             // Selecting the same gift again must not run the deselection, which would finish the
             // gift while it is in use.
             t.possessor->Select(kDarkGiftStealth);
             EXPECT_TRUE(t.Gift(kDarkGiftStealth).IsInUse()) << "not finished";
             EXPECT_TRUE(t.Gift(kDarkGiftStealth).HasPowerupObject());
             t.possessor->Select(kDarkGiftRupture);
             EXPECT_FALSE(t.Gift(kDarkGiftStealth).IsInUse());
             EXPECT_FALSE(t.Gift(kDarkGiftStealth).HasPowerupObject());
             // The switch finished the gift, so its full recharge of 5 seconds has begun.
             EXPECT_EQ(t.Regenerating(kDarkGiftStealth).RechargeTimer(), 5.0f);
             EXPECT_EQ(t.possessor->GetSelected(), kDarkGiftRupture);
             // A kind of -1 clears the selection.
             t.possessor->Select(-1);
             EXPECT_EQ(t.possessor->GetSelectedGift(), nullptr);
         }},
        {"the recharge keeps counting below 0 while the gift rests",
         [](DarkGiftTest& t) {
             RegeneratingDarkGift& stealth = t.Regenerating(kDarkGiftStealth);
             stealth.Use();
             stealth.Update(3.0f);
             EXPECT_EQ(stealth.RechargeTimer(), 0.0f) << "no countdown while in use";
             stealth.Finish();
             EXPECT_FALSE(stealth.CanUse());
             // The recharge starts at 5, so 8 seconds bring it to 5 - 8 = -3. The gift is usable
             // at 0 or below, which is why the timer need not be clamped.
             stealth.Update(8.0f);
             EXPECT_EQ(stealth.RechargeTimer(), -3.0f);
             EXPECT_TRUE(stealth.CanUse());
         }},
        {"with an aura delay of 0 the aura starts at the first update after the powerup spawns",
         [](DarkGiftTest& t) {
             DarkGift& stealth = t.Gift(kDarkGiftStealth);
             stealth.SetPowerup(vyk::String::FromText("powerup"), vyk::String::FromText("dusk"), 0.0f);
             // With no powerup yet, an update must not start the aura, even with a delay of 0.
             stealth.Update(0.0f);
             stealth.Use();
             EXPECT_TRUE(t.possessor->calls.empty());
             // Spawning alone starts nothing. The first update starts the aura, and the second
             // must not start it again.
             stealth.Update(0.0f);
             stealth.Update(0.0f);
             EXPECT_EQ(t.possessor->calls, (std::vector<std::string>{"start aura dusk"}));
             const Creature* object = stealth.PowerupObject();
             stealth.Finish();
             EXPECT_EQ(t.possessor->calls, (std::vector<std::string>{"start aura dusk", "stop aura"}));
             EXPECT_TRUE(IsScheduledForDeletion(object));
         }},
        {"the aura waits out its delay and a powerup ended before then stops nothing",
         [](DarkGiftTest& t) {
             DarkGift& stealth = t.Gift(kDarkGiftStealth);
             stealth.Use();
             stealth.Update(0.5f);
             EXPECT_TRUE(t.possessor->calls.empty());
             // Ended halfway through its delay of one second: the aura never began, so no stop may
             // be sent.
             stealth.EndPowerup();
             EXPECT_TRUE(t.possessor->calls.empty());
             // Spawns the powerup again without another use; two updates of half a second then
             // make up the delay.
             stealth.SpawnDarkGiftPowerupParticles();
             stealth.Update(0.5f);
             stealth.Update(0.5f);
             EXPECT_EQ(t.possessor->calls, (std::vector<std::string>{"start aura aura"}));
             t.possessor->EndAllPowerups();
             EXPECT_EQ(t.possessor->calls, (std::vector<std::string>{"start aura aura", "stop aura"}));
         }},
        {"a powerup object deleted meanwhile reads as none",
         [](DarkGiftTest& t) {
             DarkGift& stealth = t.Gift(kDarkGiftStealth);
             stealth.Use();
             // The object is deleted behind the gift's back, so the gift must notice that it is
             // gone instead of using a dangling pointer.
             t.tick->ScheduleCreatureForDeletion(stealth.PowerupObject());
             t.tick->DeleteScheduledCreatures();
             EXPECT_FALSE(stealth.HasPowerupObject());
             // Five seconds is well past the aura's delay, yet without an object no aura may
             // start.
             stealth.Update(5.0f);
             EXPECT_TRUE(t.possessor->calls.empty());
         }},
        {"a two-stage gift selects with its powerup shown, then acts, then recharges",
         [](DarkGiftTest& t) {
             auto& charm = dynamic_cast<DualStageDarkGift&>(t.Gift(kDarkGiftCharm));
             charm.BeginSelect();
             EXPECT_TRUE(charm.HasPowerupObject());
             // While selecting, the gift is neither usable nor in use, so a caller has to ask
             // IsSelecting to recognise this stage.
             EXPECT_FALSE(charm.CanUse());
             EXPECT_FALSE(charm.IsInUse());
             charm.Use();
             EXPECT_TRUE(charm.IsInUse());
             EXPECT_FALSE(charm.IsSelecting());
             charm.Finish();
             EXPECT_FALSE(charm.HasPowerupObject());
             EXPECT_FALSE(charm.CanUse());
             // Exactly the recharge time: the timer reaches 0, which already counts as ready.
             charm.Update(5.0f);
             EXPECT_TRUE(charm.CanUse());
             // Finished while still selecting: not in use, so no recharge.
             charm.BeginSelect();
             charm.Finish();
             EXPECT_TRUE(charm.CanUse());
         }},
        {"ignoring energy: recharges and costs no longer count",
         [](DarkGiftTest& t) {
             // The flag is set outside the possessor and a fresh one does not reset it, so the
             // case turns it off again before it ends.
             t.SetPlayerFlag(PlayerDebugFlag::DarkGiftsAlwaysAvailable, true);
             EXPECT_TRUE(t.Gift(kDarkGiftFury).CanUse());
             t.possessor->AddChargePoints(3.0f);
             // Used with 3 points, below the cost of 5, and nothing is deducted.
             t.Gift(kDarkGiftFury).Use();
             EXPECT_EQ(t.possessor->GetChargePoints(), 3.0f);
             t.Gift(kDarkGiftStealth).Use();
             t.Gift(kDarkGiftStealth).Finish();
             EXPECT_TRUE(t.Gift(kDarkGiftStealth).CanUse());
             auto& jump = dynamic_cast<DualStageDarkGift&>(t.Gift(kDarkGiftSuperJump));
             jump.BeginSelect();
             EXPECT_FALSE(jump.CanUse()) << "still selecting";
             jump.Use();
             jump.Finish();
             EXPECT_TRUE(jump.CanUse());
             t.SetPlayerFlag(PlayerDebugFlag::DarkGiftsAlwaysAvailable, false);
             // Finishing set the recharge even under the flag, which only hid it; with the flag
             // off the gift has to wait.
             EXPECT_FALSE(jump.CanUse());
         }},
        {"gifts are found by kind and listed when available",
         [](DarkGiftTest& t) {
             EXPECT_EQ(t.possessor->GetGift(-1), nullptr);
             EXPECT_EQ(t.possessor->GetGift(kDarkGiftCount), nullptr);
             // Made available in the opposite order to the one expected below: the list does not
             // follow the order in which gifts were enabled.
             t.Gift(kDarkGiftTelekinesis).SetAvailable(true);
             t.Gift(kDarkGiftRupture).SetAvailable(true);
             std::unique_ptr<vyk::Array<DarkGift*>> gifts;
             ASSERT_TRUE(t.possessor->ListAvailableGifts(gifts));
             ASSERT_EQ(gifts->Count(), 2);
             EXPECT_EQ((*gifts)[0]->GetKind(), kDarkGiftRupture);
             EXPECT_EQ((*gifts)[1]->GetKind(), kDarkGiftTelekinesis);
             LogCapture log;
             // An unknown kind is logged and leaves no gift selected.
             t.possessor->Select(9);
             EXPECT_TRUE(log.Has({"DarkGiftPossessor::Select: there is no dark gift 9"}));
             EXPECT_EQ(t.possessor->GetSelected(), -1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT returns only from the case's lambda, so the following cases still run
        // and need their own possessor.
        Fresh();
        c.run(*this);
    }
}

// Each kind's models, as its overrides combine them: how it is paid for, when its powerup object shows,
// and whether its update runs the aura.
TEST_F(DarkGiftTest, TheSevenGiftsCombineTheirModelsByKind)
{
    // How a gift is paid for and started: by points, at once with a recharge, or through a
    // selecting stage with a recharge.
    enum Model { kPoints, kImmediate, kTwoStage };
    struct Case {
        int32_t kind;
        Model model;
    };
    for (const Case& c : {Case{kDarkGiftStealth, kImmediate}, Case{kDarkGiftRupture, kPoints},
                          Case{kDarkGiftSuperJump, kTwoStage}, Case{kDarkGiftSpeed, kPoints},
                          Case{kDarkGiftCharm, kTwoStage}, Case{kDarkGiftFury, kPoints},
                          Case{kDarkGiftTelekinesis, kTwoStage}}) {
        SCOPED_TRACE(c.kind);
        // Separate from the fixture's possessor, so its points, selection and log start empty for
        // each kind. Combat mode stays off.
        RecordingPossessor own;
        DarkGift& gift = *own.GetGift(c.kind);
        EXPECT_EQ(gift.GetKind(), c.kind);
        EXPECT_TRUE(gift.IsReady());
        EXPECT_FALSE(gift.IsAvailable());
        // The delay of 0 lets a single update of no length show whether this kind starts its aura.
        gift.SetPowerup(vyk::String::FromText("powerup"), vyk::String::FromText("aura"), 0.0f);
        auto* points = dynamic_cast<PointBasedDarkGift*>(&gift);
        auto* regenerating = dynamic_cast<RegeneratingDarkGift*>(&gift);
        ASSERT_EQ(points != nullptr, c.model == kPoints);
        // Two-stage gifts must pass this cast as well: they are regenerating gifts with a stage
        // added.
        ASSERT_EQ(regenerating != nullptr, c.model != kPoints);
        ASSERT_EQ(dynamic_cast<DualStageDarkGift*>(&gift) != nullptr, c.model == kTwoStage);
        if (points) {
            EXPECT_EQ(points->GetCost(), 5.0f);
            EXPECT_EQ(points->GetColorA()[0], 1.0f);
            EXPECT_EQ(points->GetColorB()[3], 1.0f);
            EXPECT_FALSE(gift.CanUse());
            // Exactly the cost, so one use brings the points to 0 and the gift is no longer
            // usable.
            own.AddChargePoints(5.0f);
            own.Select(c.kind);
        } else {
            EXPECT_EQ(regenerating->GetRechargeTime(), 5.0f);
        }
        EXPECT_TRUE(gift.CanUse());
        if (c.model == kTwoStage)
            dynamic_cast<DualStageDarkGift&>(gift).BeginSelect();
        gift.Use();
        EXPECT_TRUE(gift.IsInUse());
        EXPECT_FALSE(gift.CanUse());
        // A gift paid for with points may already have lost its object, since using it drops the
        // points below the cost.
        EXPECT_TRUE(gift.HasPowerupObject() || c.model == kPoints);
        gift.Update(0.0f);
        // Only an immediate gift logs a start here. A two-stage gift has its powerup but its
        // update leaves the aura alone, and a point-based one has spent its points.
        const bool auraRuns = c.model == kImmediate;
        EXPECT_EQ(own.calls.size(), auraRuns ? 1u : 0u);
        gift.Finish();
        // The second call is the stop that pairs with the start; kinds that started no aura must
        // not send one.
        EXPECT_EQ(own.calls.size(), auraRuns ? 2u : 0u);
        EXPECT_FALSE(gift.HasPowerupObject());
        EXPECT_TRUE(gift.IsReady());
        if (regenerating) {
            // Finishing sets the full recharge time, for immediate and two-stage gifts alike.
            EXPECT_EQ(regenerating->RechargeTimer(), 5.0f);
        }
    }
}

// Here the gift is selected with 20 points and never used, so its powerup stays long enough for
// the aura to start.
TEST_F(DarkGiftTest, ThePointBasedPowerupRunsTheAuraThroughTheBaseUpdate)
{
    possessor->combat = true;
    possessor->AddChargePoints(20.0f);
    possessor->Select(kDarkGiftRupture);
    Gift(kDarkGiftRupture).Update(0.5f);
    EXPECT_TRUE(possessor->calls.empty());
    // The second half second completes the delay of one second set by Fresh.
    Gift(kDarkGiftRupture).Update(0.5f);
    EXPECT_EQ(possessor->calls, (std::vector<std::string>{"start aura aura"}));
    // Selecting another gift ends the powerup of the one before, and its running aura with it.
    possessor->Select(kDarkGiftCharm);
    EXPECT_EQ(possessor->calls, (std::vector<std::string>{"start aura aura", "stop aura"}));
    EXPECT_FALSE(Gift(kDarkGiftRupture).HasPowerupObject());
}

} // namespace

/*
 * Tests the weapons a creature carries: how they are made from a weapon description, drawn,
 * sheathed, hidden and finally released. DescriptionImage builds the description as raw bytes, and
 * a CreatureWeaponSet reads it through the view. Weapon creatures write the messages they get to a
 * shared log, so the tests check what was sent and in which order by comparing lines of text.
 * TakeLog empties that log, and it has to be called after any setup whose lines should not count.
 */
#include "game/ai/weapons/CreatureWeaponSet.h"

#include "game/ai/tests/ActorFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace aitest {

namespace {

using Lines = std::vector<std::string>;

// A tune image holding one weapon description at offset 0, its names and extra rows after it.
class DescriptionImage {
public:
    // Offsets in the record count from the start of the image. The record's place is reserved
    // first, so names and rows land behind it and offset 0 is left free to mean none.
    DescriptionImage(const char* primary, int32_t primaryBone, bool droppable, const char* secondary = nullptr,
                     int32_t secondaryBone = -1, std::vector<std::pair<const char*, int32_t>> extras = {})
    {
        m_bytes.resize(sizeof(WeaponDescriptionRecord));
        WeaponDescriptionRecord record{};
        record.primaryClass = Name(primary);
        record.primaryAttach = primaryBone;
        record.primaryDroppable = droppable ? 1 : 0;
        record.secondaryClass = Name(secondary);
        record.secondaryAttach = secondaryBone;
        record.handAttach = 12;
        // Rows are gathered apart because Name appends to the same bytes: written one at a time,
        // they would have names between them instead of forming the single run that extraWeapons
        // points at.
        std::vector<ExtraWeaponRecord> rows;
        for (const auto& [name, bone] : extras)
            rows.push_back({Name(name), bone, 0});
        record.extraCount = int32_t(rows.size());
        // Taken before the rows are appended, so it is the offset of the first one.
        record.extraWeapons = rows.empty() ? 0 : int32_t(m_bytes.size());
        for (const ExtraWeaponRecord& row : rows)
            Append(&row, sizeof row);
        // Last, since the offsets are known only now; going through data() again also allows for
        // the vector having moved its bytes while growing.
        std::memcpy(m_bytes.data(), &record, sizeof record);
    }
    // The view is built on this object's own bytes, so the image must outlive the description.
    WeaponDescription View() const
    {
        return WeaponDescription(vyk::StructImageView(m_bytes.data(), int32_t(m_bytes.size())), 0);
    }

private:
    int32_t Name(const char* name)
    {
        if (!name)
            return 0;
        const int32_t at = int32_t(m_bytes.size());
        // The extra byte stores the terminating zero, which the reader needs to find the end of
        // the name.
        Append(name, std::strlen(name) + 1);
        return at;
    }
    void Append(const void* bytes, size_t size)
    {
        const auto* from = static_cast<const uint8_t*>(bytes);
        m_bytes.insert(m_bytes.end(), from, from + size);
    }

    std::vector<uint8_t> m_bytes;
};

class CreatureWeaponSetTest : public ActorFixture {
protected:
    CreatureWeaponSetTest()
    {
        AddWeaponClass("sword", 1);
        AddWeaponClass("bow", 2);
        AddWeaponClass("dagger", 3);
        owner = MakeCreature("guard", {5.0f, 0.0f, 40.0f});
    }
    Creature* Named(const char* name) const
    {
        return tick->FindCreatureByName(vyk::String::FromText(name));
    }
    // Copies the lines before clearing, as WeaponLog hands out the shared list itself; a check
    // therefore covers what was sent since the last call.
    static Lines TakeLog()
    {
        Lines lines = WeaponLog();
        WeaponLog().clear();
        return lines;
    }

    Creature* owner = nullptr;
};

TEST_F(CreatureWeaponSetTest, WeaponsAreMadeOnceLinkedAndSheathedAndOnlyThePrimaryMayBeDroppable)
{
    // No factory is registered for "nothing", so four descriptions give three weapons.
    const DescriptionImage image("sword", 4, true, "bow", 5, {{"dagger", 6}, {"nothing", 7}});
    CreatureWeaponSet set(owner, image.View());
    EXPECT_FALSE(set.IsWeaponDrawn());
    set.MakeWeapons();
    set.MakeWeapons();
    ASSERT_EQ(set.Entries().Count(), 3) << "a class without a factory is left out";
    EXPECT_TRUE(set.Entries()[0].droppable);
    EXPECT_FALSE(set.Entries()[1].droppable);
    EXPECT_FALSE(set.Entries()[2].droppable);
    EXPECT_EQ(TakeLog(), (Lines{"sword from guard: link 1 guard", "sword from guard: state 0",
                                "bow from guard: link 1 guard", "bow from guard: state 0",
                                "dagger from guard: link 1 guard", "dagger from guard: state 0"}));
    EXPECT_EQ(Named("sword from guard")->Position(), owner->Position());
    EXPECT_EQ(set.FindWeaponOfKind(2), Named("bow from guard"));
    EXPECT_EQ(set.FindWeaponOfKind(9), nullptr);
    EXPECT_EQ(set.SheathBoneOf(3), 6);

    // A primary without a bone is not made.
    const DescriptionImage unattached("sword", -1, true);
    CreatureWeaponSet none(MakeCreature("other"), unattached.View());
    none.MakeWeapons();
    EXPECT_EQ(none.Entries().Count(), 0);
    // Made means that the making was done, not that it gave any weapon.
    EXPECT_TRUE(none.IsMade());
}

TEST_F(CreatureWeaponSetTest, DrawingAndSheathingFollowTheirStepsAndTexts)
{
    const DescriptionImage image("sword", 4, false, "bow", 5);
    CreatureWeaponSet set(owner, image.View());
    EXPECT_TRUE(set.SheathWeapon(1, 4)) << "nothing made: nothing to put away";
    EXPECT_FALSE(set.IsMade());
    EXPECT_EQ(tick->FindCreatureByName(vyk::String::FromText("sword from guard")), nullptr);

    EXPECT_TRUE(set.DrawWeapon(1, 12)) << "drawing makes the weapons first";
    TakeLog();
    EXPECT_TRUE(set.IsWeaponDrawnOfKind(1));
    EXPECT_EQ(set.GetDrawnWeapon(), Named("sword from guard"));
    EXPECT_FALSE(set.DrawWeapon(0, 12));
    EXPECT_FALSE(set.DrawWeapon(7, 12)) << "a kind the set does not hold";
    EXPECT_TRUE(TakeLog().empty());

    struct Step {
        bool draw;
        int32_t kind;
        int32_t drawnAfter;
        Lines log;
        const char* printed;
    };
    // The steps share one set, so their order matters. Drawing kind 2 while 1 is drawn prints a
    // complaint but goes through, and the sword stays in its drawn state until step three. A state
    // line appears only when the weapon's state changes: the first and last steps log a link
    // alone. The last step prints nothing although kind 2 is not drawn, because by then no weapon
    // is.
    const Step steps[] = {
        {true, 1, 1, {"sword from guard: link 1 guard"}, nullptr},
        {true, 2, 2, {"bow from guard: state 1", "bow from guard: link 1 guard"},
         "guard : Trying to draw weapon[2] without sheathing weapon[1] first.\n"},
        // Putting away a kind that is not drawn leaves the drawn one drawn.
        {false, 1, 2, {"sword from guard: state 0", "sword from guard: link 1 guard"},
         "guard : Trying to sheath weapon[1] that is not drawn\n"},
        {false, 2, 0, {"bow from guard: state 0", "bow from guard: link 1 guard"}, nullptr},
        {false, 2, 0, {"bow from guard: link 1 guard"}, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.draw) + " " + std::to_string(step.kind));
        LogCapture printed;
        EXPECT_TRUE(set.ChangeWeapon(step.kind, 12, step.draw));
        EXPECT_EQ(set.GetDrawnKind(), step.drawnAfter);
        EXPECT_EQ(TakeLog(), step.log);
        EXPECT_EQ(printed.All(), step.printed ? step.printed : "");
    }

    set.HideWeapons();
    set.ShowWeapons();
    EXPECT_EQ(TakeLog(), (Lines{"sword from guard: hide", "bow from guard: hide", "sword from guard: show",
                                "bow from guard: show"}));
    EXPECT_FALSE(Named("sword from guard")->IsHidden());

    // A weapon deleted elsewhere is skipped: the set no longer finds its kind.
    Creature* bow = Named("bow from guard");
    tick->ScheduleCreatureForDeletion(bow);
    tick->DeleteScheduledCreatures();
    EXPECT_FALSE(set.HasWeaponOfKind(2));
    EXPECT_FALSE(set.DrawWeapon(2, 12));
    TakeLog();
    set.HideWeapons();
    EXPECT_EQ(TakeLog(), (Lines{"sword from guard: hide"}));
}

TEST_F(CreatureWeaponSetTest, ReleasingLaysTheDroppableWeaponOnTheFloorAndDeletesTheRest)
{
    const DescriptionImage image("sword", 4, true, "bow", 5);
    auto set = std::make_unique<CreatureWeaponSet>(owner, image.View());
    ASSERT_TRUE(set->DrawWeapon(1, 12));
    Creature* sword = Named("sword from guard");
    Creature* bow = Named("bow from guard");
    sword->SetPosRot({10.0f, 2.0f, 30.0f}, {});
    TakeLog();

    set->ReleaseWeapons();
    EXPECT_TRUE(set->IsReleased());
    EXPECT_FALSE(set->IsWeaponDrawn());
    EXPECT_EQ(set->GetDrawnKind(), 0);
    EXPECT_FALSE(set->DrawWeapon(1, 12));
    EXPECT_FALSE(set->SheathWeapon(1, 12));
    // The sword is unlinked before it gets its new state; the bow gets no message, just its
    // deletion.
    EXPECT_EQ(TakeLog(), (Lines{"sword from guard: link 0 guard", "sword from guard: state 6"}));
    EXPECT_EQ(sword->Position(), (vyk::Vec3{10.0f, 2.0f, 1.0f})) << "1 above the flat floor";
    EXPECT_TRUE(bow->HasFlags(Creature::kScheduledForDeletion));
    EXPECT_FALSE(sword->HasFlags(Creature::kScheduledForDeletion));
    set.reset();
    EXPECT_FALSE(sword->HasFlags(Creature::kScheduledForDeletion)) << "released: the dropped weapon stays";
}

TEST_F(CreatureWeaponSetTest, ADroppedWeaponOnASlopeOrOutOfReachFallsBelowTheOwnersMiddle)
{
    const DescriptionImage image("sword", 4, true);
    struct Case {
        const char* name;
        vyk::Vec3 normal;
        bool sweepsBlocked;
    };
    // The steep normal has length 1 (0.36 + 0.64) and leans about 37 degrees from upright; the
    // blocked case has a flat floor but no free sweep. Either one alone sends the weapon to the
    // owner's middle.
    for (const Case& c : {Case{"steep", {0.6f, 0.0f, 0.8f}, false}, Case{"blocked", {0.0f, 0.0f, 1.0f}, true}}) {
        SCOPED_TRACE(c.name);
        collision->floorNormal = c.normal;
        collision->sweepsBlocked = c.sweepsBlocked;
        Creature* carrier = MakeCreature(c.name, {0.0f, 0.0f, 0.0f});
        CreatureWeaponSet set(carrier, image.View());
        set.MakeWeapons();
        Creature* sword = set.Entries()[0].weapon.Get();
        sword->SetPosRot({10.0f, 0.0f, 20.0f}, {});
        set.ReleaseWeapons();
        const vyk::Vec3 middle = (carrier->GetBonePosition(11, false) + carrier->GetBonePosition(7, false)) * 0.5f;
        // x and y come from halfway between the two bones, the height from the floor at 0 plus 1.
        EXPECT_EQ(sword->Position(), (vyk::Vec3{middle.x, middle.y, 1.0f}));
        EXPECT_NEAR(sword->Rotation().z, 1.5707964f, 1e-6f);
    }
    // The blocked sweeps of the last case are still in force here, but without a floor the weapon
    // is not moved at all.
    collision->floorOn = false;
    Creature* carrier = MakeCreature("nofloor", {3.0f, 0.0f, 0.0f});
    CreatureWeaponSet set(carrier, image.View());
    set.MakeWeapons();
    Creature* sword = set.Entries()[0].weapon.Get();
    sword->SetPosRot({10.0f, 0.0f, 20.0f}, {});
    set.ReleaseWeapons();
    EXPECT_EQ(sword->Position(), (vyk::Vec3{10.0f, 0.0f, 20.0f})) << "nothing below: it stays";
}

} // namespace

} // namespace aitest

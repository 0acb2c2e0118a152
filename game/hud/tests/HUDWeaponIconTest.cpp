/*
 * Checks which weapon sub-icon the HUD shows for the weapon in the player's hand, how wear changes
 * its shade, and what a HUD built without weapon templates logs. The fixture builds the HUD and
 * starts play, then the first two tests change the player's state through Hold or the WeaponHeld
 * flag, run one frame and read the sub-icons. Sub-icons and HUDWeaponIcon::kRows share one row
 * index, which is how Shown turns a visible icon back into a weapon name.
 */
#include "game/hud/tests/HUDFixture.h"

#include "game/messages/WeaponCondition.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/CreatureFactory.h"

namespace {

// A weapon's behaviour that tells the condition the test sets.
class WornWeapon : public vyk::CreatureBehavior, public WeaponCondition {
public:
    float Condition() const override { return condition; }
    float MaxCondition() const override { return maxCondition; }

    float condition = 100.0f;
    float maxCondition = 100.0f;
};

class HUDWeaponIconTest : public HUDFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    HUDWeaponIconTest()
    {
        BuildHUD();
        Play();
    }
    // The weapon lets go of its class before the classes go.
    ~HUDWeaponIconTest() override
    {
        weapon.reset();
        RemoveAllCreatureFactories();
    }

    // A weapon of the class in the player's hand.
    WornWeapon* Hold(const char* className)
    {
        vyk::RefCountPtr<CreatureFactory> factory(new CreatureFactory(
            vyk::String::FromText(className), nullptr, nullptr, vyk::String(), nullptr, vyk::String(), vyk::String(),
            CreatureFactory::ReelList(), nullptr, CreatureFactory::ResourceList()));
        CreatureCreateInfo info;
        info.creatureClass = factory.Get();
        // A second Hold in one test deletes the creature of the first here; the player's state is
        // pointed at the new one below.
        weapon.reset(::new (vyk::AllocKind::Creature) Creature(info));
        auto* behavior = new (vyk::AllocKind::Behaviors) WornWeapon;
        weapon->SetTopBehavior(behavior);
        behavior->SetCreature(weapon.get());
        state.weapon.Set(weapon.get());
        state.flags |= malrek::MalrekState::WeaponHeld;
        return behavior;
    }
    // The names of the sub-icons shown.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> names;
        for (int32_t row = 0; row < HUDWeaponIcon::kSubIconCount; ++row)
            if (hud->WeaponIcon()->GetSubIcon(row)->OwnVisible())
                names.push_back(HUDWeaponIcon::kRows[row].weaponName);
        return names;
    }

    std::unique_ptr<Creature, EntityDeleter> weapon;
};

TEST_F(HUDWeaponIconTest, OnlyTheHeldWeaponsClassShows)
{
    Frames(1, kFrame);
    EXPECT_TRUE(Shown().empty()) << "no weapon in hand";
    Hold("mace");
    Frames(1, kFrame);
    EXPECT_EQ(Shown(), std::vector<std::string>{"mace"});
    // Clears the flag alone: state.weapon still names the mace, so the icon has to go by the flag
    // too.
    state.flags &= ~uint32_t(malrek::MalrekState::WeaponHeld);
    Frames(1, kFrame);
    EXPECT_TRUE(Shown().empty()) << "the weapon is no longer in hand";
    Hold("torch");
    Frames(1, kFrame);
    EXPECT_TRUE(Shown().empty()) << "a class without a sub-icon";
}

TEST_F(HUDWeaponIconTest, AWeaponWornBelowThirtyPercentShowsAtHalfBrightness)
{
    struct Case {
        float condition;
        float maxCondition;
        float shade;
    };
    // 30 of 100 is exactly thirty percent and keeps full brightness, 29.9 falls below it and
    // halves the shade. 0 of 0 has no ratio and is expected at full brightness.
    const Case cases[] = {{100.0f, 100.0f, 1.0f}, {30.0f, 100.0f, 1.0f}, {29.9f, 100.0f, 0.5f}, {0.0f, 0.0f, 1.0f}};
    WornWeapon* condition = Hold("lsword");
    for (const Case& c : cases) {
        condition->condition = c.condition;
        condition->maxCondition = c.maxCondition;
        Frames(1, kFrame);
        // Row 7 has to be the lsword's row in kRows, so a reordering there moves this index.
        EXPECT_EQ(hud->WeaponIcon()->GetSubIcon(7)->Colour(), (vyk::Vec4{c.shade, c.shade, c.shade, 1.0f}))
            << c.condition << " of " << c.maxCondition;
    }
}

TEST_F(HUDWeaponIconTest, EachRowIsNamedAndAWeaponWithoutATemplateIsReported)
{
    for (int32_t row = 0; row < HUDWeaponIcon::kSubIconCount; ++row)
        EXPECT_EQ(hud->WeaponIcon()->GetSubIcon(row)->WeaponName(), HUDWeaponIcon::kRows[row].weaponName);
    // This test calls neither Hold nor Frames, so the messages come from setting up the fixture:
    // one for each row.
    EXPECT_TRUE(log.Has({"HUDWeaponIcon: cannot find the 'duskwarden' weapon factory\n"})) << log.All();
    EXPECT_EQ(log.Count("weapon factory"), HUDWeaponIcon::kSubIconCount);
}

} // namespace

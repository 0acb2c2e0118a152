/*
 * Holds the rule language's b_, r_ and a_ names in fixed arrays, where a name's position is its
 * number. The Register functions copy the names into the caller's containers, so that text can be
 * turned into a creator or a number, and the lookups go from a number back to a name or creator.
 * Both b_ arrays come from one macro list, so a name and its creator share an index. The tables
 * are constant and the functions keep no state, so they may be called in any order.
 */
#include "game/player/react/ReactTables.h"

#include "game/player/behaviors/climbing/LadderBehaviors.h"
#include "game/player/behaviors/climbing/LedgeBehaviors.h"
#include "game/player/behaviors/climbing/WallHugBehaviors.h"
#include "game/player/behaviors/combat/CombatMoveBehaviors.h"
#include "game/player/behaviors/combat/ComboBehavior.h"
#include "game/player/behaviors/combat/EvadeBehavior.h"
#include "game/player/behaviors/combat/RangedCombatBehaviors.h"
#include "game/player/behaviors/combat/WeaponBehaviors.h"
#include "game/player/behaviors/feed/BloodSuckBehaviors.h"
#include "game/player/behaviors/gifts/CharmBehaviors.h"
#include "game/player/behaviors/gifts/DarkGiftBehaviors.h"
#include "game/player/behaviors/gifts/GiftAttackBehaviors.h"
#include "game/player/behaviors/gifts/StealthBehaviors.h"
#include "game/player/behaviors/gifts/SuperJumpBehaviors.h"
#include "game/player/behaviors/gifts/TelekinesisBehavior.h"
#include "game/player/behaviors/harm/DeathBehaviors.h"
#include "game/player/behaviors/select/SelectCreatureBehavior.h"
#include "game/player/behaviors/harm/HitReactBehaviors.h"
#include "game/player/behaviors/locomotion/FallBehaviors.h"
#include "game/player/behaviors/locomotion/FallToDeathBehavior.h"
#include "game/player/behaviors/locomotion/GroundMoveBehaviors.h"
#include "game/player/behaviors/locomotion/JumpBehavior.h"
#include "game/player/behaviors/grab/GrabBehavior.h"
#include "game/player/behaviors/locomotion/LandBehavior.h"
#include "game/player/behaviors/scripted/CinematicBehaviors.h"
#include "game/player/behaviors/scripted/PushBehaviors.h"

#include <iterator>

namespace {

// The b_ table: each name and the class its creator makes.
#define REACT_BEHAVIORS(X)                                                                                 \
    X("b_bloodsuck", BloodSuckBehavior) X("b_bloodsuckfinish", BloodSuckFinishBehavior)                   \
    X("b_cancelpush", CancelPushBehavior) X("b_charm", CharmBehavior)                                     \
    X("b_charmselectfinish", CharmSelectFinishBehavior) X("b_cheat", CheatBehavior)                       \
    X("b_combatawayweapon", CombatAwayWeaponBehavior) X("b_combatdrawweapon", CombatDrawWeaponBehavior)   \
    X("b_combatjump", CombatJumpBehavior) X("b_combatmove", CombatMoveBehavior) X("b_combo", ComboBehavior) \
    X("b_darkgift", DarkGiftBehavior) X("b_death", DeathBehavior) X("b_downoffladder", DownOffLadderBehavior) \
    X("b_dropweapon", DropWeaponBehavior) X("b_edgegrab", EdgeGrabBehavior)                               \
    X("b_edgegrabpullup", EdgeGrabPullupBehavior) X("b_evade", EvadeBehavior) X("b_fall", FallBehavior)   \
    X("b_falldownhitreact", FallDownHitReactBehavior) X("b_falltodeath", FallToDeathBehavior)             \
    X("b_chargemove", FuryBehavior) X("b_getup", GetupBehavior) X("b_grab", GrabBehavior)                 \
    X("b_grabmiss", GrabMissBehavior) X("b_hitreact", HitReactBehavior) X("b_incinematic", InCinematicBehavior) \
    X("b_interact", InteractBehavior) X("b_jump", JumpBehavior) X("b_ladder", LadderBehavior)             \
    X("b_ladderjump", LadderJumpBehavior) X("b_walkback", WalkBackBehavior) X("b_wallhugout", WallHugOutBehavior) \
    X("b_land", LandBehavior) X("b_lookaround", LookAroundBehavior) X("b_offofladder", OffOfLadderBehavior) \
    X("b_onground", OnGroundBehavior) X("b_ontoladder", OntoLadderBehavior)                               \
    X("b_pickupweapon", PickupWeaponBehavior) X("b_postcharm", PostCharmBehavior)                         \
    X("b_postcinematic", PostCinematicBehavior) X("b_preparetopush", PrepareToPushBehavior)               \
    X("b_pull", PullBehavior) X("b_push", PushBehavior) X("b_rangedcombataim", RangedCombatAimBehavior)   \
    X("b_rangedcombatreload", RangedCombatReloadBehavior) X("b_rangedcombatshoot", RangedCombatShootBehavior) \
    X("b_reaction", ReactionBehavior) X("b_ready", ReadyBehavior) X("b_readytopush", ReadyToPushBehavior) \
    X("b_rupture", RuptureBehavior) X("b_resurrect", ResurrectBehavior) X("b_run", RunBehavior)           \
    X("b_selectcreature", SelectCreatureBehavior) X("b_slide", SlideBehavior)                             \
    X("b_speedattack", SpeedAttackBehavior) X("b_stealth", StealthBehavior)                               \
    X("b_stealthexit", StealthExitBehavior) X("b_superjump", SuperJumpBehavior)                           \
    X("b_superjumpattack", SuperJumpAttackBehavior) X("b_superjumpend", SuperJumpEndBehavior)             \
    X("b_superjumping", SuperJumpingBehavior) X("b_superjumpland", SuperJumpLandBehavior)                 \
    X("b_telekinesis", TelekinesisBehavior) X("b_wallhug", WallHugBehavior) X("b_waterdeath", WaterDeathBehavior)

// The list is expanded twice, with a different X each time: X("b_run", RunBehavior) gives "b_run",
// here and &malrek::CreateRunBehavior, below. The text and the class need not match, as
// b_chargemove makes FuryBehavior.
#define REACT_BEHAVIOR_NAME(name, cls) name,
// Each expansion ends in its own comma, so the last name can follow the list directly. Without
// that comma, neighbouring string literals would join into one entry.
const char* const kBehaviorNames[] = {REACT_BEHAVIORS(REACT_BEHAVIOR_NAME) "b_nobehaviorchange"};
#undef REACT_BEHAVIOR_NAME
// The array takes its size from its entries, so a name added or removed without changing
// kBehaviorCount stops the build instead of sending a loop past the end.
static_assert(std::size(kBehaviorNames) == ReactTables::kBehaviorCount);

// "b_nobehaviorchange" makes nothing, so that a rule naming it leaves the behaviour as it is.
vyk::Behavior* CreateNothing()
{
    // A null behaviour is not a null creator: the rule naming this entry still yields a creator,
    // while a null creator from RunList means that no rule held.
    return nullptr;
}

// Each b_ name's creator, in the table's order; the last makes nothing.
#define REACT_BEHAVIOR_CREATOR(name, cls) &malrek::Create##cls,
// Each class in the list needs a malrek::Create function of its name, with the signature of
// vyk::BehaviorCreator. CreateNothing must stay last, at index 66, to line up with
// "b_nobehaviorchange".
constexpr vyk::BehaviorCreator kCreators[] = {REACT_BEHAVIORS(REACT_BEHAVIOR_CREATOR) &CreateNothing};
#undef REACT_BEHAVIOR_CREATOR
static_assert(std::size(kCreators) == ReactTables::kBehaviorCount);

// The order is a contract, as code passes these numbers as plain constants: r_ready must stay at
// 19 and r_run at 21 for StandInBehavior. Inserting a name ahead of them would shift both without
// failing the count check below.
const char* const kReactionNames[] = {
    "r_bloodsuck", "r_chargemove", "r_charm", "r_charmselect", "r_charmselectfinish", "r_combatjump",
    "r_combatmove", "r_combo", "r_defend", "r_easydefend", "r_edgegrab", "r_falling", "r_hitreact", "r_ladder",
    "r_landing", "r_lookaround", "r_pull", "r_push", "r_rangedcombataim", "r_ready", "r_readytopush", "r_run",
    "r_rupture", "r_ruptureselect", "r_sliding", "r_speedattack", "r_stealth", "r_stealthkill", "r_superjump",
    "r_telekinesis", "r_telekinesisselect", "r_back", "r_wallhug",
};
static_assert(std::size(kReactionNames) == ReactTables::kReactionCount);

// Numbers run from 0 for a_combatmodetoggle to 8 for a_grabattack. Reordering the names changes
// the number that each is registered under.
const char* const kActionNames[] = {
    "a_combatmodetoggle", "a_combatmodehold", "a_facesnarl", "a_switchengageleft", "a_switchengageright",
    "a_switchengage", "a_blockpressed", "a_grabthrow", "a_grabattack",
};
static_assert(std::size(kActionNames) == ReactTables::kActionCount);

} // namespace

void ReactTables::RegisterBehaviors(vyk::Map<vyk::String, vyk::BehaviorCreator>& behaviors)
{
    // Index i picks the name and its creator alike. The creator comes from the range-checked
    // lookup below, which is not null for any i in this loop.
    for (int32_t i = 0; i < kBehaviorCount; ++i)
        behaviors.Insert(vyk::String::FromText(kBehaviorNames[i]), BehaviorCreator(i));
}

// The array stores no numbers: a reaction's number is its position. It must therefore come in
// empty, or each number would be off by the entries already there.
void ReactTables::RegisterReactions(vyk::Array<vyk::String>& reactions)
{
    // Adding in table order makes r_bloodsuck entry 0 and r_wallhug entry 32.
    for (const char* name : kReactionNames)
        reactions.Add(vyk::String::FromText(name));
}

void ReactTables::RegisterActions(vyk::Map<vyk::String, int32_t>& actions)
{
    // Unlike the reactions, each action carries its number as the map's value, so the number
    // doesn't depend on what the map already holds.
    for (int32_t i = 0; i < kActionCount; ++i)
        actions.Insert(vyk::String::FromText(kActionNames[i]), i);
}

const char* ReactTables::BehaviorName(int32_t number)
{
    // The range is tested before the array is read: 66 gives "b_nobehaviorchange", while -1 and 67
    // give null, which callers must check before using the text.
    return number >= 0 && number < kBehaviorCount ? kBehaviorNames[number] : nullptr;
}

const char* ReactTables::ReactionName(int32_t number)
{
    return number >= 0 && number < kReactionCount ? kReactionNames[number] : nullptr;
}

const char* ReactTables::ActionName(int32_t number)
{
    return number >= 0 && number < kActionCount ? kActionNames[number] : nullptr;
}

// Inside this class the plain name BehaviorCreator means this function, so the type has to be
// written with its namespace.
vyk::BehaviorCreator ReactTables::BehaviorCreator(int32_t number)
{
    return number >= 0 && number < kBehaviorCount ? kCreators[number] : nullptr;
}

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

#include <cstring>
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

#define REACT_BEHAVIOR_NAME(name, cls) name,
const char* const kBehaviorNames[] = {REACT_BEHAVIORS(REACT_BEHAVIOR_NAME) "b_nobehaviorchange"};
#undef REACT_BEHAVIOR_NAME
static_assert(std::size(kBehaviorNames) == ReactTables::kBehaviorCount);

// "b_nobehaviorchange" makes nothing, so that a rule naming it leaves the behaviour as it is.
vyk::Behavior* CreateNothing()
{
    return nullptr;
}

// Each b_ name's creator.
struct BuiltBehavior {
    const char* name;
    vyk::BehaviorCreator creator;
};
constexpr BuiltBehavior kBuiltBehaviors[] = {
    {"b_ready", malrek::CreateReadyBehavior},
    {"b_run", malrek::CreateRunBehavior},
    {"b_walkback", malrek::CreateWalkBackBehavior},
    {"b_jump", &malrek::CreateJumpBehavior},
    {"b_fall", &malrek::CreateFallBehavior},
    {"b_slide", &malrek::CreateSlideBehavior},
    {"b_land", &malrek::CreateLandBehavior},
    {"b_falltodeath", &malrek::CreateFallToDeathBehavior},
    {"b_death", &malrek::CreateDeathBehavior},
    {"b_resurrect", &malrek::CreateResurrectBehavior},
    {"b_waterdeath", &malrek::CreateWaterDeathBehavior},
    {"b_hitreact", &malrek::CreateHitReactBehavior},
    {"b_falldownhitreact", &malrek::CreateFallDownHitReactBehavior},
    {"b_onground", &malrek::CreateOnGroundBehavior},
    {"b_getup", &malrek::CreateGetupBehavior},
    {"b_reaction", &malrek::CreateReactionBehavior},
    {"b_bloodsuck", &malrek::CreateBloodSuckBehavior},
    {"b_bloodsuckfinish", &malrek::CreateBloodSuckFinishBehavior},
    {"b_selectcreature", &malrek::CreateSelectCreatureBehavior},
    {"b_ontoladder", &malrek::CreateOntoLadderBehavior},
    {"b_ladder", &malrek::CreateLadderBehavior},
    {"b_offofladder", &malrek::CreateOffOfLadderBehavior},
    {"b_downoffladder", &malrek::CreateDownOffLadderBehavior},
    {"b_ladderjump", &malrek::CreateLadderJumpBehavior},
    {"b_edgegrab", &malrek::CreateEdgeGrabBehavior},
    {"b_edgegrabpullup", &malrek::CreateEdgeGrabPullupBehavior},
    {"b_wallhug", &malrek::CreateWallHugBehavior},
    {"b_wallhugout", &malrek::CreateWallHugOutBehavior},
    {"b_combo", &malrek::CreateComboBehavior},
    {"b_incinematic", &malrek::CreateInCinematicBehavior},
    {"b_postcinematic", &malrek::CreatePostCinematicBehavior},
    {"b_interact", &malrek::CreateInteractBehavior},
    {"b_lookaround", &malrek::CreateLookAroundBehavior},
    {"b_cheat", &malrek::CreateCheatBehavior},
    {"b_preparetopush", &malrek::CreatePrepareToPushBehavior},
    {"b_readytopush", &malrek::CreateReadyToPushBehavior},
    {"b_push", &malrek::CreatePushBehavior},
    {"b_pull", &malrek::CreatePullBehavior},
    {"b_cancelpush", &malrek::CreateCancelPushBehavior},
    {"b_evade", &malrek::CreateEvadeBehavior},
    {"b_combatmove", &malrek::CreateCombatMoveBehavior},
    {"b_combatjump", &malrek::CreateCombatJumpBehavior},
    {"b_combatdrawweapon", &malrek::CreateCombatDrawWeaponBehavior},
    {"b_combatawayweapon", &malrek::CreateCombatAwayWeaponBehavior},
    {"b_pickupweapon", &malrek::CreatePickupWeaponBehavior},
    {"b_dropweapon", &malrek::CreateDropWeaponBehavior},
    {"b_grab", &malrek::CreateGrabBehavior},
    {"b_grabmiss", &malrek::CreateGrabMissBehavior},
    {"b_darkgift", &malrek::CreateDarkGiftBehavior},
    {"b_rupture", &malrek::CreateRuptureBehavior},
    {"b_charmselectfinish", &malrek::CreateCharmSelectFinishBehavior},
    {"b_charm", &malrek::CreateCharmBehavior},
    {"b_postcharm", &malrek::CreatePostCharmBehavior},
    {"b_stealth", &malrek::CreateStealthBehavior},
    {"b_stealthexit", &malrek::CreateStealthExitBehavior},
    {"b_chargemove", &malrek::CreateFuryBehavior},
    {"b_speedattack", &malrek::CreateSpeedAttackBehavior},
    {"b_superjumpattack", &malrek::CreateSuperJumpAttackBehavior},
    {"b_superjump", &malrek::CreateSuperJumpBehavior},
    {"b_superjumping", &malrek::CreateSuperJumpingBehavior},
    {"b_superjumpland", &malrek::CreateSuperJumpLandBehavior},
    {"b_superjumpend", &malrek::CreateSuperJumpEndBehavior},
    {"b_telekinesis", &malrek::CreateTelekinesisBehavior},
    {"b_rangedcombataim", &malrek::CreateRangedCombatAimBehavior},
    {"b_rangedcombatshoot", &malrek::CreateRangedCombatShootBehavior},
    {"b_rangedcombatreload", &malrek::CreateRangedCombatReloadBehavior},
};

vyk::BehaviorCreator BuiltCreator(const char* name)
{
    for (const BuiltBehavior& built : kBuiltBehaviors)
        if (built.creator && std::strcmp(built.name, name) == 0)
            return built.creator;
    return nullptr;
}

const char* const kReactionNames[] = {
    "r_bloodsuck", "r_chargemove", "r_charm", "r_charmselect", "r_charmselectfinish", "r_combatjump",
    "r_combatmove", "r_combo", "r_defend", "r_easydefend", "r_edgegrab", "r_falling", "r_hitreact", "r_ladder",
    "r_landing", "r_lookaround", "r_pull", "r_push", "r_rangedcombataim", "r_ready", "r_readytopush", "r_run",
    "r_rupture", "r_ruptureselect", "r_sliding", "r_speedattack", "r_stealth", "r_stealthkill", "r_superjump",
    "r_telekinesis", "r_telekinesisselect", "r_back", "r_wallhug",
};
static_assert(std::size(kReactionNames) == ReactTables::kReactionCount);

const char* const kActionNames[] = {
    "a_combatmodetoggle", "a_combatmodehold", "a_facesnarl", "a_switchengageleft", "a_switchengageright",
    "a_switchengage", "a_blockpressed", "a_grabthrow", "a_grabattack",
};
static_assert(std::size(kActionNames) == ReactTables::kActionCount);

} // namespace

void ReactTables::RegisterBehaviors(vyk::Map<vyk::String, vyk::BehaviorCreator>& behaviors)
{
    for (int32_t i = 0; i < kBehaviorCount; ++i)
        behaviors.Insert(vyk::String::FromText(kBehaviorNames[i]), BehaviorCreator(i));
}

void ReactTables::RegisterReactions(vyk::Array<vyk::String>& reactions)
{
    for (const char* name : kReactionNames)
        reactions.Add(vyk::String::FromText(name));
}

void ReactTables::RegisterActions(vyk::Map<vyk::String, int32_t>& actions)
{
    for (int32_t i = 0; i < kActionCount; ++i)
        actions.Insert(vyk::String::FromText(kActionNames[i]), i);
}

const char* ReactTables::BehaviorName(int32_t number)
{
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

vyk::BehaviorCreator ReactTables::BehaviorCreator(int32_t number)
{
    if (number < 0 || number >= kBehaviorCount)
        return nullptr;
    return number == kBehaviorCount - 1 ? &CreateNothing : BuiltCreator(kBehaviorNames[number]);
}

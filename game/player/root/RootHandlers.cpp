/*
 * Answers the messages that reach the player's top-level behaviour, from checkpoints, world resets
 * and region loads to camera events, hits and plain questions about the player. The shared state
 * is m_state: a handler copies values between it and the message, or passes the request on to the
 * camera link, the player creature, the weapon or a new sub-behaviour. Order matters most at a
 * checkpoint, where the new position is stored before the save record is built from that same
 * state. The handlers return true, except the region load handler, which returns false on both of
 * its paths.
 */
#include "game/player/root/MalrekTopLevelBehavior.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/RumbleManager.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/classdata/MalrekHandlerTune.h"
#include "game/player/lore/MalrekLore.h"
#include "game/save/SavedGameManager.h"
#include "game/script/binding/ScriptEvents.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/DebugMessages.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"


namespace malrek {

namespace {

// A creature gone from the world, or going: it no longer counts as near the player.
bool Gone(const WeakCreature& creature)
{
    const Creature* held = creature.Get();
    // The handle can still yield a creature that is already flagged as demolished, so testing the
    // pointer alone would keep it in the lists a little too long.
    return !held || held->HasFlags(Creature::kDemolished);
}

void ForgetIfGone(WeakCreature& creature)
{
    if (Gone(creature))
        creature.Set(nullptr);
}

} // namespace

// The two parts are independent: the creature factory needs only its class text, while the blur
// creature needs both a class and a name. Empty text means the class has none. The getters must
// return non-null text, because the test for empty reads the first character.
void MalrekTopLevelBehavior::StartClassCreatures()
{
    const MalrekHandlerData data(m_state.ClassData());
    if (*data.CreatureClass())
        m_state.classFactory = vyk::RefCountPtr<CreatureFactory>(
            FindCreatureFactory(vyk::String::FromText(data.CreatureClass())));
    if (!*data.BlurClass() || !*data.BlurName())
        return;
    Creature* player = Player();
    Creature* blur = SpawnCreatureScaled(vyk::String::FromText(data.BlurClass()),
                                         player ? player->Position() : vyk::Vec3(),
                                         player ? player->Rotation() : vyk::Vec3(), vyk::Vec3{1.0f, 1.0f, 1.0f},
                                         nullptr, vyk::String::FromText(data.BlurName()));
    // A failed spawn leaves m_state.spawnedCreature as it was, and the time scale is set only on a
    // real creature.
    if (!blur)
        return;
    m_state.spawnedCreature.Set(blur);
    blur->timeScaleIndex = kTimeScaleClass;
}

// Stores the checkpoint in m_state, saves, then tells the scripts. The save must come after the
// two copies, because SavedGameRecord reads the checkpoint and transform back from m_state. A
// message without an id or a transform keeps the earlier value, which is then what gets saved and
// broadcast.
void MalrekTopLevelBehavior::Checkpoint(CheckpointMsg& msg)
{
    m_state.checkpointReached = true;
    if (const CheckpointID* id = msg.checkpoint)
        m_state.lastCheckpoint = *id;
    if (msg.transform)
        CopyMatrixByKind(*msg.transform, m_state.checkpointTransform);
    if (DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::ShowCheckpointInfo))
        vyk::DebugMessages::Add("CHECKPOINT: %s:%s", m_state.lastCheckpoint.region.CText(),
                                m_state.lastCheckpoint.checkpoint.CText());
    // With no save manager the capture is skipped, but the scripts still hear of the checkpoint.
    if (SavedGameManager* saves = SavedGameManager::Instance())
        saves->CaptureGame(SavedGameRecord());
    BroadcastCheckpointToScripts(m_state.lastCheckpoint);
}

// Gathers the player's values from m_state, the lore and the debug and rumble settings without
// changing them. Where the player has no lore, weapon or accessory, the matching fields keep what
// SavedPlayerRecord gives them by default.
SavedPlayerRecord MalrekTopLevelBehavior::SavedGameRecord() const
{
    SavedPlayerRecord record;
    record.checkpoint = m_state.lastCheckpoint;
    CopyMatrixByKind(m_state.checkpointTransform, record.respawnTransform);
    if (const MalrekLore* lore = m_lore.get()) {
        record.loreLevel = lore->Level();
        record.loreAmount = lore->Lore();
    }
    // -1 stands for no selected gift, so the stored index is used only when a gift object backs
    // it.
    record.darkGift = m_state.GetSelectedGift() ? m_state.GetSelected() : -1;
    const Creature* weapon = m_state.weapon.Get();
    // The flag alone is not enough: the weapon is held by a weak handle, which may be empty while
    // the flag is still set.
    if ((m_state.flags & MalrekState::WeaponCarried) && weapon && weapon->GetClass()) {
        record.weaponName = weapon->GetClass()->GetClassName();
        record.weaponValue = m_state.weaponSlot;
    }
    vyk::Array<Creature*> accessories(vyk::AllocKind::Game);
    m_state.GetAccessories(accessories);
    // One bone is saved for all accessories, the parent bone of the first in the list. It stays -1
    // if that accessory has no animation instance, and the accessory's own bone is read but not
    // kept.
    if (!accessories.IsEmpty()) {
        int32_t parentBone = -1;
        int32_t ownBone = -1;
        if (vyk::AnimationInst* animation = accessories[0]->GetAnimationInst())
            animation->GetLinkBones(&parentBone, &ownBone);
        record.accessoryBone = parentBone;
    }
    record.playTime = m_state.playTime;
    record.blockingMode = m_state.assistedBlockingOff;
    record.vibration = RumbleManager::IsEnabled();
    record.showCheckpointInfo = DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::ShowCheckpointInfo);
    return record;
}

bool MalrekTopLevelBehavior::HandleCheckpoint(CheckpointMsg& msg)
{
    Checkpoint(msg);
    return true;
}

bool MalrekTopLevelBehavior::HandleAniEventWhatToLink(vyk::AniEventWhatToLinkMsg&)
{
    DebugPrint("MalrekTopBehavior got AniEventWhatToLink, tell a programmer\n");
    return true;
}

bool MalrekTopLevelBehavior::HandleIsPlayer(vyk::IsPlayerMsg&)
{
    return true;
}

bool MalrekTopLevelBehavior::HandlePostResetAllCreatures(vyk::PostResetAllCreaturesMsg&)
{
    Creature* player = Player();
    // A resurrection in progress is left running; any other behaviour gives way to b_ready.
    if (!IsBehavior("b_resurrect"))
        ChangeToPlayerBehavior("b_ready");
    PlayerCameraLink* camera = PlayerCameraLink::Get();
    camera->SelectCameraSetup("normal");
    camera->Follow(player, true);
    // Only stealth state 1 sends the message. Other states send nothing, not a message with the
    // shadows off.
    if (m_state.stealthState == 1) {
        StealthShadowsTurnOnMsg shadows;
        shadows.on = true;
        vyk::BroadcastMsgToCreatures(shadows, player);
    }
    m_state.RebuildSensor();
    if (m_state.flags & MalrekState::WeaponCarried) {
        vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        if (m_state.flags & MalrekState::WeaponRegionless) {
            if (tick)
                tick->ScheduleCreatureForDeletion(m_state.weapon.Get());
            if (vyk::AnimationInst* animation = player ? player->GetAnimationInst() : nullptr)
                animation->RequestState(-1, static_cast<vyk::AnimOwner*>(player), kWeaponInHandLayer);
        }
        // Both flags are cleared even if the weapon handle is already empty, so a later
        // SavedGameRecord does not report a carried weapon.
        m_state.flags &= ~uint32_t(MalrekState::WeaponCarried | MalrekState::WeaponHeld);
        if (Creature* weapon = m_state.weapon.Get()) {
            if (tick)
                tick->ScheduleCreatureForDeletion(weapon);
            m_state.weapon.Set(nullptr);
        }
    }
    m_state.connectedPlatform.Set(nullptr);
    return true;
}

bool MalrekTopLevelBehavior::HandleHide(vyk::HideMsg& msg)
{
    if (Creature* player = Player())
        player->SetHidden(msg.hide);
    // The weapon is a creature of its own, so it is given the same message to follow the player's
    // hidden state.
    if (Creature* weapon = m_state.weapon.Get())
        weapon->HandleMsg(msg);
    return true;
}

// Acts only on kind 1: rebuilds the sensor, then drops the references to creatures that are gone.
// It returns false either way.
bool MalrekTopLevelBehavior::HandleRegionDumpLoad(vyk::RegionDumpLoadMsg& msg)
{
    if (msg.kind != 1)
        return false;
    m_state.RebuildSensor();
    ForgetIfGone(m_state.engageTarget);
    ForgetIfGone(m_state.nearbyWeapon);
    ForgetIfGone(m_state.nearbyInteractable);
    ForgetIfGone(m_state.nearbyPushable);
    // Runs from the end so that a removal disturbs only slots already checked. With entries 0 to 3
    // and 1 and 2 gone, it removes 2, then 1, which has not moved in between. An empty list starts
    // at -1 and makes no pass.
    for (int32_t i = m_state.engaged.Count() - 1; i >= 0; --i)
        if (Gone(m_state.engaged[i]))
            m_state.engaged.RemoveAt(i);
    for (vyk::Array<MalrekState::SectorEntry>& sector : m_state.sectors)
        for (int32_t i = sector.Count() - 1; i >= 0; --i)
            if (Gone(sector[i].creature))
                sector.RemoveAt(i);
    return false;
}

bool MalrekTopLevelBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = 0;
    msg.param = m_state.GetStealthFactor();
    return true;
}

bool MalrekTopLevelBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    msg.type = 0;
    return true;
}

// Looks up the death animation by name and hands it to b_death in a start record. The state is -2
// when the player has no animation instance to search, and the flag is reduced to 0 or 1. The
// record is freed as soon as ChangeSubBehavior returns, so nothing may hold on to its pointer.
bool MalrekTopLevelBehavior::HandlePlayDeathAnim(PlayDeathAnimMsg& msg)
{
    Creature* player = Player();
    vyk::AnimationInst* animation = player ? player->GetAnimationInst() : nullptr;
    auto* record = NewPlayerRecord<DeathInitData>(
        &m_state, 0, animation ? animation->FindState(vyk::Symbol::FromString(msg.animationName)) : -2,
        uint8_t(msg.flag ? 1 : 0));
    ChangeSubBehavior(GetBehaviorCreator("b_death"), record);
    FreePlayerInitData(record);
    return true;
}

bool MalrekTopLevelBehavior::HandleAniEventCamera_SetCurrentSetupByName(AniEventCamera_SetCurrentSetupByNameMsg& msg)
{
    PlayerCameraLink::Get()->SelectCameraSetup(msg.setupName.CText());
    return true;
}

bool MalrekTopLevelBehavior::HandleAniEventCamera_PlayBoneCamera(AniEventCamera_PlayBoneCameraMsg& msg)
{
    PlayerCameraLink::Get()->PlayBoneCamera(Player(), msg.boneCamera);
    return true;
}

bool MalrekTopLevelBehavior::HandleAniEventCamera_PlayBoneCameraSetByName(
    AniEventCamera_PlayBoneCameraSetByNameMsg& msg)
{
    PlayerCameraLink::Get()->PlayBoneCameraSet(msg.setName);
    return true;
}

bool MalrekTopLevelBehavior::HandleAniEventCamera_FollowMasterCreature(AniEventCamera_FollowMasterCreatureMsg&)
{
    PlayerCameraLink::Get()->Refollow();
    return true;
}

bool MalrekTopLevelBehavior::HandleAniEventCamera_SetShake_Simple(AniEventCamera_SetShake_SimpleMsg& msg)
{
    PlayerCameraLink::Get()->SetShake(1, msg.shake);
    return true;
}

bool MalrekTopLevelBehavior::HandleControlBoneOrient(ControlBoneOrientMsg& msg)
{
    // The message's words: which look, on or off, and the kind of orient it controls.
    const int32_t which = msg.targetMode;
    const bool on = msg.flag;
    const int32_t kind = msg.action;
    if (kind == 0 && !on)
        m_state.StopLook();
    // The handle can be null, because MakeBoneOrients creates none when the player has no
    // animation instance.
    if (kind == 1 && !on)
        if (BoneOrientHandle* tracker = m_state.boneOrients[MalrekState::kCurrentOrient].get())
            tracker->Stop();
    // This test ignores the on flag. A message with kind 1, off and look 1 therefore stops the
    // current orient above and also stores its target here.
    if (kind == 1 && which == 1) {
        m_state.lookValues = msg.target;
        m_state.lookOn = false;
    }
    return true;
}

bool MalrekTopLevelBehavior::HandleFall(FallMsg& msg)
{
    if (Creature* player = Player()) {
        const vyk::Vec3 rotation = player->Rotation();
        // Levels the player for the fall but keeps the heading: a rotation of (0.2, 0.1, 1.5)
        // becomes (0, 0, 1.5).
        player->SetRotation({0.0f, 0.0f, rotation.z});
    }
    motion.velocity = msg.velocity;
    return true;
}

bool MalrekTopLevelBehavior::HandleGetCaptionedName(GetCaptionedNameMsg& msg)
{
    msg.name = vyk::String::FromText("malrek");
    return true;
}

bool MalrekTopLevelBehavior::HandleSetDamageRate(SetDamageRateMsg& msg)
{
    m_state.otherDamageRate = msg.rate;
    return true;
}

bool MalrekTopLevelBehavior::HandleGetGameSurfaceName(GetGameSurfaceNameMsg& msg)
{
    msg.surfaceName = m_state.groundSurfaceName;
    return true;
}

// Picks the sound by attack kind and reaction level from the class data. An attackId of 0 means
// the last hit's source is not used, and the unknown kind takes its place.
const char* MalrekTopLevelBehavior::HitReactSound(int32_t level) const
{
    const int32_t kind = m_state.lastHit.attackId != 0 ? m_state.lastHit.source : kUnknownAttackKind;
    return MalrekHandlerData(m_state.ClassData()).HitReactSound(kind, level);
}

bool MalrekTopLevelBehavior::HandleStartHitReactSound(StartHitReactSoundMsg& msg)
{
    const char* name = HitReactSound(msg.hitReact);
    // Empty text means no sound for this pair. The message counts as handled all the same.
    if (*name)
        PlaySoundAtCreature(name);
    return true;
}

// HandlePostResetAllCreatures checks for this behaviour by name, so a reset that arrives while it
// runs does not replace it with b_ready.
bool MalrekTopLevelBehavior::HandleRestoreGame(RestoreGameMsg&)
{
    // The message goes on to the new sub-behaviour, which takes the saved game's player values.
    ChangeToPlayerBehavior("b_resurrect");
    return true;
}

bool MalrekTopLevelBehavior::HandleAddRemoveAccessory(AddRemoveAccessoryMsg& msg)
{
    // Adding needs both the kind and the bone; removal goes by the kind alone.
    if (msg.add)
        m_state.AttachAccessory(msg.kind, msg.bone);
    else
        m_state.RemoveAccessory(msg.kind);
    return true;
}

bool MalrekTopLevelBehavior::HandleGetAccessories(GetAccessoriesMsg& msg)
{
    m_state.GetAccessories(msg.accessories);
    return true;
}

bool MalrekTopLevelBehavior::HandleGetMotion(GetMotionMsg& msg)
{
    // Reports the measured velocity, not motion.velocity, which HandleFall sets, so the two can
    // differ.
    msg.motion = motion.measuredVelocity;
    return true;
}

} // namespace malrek

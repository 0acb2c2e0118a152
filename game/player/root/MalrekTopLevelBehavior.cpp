/*
 * Drives the player creature from construction to teardown: it starts the creature, runs its
 * per-frame upkeep, integrates its motion and turns class data into tuning. Nearly everything
 * meets in m_state, which holds the tuning, the flags and the plain pointers to health and lore. A
 * process message passes through DispatchMsg and HandleMsg into HandleProcess, while SliceConsumed
 * moves the player through Integrate. Start applies the class data before it installs the first
 * sub-behaviour, and HandleNewInitData applies it again later, so ApplyClassData has to be
 * repeatable.
 */
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "vykScene/query/CreatureQueries.h"

#include "game/player/classdata/MalrekInitData.h"
#include "game/player/classdata/MalrekAttackTune.h"
#include "game/player/classdata/MalrekClimbTune.h"
#include "game/player/classdata/MalrekComboTune.h"
#include "game/player/classdata/MalrekDefenceTune.h"
#include "game/player/classdata/MalrekDarkGiftTune.h"
#include "game/player/classdata/MalrekRangedTune.h"
#include "game/player/classdata/MalrekFeedTune.h"
#include "game/player/classdata/MalrekHarmTune.h"
#include "game/player/classdata/MalrekSelectTune.h"
#include "game/player/classdata/MalrekMoveTune.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/gifts/DarkGifts.h"
#include "game/player/lore/MalrekHealth.h"
#include "game/player/lore/MalrekLore.h"
#include "game/player/state/MalrekTuning.h"
#include "game/input/Input.h"
#include "game/messages/AttachedMissileRegistry.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/save/SavedGameManager.h"
#include "game/ui/GameUI.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/template/StructImage.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureLighting.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace malrek {

namespace {

constexpr float kDegrees = MalrekTopLevelBehavior::kDegreesToRadians;

// Angle limits arrive in degrees and are kept as cosines, so 60 becomes 0.5. Between 0 and 180
// degrees the cosine falls as the angle grows, which turns round the sense of any comparison
// against the stored value.
float CosineOf(float degrees)
{
    return std::cos(degrees * kDegrees);
}

// The values of an align test in the class data's order; the turn rate is the one angle.
void SetAlignValues(vyk::TargetTest& test, uint32_t bits, const float* values, int32_t count)
{
    // The bits are added to those the test already has; flags set earlier are not cleared.
    test.flags |= bits;
    test.axis = {values[0], values[1], values[2]};
    test.maxDistance = values[3];
    test.horizontalTolerance = values[4];
    test.longitudinalTolerance = values[5];
    test.lateralTolerance = values[6];
    test.longitudinalRate = values[7];
    test.lateralRate = values[8];
    test.turnRate = values[9] * kDegrees;
    test.longitudinalOffset = values[10];
    test.lateralOffset = values[11];
    // Only the longer layout carries the two distance values. With a count of 12 the test keeps
    // the distanceRate and preferredDistance it had, and a caller that passes more than 12 must
    // supply at least 14 values.
    if (count > 12) {
        test.distanceRate = values[12];
        test.preferredDistance = values[13];
    }
}

} // namespace

MalrekTopLevelBehavior::MalrekTopLevelBehavior(MalrekTuning* tune) : m_state(tune)
{
    // Copies the jumps as the fresh tuning has them; ApplyClassData calls this again once the
    // class's own jumps are solved.
    RestoreJumps();
    // Integrate adds motion.gravity to the z acceleration, so a positive tuning value has to be
    // negated to pull the player down.
    motion.gravity = -m_state.Tune()->gravity;
    m_state.SetTopLevelBehavior(this);
    SavedGamePlayerLink::SetInstance(&m_saveLink);
}

MalrekTopLevelBehavior::~MalrekTopLevelBehavior()
{
    // The link is cleared only while it is still this object's own, so that a link installed since
    // by another player stays in place.
    if (SavedGamePlayerLink::Instance() == &m_saveLink)
        SavedGamePlayerLink::SetInstance(nullptr);
    // Both registries are keyed by the creature pointer, so the entries go while the pointer can
    // still be had. Unregister pairs with the Register call in Start.
    if (Creature* player = Player()) {
        AttachedMissileRegistry::ReleaseTarget(player);
        SensedCreatures::Unregister(player);
    }
    // Same ownership test as for the save link: a UI that already shows another player's state is
    // left alone.
    if (GameUI* ui = GetGameUI(); ui && ui->PlayerState() == &m_state)
        ui->SetPlayerState(nullptr);
    if (spawnedCreature)
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ScheduleCreatureForDeletion(spawnedCreature);
    // Mirrors Start, which attaches the player to the camera only under the same single-view
    // condition.
    PlayerCameraLink* link = PlayerCameraLink::Get();
    if (link->HasSingleView())
        link->ForgetPlayer();
    // The player behaviour refers to the state: it goes first.
    if (SubBehavior())
        SetSubBehavior(nullptr, nullptr);
    // Released in the reverse of the order Init creates them in. Both were given the address of
    // m_state, which as a member outlives this body.
    m_lore.reset();
    m_health.reset();
}

// Each call allocates a tuning object of its own, so class data applied to one player does not
// alter the tuning of another.
vyk::Behavior* CreateMalrekTopLevelBehavior()
{
    auto* tune = new (std::nothrow) MalrekTuning();
    return new (std::nothrow) MalrekTopLevelBehavior(tune);
}

void RegisterMalrekBehavior()
{
    // Without a behaviour manager the name is not registered, but the creator is still announced
    // to the creature queries below.
    if (vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance())
        behaviors->Register("malrek", CreateMalrekTopLevelBehavior);
    // The creature running this top level is the player: the queries that single it out know it by its creator.
    vyk::SetPlayerTopCreator(CreateMalrekTopLevelBehavior);
}

// The stages depend on each other: class data comes before the first sub-behaviour, the ground
// snap before the checkpoint transform, and the gift availability before a gift is selected. When
// a saved game is being restored the function ends before the start checkpoint is sent.
void MalrekTopLevelBehavior::Start(const void* initData, const void* classData)
{
    Creature* player = Player();
    PlayerCameraLink* camera = PlayerCameraLink::Get();
    // Read once and kept, so that spawning the camera here and following the player further down
    // are decided by the same answer.
    const bool view = camera->HasSingleView();
    if (view)
        camera->SpawnGameCamera();
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (tick && player)
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::EndOfTickProcessMsgName(), player);

    m_state.SetCreature(player);
    if (player) {
        player->SetFlags(0x04 | 0x08);
        player->timeScaleIndex = kTimeScaleClass;
        player->customDispatch = true;
        player->SetFlags(0x10);
    }
    m_state.flags |= MalrekState::Started;

    // The size comes from the creature's class while the data pointer comes from the caller, so
    // the two must describe the same block. A null pointer is passed on with size 0. The const is
    // cast away because ApplyClassData writes a mark into the block.
    int32_t classSize = 0;
    ClassImage(&classSize);
    ApplyClassData(const_cast<void*>(classData), classData ? classSize : 0);
    CreateLoopingEffects();
    CreateEngageMarker();

    m_state.RebuildSensor();
    // The monsters' sensors find the player as the creature of type 0.
    SensedCreatures::Register(player, 0);
    if (player)
        m_state.mobRecord = MobMgr::ForTarget(player);
    StartClassCreatures();

    MakeBoneOrients(player);
    ChangeToPlayerBehavior("b_ready");

    ClearStartState();

    if (view)
        camera->FollowPlayer(player);

    vyk::CollisionManager* collision = vyk::CollisionManager::Instance();
    // The probe runs straight down from kSnapHeight above the player and ends at the placed
    // position. It therefore lifts a player who was placed somewhat inside the floor, and without
    // a hit the position stays as it was.
    if (collision && player) {
        const vyk::Vec3 position = player->Position();
        const vyk::Vec3 above{position.x, position.y, position.z + kSnapHeight};
        vyk::Vec3 hit;
        if (collision->Probe(above, position - above, &hit, kSnapRadius, player, nullptr, ~0u, {})) {
            // The hit is taken as the centre of the probe sphere, so the player is set one radius
            // lower, at the sphere's lowest point. With a hit at z 5.0 and a radius of 0.5 the
            // player would stand at 4.5.
            hit.z -= kSnapRadius;
            player->SetPosRot(hit, player->Rotation());
        }
    }
    SetStartCollisionFlags(player);
    CreateShadow();

    // The record's size is known only when the pointer is the creature's own init data. A record
    // from elsewhere is passed with size 0, since the creature's size would say nothing about it.
    const bool ownRecord = player && initData && initData == player->GetInitData();
    const vyk::String className = player && player->GetClass() ? player->GetClass()->GetClassName() : vyk::String();
    const MalrekInitData init(initData, ownRecord ? player->InitDataSize() : 0, className);
    const char* levelName = init.LevelName();
    const char* restoreLevel = init.RestoreLevelName();
    SavedGameManager* saves = SavedGameManager::Instance();
    bool restoring = saves && saves->IsRestoring();
    if (restoring) {
        m_state.SetDarkGiftAvailability(restoreLevel, true);
    } else {
        // This branch covers a normal start, with or without a saved game to continue from.
        // PrepareRestore is called before CurrentGame is asked for, so keep the two in that order.
        SetSaveRestoreSoundsMuted(false);
        if (saves)
            saves->PrepareRestore();
        if (const SavedGameData* game = saves ? saves->CurrentGame() : nullptr) {
            m_state.SetDarkGiftAvailability(levelName, false);
            if (m_lore)
                m_lore->SetLevel(game->loreLevel, game->loreAmount);
            // A saved index of -1 means no gift was selected. That case, and a saved gift not
            // available in this level, both fall back to gift 0; the availability must already be
            // set for the test to mean anything.
            const DarkGift* saved = game->darkGift != -1 ? m_state.GetGift(game->darkGift) : nullptr;
            m_state.SelectDarkGift(saved && saved->IsAvailable() ? game->darkGift : 0);
            m_state.playTime = game->playTime;
            // A negative bone index stands for no accessory, so bone 0 is a valid place to attach
            // one.
            if (game->accessoryBone >= 0)
                m_state.AttachAccessory(MalrekState::kAccessoryKind, game->accessoryBone);
        } else {
            m_state.SetDarkGiftAvailability(levelName, true);
            SelectUsableGift();
        }
    }
    // Placed before the early return, so the switch takes effect on a restored game as well as on
    // a fresh start.
    if (Args::HasSwitch(vyk::String::FromText("-oldmalrek")))
        m_state.RebirthWeapon(vyk::String::FromText("duskwarden"), 210);
    if (restoring)
        return;

    // A null name and an empty one are treated alike: neither can name a checkpoint, so only the
    // message below is printed.
    if (levelName && *levelName) {
        const CheckpointID start(vyk::String::FromText(levelName), vyk::String::FromText(CheckpointID::kAutoStart));
        vyk::Matrix transform;
        // Built after the ground snap, so the checkpoint carries the corrected position and not
        // the one the level placed the player at.
        if (player)
            transform.SetEulerTranslation(player->Rotation(), player->Position());
        // The message holds pointers to two locals of this block. Its handler has to copy whatever
        // it wants to keep before HandleMsg returns.
        CheckpointMsg checkpoint;
        checkpoint.checkpoint = &start;
        checkpoint.transform = &transform;
        HandleMsg(checkpoint);
    } else {
        DebugPrint("%s has been placed in Orvex, which is no longer supported.  Delete him and place a "
                   "'malrekemitter' instead.\n",
                   player ? player->Name().CText() : "");
    }
}

void MalrekTopLevelBehavior::ChangeSubBehavior(vyk::BehaviorCreator creator, const void* initData)
{
    // A null creator leaves the current sub-behaviour running and records nothing.
    if (!creator)
        return;
    // The base class switches first and the creator is recorded afterwards, so the state's record
    // is written only once the change has been made.
    vyk::Behavior::ChangeSubBehavior(creator, initData);
    m_state.RecordBehaviorChange(creator);
}

bool MalrekTopLevelBehavior::HandleMsg(vyk::Msg& msg)
{
    if (Creature::CommonIndexOf(msg) == vyk::ProcessMsg::kCommonIndex) {
        // HandleProcess uses up the time by changing dt, so it works on a copy and the sender's
        // message keeps its value. A message whose dt is zero or negative does no frame work but
        // still counts as handled.
        auto copy = static_cast<vyk::ProcessMsg&>(msg);
        while (copy.dt > 0.0f) {
            HandleProcess(copy);
            // A replacement is put in only after HandleProcess has returned, so the sub-behaviour
            // is not exchanged here halfway through a frame's upkeep.
            InstallSubReplacement();
        }
        return true;
    }
    if (msg.Name() == "is_in_combatmode_msg") {
        // The name alone does not prove the type. A message with this name but another class gets
        // the plain answer from the state, without the details that GetCombatMode works on.
        auto* query = dynamic_cast<vyk::IsInCombatModeMsg*>(&msg);
        return query ? GetCombatMode(*query) : m_state.IsInCombatMode();
    }
    return ZR2CreatureBehavior::HandleMsg(msg);
}

bool MalrekTopLevelBehavior::HandleCinematicStarting(CinematicStartingMsg& msg)
{
    m_state.cinematic.Set(msg.cinematic);
    // No attacker coordination runs against the player while a cinematic plays.
    m_state.SetMobEnabled(0);
    // Besides its other uses the lock pauses the periodic health drain in HandleProcess, so the
    // player does not lose health that way during a cinematic.
    m_state.flags |= MalrekState::ActionLock;
    return true;
}

// Undoes the three changes made by HandleCinematicStarting. A change added there needs its
// counterpart here, or it would outlast the cinematic.
bool MalrekTopLevelBehavior::HandleCinematicFinishing(CinematicFinishingMsg&)
{
    m_state.flags &= ~uint32_t(MalrekState::ActionLock);
    m_state.cinematic.Set(nullptr);
    m_state.SetMobEnabled(1);
    return true;
}

bool MalrekTopLevelBehavior::DispatchMsg(vyk::Msg& msg)
{
    SliceRules rules;
    rules.ownCopy = true;
    rules.installEvery = true;
    rules.drawInstallsNone = true;
    return DispatchSliced(msg, rules);
}

// Position is advanced by the time reported as consumed, apart from HandleProcess, which does the
// upkeep but does not call Integrate itself.
void MalrekTopLevelBehavior::SliceConsumed(float consumed)
{
    Integrate(consumed);
}

// One frame's upkeep in a fixed order, as numbered below. Running and Wedged are cleared in every
// pass, so they hold only as long as something sets them again.
void MalrekTopLevelBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    const float dt = msg.dt;
    // 1-3: play time, the state's frame, the react changes of the frame.
    m_state.playTime += dt;
    m_state.UpdateStickDirection();
    // Starts the count afresh, which makes it a number per frame and not a running total.
    m_state.reactChangeCount = 0;
    // 4: timers and the health's drain.
    for (float& timer : m_state.timers)
        timer -= dt;
    // The timers are not stopped at zero: 0.01 less a dt of 0.03 leaves -0.02. Code that tests one
    // should treat every value at or below zero as run out and not compare with zero exactly.
    frameCountdown -= dt;
    ladderExitTimer[0] -= dt;
    m_state.ledgeLockout -= dt;
    m_state.landingLockTimer[0] -= dt;
    m_state.superJumpRestartTimer[0] -= dt;
    m_state.switchCountdown -= dt;
    m_state.awarenessCountdown -= dt;
    // Both conditions matter: healthDrain switches the drain as a whole, while ActionLock only
    // pauses it.
    if (healthDrain && !(m_state.flags & MalrekState::ActionLock))
        m_state.PeriodicHealthTick(dt);
    // Updates every gift that exists, not just the selected one, so time passes for the others
    // too. Kinds without a gift give null and are skipped.
    for (int32_t kind = 0; kind < kDarkGiftCount; ++kind)
        if (DarkGift* gift = m_state.GetGift(kind))
            gift->Update(dt);
    // 5.
    m_state.flags &= ~MalrekState::Running;
    // 6-8: stealth ground, water, the fire on the bones; the head; the free-fly switch.
    UpdateStealthGround();
    UpdateWater();
    UpdateFireTransforms();
    UpdateHeadOrientation();
    UpdateCheatMode();
    // 9: the combat-mode test and the contacts.
    UpdateCombatMode(dt);
    // 10-11: ladders and walls ahead; the effect creatures and the engage marker.
    ProbeAhead();
    UpdateEffectCreatures(dt);
    // 12: lore, then health.
    if (m_lore)
        m_lore->Update(dt);
    if (m_health)
        m_health->Update(dt);
    // 13: the platform's motion.
    RidePlatform(dt);
    // 14: the sensor.
    if (CreatureSensor* sensor = m_state.Sensor())
        sensor->Update(dt);
    // 15-16: awareness, interaction and the look-at target; the engaged objects are told.
    UpdateAwarenessPeriod();
    SendEngage();
    // 17: burning and wading.
    ApplyDamageOverTime(dt);
    // 18-19: the react tests' history and the input record.
    m_state.testHistory.Age(dt);
    if (m_state.input)
        m_state.UpdateInputRecord(dt, *m_state.input);
    // 20-21.
    m_state.flags &= ~MalrekState::Wedged;
    // Marks the time as used up. The loop in HandleMsg runs while dt is above zero and would not
    // end without this.
    msg.dt = 0.0f;
}

// Moves the player by one slice and then measures how fast the body and the tracked bones really
// moved. A zero slice must leave early, because the measurements divide by it.
void MalrekTopLevelBehavior::Integrate(float slice)
{
    Creature* player = Player();
    if ((m_state.flags & MalrekState::FreeFly) || slice == 0.0f || !player)
        return;
    // With one of the kOwnMotion flags set, or while connected to a platform, the position is not
    // integrated here. The measurements below still run, so the measured velocity stays current in
    // those cases.
    if (!(m_state.flags & kOwnMotion) && !m_state.connectedPlatform.Get()) {
        // Cleared in every slice on the ground, so the pull of gravity cannot build up. With
        // gravity -10 and slices of 0.1 the velocity ends each slice at -1 and starts the next
        // from 0 again; without this the first step off a ledge would begin with a large downward
        // speed.
        if (m_state.movementState == kOnGround)
            motion.velocity = {};
        // Two sources are added: constantAcceleration persists, while acceleration lasts for one
        // integrated slice. The slide step below removes the part along slideNormal, which is
        // exact only when that normal has unit length.
        vyk::Vec3 acceleration = motion.constantAcceleration + motion.acceleration;
        acceleration.z += motion.gravity;
        // A sliding player is pushed along its slope, never into or off it.
        if (IsBehavior("b_slide"))
            acceleration -= m_state.slideNormal * acceleration.Dot(m_state.slideNormal);
        // Used up by this slice; a push that should last has to be added again or put in
        // constantAcceleration.
        motion.acceleration = {};
        const vyk::Vec3 dv = acceleration * slice;
        // Half of dv gives the average velocity over the slice, which is exact for a constant
        // acceleration. At speed 2 with acceleration 10 and a slice of 0.5, dv is 5, the
        // displacement is (2 + 2.5) * 0.5 = 2.25 and the new speed is 7. The displacement must be
        // computed before the velocity is updated.
        const vyk::Vec3 displacement = (motion.velocity + dv * 0.5f) * slice;
        motion.velocity += dv;
        player->SetPosition(player->Position() + displacement);
    }
    // Read back from the creature, so the measured velocity includes movement from platforms or
    // other code and not just the displacement above.
    const vyk::Vec3 position = player->Position();
    // The largest float in x means that no position has been recorded yet. Without the test the
    // first slice would yield an enormous velocity.
    if (motion.previousPosition.x != 3.4028235e38f)
        motion.measuredVelocity = (position - motion.previousPosition) * (1.0f / slice);
    motion.previousPosition = position;
    // Both arrays get their full length in the first slice that reaches this point, since the loop
    // below assigns by index and does not grow them.
    if (motion.bonePositions.Count() == 0)
        for (int32_t i = 0; i < kTrackedBoneCount; ++i) {
            motion.bonePositions.Add(vyk::Vec3{});
            motion.boneVelocities.Add(vyk::Vec3{});
        }
    for (int32_t i = 0; i < kTrackedBoneCount; ++i) {
        const vyk::Vec3 bone = player->GetBonePosition(int16_t(kTrackedBones[i]), false);
        // The body's own velocity is subtracted, leaving the bone's motion relative to the player.
        // A hand that moved 0.5 along an axis in a slice of 0.1 has speed 5; if the body moved at
        // 3, the stored value is 2. The old bone position has to be read before the next line
        // overwrites it.
        motion.boneVelocities[i] = (bone - motion.bonePositions[i]) * (1.0f / slice) - motion.measuredVelocity;
        motion.bonePositions[i] = bone;
    }
}

// Gives null both when no creature is attached and when the attached one is not a Creature, so
// callers have to allow for null.
Creature* MalrekTopLevelBehavior::Player() const
{
    return dynamic_cast<Creature*>(GetCreature());
}

void MalrekTopLevelBehavior::Init(const void*)
{
    for (std::unique_ptr<EffectCreatureSlot>& slot : m_effectSlots)
        slot = std::make_unique<EffectCreatureSlot>(Player());
    m_health = std::make_unique<MalrekHealth>(&m_state);
    m_lore = std::make_unique<MalrekLore>(Player(), &m_state);
    // The state gets plain pointers while the unique_ptr members keep ownership, so whoever
    // replaces health or lore must call this again.
    m_state.SetHealthAndLore(m_health.get(), m_lore.get());
}

// The active jump and profiles are copies, so changing them leaves the tuning intact and this call
// brings the normal ones back. It also means they do not follow later changes to the tuning until
// this is called again.
void MalrekTopLevelBehavior::RestoreJumps()
{
    const MalrekTuning* tune = m_state.Tune();
    if (!tune)
        return;
    activeJump = tune->normalJump;
    for (int32_t i = 0; i < kJumpDirectionCount; ++i)
        activeProfiles[i] = tune->normalProfiles[i];
}

// When the name is empty or the sound cannot be found, out keeps the instance it already held.
// Applying class data again therefore replaces only the sounds that were found.
void MalrekTopLevelBehavior::LookupSound(const char* name,
                                         std::unique_ptr<vyk::SoundInst, MalrekState::SoundDestroyer>& out)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (!name || !*name || !sounds)
        return;
    vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromText(name));
    if (sound)
        out.reset(sound->CreateInstance());
}

// Entries are matched by index, so record.gifts must be in the order of the gift kinds.
void MalrekTopLevelBehavior::ConfigureDarkGifts(const MalrekTuneRecord& record, const vyk::StructImageView& image)
{
    for (int32_t kind = 0; kind < kDarkGiftCount; ++kind) {
        DarkGift* gift = m_state.GetGift(kind);
        if (!gift)
            continue;
        const MalrekGiftTune& tune = record.gifts[kind];
        // The record refers to its texts by way of the image, so the view must be of the same
        // image the record was read from. A missing text gives null and is turned into an empty
        // string.
        const char* powerup = image.TextAt(tune.powerupClass);
        const char* aura = image.TextAt(tune.auraEffect);
        gift->SetPowerup(vyk::String::FromText(powerup ? powerup : ""), vyk::String::FromText(aura ? aura : ""),
                         tune.auraDelay);
        // The same value field has two meanings, decided by the gift's type: 25 is the cost of a
        // point-based gift but the recharge time of a regenerating one. A gift of neither type
        // ignores it.
        if (auto* points = dynamic_cast<PointBasedDarkGift*>(gift)) {
            points->SetCost(tune.value);
            points->SetColorA(tune.colorA);
            points->SetColorB(tune.colorB);
        } else if (auto* regenerating = dynamic_cast<RegeneratingDarkGift*>(gift)) {
            regenerating->SetRechargeTime(tune.value);
        }
    }
    SelectUsableGift();
}

// A selected gift that is available is kept, so calling this repeatedly does not undo a choice.
// Otherwise stealth is selected if it is available, and failing that -1, which stands for no gift.
void MalrekTopLevelBehavior::SelectUsableGift()
{
    const DarkGift* selected = m_state.GetSelectedGift();
    if (!selected || !selected->IsAvailable()) {
        const DarkGift* stealth = m_state.GetGift(kDarkGiftStealth);
        // Through the HUD's wrapper, so that the gift icon shows the gift the level starts with.
        m_state.SelectDarkGift(stealth && stealth->IsAvailable() ? kDarkGiftStealth : -1);
    }
}

// Covers more than movement: the harm values and, through ApplyFeedTune at the end, the feeding
// and selection values are also loaded from here.
void MalrekTopLevelBehavior::ApplyMoveTune(const void* image, int32_t size)
{
    MalrekTuning& tune = *m_state.Tune();
    // The reader writes the fall sound's name straight into the tuning through its last argument,
    // which is why it does not appear among the copies below.
    const MalrekMoveTune move = ReadMalrekMoveTune(image, size, &tune.fallToDeathSound);
    tune.stickDeadZone = move.stickDeadZone;
    tune.runLeanSpeed = move.runLeanSpeed;
    tune.runLeanAngle = move.runLeanAngle;
    tune.runLeanRate = move.runLeanRate;
    tune.airTurnRate = move.airTurnRate;
    tune.glideTurnRate = move.glideTurnRate;
    tune.walkOffValue = move.walkOffValue;
    tune.walkOffGravity = move.walkOffGravity;
    tune.walkOffSpeed = move.walkOffSpeed;
    tune.maxGlideDistance = move.maxGlideDistance;
    tune.landTimerNormal = move.landTimerNormal;
    tune.landTimerCombat = move.landTimerCombat;
    tune.landProbeDistance = move.landProbeDistance;
    tune.landProbeDepth = move.landProbeDepth;
    tune.fallToDeathTime = move.fallToDeathTime;
    tune.fallToDeathGravity = move.fallToDeathGravity;
    MalrekHarmNames names;
    const MalrekHarmTune harm = ReadMalrekHarmTune(image, size, &names);
    tune.deathSound = names.deathSound;
    tune.deathSoundTime = harm.deathSoundTime;
    tune.deathDustEffect = names.deathDustEffect;
    tune.deathDustTime = harm.deathDustTime;
    tune.deathFadeEndTime = harm.deathFadeEndTime;
    tune.deathScreenCutTime = harm.deathScreenCutTime;
    tune.rebirthSound = names.rebirthSound;
    tune.rebirthSoundTime = harm.rebirthSoundTime;
    for (int32_t i = 0; i < 3; ++i)
        tune.rebirthTint[i] = harm.rebirthTint[i];
    tune.rebirthEffect = names.rebirthEffect;
    tune.rebirthSpread = harm.rebirthSpread;
    tune.rebirthSpeedMin = harm.rebirthSpeedMin;
    tune.rebirthSpeedMax = harm.rebirthSpeedMax;
    tune.rebirthDuration = harm.rebirthDuration;
    tune.rebirthTintStart = harm.rebirthTintStart;
    tune.rebirthScreenFadeTime = harm.rebirthScreenFadeTime;
    tune.drownTime = harm.drownTime;
    tune.drownCutTime = harm.drownCutTime;
    tune.hitReactHoldOff = harm.hitReactHoldOff;
    tune.getUpPresses = harm.getUpPresses;
    ApplyFeedTune(image, size);
}

void MalrekTopLevelBehavior::ApplyFeedTune(const void* image, int32_t size)
{
    MalrekTuning& tune = *m_state.Tune();
    MalrekFeedNames names;
    const MalrekFeedTune feed = ReadMalrekFeedTune(image, size, &names);
    // Reset first, so that nothing from an earlier application stays in the test when class data
    // is applied again.
    tune.feedingTargetTest.Reset();
    tune.feedingTargetTest.SetFromTune(feed.feedingTest);
    tune.feedingTargetTest.bone = feed.feedingTestBone;
    tune.feedEmitterClass = names.feedEmitterClass;
    tune.feedStreamClass = names.feedStreamClass;
    tune.feedMouthEffect = names.feedMouthEffect;
    tune.feedFinishEffect = names.feedFinishEffect;
    tune.feedSpecialFinishChance = feed.feedSpecialFinishChance;
    tune.feedStyle = feed.feedStyle;

    MalrekSelectNames select;
    tune.select = ReadMalrekSelectTune(image, size, &select);
    // The tuning's select block keeps this limit in degrees, as read; only the view volume gets it
    // in radians. Code that takes the limit from the block has to convert it itself.
    const float yaw = tune.select.selectViewYawLimit * kDegrees;
    constexpr float kHalfPi = 1.5707964f;
    tune.selectViewVolume = vyk::ViewVolume(tune.select.selectViewMinRange, tune.select.selectViewMaxRange, yaw, yaw,
                                            kHalfPi, kHalfPi);
    tune.selectEndSound = select.selectEndSound;
    tune.charmSelectAura = select.charmSelectAura;
    tune.charmReticleClass = select.charmReticleClass;
    tune.charmMarkClass = select.charmMarkClass;
    tune.charmActionMarkClass = select.charmActionMarkClass;
    tune.telekinesisSelectAura = select.telekinesisSelectAura;
    tune.telekinesisReticleClass = select.telekinesisReticleClass;
    tune.telekinesisMarkClass = select.telekinesisMarkClass;
}

void MalrekTopLevelBehavior::ApplyAttackTune(const void* image, int32_t size)
{
    MalrekTuning& tune = *m_state.Tune();
    const MalrekAttackTune attack = ReadMalrekAttackTune(image, size);
    tune.attackReach = attack.attackReach;
    tune.attackHeightReach = attack.attackHeightReach;
    tune.attackConeCos = attack.attackConeCos;
    tune.attackShakeA = attack.attackShakeA;
    tune.attackShakeB = attack.attackShakeB;
    tune.attackShakeC = attack.attackShakeC;
    const MalrekComboTune combo = ReadMalrekComboTune(image, size, &tune.bloodEffect);
    tune.attackTimerReset = combo.attackTimerReset;
    tune.stealthKillAlign = combo.stealthKillAlign;
    tune.flySpeed = combo.flySpeed;
    tune.flyFastSpeed = combo.flyFastSpeed;
    tune.flyTurnRate = combo.flyTurnRate * kDegreesToRadians;
    // The defence values are optional. If the reader returns none, the tuning keeps the ones it
    // had, be they defaults or those of an earlier application.
    if (const std::optional<MalrekDefenceTune> defence = ReadMalrekDefenceTune(image, size)) {
        tune.blockReadyTime = defence->blockReadyTime;
        tune.blockHoldTime = defence->blockHoldTime;
        tune.blockPressInterval = defence->blockPressInterval;
        tune.blockRecoilTime = defence->blockRecoilTime;
        tune.blockChargePoints = defence->blockChargePoints;
        tune.blockChargePointsClass4 = defence->blockChargePointsClass4;
        tune.facingRange = defence->facingRange;
        tune.nudgeRange = defence->nudgeRange;
        tune.sideJumpNear = defence->sideJumpNear;
        tune.sideJumpFar = defence->sideJumpFar;
        tune.sideJumpScaleNear = defence->sideJumpScaleNear;
        tune.sideJumpScaleFar = defence->sideJumpScaleFar;
        tune.fallSpeed = defence->fallSpeed;
        tune.fallGravity = defence->fallGravity;
    }
}

void MalrekTopLevelBehavior::ApplyDarkGiftTune(const void* image, int32_t size)
{
    MalrekTuning& tune = *m_state.Tune();
    MalrekDarkGiftNames names;
    const MalrekDarkGiftTune gifts = ReadMalrekDarkGiftTune(image, size, &names);
    tune.charmRange = gifts.charmRange;
    tune.charmNearFraction = gifts.charmNearFraction;
    tune.stealthTurnRate = gifts.stealthTurnRate * kDegreesToRadians;
    tune.ruptureDamage = gifts.ruptureDamage;
    const float* colour = gifts.ruptureFlashColour;
    tune.ruptureFlashColour = {colour[0], colour[1], colour[2], colour[3]};
    // The source array sets how many values are copied, so the tuning's array must be at least as
    // long. The same holds for the align table and the body spheres below.
    std::copy(std::begin(gifts.ruptureFlashTimes), std::end(gifts.ruptureFlashTimes), tune.ruptureFlashTimes);
    tune.ruptureEmitterClass = names.ruptureEmitterClass;
    tune.furyShakeA = gifts.furyShakeA;
    tune.furyShakeB = gifts.furyShakeB;
    tune.furyShakeC = gifts.furyShakeC;
    tune.speedStartScale = gifts.speedStartScale;
    tune.speedFreezeScale = gifts.speedFreezeScale;
    tune.speedScaleRate = gifts.speedScaleRate;
    tune.speedFreezeSound = names.speedFreezeSound;
    tune.speedNormalSound = names.speedNormalSound;
    std::copy(std::begin(gifts.speedAlignTable), std::end(gifts.speedAlignTable), tune.speedAlignTable);
    tune.superJumpCamOffsetX = gifts.superJumpCamOffsetX;
    tune.superJumpCamOffsetZ = gifts.superJumpCamOffsetZ;
    tune.superJumpCamPitch = gifts.superJumpCamPitch * kDegreesToRadians;

    MalrekSuperJumpNames jumpNames;
    const MalrekSuperJumpTune jump = ReadMalrekSuperJumpTune(image, size, &jumpNames);
    tune.superJumpMinDistance = jump.superJumpMinDistance;
    tune.superJumpMaxDistance = jump.superJumpMaxDistance;
    tune.superJumpTurnRate = jump.superJumpTurnRate * kDegreesToRadians;
    tune.superJumpDistanceRate = jump.superJumpDistanceRate;
    tune.superJumpLosLift = jump.superJumpLosLift;
    tune.superJumpProbeDepth = jump.superJumpProbeDepth;
    tune.superJumpSpeed = jump.superJumpSpeed;
    tune.superJumpRise = jump.superJumpRise;
    tune.markerAClass = jumpNames.markerAClass;
    tune.markerBClass = jumpNames.markerBClass;
    tune.markerCClass = jumpNames.markerCClass;
    tune.markerASpin = jump.markerASpin;
    tune.markerBSpin = jump.markerBSpin;
    tune.markerCSpin = jump.markerCSpin;
    tune.markerDropSpeed = jump.markerDropSpeed;
    tune.previewFlyerClass = jumpNames.previewFlyerClass;
    tune.previewEffectName = jumpNames.previewEffectName;
    tune.previewSlowdown = jump.previewSlowdown;
    tune.attackLeadTime = jump.attackLeadTime;
    std::copy(std::begin(jump.superJumpBodySpheres), std::end(jump.superJumpBodySpheres), tune.superJumpBodySpheres);
    tune.superJumpProbeLift = jump.superJumpProbeLift;
    tune.wallSlideDelay = jump.wallSlideDelay;
    tune.wallSlideStep = jump.wallSlideStep;
    // The count comes from data and is forced into the range from 0 to kMaxRoomProbes, so -2
    // becomes 0 and anything above the limit becomes the limit.
    tune.landingRoomProbes = std::clamp(jump.landingRoomProbes, 0, MalrekTuning::kMaxRoomProbes);
    tune.landingRoomRadius = jump.landingRoomRadius;
    tune.creatureTargetRise = jump.creatureTargetRise;
    tune.creatureRetargetDelay = jump.creatureRetargetDelay;
    tune.targetingAura = jumpNames.targetingAura;
    tune.blockedAura = jumpNames.blockedAura;
    tune.previewRiseScale = jump.previewRiseScale;
    tune.telekinesisCarryEffectAttack = jumpNames.telekinesisCarryEffectAttack;
    tune.telekinesisCarryEffectObject = jumpNames.telekinesisCarryEffectObject;
    tune.telekinesisCarryTime = jump.telekinesisCarryTime;
    tune.telekinesisHandBone = jump.telekinesisHandBone;
    tune.telekinesisTargetBone = jump.telekinesisTargetBone;
    tune.telekinesisImpactEffect = jumpNames.telekinesisImpactEffect;
    tune.telekinesisImpactSound = jumpNames.telekinesisImpactSound;
    tune.telekinesisDamage = jump.telekinesisDamage;
    tune.superJumpRestartTime = jump.superJumpRestartTime;
    tune.landingLockCombat = jump.landingLockCombat;
    tune.landingLockNormal = jump.landingLockNormal;
}

void MalrekTopLevelBehavior::ApplyRangedTune(const void* image, int32_t size)
{
    MalrekTuning& tune = *m_state.Tune();
    const MalrekRangedTune ranged = ReadMalrekRangedTune(image, size);
    tune.boltSpeed = ranged.boltSpeed;
    tune.crossbowTime = ranged.crossbowTime;
    m_weaponDamages.Read(image, size);
    // The state refers to the table held by m_weaponDamages. Table, count and factor are refreshed
    // together right after Read, since an old count beside a new table would not match.
    m_state.weaponDamages = m_weaponDamages.Weapons();
    m_state.weaponDamageCount = m_weaponDamages.WeaponCount();
    m_state.weaponDamageFactor = m_weaponDamages.EmpoweredFactor();
}

void MalrekTopLevelBehavior::ApplyClimbTune(const void* image, int32_t size)
{
    MalrekTuning& tune = *m_state.Tune();
    const MalrekClimbTune climb = ReadMalrekClimbTune(image, size);
    tune.ladderTopProbeHeight = climb.ladderTopProbeHeight;
    tune.ladderTopProbeReach = climb.ladderTopProbeReach;
    tune.ladderTopProbeRadius = climb.ladderTopProbeRadius;
    tune.ladderBottomProbeFrom = climb.ladderBottomProbeFrom;
    tune.ladderBottomProbeTo = climb.ladderBottomProbeTo;
    tune.ladderExitDelay = climb.ladderExitDelay;
    tune.edgeHangTime = climb.edgeHangTime;
    tune.edgeRegrabDelay = climb.edgeRegrabDelay;
    tune.edgeHangDistance = climb.edgeHangDistance;
    tune.edgeApproachSpeed = climb.edgeApproachSpeed;
    // The only climbing value converted here; the others go into the tuning in the units of the
    // class data.
    tune.edgeTurnRate = climb.edgeTurnRate * kDegreesToRadians;
    tune.edgeHangDrop = climb.edgeHangDrop;
    tune.wallHugProbeRadius = climb.wallHugProbeRadius;
    tune.wallHugProbeHeight = climb.wallHugProbeHeight;
    tune.wallHugProbeReach = climb.wallHugProbeReach;
    tune.wallHugProbeSide = climb.wallHugProbeSide;
    tune.wallHugPeekOffset = climb.wallHugPeekOffset;
    tune.wallHugPeekRate = climb.wallHugPeekRate;
}

// Fills the tuning from one class data image. It runs at start and again for each new-init-data
// message, so every step replaces earlier results instead of adding to them. A missing image
// arrives as null with size 0 and still goes through the readers.
void MalrekTopLevelBehavior::ApplyClassData(void* image, int32_t size)
{
    const Creature* player = Player();
    const vyk::String className = player && player->GetClass() ? player->GetClass()->GetClassName() : vyk::String();
    // Set before anything else, because the sound names further down are taken from the state's
    // copy of the class data.
    m_state.SetClassData(MalrekClassData(image, size, className));
    // The lore gets its own current level and amount again, now that the new class data is in
    // place, so the player's progress survives a reapplication.
    if (m_lore)
        m_lore->SetLevel(m_lore->Level(), m_lore->Lore());
    const MalrekTuneRecord record = ReadMalrekTune(image, size, className.CText());
    const vyk::StructImageView view(image, size);
    ConfigureDarkGifts(record, view);

    MalrekTuning& tune = *m_state.Tune();
    // Each jump before the profiles computed against it; the names label the jumps' own messages.
    tune.normalJump.Solve(&record.normalJump, "normalJump");
    tune.sideVertJump.Solve(&record.sideVertJump, "sideVertJump");
    for (int32_t i = 0; i < kJumpDirectionCount; ++i)
        tune.normalProfiles[i].Compute(record.normalProfiles[i], tune.normalJump);
    static const char* const kCombatNames[] = {"combatUVJump",  "combatFVJump",  "combatBVJump",
                                               "combatSVJump",  "combatFDVJump", "combatBDVJump"};
    // There are six combat jumps but five profiles, because the first jump has none. Profile i - 1
    // therefore belongs to jump i: combatFVJump, at index 1, uses profile 0.
    for (int32_t i = 0; i < 6; ++i) {
        tune.combatJumps[i].Solve(&record.combatJumps[i], kCombatNames[i]);
        if (i > 0)
            tune.combatProfiles[i - 1].Compute(record.combatProfiles[i - 1], tune.combatJumps[i]);
    }

    tune.readyTurnRate = record.movement[0];
    tune.runTurnRate = record.movement[1];
    tune.walkBackTurnRate = record.movement[2];
    tune.runAnimRate = record.movement[3];
    tune.movementSwitch = record.movementSwitch != 0;
    for (int32_t i = 0; i < 2; ++i)
        tune.limitCosines[i] = CosineOf(record.limitAngles[i]);
    for (int32_t i = 0; i < 4; ++i) {
        tune.frontDistances[i] = record.frontDistances[i];
        tune.frontRanks[i] = record.frontRanks[i];
        tune.sideDistances[i] = record.sideDistances[i];
        tune.sideRanks[i] = record.sideRanks[i];
        tune.rearDistances[i] = record.rearDistances[i];
        tune.rearRanks[i] = record.rearRanks[i];
    }
    tune.frontHalfAngle = record.frontHalfAngle * kDegrees;
    tune.sideLimit = record.sideLimit * kDegrees;
    for (int32_t i = 0; i < 3; ++i)
        tune.turnRates[i] = record.turnRates[i] * kDegrees;
    tune.stealthKillFacingCosine = CosineOf(record.stealthKillFacingAngle);
    tune.stealthKillApproachCosine = CosineOf(record.stealthKillApproachAngle);
    tune.stealthKillDistance = record.stealthKillDistance;
    tune.lookAtUpdate = record.lookAtUpdate;
    tune.lookAtBlend = record.lookAtBlend;
    for (int32_t bone = 0; bone < 4; ++bone)
        for (int32_t axis = 0; axis < 3; ++axis)
            tune.lookAtLimits[bone][axis] = record.lookAtLimits[bone][axis] * kDegrees;
    for (int32_t i = 0; i < 4; ++i)
        tune.ledge[i] = record.ledge[i];
    // The first four ledge values are copied as they are, while slots 4 and 5 hold cosines of
    // angles given in degrees. Readers of the array must not treat all six alike.
    tune.ledge[4] = CosineOf(record.ledgeWallAngle);
    tune.ledge[5] = CosineOf(record.ledgeTopAngle);
    tune.superJumpSlopeCosine = CosineOf(record.superJumpSlopeAngle);

    tune.targetTests[0].SetFromTune(record.grabTest);
    // The align test has 12 values and so leaves its two distance fields untouched; the approach
    // test below passes 14 and sets them. Each count has to fit the length of its array in the
    // record.
    SetAlignValues(tune.targetTests[1], 0x4 | 0x400 | 0x800 | 0x1000, record.alignTest, 12);
    SetAlignValues(tune.targetTests[2], 0x400 | 0x800, record.approachTest, 14);

    // The one yaw limit is passed twice, and the last two limits are fixed at a quarter turn, so
    // the class data narrows the view only by yaw and range.
    const float yaw = record.viewYawLimit * kDegrees;
    constexpr float kHalfPi = 1.5707964f;
    tune.viewVolume = vyk::ViewVolume(record.viewMinRange, record.viewMaxRange, yaw, yaw, kHalfPi, kHalfPi);

    // Copied as raw words, with the tuning's array setting the length.
    std::memcpy(tune.block, record.block, sizeof(tune.block));
    // The second word holds the bits of a float angle in degrees. It is taken out by memcpy,
    // converted and put back the same way, because a plain numeric assignment could convert the
    // value and change the stored bits. The fresh copy above ensures that a repeated application
    // does not convert it twice.
    float angle = 0.0f;
    std::memcpy(&angle, &record.block[1], sizeof(angle));
    angle *= kDegrees;
    std::memcpy(&tune.block[1], &angle, sizeof(angle));

    tune.targetTests[3].SetFromTune(record.interactionTest);
    tune.targetTests[3].bone = record.interactionTestBone;
    // Kept squared so that it can be compared with a squared distance without a square root: a
    // range of 3 is stored as 9.
    tune.interactionRangeSquared = record.interactionRange * record.interactionRange;
    tune.trailingWord = record.trailingWord;
    tune.trailingSwitch = record.trailingSwitch != 0;
    ApplyEngageTune();
    // These helpers read their own parts of the image again and do not use the record, so the
    // image must stay valid and unchanged until the last of them has run.
    ApplyMoveTune(image, size);
    ApplyAttackTune(image, size);
    ApplyDarkGiftTune(image, size);
    ApplyRangedTune(image, size);
    ApplyClimbTune(image, size);

    // Has to follow the solving of the normal jump and its profiles, or the active copies would
    // still be those of the previous tuning.
    RestoreJumps();
    ApplyEnvironment(image, size, className.CText());

    for (int32_t i = 0; i < kSoundCount; ++i)
        LookupSound(m_state.ClassData().Sound(i), m_state.sounds[i]);

    // Marks the class data applied, for every creature of the class.
    if (image && size >= int32_t(sizeof(int32_t))) {
        // Overwrites the first four bytes of the image itself, after the readers above have run.
        // The size check keeps the write inside an image too short to hold the mark.
        const int32_t applied = 1;
        std::memcpy(image, &applied, sizeof(applied));
    }

    if (Creature* creature = Player()) {
        creature->EnableLighting(true);
        creature->SetLightingMode(kLightingMode);
        creature->SetLightingScales(record.lightingScales[0], record.lightingScales[1]);
        const vyk::Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
        vyk::ReplaceCreatureModelColors(creature, white, white, vyk::Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    }

    // A UI that already shows this state is given null first, so that setting the state again is a
    // real change and not the same pointer once more.
    if (GameUI* ui = GetGameUI()) {
        if (ui->PlayerState() == &m_state)
            ui->SetPlayerState(nullptr);
        ui->SetPlayerState(&m_state);
    }
}

// Pointer and size belong together: without a creature or a class the result is null and the size
// 0. The size argument is written in either case and must not be null.
const void* MalrekTopLevelBehavior::ClassImage(int32_t* size) const
{
    const Creature* player = Player();
    const CreatureFactory* factory = player ? player->GetClass() : nullptr;
    *size = factory ? factory->TuneDataSize() : 0;
    return factory ? factory->GetTuneData() : nullptr;
}

// The message's content is not used; its arrival alone causes the class data to be read again from
// the creature's class.
bool MalrekTopLevelBehavior::HandleNewInitData(vyk::NewInitDataMsg&)
{
    int32_t size = 0;
    // The class data is the class's own, shared by its creatures; applying it marks it.
    void* image = const_cast<void*>(ClassImage(&size));
    ApplyClassData(image, size);
    return true;
}

} // namespace malrek

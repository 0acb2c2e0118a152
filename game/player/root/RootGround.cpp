/*
 * Keeps the player on the ground and senses what is around: slopes, platforms, pressure plates,
 * fire, ladders, walls and deadly falls. HandleEndOfTickProcess runs the ground step at the end of
 * a tick: UpdateGround probes downwards, places the player and sets the movement state, and the
 * air time, shadow, transform and camera follow from that in turn. RidePlatform uses the platform
 * which UpdateGround connected. The collision and detector handlers react to reports from outside,
 * and the cheat mode takes the player out of collision altogether. Most results are left in the
 * shared player state.
 */
#include "game/player/root/MalrekTopLevelBehavior.h"

#include "game/messages/CollideableFlags.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/script/binding/ScriptEvents.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/CollisionGeometry.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Geometry.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Quat.h"
#include "vykSys/text/Symbol.h"

#include <cmath>
#include <cstring>

namespace malrek {

namespace {

// The player's probes meet what this mask selects, solid geometry only.
constexpr uint32_t kGroundMask = 32;
constexpr uint32_t kGroundProbeFlags = vyk::kProbeSolid;
// Debug switches of the player's group and of the cameras' group.
constexpr uint32_t kDebugCamera = 5;
constexpr uint32_t kCheatModeFlag = 27;
// The free-fly buttons: off, on, and the pair held and pressed for either.
constexpr int32_t kCheatOnButton = 109;
constexpr int32_t kCheatOffButton = 110;
constexpr int32_t kCheatHoldButton = 111;
constexpr int32_t kCheatToggleButton = 112;

const vyk::StaticSymbol kSlideKeyword("Slide");
const vyk::StaticSymbol kLadderKeyword("Ladder");
const vyk::StaticSymbol kFallToDeathKeyword("FallToDeath");
// The attribute field that names the ground's surface.
const vyk::StaticSymbol kSurfaceNameField("SurfaceName");

// The forward probe's segment as the debug lines show it: up to the hit in red, whole in green.
constexpr vyk::Vec4 kAheadHitColour{1.0f, 0.0f, 0.0f, 1.0f};
constexpr vyk::Vec4 kAheadMissColour{0.0f, 1.0f, 0.0f, 1.0f};

// While one of these behaviours runs, UpdateGround probes no lower than the player's position.
const char* const kLadderBehaviors[] = {"b_ontoladder", "b_ladder", "b_offofladder", "b_downoffladder"};

// The creatures of a sliding kind; the game has none.
bool IsSlidingCreature(const Creature*)
{
    return false;
}

vyk::Vec3 Horizontal(const vyk::Vec3& v)
{
    return {v.x, v.y, 0.0f};
}

} // namespace

bool IsSlideSurface(const vyk::ProbeResult& result, float slideCosine)
{
    // The slope is tested by the normal's height: a slide angle of 60 degrees gives a cosine of
    // 0.5, so a normal with z = 0.4 slides and one with z = 0.7 does so only through the keyword.
    if (result.normal.z < slideCosine)
        return true;
    if (HitHasKeyword(result, kSlideKeyword.Get()))
        return true;
    return IsSlidingCreature(Creature::AsCreature(result.collideable));
}

bool MalrekTopLevelBehavior::IsBehavior(const char* name)
{
    // Behaviours are compared by their creator, which stands for the kind. Without a running
    // sub-behaviour the answer is false for every name.
    vyk::Behavior* sub = SubBehavior();
    return sub && sub->Kind() == GetBehaviorCreator(name);
}

void MalrekTopLevelBehavior::UpdateGround(float dt)
{
    Creature* player = Player();
    if (!player)
        return;
    MalrekState& state = m_state;
    // Off the ground the player rides no platform: one left connected would hold it in the air, as
    // integration leaves a riding player to its platform.
    if (state.flags & MalrekState::KeepAirborne) {
        // The request is used up here, so it lasts for one call; whoever wants the player kept in
        // the air longer has to set it again.
        state.flags &= ~MalrekState::KeepAirborne;
        state.movementState = kInAir;
        state.connectedPlatform.Set(nullptr);
        StandOnPlate(nullptr);
        if (state.burning)
            StopBurning();
        return;
    }
    bool onLadder = false;
    for (const char* name : kLadderBehaviors)
        onLadder = onLadder || IsBehavior(name);
    // Saved now because the state is overwritten below, while the snapping and the landing on a
    // slope depend on what it was.
    const int32_t before = state.movementState;
    const vyk::Vec3 position = player->Position();
    const vyk::Vec3 start = position + vyk::Vec3{0.0f, 0.0f, kGroundProbeAbove};
    // A player on the ground is probed for some way below the feet, so that walking down a step or
    // slope does not lose the ground. In the air or on a ladder the sweep ends at the feet, so
    // ground further down does not pull the player to it.
    vyk::Vec3 end = before == kInAir || onLadder ? position : position - vyk::Vec3{0.0f, 0.0f, kGroundProbeBelow};
    vyk::ProbeResult hit;
    // The sweep moves its end point to where the sphere stopped, and that point becomes the
    // player's new place.
    if (!vyk::ProbeSweptSphere(start, &end, kGroundProbeRadius, player, &hit, kGroundMask, kGroundProbeFlags)) {
        state.movementState = kInAir;
        state.connectedPlatform.Set(nullptr);
        StandOnPlate(nullptr);
        state.hasGroundFace = false;
        return;
    }
    // The ground probe's triangle is the face a walker stands on.
    state.hasGroundFace = hit.featureKind == vyk::ProbeResult::kTriangle;
    if (state.hasGroundFace)
        state.groundFace = CFace::FromTriangle(hit.triangle);
    vyk::Vec3 placed = end;
    // A walker's height changes by a limited amount per frame, which smooths steps. If the limit
    // is 5 and the ground lies 8 higher, the player rises 5 now and the rest later. After a fall
    // or on a platform the height is taken over at once.
    if (before == kOnGround && !state.connectedPlatform.Get()) {
        const float limit = kGroundSnapSpeed * dt;
        const float rise = placed.z - position.z;
        placed.z = position.z + (rise > limit ? limit : rise < -limit ? -limit : rise);
    }
    player->SetPosition(placed);

    state.movementState = kOnGround;
    const float slideCosine = std::cos(state.environment.Tune().slideAngle * kDegreesToRadians);
    if (IsSlideSurface(hit, slideCosine)) {
        vyk::Vec3 ahead = Horizontal(motion.measuredVelocity);
        const float speed = ahead.Length();
        // Scaled to the look-ahead length in the direction of movement. A player at rest gets a
        // zero vector instead of a division by zero, and the second probe then looks at the same
        // spot.
        ahead = speed > 0.0f ? ahead * (kSlideLookAhead / speed) : vyk::Vec3{};
        // Started higher by the look-ahead length, so that ground rising in front is still
        // approached from above.
        const vyk::Vec3 aheadStart = placed + ahead + vyk::Vec3{0.0f, 0.0f, kSlideLookAhead};
        vyk::Vec3 aheadEnd = placed + ahead - vyk::Vec3{0.0f, 0.0f, kGroundProbeBelow};
        vyk::ProbeResult next;
        // One steep face is not enough to slide: the ground ahead must be missing or a slide as
        // well. A small steep edge in front of level ground can therefore be walked over.
        if (!vyk::ProbeSweptSphere(aheadStart, &aheadEnd, kGroundProbeRadius, player, &next, kGroundMask, kGroundProbeFlags) ||
            IsSlideSurface(next, slideCosine)) {
            state.movementState = kSliding;
            state.slideNormal = hit.normal;
            // On landing, the part of the velocity that runs against the slope's horizontal
            // direction is dealt with once; a player already sliding or walking keeps the velocity
            // unchanged.
            if (before == kInAir)
                motion.velocity = ProjectOffWall(motion.velocity, hit.normal.x, hit.normal.y);
        }
    }
    state.groundNormal = hit.normal;
    state.groundSurfaceName = GroundSurfaceName(hit);
    // Only firm standing connects a platform or presses a plate. Sliding passes null to both,
    // which also lets go of whatever was held before.
    state.connectedPlatform.Set(state.movementState == kOnGround ? GetPlatformCreature(hit) : nullptr);
    StandOnPlate(state.movementState == kOnGround ? GetPressurePlateCreature(hit) : nullptr);

    // A dying player keeps the burning state as it is, whatever the ground.
    if (IsBehavior("b_death"))
        return;
    // StartBurning and StopBurning are called only when the state changes, not on every tick spent
    // on the same ground.
    if (IsFireSurface(hit)) {
        if (!state.burning)
            StartBurning();
    } else if (state.burning) {
        StopBurning();
    }
}

void MalrekTopLevelBehavior::StandOnPlate(Creature* plate)
{
    Creature* before = m_state.pressurePlate.Get();
    // Events are raised on a change only, so standing still on a plate does not press it again.
    // Stepping from A to B releases A and presses B; null just releases.
    if (plate == before)
        return;
    // Recorded before the events are raised, so a script that runs in answer already finds the new
    // plate in the state.
    m_state.pressurePlate.Set(plate);
    // The old plate hears first that it is free, then the new one that it is pressed.
    if (vyk::ScriptObject* script = before ? before->Script() : nullptr)
        scriptbind::RaiseEvent(*script, kPressurePlateClass, kPlateReleasedEvent);
    if (vyk::ScriptObject* script = plate ? plate->Script() : nullptr)
        scriptbind::RaiseEvent(*script, kPressurePlateClass, kPlatePressedEvent);
}

vyk::String MalrekTopLevelBehavior::GroundSurfaceName(const vyk::ProbeResult& hit)
{
    // Ground without an attribute gives an empty name.
    const vyk::CollisionAttr* attribute = HitAttribute(hit);
    vyk::String name;
    if (attribute)
        attribute->Table().GetString(kSurfaceNameField.Get(), name);
    return name;
}

void MalrekTopLevelBehavior::RidePlatform(float dt)
{
    Creature* player = Player();
    Creature* platform = m_state.connectedPlatform.Get();
    if (!player || !platform)
        return;
    vyk::Vec3 rotation = player->Rotation();
    vyk::Vec3 position = player->Position();
    GetPlatformMotionMsg msg;
    // The platform is given copies of the rider's place, so writing through these pointers would
    // not move the player. The changes it reports are applied below.
    msg.riderRotation = &rotation;
    msg.riderPosition = &position;
    msg.dt = dt;
    // Said every frame: a platform that does not answer is an authoring fault to be seen.
    if (!platform->HandleMsg(msg)) {
        DebugPrint("Malrek's connected platform \"%s\" doesn't handle GetPlatformMotionMsg\n",
                   platform->Name().CText());
        return;
    }
    // With a nonzero answer kind the translation and the turn are simply added to the player's
    // own. Otherwise the two form one transform that is combined with the player's, so a turning
    // platform also carries the rider round.
    if (msg.answerKind != 0) {
        player->SetPosition(player->Position() + msg.translationChange);
        const vyk::Vec3 turned = player->Rotation();
        player->SetRotation({0.0f, 0.0f, turned.z + msg.rotationChange.z});
        return;
    }
    vyk::Matrix own;
    vyk::ComposeTransform({1.0f, 1.0f, 1.0f}, player->Rotation(), player->Position(), &own);
    vyk::Matrix change;
    vyk::ComposeTransform({1.0f, 1.0f, 1.0f}, msg.rotationChange, msg.translationChange, &change);
    vyk::Matrix carried;
    carried.Multiply(change, own);
    vyk::Vec3 scale;
    vyk::Vec3 euler;
    vyk::Vec3 translation;
    vyk::DecomposeTransform(carried, &scale, &euler, &translation);
    // Only the turn about the vertical is kept, so a tilting platform does not tilt the player.
    player->SetRotation({0.0f, 0.0f, euler.z});
    player->SetPosition(carried.kind == vyk::Matrix::kAffine || carried.kind == vyk::Matrix::kFull ? translation
                                                                                                  : vyk::Vec3{});
}

void MalrekTopLevelBehavior::ProbeAhead()
{
    Creature* player = Player();
    // Both results are cleared first, before the player is even tested, so a wall or ladder from
    // an earlier probe does not outlive this call.
    m_state.flags &= ~MalrekState::WallInReach;
    m_state.ladder = nullptr;
    if (!player)
        return;
    const MalrekEnvironmentTune& tune = m_state.environment.Tune();
    const float heading = player->Rotation().z;
    const vyk::Vec3 forward{std::cos(heading), std::sin(heading), 0.0f};
    const vyk::Vec3 start = player->Position() + vyk::Vec3{0.0f, 0.0f, tune.probeHeight};
    vyk::Vec3 end = start + forward * tune.probeDistance;
    vyk::ProbeResult hit;
    const bool met = vyk::ProbeSweptSphere(start, &end, tune.probeRadius, player, &hit, kGroundMask, kGroundProbeFlags);
    MalrekBehavior::RecordProbeSegment(start, end, met ? kAheadHitColour : kAheadMissColour);
    if (!met)
        return;
    // The keyword alone does not make a ladder usable: the ladder test must also accept the
    // player's position and rotation against the transform of the joint that was hit.
    if (HitHasKeyword(hit, kLadderKeyword.Get()) && hit.collideable) {
        vyk::Matrix ladder;
        hit.collideable->GetTransform(&ladder, hit.jointId);
        if (m_state.ladderTest.Test(player->Position(), player->Rotation(), ladder, player, hit.collideable))
            m_state.ladder = hit.collideable;
    }
    // A creature does not count as a wall. For the rest the player must face the surface closely
    // enough: a wall angle of 30 degrees gives 0.866, so a dot product of -1, head on, counts and
    // one of -0.8, about 37 degrees off, does not.
    if (!Creature::AsCreature(hit.collideable) && hit.normal.Dot(forward) < -m_state.wallCosine)
        m_state.flags |= MalrekState::WallInReach;
}

void MalrekTopLevelBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg)
{
    Creature* player = Player();
    if (!player)
        return;
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    // Done on ticks whose counter is a multiple of the interval; the two calls belong together, as
    // the first alone would leave the player without the message.
    if (tick && tick->TickCounter() % kResubscribeTicks == 0) {
        tick->UnsubscribeCreatureFromMsg(vyk::CreatureTick::ProcessMsgName(), player);
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), player);
    }
    // Comes before the rest, because the air time, the shadow and the camera use the movement
    // state and position set here.
    UpdateGround(msg.dt);
    // Counts only the time spent wedged in the air; one tick in which either condition fails sets
    // it back to 0.
    if ((m_state.flags & MalrekState::Wedged) && m_state.movementState == kInAir)
        m_state.airTime += msg.dt;
    else
        m_state.airTime = 0.0f;

    const MalrekEnvironmentTune& tune = m_state.environment.Tune();
    if (tune.shadowKind == vyk::CreatureShadow::VolumeShadow) {
        // The light moves along with the player at a fixed offset, so the volume keeps its
        // direction wherever the player stands.
        const vyk::Vec3 light = player->Position() +
                                vyk::Vec3{tune.shadowLightOffset[0], tune.shadowLightOffset[1], tune.shadowLightOffset[2]};
        vyk::UpdateCreatureShadowVolume(player->RenderState(), player->Position(), &light);
    } else if (tune.shadowKind == vyk::CreatureShadow::ModelShadow && m_state.movementState != kInAir) {
        // In the air the walker is not updated and stays at its last place. It gets a face only if
        // the ground probe hit a triangle; otherwise it gets null.
        m_state.walkers[0].SetPosition(player->Position(), m_state.hasGroundFace ? &m_state.groundFace : nullptr);
    }
    // The position may have changed in UpdateGround, so the transform is rebuilt before the camera
    // reads the player's place.
    player->RebuildTransform();
    // The camera follows the player's place of this tick. A camera subscribed to the end of tick itself
    // has its own message and is not moved twice.
    Creature* camera = PlayerCameraLink::Get()->GameCameraCreature();
    if (camera && !(tick && tick->GetSubscribers(vyk::CreatureTick::EndOfTickProcessMsgName()).Contains(camera)))
        camera->HandleMsg(msg);
}

bool MalrekTopLevelBehavior::HandleCollisionPostmortem(vyk::CollisionPostmortemMsg& msg)
{
    // Being wedged matters only in a fall, so reports during other behaviours are ignored.
    if (!msg.report || !IsBehavior("b_fall"))
        return false;
    // The clamp takes at most kMaxClampPlanes planes: walls past them are not asked.
    vyk::Plane planes[vyk::kMaxClampPlanes];
    int32_t count = 0;
    for (int32_t i = 0; i < msg.report->reportCount && count < vyk::kMaxClampPlanes; ++i) {
        const vyk::ProbeResult& own = msg.report->reports[i].own;
        // Keeps contacts of sphere features with a nearly horizontal normal, that is with walls;
        // floors and ceilings are left out. The negated comparison also rejects a NaN.
        if (own.featureKind != vyk::ProbeResult::kSphere || !(std::fabs(own.normal.z) < kWallContactLimit))
            continue;
        vyk::Vec3 away{-own.normal.x, -own.normal.y, 0.0f};
        const float length = away.Length();
        // A normal without a horizontal part gives no direction and would cause a division by zero
        // below.
        if (length == 0.0f)
            continue;
        // A way out moves away from the wall by at least a unit.
        planes[count++] = {away * (1.0f / length), -1.0f};
    }
    // A wall with own normal (1, 0, 0) gives the plane (-1, 0, 0) with -1, which holds from x = -1
    // onwards, a full unit away. A clamped point less than half a unit from the origin therefore
    // does not satisfy even one such wall, and the player counts as wedged.
    if (count > 0 && vyk::ClampPointToPlanes(vyk::Vec3{}, count, planes).Length() < 0.5f)
        m_state.flags |= MalrekState::Wedged;
    return false;
}

bool MalrekTopLevelBehavior::HandleDetectorResults(vyk::DetectorResultsMsg& msg)
{
    for (uint32_t i = 0; msg.reports && i < msg.results; ++i) {
        const vyk::ContactReport& report = msg.reports[i];
        if (!HitHasKeyword(report.other, kFallToDeathKeyword.Get()))
            continue;
        // The record carries the report into the new behaviour and is freed right after the
        // change, so the pointer must not be kept beyond it.
        auto* record = NewPlayerRecord<FallToDeathRecord>(&m_state, 0, report);
        ChangeSubBehavior(GetBehaviorCreator("b_falltodeath"), record);
        FreePlayerInitData(record);
    }
    return true;
}

void MalrekTopLevelBehavior::UpdateHeadOrientation()
{
    // This ends the ordinary look-at, but looking around with the camera still works, as it is
    // tested separately.
    if (DebugFlags::IsSet(kDebugGame, GameDebugFlag::DisableMalreksHeadtracking))
        m_state.SetLookAtEnabled(false);
    const bool followCamera = (m_state.flags & MalrekState::LookingAround) != 0;
    if (followCamera) {
        if (Creature* camera = PlayerCameraLink::Get()->GameCameraCreature()) {
            vyk::Quat look;
            look.SetEuler(camera->Rotation());
            m_state.LookAtRotation(look);
        }
    }
    Creature* player = Player();
    BoneOrientHandle* torso = m_state.boneOrients[MalrekState::kTorsoOrient].get();
    // The torso is held to the player's heading while the head looks elsewhere; pitch and roll are
    // left at 0.
    if (player && torso && (m_state.lookAtEnabled || followCamera)) {
        vyk::Quat heading;
        heading.SetEuler({0.0f, 0.0f, player->Rotation().z});
        torso->SetOrientation(heading);
    }
}

void MalrekTopLevelBehavior::UpdateCheatMode()
{
    Creature* player = Player();
    if (!player || !m_state.input)
        return;
    const vyk::ChannelSource& input = *m_state.input;
    auto pressed = [&](int32_t button) { return (input.Digital(button) & vyk::DigitalPressed) != 0; };
    // The first button has to be held and the second newly pressed, so keeping both down switches
    // the mode once and not on every frame.
    const bool chord = (input.Digital(kCheatHoldButton) & vyk::DigitalDown) && pressed(kCheatToggleButton);
    vyk::CollisionManager* collision = vyk::CollisionManager::Instance();
    if (m_state.flags & MalrekState::FreeFly) {
        // Leaving does not ask for the debug switch, so free flight can be ended even after the
        // switch was turned off.
        if (!pressed(kCheatOffButton) && !chord)
            return;
        ChangeToPlayerBehavior("b_fall");
        m_state.flags &= ~MalrekState::FreeFly;
        // The transform is brought up to date before collision is enabled, so the player re-enters
        // it at the place flown to.
        player->RebuildTransform();
        if (collision)
            collision->Enable(player);
        // Without this return the same chord press would reach the test below and, with the debug
        // switch set, turn free flight on again at once.
        return;
    }
    if (!DebugFlags::IsSet(kDebugCamera, kCheatModeFlag) || (!pressed(kCheatOnButton) && !chord))
        return;
    ChangeToPlayerBehavior("b_cheat");
    m_state.flags |= MalrekState::FreeFly;
    // Collision stays off for the whole flight and comes back in the branch above, so the flag and
    // this setting must change together.
    if (collision)
        collision->Disable(player);
}

void MalrekTopLevelBehavior::ChangeToPlayerBehavior(const char* name)
{
    // The record is needed only during the change and is freed by this method, so callers own
    // nothing afterwards.
    PlayerInitData* record = NewPlayerInitData(&m_state);
    ChangeSubBehavior(GetBehaviorCreator(name), record);
    FreePlayerInitData(record);
}

} // namespace malrek

/*
 * Carries a super jump from aiming through flight and landing to the camera's return, one
 * behaviour handing over to the next by creator and init record. While aiming, the stick moves a
 * target that is checked every frame for ground, a clear arc, sight and landing room; the outcome
 * drives the markers, aura, preview and the SuperJumpBlocked flag. When a reaction chooses a
 * behaviour, the arc is solved once more and passed on, and the flight integrates it to the ground
 * or into an attack. The superJumpCameraWait field in the shared player state marks the stages
 * that depend on a camera move.
 */
#include "game/player/behaviors/gifts/SuperJumpBehaviors.h"

#include "game/messages/GameDebugFlags.h"
#include "game/player/behaviors/feed/BloodSuckBehaviors.h"
#include "game/player/behaviors/gifts/GiftAttackBehaviors.h"
#include "game/player/behaviors/scripted/CinematicBehaviors.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/react/ReactTest.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/device/FullScreenFx.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/world/Terrain.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <algorithm>
#include <cmath>

namespace malrek {

namespace {

// One turn in radians. The aiming code uses it to bring the player's yaw back into the range from
// zero to one turn.
constexpr float kFullTurn = 6.2831855f;

bool ShowDebug()
{
    return DebugFlags::IsSet(kDebugGame, GameDebugFlag::ShowSuperjumpDebugStuff);
}

// The horizontal unit direction from a to b; x when they stand on one vertical.
vyk::Vec3 HorizontalDirection(const vyk::Vec3& from, const vyk::Vec3& to)
{
    // Equal x and y would divide by zero below, so the fixed fallback keeps the result a unit
    // vector for callers that scale it, such as the wall pull-back.
    const float length = (to - from).LengthXY();
    if (length <= 0.0f)
        return {1.0f, 0.0f, 0.0f};
    return {(to.x - from.x) / length, (to.y - from.y) / length, 0.0f};
}

// Queues the creature for deletion through the tick instead of destroying it here, then empties
// the handle. A second call on the same handle therefore does nothing, and without a tick the
// creature is merely let go.
void DeleteCreature(WeakCreature& held)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (tick && held.Get())
        tick->ScheduleCreatureForDeletion(held.Get());
    held.Set(nullptr);
}

// Stays silent without a sound manager, with an empty name, or when the manager returns no sound
// for it, so tuning may leave a sound out.
void PlaySound(const vyk::String& name)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (!sounds || name.IsEmpty())
        return;
    if (vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromString(name)))
        sound->PlayWithVolume(1.0f);
}

void SetFullScreenBlur(bool on)
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (!device)
        return;
    if (on) {
        const vyk::FullScreenBlur blur(SuperJumpingBehavior::kBlurAmount);
        device->SetFullScreenFx(&blur);
    } else {
        device->SetFullScreenFx(nullptr);
    }
}

// A timer and its start value, both set to the time.
void StartTimerPair(float (&pair)[2], float seconds)
{
    pair[0] = seconds;
    pair[1] = seconds;
}

// The landing lock of a super jump's end: the tuned time in combat, or out of it.
void LockLanding(MalrekState& state)
{
    const MalrekTuning& tune = *state.Tune();
    StartTimerPair(state.landingLockTimer, state.IsInCombatMode() ? tune.landingLockCombat : tune.landingLockNormal);
}

} // namespace

// Solves the parabola that covers the horizontal distance at constant speed and passes the given
// rise above the midpoint of the straight line between the ends. Flight time follows from
// horizontal distance alone; height changes just the vertical launch speed. On failure the output
// arc is left untouched, which ApplyChoice and the flight's Init rely on to keep their earlier
// arc.
bool SuperJumpBaseBehavior::SolveArc(const vyk::Vec3& from, const vyk::Vec3& to, float speed, float rise,
                                     SuperJumpArc* arc)
{
    const float distance = (to - from).LengthXY();
    // Rejects a distance near zero, which would leave the divisions by flight time without a
    // usable value. The negated comparison also turns away a NaN speed.
    if (distance < kMinArcDistance || !(speed > 0.0f))
        return false;
    const vyk::Vec3 u = HorizontalDirection(from, to);
    const float h = to.z - from.z;
    const float tau = distance / speed;
    arc->flightTime = tau;
    // With distance 1000, speed 1000, a climb h of 200 and a rise of 300, the flight time is 1 and
    // the vertical launch speed is 4 * 400 - 200 = 1400.
    arc->launchVelocity = {u.x * speed, u.y * speed, 4.0f * (h / 2.0f + rise) / tau - h / tau};
    // The same numbers give gravity 800 - 3200 = -2400. After half the time the height is 700 -
    // 300 = 400, the midpoint's 100 plus the rise; after the full time it is 1400 - 1200 = 200,
    // which is h.
    arc->gravity = {0.0f, 0.0f, (4.0f * h - 8.0f * (h / 2.0f + rise)) / (tau * tau)};
    return true;
}

// Sweeps the player's body spheres one after another along the arc and classifies the earliest
// obstruction found. The point is written for wall, floor and ceiling results but left alone for a
// clear or imbedded one. Contact with the snapped creature does not count as an obstruction, since
// the jump is meant to reach it.
int32_t SuperJumpBaseBehavior::TestPath(const SuperJumpArc& arc, uint32_t mask, Creature* snapped,
                                        vyk::Vec3* point)
{
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    const bool debug = ShowDebug();
    const vyk::Vec3 g = arc.gravity;
    // The step lengths: the first, the tenths while more than one is left, and the rest to the margin.
    std::vector<float> steps{kFirstStep};
    float t = kFirstStep;
    // Were the first step 0.05, the path step 0.1, the margin 0.02 and the flight 0.5 long, this
    // would add four steps of 0.1 and reach 0.45. The remainder below would add 0.03 and stop at
    // 0.48, short of the landing surface.
    for (; t < arc.flightTime - kPathStep; t += kPathStep)
        steps.push_back(kPathStep);
    if (arc.flightTime - kPathEndMargin - t > 0.0f)
        steps.push_back(arc.flightTime - kPathEndMargin - t);

    bool blocked = false;
    float blockedTime = 0.0f;
    vyk::ProbeResult blockedHit;
    vyk::Vec3 blockedPoint;
    float blockedHeight = 0.0f;
    // Each sphere rides at its own height above the player's position but follows the same arc, so
    // all of them share one list of steps.
    for (const MalrekBodySphere& sphere : tune.superJumpBodySpheres) {
        vyk::Vec3 p = player->Position() + vyk::Vec3{0.0f, 0.0f, sphere.height};
        vyk::Vec3 w = arc.launchVelocity;
        float time = 0.0f;
        // Once something is blocked, later spheres are followed just up to that step's start time.
        // A later sphere can replace the hit with an earlier one, while on the same step the
        // sphere listed first wins.
        for (size_t i = 0; i < steps.size() && !(blocked && time >= blockedTime); ++i) {
            const float step = steps[i];
            // Adding half a step of gravity to the velocity gives the exact displacement under
            // constant gravity, so steps of unequal length do not bend the arc.
            const vyk::Vec3 next = p + (w + g * (step / 2.0f)) * step;
            w += g * step;
            vyk::Vec3 end = next;
            vyk::ProbeResult hit;
            hit.Clear();
            const bool met = vyk::ProbeSweptSphere(p, &end, sphere.radius, player, &hit, mask, kProbeOption);
            const bool blocks = met && !(snapped && Creature::AsCreature(hit.collideable) == snapped);
            // A sweep that reports nothing may still have begun inside geometry, so the starting
            // position gets an overlap test of its own. This ends the whole test, whatever the
            // other spheres met.
            if (i == 0 && !met && vyk::ProbeSphere(p, sphere.radius, player, mask)) {
                pathText = vyk::String::FromText("blocked by being imbedded in wall");
                return kPathImbedded;
            }
            if (debug)
                debugSpheres.push_back({end, sphere.radius,
                                        blocks ? vyk::Vec4{1.0f, 0.0f, 0.0f, 0.5f} : vyk::Vec4{0.0f, 1.0f, 0.0f, 0.5f}});
            if (blocks) {
                blocked = true;
                blockedTime = time;
                blockedHit = hit;
                blockedPoint = end;
                // Remembered so that the sphere's centre can be lowered again to the player's own
                // position level when the point is returned.
                blockedHeight = sphere.height;
                break;
            }
            p = next;
            time += step;
        }
    }
    if (!blocked)
        return kPathClear;

    pathText = vyk::String::FromText("blocked by ");
    if (vyk::Terrain* terrain = vyk::Terrain::FromCollideable(blockedHit.collideable))
        pathText.AppendCText(terrain->GetName().CText());
    *point = blockedPoint - vyk::Vec3{0.0f, 0.0f, blockedHeight};
    // The normal's z is the cosine of the surface's tilt, so a small absolute value means a steep
    // face. With a limit of 0.5, a normal z of 0.3 is a wall, 0.9 a floor and -0.9 a ceiling. A
    // wall's point is also drawn back towards the player, so that the target is not set in the
    // wall itself.
    if (std::fabs(blockedHit.normal.z) <= tune.superJumpSlopeCosine) {
        *point -= HorizontalDirection(player->Position(), blockedPoint) * kWallPullBack;
        return kPathWall;
    }
    return blockedHit.normal.z > 0.0f ? kPathFloor : kPathCeiling;
}

// Aiming.

SuperJumpBehavior::~SuperJumpBehavior()
{
    // Undoes what Init and the aiming frames set up, however the aiming ended. Without state or a
    // player there is nothing to restore it on, so the teardown is skipped.
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    const MalrekTuning& tune = *m_state->Tune();
    PlayerCameraLink* camera = PlayerCameraLink::Get();
    camera->SelectCameraSetup("normal");
    StartTimerPair(m_state->superJumpRestartTimer, tune.superJumpRestartTime);
    LockLanding(*m_state);
    camera->ClearCursorTarget();
    for (WeakCreature& marker : markers)
        DeleteCreature(marker);
    DeleteCreature(previewFlyer);
    m_state->StopAura();
    if (previewEffect) {
        previewEffect->SetEmitting(false);
        previewEffect->Stop();
        previewEffect = nullptr;
    }
    m_state->GetGift(kDarkGiftSuperJump)->Finish();
    // Clears the debug flag only if the creature did not already carry it when aiming began.
    if (!(savedCreatureFlags & kDebugCreatureFlag))
        player->ClearFlags(kDebugCreatureFlag);
    SuspendCombatTest(m_state, false);
    m_state->StopCue(MalrekState::superJumpCue);
    PlaySound(tune.selectEndSound);
}

// Starts with the target at the minimum distance straight ahead, which gives AimFromStick a valid
// distance to work from on its first frame.
void SuperJumpBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    const float heading = player->Rotation().z;
    const float distance = m_state->Tune()->superJumpMinDistance;
    target = player->Position() + vyk::Vec3{distance * std::cos(heading), distance * std::sin(heading), 0.0f};
    // Must be read before HandleProcess first touches the debug flag; otherwise the destructor
    // could not tell a flag set here from one the creature already had.
    savedCreatureFlags = player->Flags();
    RequestAnimState(kStartAnim);
    if (auto* gift = dynamic_cast<DualStageDarkGift*>(m_state->GetGift(kDarkGiftSuperJump)))
        gift->BeginSelect();
    // The jump counts as blocked until FindTarget has accepted a target, so nothing that reads
    // this flag sees a permitted jump during the opening animation.
    m_state->flags |= MalrekState::SuperJumpBlocked;
    SuspendCombatTest(m_state, true);
    m_state->StartCue(MalrekState::superJumpCue);
}

vyk::BehaviorCreator SuperJumpBehavior::Kind()
{
    return &CreateSuperJumpBehavior;
}

// Runs one aiming frame. The order matters: a reaction may end the behaviour first, then the
// animation determines how much time the frame uses, and that time drives the target search, the
// markers and the preview in turn.
void SuperJumpBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    Creature* player = GetPlayer();
    if (ShowDebug()) {
        debugSpheres.clear();
        player->SetFlags(kDebugCreatureFlag);
    } else if (!(savedCreatureFlags & kDebugCreatureFlag)) {
        player->ClearFlags(kDebugCreatureFlag);
    }
    // Reactions are not run until the hold-off has run out. A reaction that changes the behaviour
    // takes the whole frame, so the time is zeroed.
    if (holdOff <= 0.0f && RunReaction(kReaction)) {
        msg.dt = 0.0f;
        return;
    }
    holdOff -= msg.dt;
    float consumed = 0.0f;
    const vyk::Vec3 still;
    const int32_t result = Animate(msg, &consumed, false, &still, &still);
    msg.dt -= consumed;
    // Until the opening animation finishes, the frame ends here. On the frame it finishes, the
    // markers, aura, flyer and effect are created once and the code goes straight on to the first
    // target search.
    if (m_state->animState == kStartAnim) {
        if (!(result & kAnimStateFinished))
            return;
        SpawnMarkers();
        PlayerCameraLink::Get()->SetCursorTarget(markers[0].Get());
        m_state->StartAura(m_state->Tune()->targetingAura);
        const MalrekTuning& tune = *m_state->Tune();
        if (!tune.previewFlyerClass.IsEmpty())
            previewFlyer.Set(SpawnCreatureScaled(tune.previewFlyerClass, player->Position(), player->Rotation(),
                                                 {1.0f, 1.0f, 1.0f}, nullptr, vyk::String()));
        previewEffect = MakeEffect(tune.previewEffectName);
        if (previewEffect) {
            vyk::Matrix at;
            at.SetTranslation(player->Position());
            previewEffect->SetTransform(at);
            previewEffect->SetEmitting(true);
            previewEffect->Start();
        }
        RequestAnimState(kAimAnim);
    }
    // Saved before FindTarget rewrites the blocked state, so that MoveMarkers can see a change and
    // switch the aura on that frame alone.
    wasBlocked = blocked;
    frameTime = consumed;
    // Has to come before FindTarget, because AimFromStick takes its distance from the target and
    // the player's facing, both of which this call sets from the creature.
    if (targetCreature.Get())
        FollowTargetCreature(consumed);
    m_state->flags &= ~uint32_t(MalrekState::SuperJumpBlocked);
    float yawDelta = 0.0f;
    FindTarget(consumed, &yawDelta);
    MoveMarkers(consumed, yawDelta);
    UpdatePreview();
}

bool SuperJumpBehavior::HandleCinematicStarting(CinematicStartingMsg&)
{
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
    return true;
}

bool SuperJumpBehavior::HandleHudSelectionChanged(HudSelectionChangedMsg&)
{
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
    return true;
}

bool SuperJumpBehavior::HandleDraw(vyk::DrawMsg&)
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (!device || !m_state || !ShowDebug())
        return false;
    for (const DebugSphere& sphere : debugSpheres)
        device->DrawSphere(sphere.centre, sphere.radius, sphere.colour, false);
    const vyk::Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
    vyk::DebugDraw::Marker(wallPoint, 10.0f, white, 0.0f, false);
    vyk::DebugDraw::Marker(target, 20.0f, white, 0.0f, false);
    // Screen fractions from the top-left, as the text renderer's -1..1 with y up.
    auto print = [&](float x, float y, const vyk::Vec4& colour, const vyk::String& text) {
        // Maps 0..1 from the top left to -1..1 with y up: the point (0.5, 0.1) becomes (0, 0.8),
        // centred near the top.
        device->PrintAtColor(x * 2.0f - 1.0f, 1.0f - y * 2.0f, colour.x, colour.y, colour.z, "%s", text.CText());
    };
    const vyk::Vec4 state = blocked ? vyk::Vec4{1.0f, 0.0f, 0.0f, 1.0f} : vyk::Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    const MalrekTuning& tune = *m_state->Tune();
    char aim[96];
    std::snprintf(aim, sizeof aim, "%.1f: ( %.1f, %.1f )  %.1f", aimAsked, tune.superJumpMinDistance,
                  tune.superJumpMaxDistance, aimDistance);
    print(0.5f, 0.1f, white, vyk::String::FromText(aim));
    print(0.5f, 0.2f, state, pathText);
    print(0.5f, 0.0f, state, searchText);
    return false;
}

bool SuperJumpBehavior::RunReaction(int32_t index)
{
    const ReactRuleSet* rules = ReactRuleSet::Instance();
    return rules && m_state && ApplyChoice(rules->RunReaction(index, *m_state, this));
}

bool SuperJumpBehavior::RunReactionObject(const ReactEntry* entries)
{
    return m_state && ApplyChoice(ReactRuleSet::RunReactionList(entries, *m_state, this));
}

// Turns a reaction's choice into a behaviour change and reports whether one was made. A null
// creator and the b_nobehaviorchange creator both mean that aiming goes on. Any other choice
// receives the same init record, whichever behaviour it names.
bool SuperJumpBehavior::ApplyChoice(vyk::BehaviorCreator creator)
{
    if (!creator || creator == GetBehaviorCreator("b_nobehaviorchange"))
        return false;
    // The arc is solved to the target as it stands now: a wall's slide or its ground below may have moved
    // the target since the path was tested.
    SuperJumpArc launch = arc;
    const MalrekTuning& tune = *m_state->Tune();
    // If the target no longer allows an arc, the launch keeps the last one tested, because
    // SolveArc writes nothing when it fails.
    SolveArc(GetPlayer()->Position(), target, tune.superJumpSpeed, tune.superJumpRise, &launch);
    ChangeBehaviorNow(creator, NewPlayerRecord<SuperJumpInitData>(m_state, 0, target, launch.launchVelocity,
                                                                  launch.gravity, launch.flightTime,
                                                                  targetCreature.Get()));
    return true;
}

// Turns the player with the first stick axis, changes the target distance with the second, and
// returns the aimed point at the player's own height. The distance is read back from the target
// instead of being stored, so a target that FindTarget moved to a wall becomes the next frame's
// starting distance.
vyk::Vec3 SuperJumpBehavior::AimFromStick(float t, float* yawDelta)
{
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    const float sx = m_state->input ? ReadStickAxis(*m_state->input, 0) : 0.0f;
    const float sy = m_state->input ? ReadStickAxis(*m_state->input, 1) : 0.0f;
    *yawDelta = -sx * tune.superJumpTurnRate * t;
    vyk::Vec3 rotation = player->Rotation();
    const vyk::Vec3 facing{std::cos(rotation.z), std::sin(rotation.z), 0.0f};
    const vyk::Vec3 offset = target - player->Position();
    // Projecting on the facing before the turn gives the current distance. From 800, an axis value
    // of -1 at a rate of 600 over 0.05 seconds gives 800 + 30 = 830.
    const float unclamped = offset.x * facing.x + offset.y * facing.y - sy * tune.superJumpDistanceRate * t;
    // The upper bound is raised to the minimum if tuning puts it lower, since std::clamp is
    // undefined for a lower bound above the upper one.
    const float distance = std::clamp(unclamped, tune.superJumpMinDistance,
                                      std::max(tune.superJumpMinDistance, tune.superJumpMaxDistance));
    rotation.z += *yawDelta;
    // A single correction is enough as long as one frame turns the player by less than a full
    // turn.
    if (rotation.z < 0.0f)
        rotation.z += kFullTurn;
    else if (rotation.z > kFullTurn)
        rotation.z -= kFullTurn;
    player->SetRotation(rotation);
    aimAsked = unclamped;
    aimDistance = distance;
    return player->Position() + vyk::Vec3{distance * std::cos(rotation.z), distance * std::sin(rotation.z), 0.0f};
}

// Looks for ground along a vertical line through the point. The lift raises the start, while the
// tuned depth is added to the point's height as a signed offset for the end. On kNoGround the
// output keeps the caller's value; refused ground still reports its position.
int32_t SuperJumpBehavior::ProbeGround(const vyk::Vec3& point, float lift, vyk::Vec3* ground) const
{
    const vyk::Vec3 start = point + vyk::Vec3{0.0f, 0.0f, kGroundProbeAbove + lift};
    vyk::Vec3 end = point + vyk::Vec3{0.0f, 0.0f, m_state->Tune()->superJumpProbeDepth};
    vyk::ProbeResult hit;
    hit.Clear();
    if (!vyk::ProbeLine(start, &end, GetPlayer(), &hit, kGroundMask, kProbeOption))
        return kNoGround;
    *ground = end;
    return IsTargetableSurface(hit) ? kGround : kRefusedGround;
}

// Accepts a surface only if it is flat enough, carries neither refused keyword, and does not
// belong to a creature that answers as a platform.
bool SuperJumpBehavior::IsTargetableSurface(const vyk::ProbeResult& hit) const
{
    const MalrekTuning& tune = *m_state->Tune();
    // The larger cosine is the stricter limit: with 0.7 and 0.5, a normal z of 0.6 is refused.
    if (hit.normal.z < std::max(tune.floorSlopeCosine, tune.superJumpSlopeCosine))
        return false;
    if (vyk::CollisionAttr::TestKeyword(hit.primAttribute, vyk::Symbol::FromText("SuperjumpUntargetable")) ||
        vyk::CollisionAttr::TestKeyword(hit.primAttribute, vyk::Symbol::FromText("Water")))
        return false;
    Creature* owner = Creature::AsCreature(hit.collideable);
    IsPlatformMsg platform;
    // Handling the message is itself the answer: a creature whose HandleMsg returns true here
    // counts as a platform.
    return !(owner && owner->HandleMsg(platform));
}

// Records a refusal without ending the search. A later reason replaces the text, so the debug
// display shows the last one given.
void SuperJumpBehavior::Block(const char* why)
{
    blocked = true;
    searchText = vyk::String::FromText(why);
}

// Works out this frame's target and whether a jump to it is allowed. The state starts unblocked
// and the checks may block it; a later check that passes does not lift an earlier refusal. The
// target is still adjusted when blocked, so the markers have a sensible place to stand.
void SuperJumpBehavior::FindTarget(float t, float* yawDelta)
{
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::Vec3 from = player->Position();
    blocked = false;
    searchText = vyk::String();

    // 1 to 3: the aimed point on its ground.
    const vyk::Vec3 candidate = AimFromStick(t, yawDelta);
    vyk::Vec3 ground = candidate;
    int32_t g = ProbeGround(candidate, tune.superJumpProbeLift, &ground);
    if (g == kNoGround) {
        // Just past an edge the ground is looked for once more from higher up, so that the last grounded
        // point stays in view.
        if (lastGroundResult == kNoGround ||
            ProbeGround(candidate, kRegroundLift * tune.superJumpProbeLift, &ground) == kNoGround)
            ground = candidate;
        Block("no surface");
    } else if (g == kRefusedGround) {
        // Refused ground lower than the player is shown at the player's height.
        ground.z = std::max(ground.z, from.z);
        Block("untargetable surface");
    }
    lastGroundResult = g;
    target = ground;

    // 4 and 5: the flight's path.
    const int32_t path = TestTrajectory();
    switch (path) {
    case kPathRefused:
        break;
    case kPathClear:
        wallTimer = 0.0f;
        break;
    case kPathFloor:
        wallTimer = 0.0f;
        // With no ground under the aimed point, the floor the flight ran into is the best place to
        // show the target. The jump stays blocked all the same.
        if (g == kNoGround)
            target = wallPoint;
        Block("blocked by floor");
        break;
    case kPathCeiling:
        wallTimer = 0.0f;
        Block("blocked by ceiling");
        break;
    case kPathImbedded:
        wallTimer = 0.0f;
        Block("blocked by imbedding");
        break;
    case kPathWall: {
        wallTimer += t;
        const vyk::Vec3 ahead = HorizontalDirection(from, target);
        // A wall nearer than the shortest jump leaves no valid landing in front of it, so the
        // target is held at the minimum distance and refused.
        if ((wallPoint - from).LengthXY() < tune.superJumpMinDistance) {
            target = from + ahead * tune.superJumpMinDistance;
            Block("blocked by close wall");
            break;
        }
        // During the delay the target drops to the ground at the wall's foot. If that ground is
        // accepted, this step adds no refusal and the player can jump up to the wall.
        if (wallTimer <= tune.wallSlideDelay) {
            vyk::Vec3 below = wallPoint;
            switch (ProbeGround(wallPoint, tune.superJumpProbeLift, &below)) {
            case kNoGround:
                Block("blocked by wall, no surface");
                break;
            case kGround:
                target = below;
                break;
            case kRefusedGround:
                Block("blocked by wall, untargetable surface");
                break;
            default:
                DebugPrint("Superjump error looking for target surface");
                break;
            }
            break;
        }
        // Held against the wall for long enough, the target slides past it where the ground beyond is
        // accepted and its flight clear.
        const vyk::Vec3 wall = wallPoint;
        // The step is measured from the wall point along the player's direction to the target, so
        // a longer wallSlideStep clears a thicker wall.
        vyk::Vec3 beyond = wall + ahead * tune.wallSlideStep;
        if (ProbeGround(beyond, tune.superJumpProbeLift, &beyond) == kGround) {
            target = beyond;
            // This second test overwrites the arc and, when it meets something, wallPoint. That is
            // why the wall's position was copied beforehand and is put back if the slide fails.
            if (TestTrajectory() == kPathClear)
                break;
            blocked = false;
        }
        wallPoint = wall;
        target = wall;
        Block("blocked by wall");
        break;
    }
    default:
        DebugPrint("illegal path test result %d in superjump\n", path);
        break;
    }

    // 6 to 8.
    if (!blocked)
        TestRoom(tune.superJumpLosLift);
    // The flag is kept in step with the blocked state on every search, and a blocked target is not
    // shown below the player.
    if (blocked) {
        m_state->flags |= MalrekState::SuperJumpBlocked;
        target.z = std::max(target.z, from.z);
    } else {
        m_state->flags &= ~uint32_t(MalrekState::SuperJumpBlocked);
    }
    // Uses the result of the first path test, so a target that had to be moved by a wall neither
    // keeps nor gains a snapped creature, even if the slide beyond it succeeded.
    if (path != kPathClear)
        targetCreature.Set(nullptr);
    else
        FindTargetCreature(t);
}

// Solves the arc to the current target and sweeps it. A kPathRefused result means the launch
// itself was ruled out before any sweep and has already been blocked with its reason.
int32_t SuperJumpBehavior::TestTrajectory()
{
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::Vec3 from = GetPlayer()->Position();
    const vyk::Vec3 offset = target - from;
    const float length = offset.Length();
    // Offset z over length is the sine of the slope to the target: 300 across and 400 down gives
    // -0.8. Past the limit, the target is brought back to the player's height.
    if (length > 0.0f && offset.z / length < kMaxDownward) {
        target.z = from.z;
        Block("too much downward elevation");
        return kPathRefused;
    }
    // A target straight above or below the player has no arc; it is refused as a launch that cannot rise.
    if (!SolveArc(from, target, tune.superJumpSpeed, tune.superJumpRise, &arc) || arc.launchVelocity.z <= 0.0f) {
        Block("launch velocity is downward");
        return kPathRefused;
    }
    return TestPath(arc, kPathMask, targetCreature.Get(), &wallPoint);
}

float SuperJumpBehavior::LandingRoomRadius(const MalrekTuning& tune)
{
    // A function-local static is initialised on the first call only, so the radius stays at the
    // value tuned then, whatever is passed later.
    static const float radius = tune.landingRoomRadius;
    return radius;
}

// Checks sight from the player to the target, then looks for ground at points on a circle around
// the target. Failures reach FindTarget through Block, not through the return value, which it
// ignores.
bool SuperJumpBehavior::TestRoom(float lift)
{
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::Vec3 raise{0.0f, 0.0f, lift};
    vyk::Vec3 end = target + raise;
    vyk::ProbeResult hit;
    hit.Clear();
    if (vyk::ProbeLine(player->Position() + raise, &end, player, &hit, kSightMask, kProbeOption)) {
        Block("no line of sight");
        return false;
    }
    const float radius = LandingRoomRadius(tune);
    // A normal's z above 1 would leave no slope to allow for.
    const float m = std::min(tune.floorSlopeCosine, 1.0f);
    if (m <= 0.0f)
        return true;
    // This is the radius times the tangent of the steepest allowed floor, the most such a floor
    // can rise or fall across the circle. With radius 50 and cosine 0.8 it is 50 * 0.6 / 0.8 =
    // 37.5, so each probe runs from 37.5 above the target to 37.5 below.
    const float k = radius * std::sqrt(1.0f - m * m) / m;
    const int32_t n = tune.landingRoomProbes;
    for (int32_t i = 0; i < n; ++i) {
        const float angle = kFullTurn * float(i) / float(n);
        const vyk::Vec3 at = target + vyk::Vec3{radius * std::cos(angle), radius * std::sin(angle), 0.0f};
        vyk::Vec3 below = at - vyk::Vec3{0.0f, 0.0f, k};
        hit.Clear();
        // Here a hit is what is wanted: one point without ground at an allowed height is enough to
        // refuse the landing.
        if (!vyk::ProbeLine(at + vyk::Vec3{0.0f, 0.0f, k}, &below, player, &hit, kRoomMask, kProbeOption)) {
            Block("not enough room to land");
            return false;
        }
    }
    return true;
}

// The creature has to agree to be targeted, and its reported state must not be among the
// untargetable ones.
bool SuperJumpBehavior::IsSuperjumpTargetableCreature(Creature* creature, Creature* player)
{
    IsSuperjumpTargetableMsg ask;
    ask.player = player;
    creature->HandleMsg(ask);
    if (!ask.answer)
        return false;
    CreatureStateMsg state;
    creature->HandleMsg(state);
    return std::find(std::begin(kUntargetableStates), std::end(kUntargetableStates), state.state) ==
           std::end(kUntargetableStates);
}

// Keeps or picks the creature the aim snaps to. It records the choice alone; FollowTargetCreature
// moves the target onto it on the next frame.
void SuperJumpBehavior::FindTargetCreature(float t)
{
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::Vec3 from = player->Position();
    auto inBand = [&](Creature* creature) {
        const float distance = (creature->Position() - from).LengthXY();
        return distance >= tune.superJumpMinDistance && distance <= tune.superJumpMaxDistance;
    };
    // The held creature is checked before the timer, so one that leaves the distance band or stops
    // being targetable is dropped at once, even while a new search still has to wait.
    retargetTimer -= t;
    if (Creature* snapped = targetCreature.Get())
        if (!inBand(snapped) || !IsSuperjumpTargetableCreature(snapped, player))
            targetCreature.Set(nullptr);
    if (retargetTimer > 0.0f)
        return;
    CreatureSensor* sensor = m_state->Sensor();
    if (!sensor)
        return;
    Creature* best = nullptr;
    float bestDistance = 0.0f;
    for (const CreatureSensor::Sensed& sensed : sensor->InRange()) {
        Creature* creature = sensed.creature.Get();
        if (!creature || creature == player || !inBand(creature) || !IsSuperjumpTargetableCreature(creature, player))
            continue;
        const float distance = (creature->Position() - target).Length();
        // Closeness is measured from the target, not from the player, so the creature nearest to
        // where the player is aiming wins.
        if (!best || distance < bestDistance) {
            best = creature;
            bestDistance = distance;
        }
    }
    if (!best || bestDistance >= kSnapRange)
        return;
    // Sweeps from the target to the creature at two heights. Meeting nothing or the creature
    // itself is fine; anything else in between, at either height, cancels the snap.
    for (const float lift : {kSnapSweepLow, kSnapSweepHigh}) {
        const vyk::Vec3 raise{0.0f, 0.0f, lift};
        vyk::Vec3 end = best->Position() + raise;
        vyk::ProbeResult hit;
        hit.Clear();
        if (vyk::ProbeSweptSphere(target + raise, &end, kSnapSweepRadius, player, &hit, kSnapMask, kProbeOption) &&
            Creature::AsCreature(hit.collideable) != best)
            return;
    }
    targetCreature.Set(best);
    retargetTimer = retargetStart = tune.creatureRetargetDelay;
}

// Holds the target on the snapped creature and turns the player to face it. With the stick at rest
// the hold time is renewed every frame; a pushed stick lets it run down until the creature is
// released.
void SuperJumpBehavior::FollowTargetCreature(float t)
{
    Creature* player = GetPlayer();
    Creature* snapped = targetCreature.Get();
    target = snapped->Position() + vyk::Vec3{0.0f, 0.0f, m_state->Tune()->creatureTargetRise};
    const vyk::Vec3 from = player->Position();
    // Directly above or below the creature there is no direction to face, so the player's rotation
    // is left alone.
    if ((target - from).LengthXY() > 0.0f) {
        vyk::Vec3 rotation = player->Rotation();
        // atan2 returns values from minus half a turn to half a turn, so negative ones are
        // shifted: -1.5708 becomes 4.7124.
        rotation.z = std::atan2(target.y - from.y, target.x - from.x);
        if (rotation.z < 0.0f)
            rotation.z += kFullTurn;
        player->SetRotation(rotation);
    }
    if (m_state->stickDirection == MalrekState::kStickNone) {
        retargetTimer = kSnapHold;
        return;
    }
    retargetTimer -= t;
    if (retargetTimer <= 0.0f) {
        targetCreature.Set(nullptr);
        // The pause keeps FindTargetCreature from snapping straight back to the creature just
        // released.
        retargetTimer = kSnapPause;
    }
}

// Moves all existing markers together, including those UpdatePreview hides, so that whichever is
// shown next is already in place.
void SuperJumpBehavior::MoveMarkers(float t, float yawDelta)
{
    const MalrekTuning& tune = *m_state->Tune();
    const float spins[3] = {tune.markerASpin, tune.markerBSpin, tune.markerCSpin};
    Creature* snapped = targetCreature.Get();
    for (int32_t i = 0; i < 3; ++i) {
        Creature* marker = markers[i].Get();
        if (!marker)
            continue;
        vyk::Vec3 at = marker->Position();
        if (snapped) {
            at = snapped->Position();
        } else {
            // The markers follow the target across the ground at once but change height at a
            // limited speed. At 400 per second and a frame of 0.05 seconds, they climb or sink by
            // at most 20.
            const float drop = tune.markerDropSpeed * t;
            at = {target.x, target.y, at.z + std::clamp(target.z - at.z, -drop, drop)};
        }
        marker->SetPosition(at);
        vyk::Vec3 rotation = marker->Rotation();
        // Spins are in turns per second: 0.5 over 0.1 seconds adds 0.314 radians. The player's own
        // turn is added so that the markers swing round with the aim.
        rotation.z += spins[i] * kFullTurn * t + yawDelta;
        marker->SetRotation(rotation);
    }
    // The aura is started on a change alone, because calling this every frame would restart it
    // continually.
    if (blocked != wasBlocked)
        m_state->StartAura(blocked ? tune.blockedAura : tune.targetingAura);
}

// Creates just the markers that are absent and have a class name. UpdatePreview calls it every
// frame, so a marker that has disappeared is replaced.
void SuperJumpBehavior::SpawnMarkers()
{
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::String* classes[3] = {&tune.markerAClass, &tune.markerBClass, &tune.markerCClass};
    for (int32_t i = 0; i < 3; ++i)
        if (!markers[i].Get() && !classes[i]->IsEmpty())
            markers[i].Set(SpawnCreatureScaled(*classes[i], target, GetPlayer()->Rotation(), {1.0f, 1.0f, 1.0f},
                                               nullptr, vyk::String()));
}

void SuperJumpBehavior::UpdatePreview()
{
    if (m_state->animState == kStartAnim)
        return;
    SpawnMarkers();
    // Being blocked takes precedence over a snapped creature, so the snap marker appears only for
    // a jump that is allowed.
    const int32_t shown = blocked ? 1 : targetCreature.Get() ? 2 : 0;
    for (int32_t i = 0; i < 3; ++i)
        if (Creature* marker = markers[i].Get())
            marker->SetHidden(i != shown);

    const MalrekTuning& tune = *m_state->Tune();
    Creature* player = GetPlayer();
    SuperJumpArc preview;
    // The preview flies its own arc, slower and with a scaled rise. A slowdown of 2 halves the
    // speed and so doubles the flight time; zero, a negative value or NaN gives no preview motion.
    if (!(tune.previewSlowdown > 0.0f) ||
        !SolveArc(player->Position(), target, tune.superJumpSpeed / tune.previewSlowdown,
                  tune.previewRiseScale * tune.superJumpRise, &preview))
        return;
    // Time runs on across frames and starts over once it passes the end of the arc, so the flyer
    // repeats the jump.
    previewTime += frameTime;
    if (previewTime > preview.flightTime)
        previewTime = 0.0f;
    vyk::Vec3 at = player->Position();
    vyk::Vec3 velocity = preview.launchVelocity;
    // The position is rebuilt from the player each frame instead of being advanced, because the
    // target, and with it the whole arc, may have moved since the last one.
    for (float t = 0.0f; t < previewTime; t += kPreviewStep) {
        const float step = std::min(kPreviewStep, previewTime - t);
        at += (velocity + preview.gravity * (step / 2.0f)) * step;
        velocity += preview.gravity * step;
    }
    if (Creature* flyer = previewFlyer.Get())
        flyer->SetPosition(at);
    if (previewEffect) {
        vyk::Matrix transform;
        transform.SetTranslation(at);
        previewEffect->SetTransform(transform);
    }
}

// Flying.

SuperJumpingBehavior::~SuperJumpingBehavior()
{
    Creature* player = GetPlayer();
    // If Init turned down its record, entered was not raised, so there is no blur, camera or gift
    // use to undo.
    if (!m_state || !player || !entered)
        return;
    SetFullScreenBlur(false);
    // HandleProcess lowers this flag when the flight runs to its end. Any other exit puts the
    // camera back, unless a cinematic has taken it, and tells the targeted creature that the
    // attack is off.
    if (interrupted) {
        if (restoreCamera)
            PlayerCameraLink::Get()->Follow(player, true);
        if (Creature* creature = targetCreature.Get()) {
            AttackStoppingMsg stopping;
            creature->HandleMsg(stopping);
        }
    } else {
        AnnounceEvent(kLandedEvent);
    }
    m_state->flags &= ~uint32_t(MalrekState::HeightHeld);
    DarkGift* jump = m_state->GetGift(kDarkGiftSuperJump);
    // The selected gift the flight used is finished as well, when it is another.
    if (DarkGift* selected = m_state->GetSelectedGift(); selected && selected != jump)
        selected->Finish();
    jump->Finish();
}

// Takes the launch from the init record, settles what the targeted creature wants, then starts the
// camera, blur and gifts. Movement itself waits for HandleProcess.
void SuperJumpingBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    // The size check has to come before the cast below, because a behaviour change may arrive
    // without a record or with a smaller one.
    if (PlayerInitDataSize(initData) < sizeof(SuperJumpInitData)) {
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
        return;
    }
    entered = true;
    const auto& record = *static_cast<const SuperJumpInitData*>(initData);
    target = record.target;
    arc = {record.launchVelocity, record.gravity, record.flightTime};
    timeLeft = record.flightTime;
    targetCreature.Set(record.targetCreature);
    vyk::Vec3 unused;
    // Decided once, before the creature is asked anything. It later determines whether the flight
    // may end in an attack instead of a landing.
    pathClear = TestPath(arc, kClearPathMask, targetCreature.Get(), &unused) == kPathClear;

    RequestAnimState(kFlightAnim);
    m_state->flags |= MalrekState::HeightHeld | MalrekState::KeepAirborne;
    m_state->movementState = 2;
    m_state->connectedPlatform.Set(nullptr);

    if (Creature* creature = targetCreature.Get()) {
        DarkGiftTriggerMsg trigger;
        trigger.player = player;
        trigger.gift = kDarkGiftSuperJump;
        // A creature that accepts the trigger is no longer something to strike. The flight drops
        // it, takes off the height FollowTargetCreature had added above it, and solves a new arc
        // to that lower point. Otherwise the creature is told that it is being targeted.
        if (creature->HandleMsg(trigger) && trigger.answer) {
            targetCreature.Set(nullptr);
            const MalrekTuning& tune = *m_state->Tune();
            target.z -= tune.creatureTargetRise;
            if (SolveArc(player->Position(), target, tune.superJumpSpeed, tune.superJumpRise, &arc))
                timeLeft = arc.flightTime;
        } else {
            ReactionMsg reaction;
            reaction.kind = kTargetedReaction;
            reaction.source = player;
            creature->HandleMsg(reaction);
        }
    }
    // Copied after the exchange with the creature, since that may have replaced the arc.
    velocity = arc.launchVelocity;

    PlayerCameraLink::Get()->BeginSuperJumpCamera(target);
    m_state->superJumpCameraWait = 1;
    SetFullScreenBlur(true);

    if (DarkGift* selected = m_state->GetSelectedGift())
        selected->Use();
    m_state->GetGift(kDarkGiftSuperJump)->Use();
    AnnounceEvent(kFlightEvent);
}

vyk::BehaviorCreator SuperJumpingBehavior::Kind()
{
    return &CreateSuperJumpingBehavior;
}

// Advances the flight by one frame after the camera's opening move has finished, and chooses the
// next behaviour when the time runs out.
void SuperJumpingBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* player = GetPlayer();
    if (!m_state || !player || !entered) {
        msg.dt = 0.0f;
        return;
    }
    m_state->flags |= MalrekState::HeightHeld | MalrekState::KeepAirborne;
    m_state->connectedPlatform.Set(nullptr);
    // The player hangs at the launch point and the frame's time is used up until the camera has no
    // transition left. The frame that notices this still does not move; flight begins on the next
    // one.
    if (m_state->superJumpCameraWait) {
        msg.dt = 0.0f;
        if (!PlayerCameraLink::Get()->HasTransition())
            m_state->superJumpCameraWait = 0;
        return;
    }
    // Limited to the time remaining, so a long frame does not carry the player beyond the end of
    // the arc.
    const float dt = std::min(msg.dt, timeLeft);
    timeLeft -= dt;
    elapsed += dt;
    Creature* creature = targetCreature.Get();
    const bool strike = creature && pathClear;
    // An attack takes over before the arc ends: with a lead of 0.3, it starts on the first frame
    // that leaves 0.3 seconds or less. A plain landing has no lead and uses the whole arc.
    const float lead = strike ? m_state->Tune()->attackLeadTime : 0.0f;
    if (timeLeft <= lead) {
        player->SetPosition(player->Position() + velocity * dt);
        // The unused part of the frame stays in the message instead of being swallowed by the
        // flight.
        msg.dt -= dt;
        if (strike)
            ChangeBehaviorNow(GetBehaviorCreator("b_superjumpattack"),
                              NewPlayerRecord<SuperJumpAttackInitData>(m_state, 0, creature));
        else
            ChangeBehaviorNow(GetBehaviorCreator("b_superjumpland"),
                              NewPlayerRecord<SuperJumpLandInitData>(m_state, 0, target));
        interrupted = false;
        return;
    }
    // The animation works on a copy holding the limited time, so what it consumes does not affect
    // the flight's own clock.
    vyk::ProcessMsg step = msg;
    step.dt = dt;
    float consumed = 0.0f;
    const vyk::Vec3 still;
    Animate(step, &consumed, false, &still, &still);
    msg.dt -= dt;
    // Position has to be advanced before velocity, because the half step of gravity assumes the
    // velocity at the start of the step. This matches the way TestPath walked the arc.
    player->SetPosition(player->Position() + (velocity + arc.gravity * (dt / 2.0f)) * dt);
    velocity += arc.gravity * dt;
    AnnounceEvent(kFlightEvent);
}

bool SuperJumpingBehavior::HandleCinematicStarting(CinematicStartingMsg&)
{
    // Keeps the destructor from making the camera follow the player again after Refollow has been
    // called here.
    restoreCamera = false;
    PlayerCameraLink::Get()->Refollow();
    ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
    return true;
}

// Landing.

void SuperJumpLandBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // A landing without a full record has nowhere valid to come from, so it goes straight to
    // b_ready.
    if (PlayerInitDataSize(initData) < sizeof(SuperJumpLandInitData)) {
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
        return;
    }
    RequestAnimState(kLandAnim);
    // The aiming destructor started this lock when aiming ended; starting it again here makes it
    // count from touchdown.
    LockLanding(*m_state);
    if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
        root->RestoreJumps();
    m_state->flags &= ~uint32_t(MalrekState::JumpStarted);
    PlayerCameraLink::Get()->LandSuperJumpCamera();
    m_state->superJumpCameraWait = 1;
}

vyk::BehaviorCreator SuperJumpLandBehavior::Kind()
{
    return &CreateSuperJumpLandBehavior;
}

// Plays the landing and leaves for b_superjumpend when the animation finishes. A running landing
// may also leave early.
void SuperJumpLandBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    float consumed = 0.0f;
    const int32_t result = Animate(msg, &consumed, true);
    msg.dt -= consumed;
    if (result & kAnimStateFinished) {
        ChangeBehaviorNow(GetBehaviorCreator("b_superjumpend"), nullptr);
        return;
    }
    // Other landing animations play to their end. The running one lasts only while the stick
    // points forward, and turns the player meanwhile; letting go or pushing elsewhere ends it at
    // once.
    if (m_state->animState != kRunLandAnim)
        return;
    if (m_state->stickDirection == MalrekState::kStickForward)
        TurnWithStick(m_state->Tune()->runTurnRate, consumed, false);
    else
        ChangeBehaviorNow(GetBehaviorCreator("b_superjumpend"), nullptr);
}

// Settling.

void SuperJumpEndBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // Starts the camera's way back, which HandleProcess then waits for.
    PlayerCameraLink::Get()->EndSuperJumpCamera();
    m_state->superJumpCameraWait = 1;
}

vyk::BehaviorCreator SuperJumpEndBehavior::Kind()
{
    return &CreateSuperJumpEndBehavior;
}

// Holds the player through the camera's return by using up each frame's time. When no transition
// is left, the wait mark is cleared before b_ready takes over, so it does not outlast the jump.
void SuperJumpEndBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    msg.dt = 0.0f;
    if (PlayerCameraLink::Get()->HasTransition())
        return;
    m_state->superJumpCameraWait = 0;
    ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

vyk::Behavior* CreateSuperJumpBehavior()
{
    return new (vyk::AllocKind::Behaviors) SuperJumpBehavior;
}

vyk::Behavior* CreateSuperJumpingBehavior()
{
    return new (vyk::AllocKind::Behaviors) SuperJumpingBehavior;
}

vyk::Behavior* CreateSuperJumpLandBehavior()
{
    return new (vyk::AllocKind::Behaviors) SuperJumpLandBehavior;
}

vyk::Behavior* CreateSuperJumpEndBehavior()
{
    return new (vyk::AllocKind::Behaviors) SuperJumpEndBehavior;
}

} // namespace malrek

/*
 * Shows a creature's camera node as a world transform, following either the creature's own
 * animation or a separately played copy of it, and tests whether the camera would see a bone. Both
 * ways share one path: ReadNode turns the node's values into the local matrix, and
 * GetWorldTransform combines it with the creature's transform. Instances register in a list of
 * plain pointers, so each takes itself out when destroyed, and the camera cuts the link to those
 * that outlive it. Free instances reach listeners through the camera, so they must stop before
 * that link is cut.
 */
#include "vykScene/camera/BoneCamera.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/runtime/BonePose.h"
#include "vykAnim/system/Animation.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/entity/PhysAnimEntity.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace {

using vyk::Matrix;
using vyk::Vec3;
using vyk::Vec4;

// A camera node's record: position, Euler angles in degrees, field of view.
constexpr int32_t kNodeValues = 7;
// The animation's first state machine reports its end with this bit of its step result.
constexpr uint32_t kFirstMachineEnded = 4;
// The field of a camera node's position channels in a reel.
constexpr uint8_t kPositionField = 7;
constexpr float kHitMarkerSize = 4.0f;
constexpr float kFirstSampleMarkerSize = 8.0f;

// Drawing needs a visible colour, both the helper and the camera-info flags set, and the flag that
// suppresses cameras clear.
bool DrawsProbes(const Vec4& colour)
{
    return colour.w != 0.0f && DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DrawHelperCreatures)
           && DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ShowCameraInfo)
           && !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DontDrawCameras);
}

Vec3 TranslationOf(const Matrix& m)
{
    Vec3 t;
    m.GetTranslation(&t);
    return t;
}

// One line test of a probe: from the bone to the camera position, the creature itself ignored.
bool LineIsClear(vyk::PhysAnimEntity* creature, const Vec3& from, const Vec3& to, const Vec4& colour, bool draw)
{
    // ProbeLine gets a copy it can change, so the line is still drawn to the full target while the
    // marker goes to the end it left.
    Vec3 end = to;
    vyk::ProbeResult result;
    const bool hit = vyk::ProbeLine(from, &end, creature, &result, BoneCameraInstance::kProbeMask,
                                    BoneCameraInstance::kProbeOptions);
    if (draw) {
        vyk::DebugDraw::Line(from, to, colour);
        if (hit)
            vyk::DebugDraw::Marker(end, kHitMarkerSize, colour, 0.0f, false);
    }
    return !hit;
}

} // namespace

// Reads the clip the first state machine holds at this moment, so a track taken earlier does not
// follow a later state change. A null animation, one without state machines and a machine without
// a reel all give the empty track, which makes Probe use the default placement.
BoneCameraTrack BoneCameraTrack::Of(vyk::AnimationInst* animation)
{
    BoneCameraTrack track;
    auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(animation);
    const vyk::AnimStateMachine* first = machines ? machines->GetStateMachine(0) : nullptr;
    if (!first || !first->reel)
        return track;
    // The track only reads the reel; the count keeps it while a debug list remembers the track.
    track.reel = vyk::RefCountPtr<vyk::AnimReel>(const_cast<vyk::AnimReel*>(first->reel));
    track.start = first->in;
    track.duration = first->out - first->in;
    return track;
}

// The product is kept in m_lastWorld on each call, so there is a transform to hand out once the
// camera or its creature is gone.
void BoneCameraInstance::GetWorldTransform(Matrix* out)
{
    if (m_camera && m_camera->GetCreature())
        m_lastWorld.Multiply(*m_camera->GetCreature()->GetTransform(), local);
    *out = m_lastWorld;
}

bool BoneCameraInstance::Sample()
{
    if (!m_camera)
        return false;
    return BoneCamera::ReadNode(GetAnimation(), m_camera->NodeKey(), &local);
}

BoneCameraTrack BoneCameraInstance::Track()
{
    return BoneCameraTrack::Of(GetAnimation());
}

// Uses m_camera unchecked; Probe tests it before calling.
bool BoneCameraInstance::HasTrack(const BoneCameraTrack& track) const
{
    const uint16_t channelId = uint16_t(vyk::AttributeId(vyk::AttributeGroup::kGroup1, m_camera->NodeKey()));
    return track.reel && track.reel->FindChannel(channelId, kPositionField, 0) >= 0;
}

// Needs a track that passed HasTrack. The x value decides whether there is a position at all:
// without it the whole default position is used, while a missing y or z alone becomes 0.
Vec3 BoneCameraInstance::TrackPosition(const BoneCameraTrack& track, float time) const
{
    float values[kNodeValues];
    // Track time counts from the start of the clip, the reel's from its own start: time 0.5 in a
    // clip starting at 2 reads the reel at 2.5.
    vyk::ReadAttributes(vyk::AttributeGroup::kGroup1, m_camera->NodeKey(), track.reel.Get(), nullptr,
                        track.start + time, values);
    if (BoneCamera::HasNoValue(values[0]))
        return TranslationOf(m_camera->DefaultLocal());
    const auto valueOrZero = [](float value) { return BoneCamera::HasNoValue(value) ? 0.0f : value; };
    return {values[0], valueOrZero(values[1]), valueOrZero(values[2])};
}

bool BoneCameraInstance::Probe(vyk::PhysAnimEntity* creature, int32_t bone)
{
    // Alpha 0 turns drawing off whatever the debug flags say.
    return Probe(creature, bone, Track(), Vec4{0.0f, 0.0f, 0.0f, 0.0f});
}

bool BoneCameraInstance::Probe(vyk::PhysAnimEntity* creature, int32_t bone, const BoneCameraTrack& track,
                               const Vec4& colour)
{
    if (!m_camera || !creature || !m_camera->GetCreature())
        return false;
    // The creature's transform and the bone position are read once, so the whole track is tested
    // against the pose of this moment, not against where the creature will be later.
    const Matrix& world = *m_camera->GetCreature()->GetTransform();
    const Vec3 from = creature->GetBonePosition(int16_t(bone), false);
    const bool draw = DrawsProbes(colour);
    Vec3 camera;
    // One line from the default position stands for the whole track when there is nothing to
    // sample.
    if (!IsAnimated() || !HasTrack(track)) {
        world.Transform(&camera, TranslationOf(m_camera->DefaultLocal()));
        if (draw)
            vyk::DebugDraw::Marker(camera, kFirstSampleMarkerSize, colour, 0.0f, false);
        return LineIsClear(creature, from, camera, colour, draw);
    }
    Vec3 previous;
    // The end is tested before time advances, so a duration of 0 still gets one line.
    for (float time = 0.0f;;) {
        world.Transform(&camera, TrackPosition(track, time));
        if (draw) {
            if (time == 0.0f) {
                vyk::DebugDraw::Marker(camera, kFirstSampleMarkerSize, colour, 0.0f, false);
                if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
                    device->PrintAtWorld(camera, colour, "%d", m_camera->Index());
            } else {
                vyk::DebugDraw::Line(previous, camera, colour);
            }
        }
        if (!LineIsClear(creature, from, camera, colour, draw))
            return false;
        if (time >= track.duration)
            return true;
        previous = camera;
        const float next = time + kProbeStep;
        // Makes the last sample fall exactly on the end and avoids a tiny final step. A duration
        // of 1.2 samples 0, 0.5, 1.0 and 1.2; with 1.03 the step to 1.0 passes 0.98 and goes to
        // 1.03 at once.
        time = next > track.duration - kProbeEndSnap ? track.duration : next;
    }
}

BoneCameraMainInstance::BoneCameraMainInstance(BoneCamera* camera) : BoneCameraInstance(camera)
{
    local = camera->DefaultLocal();
    camera->AddInstance(this);
}

// The camera's list does not count its entries, so a destroyed instance must not stay in it. After
// ForgetCamera there is no list left to leave.
BoneCameraMainInstance::~BoneCameraMainInstance()
{
    if (m_camera)
        m_camera->RemoveInstance(this);
}

vyk::AnimationInst* BoneCameraMainInstance::GetAnimation()
{
    return m_camera && m_camera->GetCreature() ? m_camera->GetCreature()->GetAnimationInst() : nullptr;
}

// Sample leaves local unchanged when it fails, so without this fallback the camera would stay at
// its last animated placement.
void BoneCameraMainInstance::Refresh()
{
    if (!Sample() && m_camera)
        local = m_camera->DefaultLocal();
}

// Without a creature or an animation resource m_animation stays null, and Run then shows the
// default placement and ends at once.
BoneCameraFreeInstance::BoneCameraFreeInstance(BoneCamera* camera) : BoneCameraInstance(camera)
{
    local = camera->DefaultLocal();
    vyk::PhysAnimEntity* creature = camera->GetCreature();
    vyk::AnimationInst* own = creature ? creature->GetAnimationInst() : nullptr;
    if (vyk::Animation* resource = own ? own->GetAnimation() : nullptr)
        m_animation.reset(resource->CreateInstance(creature->GetModelInstance().GetSkeleton()));
    camera->AddInstance(this);
}

BoneCameraFreeInstance::~BoneCameraFreeInstance()
{
    // Done while m_camera and m_animation still exist, since Stop tells the listeners and resets
    // the animation state.
    if (!IsStopped())
        Stop();
    if (m_camera)
        m_camera->RemoveInstance(this);
}

// After Detach there is no camera and nobody is told.
void BoneCameraFreeInstance::Tell(void (BoneCameraListener::*notification)(BoneCamera*))
{
    if (m_camera)
        m_camera->Notify(notification, m_camera);
}

void BoneCameraFreeInstance::ChangeAnimState(const vyk::String& name, bool blend)
{
    if (!m_camera)
        return;
    if (name.IsEmpty()) {
        stateName = vyk::String();
    } else {
        // -2 fails the test below just as any negative state does, so a missing animation is
        // reported like an unknown state.
        const int32_t state = m_animation ? m_animation->FindState(vyk::Symbol::FromString(name)) : -2;
        bool accepted = false;
        if (state >= 0)
            accepted = (blend ? m_animation->RequestState(state, nullptr, 0)
                              : m_animation->RequestStateQuiet(state, nullptr, 0)) != 0;
        if (accepted) {
            stateName = name;
        } else {
            vyk::PhysAnimEntity* creature = m_camera->GetCreature();
            DebugPrint("BoneCameraFreeInstance.ChangeAnimState: cannot change to animation state '%s' of creature "
                       "'%s' for bone camera %d\n",
                       name.CText(), creature ? creature->GetName().CText() : "", m_camera->Index());
            // Stop passes stateName itself as name, so name must not be read after this
            // assignment; the message above comes first for that reason.
            stateName = vyk::String();
        }
    }
    // Moves no time but samples the node, so local shows the new state before the next real step.
    Run(0.0f);
}

// Asks the animation, not stateName, because the machine may have moved on to another state since
// the last request.
vyk::String BoneCameraFreeInstance::GetAnimStateName()
{
    if (stateName.IsEmpty() || !m_animation)
        return vyk::String();
    return vyk::String::FromText(m_animation->GetStateName(0));
}

void BoneCameraFreeInstance::SampleOrDefault()
{
    if (!Sample() && m_camera)
        local = m_camera->DefaultLocal();
}

// Plays dt, and if the animation stops short of it, runs the rest by calling itself. While paused
// or stopped the step becomes 0, so the node is still sampled but no time is played.
void BoneCameraFreeInstance::Run(float dt)
{
    if (!IsPlaying())
        dt = 0.0f;
    float remainder;
    bool ended = false;
    if (m_animation) {
        remainder = dt;
        // Advance leaves in remainder the part of the step it did not play.
        ended = (m_animation->Advance(remainder, nullptr, nullptr) & kFirstMachineEnded) != 0;
        SampleOrDefault();
        if (IsStopped() || HasEnded()) {
            time += remainder;
            return;
        }
        // Only the part played counts: a step of 0.5 with 0.2 left over adds 0.3, and the 0.2 is
        // run again below.
        time += dt - remainder;
        if (ended) {
            // Set before the listeners are called, so they can read the end time.
            endTime = time;
            Tell(&BoneCameraListener::Ended);
        }
    } else {
        if (m_camera)
            local = m_camera->DefaultLocal();
        if (IsStopped() || HasEnded()) {
            time += dt;
            return;
        }
        // With no animation to play, the end comes at the current time and the whole step is left
        // over.
        endTime = time;
        Tell(&BoneCameraListener::Ended);
        remainder = dt;
        ended = true;
    }
    // A step that moved nothing and reached no end would move nothing again.
    if (remainder > kRemainderFloor && (ended || remainder < dt))
        Run(remainder);
}

// Also restarts an instance that is playing or paused: Stop puts the animation back into its
// state, and listeners hear of the stop before the new start.
void BoneCameraFreeInstance::Play()
{
    if (!m_camera)
        return;
    if (!IsStopped())
        Stop();
    playState = kPlaying;
    Tell(&BoneCameraListener::Started);
}

void BoneCameraFreeInstance::Stop()
{
    if (IsStopped())
        return;
    // An instance that has reached its end reports Ended here, one cut short reports Stopped.
    Tell(HasEnded() ? &BoneCameraListener::Ended : &BoneCameraListener::Stopped);
    // Stopped first, so that the restart's Run moves no time and tells nobody.
    vyk::Playable::Stop();
    ChangeAnimState(stateName, false);
}

// Stop has to come before m_camera is cleared, because both Tell and ChangeAnimState do nothing
// without a camera.
void BoneCameraFreeInstance::Detach()
{
    Stop();
    if (m_camera)
        m_camera->RemoveInstance(this);
    m_camera = nullptr;
}

// The node key joins kind and index by bits: index 3 gives 0x1003, and the highest index, 64,
// gives 0x1040.
BoneCamera::BoneCamera(vyk::PhysAnimEntity* creature, int32_t index)
    : m_creature(creature), m_index(index), m_nodeKey(kNodeKind | uint32_t(index))
{
    // Must precede the main instance, whose constructor copies the default placement.
    if (!ReadNode(creature ? creature->GetAnimationInst() : nullptr, m_nodeKey, &m_defaultLocal))
        m_defaultLocal.SetIdentity();
    m_mainInstance = vyk::RefCountPtr<BoneCameraMainInstance>(new BoneCameraMainInstance(this));
}

BoneCamera::~BoneCamera()
{
    // Detach removes the instance from m_instances, so the loop runs over a copy.
    vyk::Array<BoneCameraInstance*> instances = m_instances;
    for (BoneCameraInstance* instance : instances) {
        if (auto* free = dynamic_cast<BoneCameraFreeInstance*>(instance))
            free->Detach();
    }
    // Someone else may still hold the main instance. Clearing its camera first keeps its
    // destructor from calling into a camera that no longer exists.
    if (m_mainInstance)
        m_mainInstance->ForgetCamera();
    m_instances.Clear();
    m_mainInstance = vyk::RefCountPtr<BoneCameraMainInstance>();
    // Last, so that the listeners still hear the free instances being stopped above.
    RemoveAllListeners();
}

void BoneCamera::Update()
{
    if (m_mainInstance)
        m_mainInstance->Refresh();
}

// Only sets the state; nothing plays until the caller calls Play.
BoneCameraFreeInstance* BoneCamera::CreateFreeInstance(const vyk::String& stateName)
{
    auto* instance = new BoneCameraFreeInstance(this);
    instance->ChangeAnimState(stateName, false);
    return instance;
}

void BoneCamera::AddInstance(BoneCameraInstance* instance)
{
    m_instances.Add(instance);
}

void BoneCamera::RemoveInstance(BoneCameraInstance* instance)
{
    m_instances.RemoveEvery(instance);
}

bool BoneCamera::HasInstance(const BoneCameraInstance* instance) const
{
    for (const BoneCameraInstance* held : m_instances) {
        if (held == instance)
            return true;
    }
    return false;
}

// Writes out only on success, which Sample relies on to keep the old placement. The loop covers
// position and angles and leaves out the seventh value, which the matrix does not use.
bool BoneCamera::ReadNode(vyk::AnimationInst* animation, uint32_t key, Matrix* out)
{
    float values[kNodeValues];
    if (!animation || !animation->GetGroup1Attributes(key, values) || HasNoValue(values[0]))
        return false;
    for (int32_t i = 1; i < 6; ++i) {
        if (HasNoValue(values[i]))
            values[i] = 0.0f;
    }
    const Vec3 angles{values[3] * kRadiansPerDegree, values[4] * kRadiansPerDegree, values[5] * kRadiansPerDegree};
    out->SetEulerTranslation(angles, {values[0], values[1], values[2]});
    return true;
}

// A value of -999998.5 is 0.5 away and counts as missing, while -999997 is 2 away and counts as a
// real value.
bool BoneCamera::HasNoValue(float value)
{
    return std::fabs(value - kNoValue) < kNoValueTolerance;
}

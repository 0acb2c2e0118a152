/*
 * Works out the game camera's view at each end-of-tick message and writes it, shaken, to the
 * camera creature and the sound listener. Update steps the follow camera and the shake, then lets
 * the current mode set the shared matrix; in held mode the matrix stays as it was. Starting an
 * exported, bone or follow shot first ends a running exported or bone shot and takes back a lent
 * setup. A transition blends from the last matrix to the new shot, and time left over when a blend
 * or shot ends is passed to a nested Update for what comes next.
 */
#include "game/camera/GameCamera.h"

#include "game/camera/exported/ExportedCamera.h"
#include "game/camera/exported/ExportedCameraInstance.h"
#include "game/camera/exported/PlayingExportedCamera.h"
#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/transition/RunwayCameraTransition.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSound/core/Listener.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Geometry.h"
#include "vykSys/math/Random.h"

#include <cstring>
#include <numbers>

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;
// Scales a random word into [0, 1).
constexpr float kWordScale = 2.3283064e-10f;

// The colours the tried bone cameras of a set are drawn in, in turn: green, yellow, magenta, cyan.
constexpr vyk::Vec4 kDebugColours[] = {
    {0.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 1.0f, 1.0f},
    {0.0f, 1.0f, 1.0f, 1.0f},
};
constexpr int32_t kDebugColourCount = int32_t(sizeof kDebugColours / sizeof kDebugColours[0]);

// Compares names, not pointers, so a setup and its replacement under the same name count as one. A
// null on either side is no match.
bool SameName(const CameraSetup* a, const CameraSetup* b)
{
    return a && b && a->name == b->name;
}

} // namespace

GameCamera::Shake::Shake()
{
    start = target = current = CameraShakeInfo{1, 0.0f, 0.0f, 0.0f};
    // A random angle within a full turn, so that shakes do not all set off in the same direction.
    phase = float(vyk::GlobalRandom.Next()) * kTwoPi * kWordScale;
}

void GameCamera::Shake::Interpolate()
{
    // The share is linear in time and needs a duration other than 0. Going from amplitude 2 to 6
    // over a duration of 4, time 1 gives share 0.25 and amplitude 3.
    const float share = time / duration;
    current.amplitude = start.amplitude + share * (target.amplitude - start.amplitude);
    current.parameter2 = start.parameter2 + share * (target.parameter2 - start.parameter2);
}

GameCamera::GameCamera()
    : m_followCamera(std::make_unique<FollowingCreatureCameraImpl>()), m_listener(std::make_unique<vyk::Listener>())
{
    m_defaultSetup = ::new (vyk::AllocKind::Camera) CameraSetup(vyk::String::FromText("default"));
    if (Load(kScriptPath, this))
        GetScript()->InvokeSetup();
}

GameCamera::~GameCamera()
{
    m_triedBoneCameras.Clear();
    m_debugColour = 0;
    // Ends the shot through Finish, so that whoever still holds the playing camera's handle learns
    // that it is over.
    StopExportedShot();
    m_boneInstance.Release();
    // Others may share the transition, as a super-jump path does with its own, so it is marked as
    // stopped before this reference goes.
    if (m_transition)
        m_transition->running = false;
    m_transition.Release();
    m_superJumpPath.Release();
    m_boneCameraSets.Clear();
    // The current slot and the follow camera let go of their setups before the map that holds them
    // is cleared.
    m_currentSetup = nullptr;
    m_followCamera->SetSetup(nullptr);
    m_setups.Clear();
    m_defaultSetup.Release();
    m_listener.reset();
    m_followCamera.reset();
    Unload();
}

vyk::Behavior* CreateGameCamera()
{
    return new (vyk::AllocKind::Behaviors) GameCamera;
}

Creature* GameCamera::Own() const
{
    return static_cast<Creature*>(GetCreature());
}

void GameCamera::Init(const void*)
{
    // Without this subscription the end-of-tick handler gets no messages and the view is not
    // updated by the tick.
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        if (Creature* creature = Own())
            tick->SubscribeCreatureToMsg(vyk::CreatureTick::EndOfTickProcessMsgName(), creature);
}

bool GameCamera::HandleDraw(vyk::DrawMsg&)
{
    return DrawDebug();
}

void GameCamera::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg)
{
    Update(msg.dt);
}

bool GameCamera::HandlePreResetAllCreatures(vyk::PreResetAllCreaturesMsg&)
{
    Reset();
    return true;
}

// The follow camera takes the new setup only while it uses the current one. If a lent setup of
// another name is in use there, just the current slot changes, and RestoreLentSetup hands the new
// one over later.
void GameCamera::MakeCurrent(CameraSetup* setup)
{
    CameraSetup* used = m_followCamera->GetSetup();
    // Both null counts as the same: the first setup made current goes to the follow camera.
    if (used == m_currentSetup || SameName(used, m_currentSetup))
        m_followCamera->SetSetup(setup);
    m_currentSetup = setup;
}

void GameCamera::AddSetup(CameraSetup* setup)
{
    if (!setup)
        return;
    // Holds a reference across the Erase below, so that adding a setup that is already in the map
    // does not destroy it.
    vyk::RefCountPtr<CameraSetup> added(setup);
    vyk::RefCountPtr<CameraSetup> temporary;
    const bool replacesCurrent = m_currentSetup && m_currentSetup->name == setup->name;
    if (replacesCurrent) {
        // A nameless copy stands in while the old setup is erased, so that neither the current
        // slot nor the follow camera is left pointing at a setup that is gone.
        temporary = ::new (vyk::AllocKind::Camera) CameraSetup(vyk::String(), *m_currentSetup);
        MakeCurrent(temporary.Get());
    }
    m_setups.Erase(setup->name);
    m_setups.Insert(setup->name, added);
    // If the follow camera took the copy, it now takes the new setup as well; a lent one stays in
    // place.
    if (replacesCurrent)
        MakeCurrent(setup);
}

CameraSetup* GameCamera::CreateSetup(const vyk::String& name)
{
    auto* setup = ::new (vyk::AllocKind::Camera) CameraSetup(name);
    AddSetup(setup);
    // The map holds the reference; the returned pointer stays good only until the setup is removed
    // or replaced, unless the caller takes a reference of its own.
    return setup;
}

CameraSetup* GameCamera::AddSetupCopy(const vyk::String& name, const CameraSetup& source)
{
    auto* setup = ::new (vyk::AllocKind::Camera) CameraSetup(name, source);
    AddSetup(setup);
    return setup;
}

CameraSetup* GameCamera::GetSetup(const vyk::String& name) const
{
    auto found = m_setups.Find(name);
    if (found == m_setups.end()) {
        DebugPrint("GameCamera.GetSetup: the requested setup '%s' is not found\n", name.CText());
        return nullptr;
    }
    return found->second.Get();
}

bool GameCamera::HasSetup(const vyk::String& name) const
{
    return m_setups.Contains(name);
}

void GameCamera::RemoveSetup(const vyk::String& name)
{
    // Taken out of use before the map lets go of it.
    if (m_currentSetup && m_currentSetup->name == name)
        MakeCurrent(nullptr);
    m_setups.Erase(name);
}

void GameCamera::RemoveAllSetups()
{
    MakeCurrent(nullptr);
    // MakeCurrent leaves a lent setup in the follow camera, so it is taken out here before the map
    // is cleared.
    if (m_followCamera->GetSetup())
        m_followCamera->SetSetup(nullptr);
    m_setups.Clear();
}

void GameCamera::RemoveAll()
{
    // A lent setup is forgotten with the rest: the follow camera is left without one.
    m_savedSetupName = vyk::String();
    RemoveAllSetups();
    RemoveAllBoneCameraSets();
}

void GameCamera::SetCurrentSetup(CameraSetup* setup)
{
    MakeCurrent(setup);
}

void GameCamera::SetCurrentSetupByName(const vyk::String& name)
{
    // An unknown name is logged, and its null is passed on, which leaves no current setup.
    MakeCurrent(GetSetup(name));
}

void GameCamera::LendSetup(CameraSetup* setup, const vyk::String& savedName)
{
    // Goes past MakeCurrent on purpose of the loan: the current slot keeps its setup, ready to be
    // given back.
    m_followCamera->SetSetup(setup);
    // RestoreLentSetup tests this name only for being empty, so it must not be empty if the loan
    // is to be undone.
    m_savedSetupName = savedName;
}

void GameCamera::StopExportedShot()
{
    if (!m_exportedInstance)
        return;
    // The instance goes before Finish is called, so a call that came back here during Finish would
    // return at the test above.
    m_exportedInstance.Release();
    if (m_playingExported)
        m_playingExported->Finish();
    m_playingExported.Release();
}

vyk::RefCountPtr<PlayingExportedCamera> GameCamera::PlayExportedCamera(ExportedCamera* camera)
{
    return StartExportedCamera(camera, vyk::String::FromText("default"), nullptr, nullptr);
}

vyk::RefCountPtr<PlayingExportedCamera> GameCamera::PlayExternalExportedCamera(ExportedCamera* camera,
                                                                               vyk::ExtAnim* externalAnimation)
{
    return StartExportedCamera(camera, vyk::String(), externalAnimation, nullptr);
}

vyk::RefCountPtr<PlayingExportedCamera> GameCamera::StartExportedCamera(ExportedCamera* camera,
                                                                        const vyk::String& stateName,
                                                                        vyk::ExtAnim* externalAnimation,
                                                                        CameraTransition* transition)
{
    // Holds the transition while the old shot is being stopped, in case nobody else has a
    // reference to it.
    vyk::RefCountPtr<CameraTransition> held(transition);
    // Tested before anything is stopped: a null camera leaves the running shot alone and gives
    // back an empty pointer.
    if (!camera)
        return {};
    StopExportedShot();
    m_boneInstance.Release();
    RestoreLentSetup();
    m_exportedInstance = externalAnimation ? camera->CreateExternalInstance(externalAnimation)
                                           : camera->CreateInstance(stateName);
    m_transition = held;
    // The shot is not played yet when there is a blend: UpdateExportedShot starts it once the
    // blend arrives. Without one it plays at once.
    if (m_transition)
        m_transition->Start(m_transform, 0.0f, m_exportedInstance->GetTransform(), 0.0f);
    else
        m_exportedInstance->Play();
    m_exportedInstance->SetLookAtBone(kFocusBone);
    m_playingExported = new PlayingExportedCamera(m_exportedInstance.Get());
    m_mode = kExportedCamera;
    return m_playingExported;
}

void GameCamera::UpdateExportedShot(float dt)
{
    if (!m_exportedInstance)
        return;
    if (m_transition) {
        float leftover;
        // Until the blend is done the view comes from the transition and the shot's own clock is
        // not run.
        if (StepTransition(dt, &leftover)) {
            m_exportedInstance->Play();
            Update(leftover);
        }
        return;
    }
    m_exportedInstance->Run(dt);
    m_transform = m_exportedInstance->GetTransform();
    if (!m_exportedInstance->HasEnded())
        return;
    // The time by which the tick overran the shot: an end at 2.0 reached at 2.03 leaves 0.03 for
    // the nested Update.
    const float leftover = m_exportedInstance->GetTime() - m_exportedInstance->GetEndTime();
    m_exportedInstance.Release();
    // Moved to a local so that both members are empty by the time Finish runs, and whatever it
    // sets off finds no exported shot playing.
    vyk::RefCountPtr<PlayingExportedCamera> finished = m_playingExported;
    m_playingExported.Release();
    if (finished)
        finished->Finish();
    m_mode = kHeld;
    Update(leftover);
}

void GameCamera::RestoreLentSetup()
{
    if (m_savedSetupName.IsEmpty())
        return;
    // Gives back the setup that is current now, which may differ from the one in use when the loan
    // began.
    m_followCamera->SetSetup(m_currentSetup);
    m_savedSetupName = vyk::String();
}

void GameCamera::ForgetTriedBoneCameras(Creature* newFocus)
{
    // The tried cameras belong to the old focus. This has to run before the focus is changed, or
    // the two would compare equal and the list would stay.
    if (newFocus != m_focusCreature.Get())
        m_triedBoneCameras.Clear();
}

void GameCamera::Follow(Creature* creature, bool fromZero, CameraTransition* transition)
{
    vyk::RefCountPtr<CameraTransition> held(transition);
    StopExportedShot();
    m_boneInstance.Release();
    RestoreLentSetup();
    ForgetTriedBoneCameras(creature);
    m_focusCreature.Set(creature);
    if (!creature) {
        // Following nobody keeps the last view standing still.
        m_mode = kHeld;
        return;
    }
    // The player's root behaviour is found here once the player's behaviours exist.
    m_playerRoot = nullptr;
    m_followCamera->Follow(creature, fromZero);
    // A step of no time puts the follow camera in place, so the transition below has a matrix to
    // aim for.
    m_followCamera->Update(0.0f);
    m_transition = held;
    if (m_transition)
        m_transition->Start(m_transform, 0.0f, *m_followCamera->GetTransform(), 0.0f);
    m_mode = kFollow;
}

void GameCamera::HoldTransform(const vyk::Matrix& transform)
{
    // Stops the running shots and switches to held mode, in which nothing overwrites the matrix
    // set next; the following Update brings it to the camera creature.
    Follow(nullptr, false, nullptr);
    m_transform = transform;
}

void GameCamera::ResumeFollow()
{
    m_superJumpPath.Release();
    m_charmListener.Set(nullptr);
    m_charmStage = 0;
    if (m_transition)
        m_transition->running = false;
    Refollow();
}

void GameCamera::AttachFollowCamera(Creature* creature)
{
    ForgetTriedBoneCameras(creature);
    m_focusCreature.Set(creature);
    m_playerRoot = nullptr;
    m_followCamera->Follow(creature, false);
    // The follow camera keeps tracking the creature through Update, while the view itself stays
    // where it is.
    m_mode = kHeld;
}

bool GameCamera::IsShaking() const
{
    // Current and target both count, so a shake that is still rising from 0 or fading towards 0 is
    // reported as one.
    return m_shake.current.amplitude != 0.0f || m_shake.current.parameter2 != 0.0f ||
           m_shake.target.amplitude != 0.0f || m_shake.target.parameter2 != 0.0f;
}

void GameCamera::SetShake(const CameraShakeInfo& value)
{
    // The new shake blends from the present strength, so replacing one that is running makes no
    // jump. A duration of 0 skips the blend.
    m_shake.start = m_shake.current;
    m_shake.target = value;
    m_shake.duration = value.duration;
    if (value.duration == 0.0f)
        m_shake.current = value;
    // Reset together with the time: if stepTime kept its old value, the loop in Update would make
    // no steps until the new time had caught up with it.
    m_shake.stepTime = 0.0f;
    m_shake.time = 0.0f;
}

void GameCamera::Update(float dt)
{
    // Run in every mode, so that the follow camera is up to date whenever the view returns to it.
    m_followCamera->Update(dt);

    m_shake.SetTime(m_shake.time + dt);
    // The shake moves in fixed steps whatever the tick's length: after 2.5 steps' worth of time
    // two are made and the half is carried over.
    while (m_shake.time - m_shake.stepTime >= kShakeStep) {
        m_shake.offset.Set(0.0f, 0.0f, m_shake.current.amplitude);
        const float turn = -kPi / 4.0f + float(vyk::GlobalRandom.Next()) * kWordScale * (kPi / 2.0f);
        // Half a turn plus up to 45 degrees either way throws each kick roughly opposite to the
        // last. From phase 0 a random share of 0.75 gives a turn of 22.5 degrees, so the new phase
        // is 202.5.
        m_shake.phase = m_shake.phase + kPi + turn;
        m_shake.offset.RotateX(m_shake.phase);
        m_shake.stepTime += kShakeStep;
    }

    switch (m_mode) {
    case kExportedCamera:
        UpdateExportedShot(dt);
        break;
    case kBoneCamera:
        UpdateBoneCamera(dt);
        break;
    case kFollow:
    case kSuperJump:
        UpdateFollowOrSuperJump(dt);
        break;
    case kLookAtFocus:
        UpdateLookAtFocus();
        break;
    case kCharmShot:
        UpdateCharmShot(dt);
        break;
    default:
        break;
    }
    // Also done in held mode, so a still view can shake.
    ApplyTransform(m_transform);
}

// Needs a transition to be set. It returns true just once, on the step that finishes the blend,
// and only then writes leftover: an elapsed time of 1.05 against a finish time of 1.0 gives 0.05.
bool GameCamera::StepTransition(float dt, float* leftover)
{
    m_transition->Step(dt);
    m_transform = m_transition->current;
    if (!m_transition->IsDone())
        return false;
    *leftover = m_transition->elapsed - m_transition->finishTime;
    m_transition->running = false;
    m_transition.Release();
    return true;
}

void GameCamera::UpdateFollowOrSuperJump(float dt)
{
    float leftover;
    if (m_transition) {
        // StepTransition has dropped the finished transition, so the nested Update takes one of
        // the branches below instead.
        if (StepTransition(dt, &leftover))
            Update(leftover);
    } else if (m_mode == kFollow) {
        m_transform = *m_followCamera->GetTransform();
    } else if (Creature* focus = m_focusCreature) {
        vyk::Vec3 eye;
        // The eye is read back from the matrix, so in a super jump the camera keeps its place and
        // only turns after the focus.
        m_transform.GetTranslation(&eye);
        vyk::MakeLookAtMatrix(m_transform, eye, focus->Position());
    }
}

void GameCamera::UpdateLookAtFocus()
{
    Creature* focus = m_focusCreature;
    if (!focus)
        return;
    // As in a super jump the eye stays put, but here the view is aimed at a bone rather than at
    // the creature's position.
    vyk::Vec3 eye;
    m_transform.GetTranslation(&eye);
    vyk::MakeLookAtMatrix(m_transform, eye, focus->GetBonePosition(kFocusBone, false));
}

void GameCamera::UpdateCharmShot(float dt)
{
    float leftover;
    if (!m_transition || !StepTransition(dt, &leftover))
        return;
    // Stage 0 ends the first flight and starts the second, closer one. Stage 1 ends that one, and
    // a blocked shot arrives with stage 2; both go over to following.
    if (m_charmStage == 0) {
        TellCharmListener();
        auto* closer = new RunwayCameraTransition;
        closer->acceleration = kCharmAcceleration;
        m_transition = closer;
        closer->Start(m_transform, 0.0f, CharmView(kCharmSecondDistance, 0.0f), 0.0f);
        m_charmStage = 1;
    } else {
        m_mode = kFollow;
        TellCharmListener();
    }
    Update(leftover);
}

// A charm shot that runs to its end tells the listener twice: after each of the two flights, or,
// when blocked, at its start and at its end.
void GameCamera::TellCharmListener()
{
    if (Creature* listener = m_charmListener) {
        ReadyCharmCameraListenerMsg ready;
        listener->HandleMsg(ready);
    }
}

vyk::Matrix GameCamera::CharmView(float distance, float drop) const
{
    vyk::Matrix view;
    // The view stands out along the frame's x axis and is turned half round to look back: a
    // distance of 200 and a drop of 30 put it at (200, 0, -30) in the charm frame. The frame is
    // fixed when the shot begins.
    view.SetEulerTranslation({0.0f, 0.0f, kPi}, {distance, 0.0f, -drop});
    vyk::Matrix placed = m_charmFrame;
    placed.PreMultiply(view);
    return placed;
}

void GameCamera::LookAtFocusBone(Creature* creature)
{
    StopExportedShot();
    m_boneInstance.Release();
    RestoreLentSetup();
    if (!creature) {
        m_mode = kHeld;
        return;
    }
    ForgetTriedBoneCameras(creature);
    m_focusCreature.Set(creature);
    m_mode = kLookAtFocus;
}

Creature* GameCamera::FindGroundArea(const vyk::Vec3& point) const
{
    // Probes straight down through the point, from a little above it, so that a point lying on or
    // just under the surface still finds its ground.
    const vyk::Vec3 top{point.x, point.y, point.z + kGroundProbeAbove};
    vyk::Vec3 bottom{point.x, point.y, point.z - kGroundProbeBelow};
    vyk::ProbeResult result;
    if (!vyk::ProbeLine(top, &bottom, m_focusCreature.Get(), &result, kGroundProbeMask, kProbeOptions))
        return nullptr;
    return Creature::AsCreature(result.collideable);
}

void GameCamera::CollectSuperJumpPaths(Creature* start, Creature* end,
                                       vyk::Array<vyk::RefCountPtr<vyk::SuperJumpPathInfo>>* out) const
{
    if (!start || !end || start->HomeRegion() != end->HomeRegion())
        return;
    RegionDBase* region = start->HomeRegion();
    Creature* keeperCreature = vyk::FindRegionKeeperCreature(region);
    auto* keeper = keeperCreature ? dynamic_cast<vyk::RegionKeeperBehavior*>(keeperCreature->TopBehavior()) : nullptr;
    if (!keeper)
        return;
    for (const vyk::RefCountPtr<vyk::SuperJumpPathInfo>& path : keeper->SuperJumpPaths()) {
        // Paths have a direction: one from area A to area B does not serve a jump from B to A.
        if (path->SrcAreaCreatureName == start->Name() && path->DstAreaCreatureName == end->Name()) {
            // Noted on the path because BeginSuperJumpCamera looks for the path's mark in this
            // region.
            path->region = region;
            out->Add(path);
        }
    }
}

void GameCamera::BeginSuperJumpCamera(const vyk::Vec3& target)
{
    Creature* focus = m_focusCreature;
    vyk::Array<vyk::RefCountPtr<vyk::SuperJumpPathInfo>> candidates(vyk::AllocKind::Camera);
    if (focus)
        CollectSuperJumpPaths(FindGroundArea(focus->Position()), FindGroundArea(target), &candidates);
    m_superJumpPath.Release();
    if (!candidates.IsEmpty()) {
        const int32_t count = candidates.Count();
        int32_t chosen = int32_t(float(vyk::GlobalRandom.Next()) * kWordScale * float(count));
        // The largest random words round up to a share of 1.0 as floats, which would index one
        // past the end. Otherwise a share of 0.5 with 3 candidates gives 1.5 and picks index 1.
        if (chosen >= count)
            chosen = count - 1;
        vyk::SuperJumpPathInfo* path = candidates[chosen].Get();
        vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        Creature* mark = tick ? tick->FindCreatureByName(path->ViewerCreatureName, path->region) : nullptr;
        if (!mark) {
            // Without its mark the path has nowhere to look from: the jump is seen as without a path.
            DebugPrint("GameCamera.BeginSuperJumpCamera: the camera mark '%s' of the super-jump path is not found\n",
                       path->ViewerCreatureName.CText());
        } else {
            m_superJumpPath = candidates[chosen];
            vyk::Matrix shot;
            // The focus is not null here, since candidates are collected only when there is one.
            vyk::MakeLookAtMatrix(shot, mark->Position(), focus->Position());
            if (path->inTransition) {
                if (m_transition)
                    m_transition->running = false;
                m_transition = static_cast<CameraTransition*>(path->inTransition.Get());
                m_transition->Start(m_transform, 0.0f, shot, 0.0f);
            } else {
                // A path without an opening transition cuts straight to its shot.
                m_transform = shot;
            }
        }
    }
    // Set with or without a path. Without one the view turns after the focus from where it stands,
    // once any blend still running is over.
    m_mode = kSuperJump;
}

void GameCamera::LandSuperJumpCamera()
{
    // A jump with a path is not ended by landing; it keeps its shot until EndSuperJumpCamera.
    if (m_mode != kSuperJump || m_superJumpPath)
        return;
    MakeCurrent(GetSetup(vyk::String::FromText("normal")));
    m_mode = m_focusCreature.Get() ? kFollow : kHeld;
}

void GameCamera::EndSuperJumpCamera()
{
    if (m_mode != kSuperJump)
        return;
    if (!m_superJumpPath) {
        LandSuperJumpCamera();
        return;
    }
    // The local reference keeps the path, and with it the closing transition, alive while Follow
    // takes that transition over.
    vyk::RefCountPtr<vyk::SuperJumpPathInfo> path = m_superJumpPath;
    m_superJumpPath.Release();
    Follow(m_focusCreature, false, static_cast<CameraTransition*>(path->outTransition.Get()));
}

void GameCamera::BeginCharmCamera(Creature* charmer, Creature* listener)
{
    m_triedBoneCameras.Clear();
    m_charmListener.Set(listener);
    m_focusCreature.Set(charmer);
    m_playerRoot = nullptr;
    MakeCurrent(GetSetup(vyk::String::FromText("normal")));
    if (!charmer) {
        m_mode = kHeld;
        return;
    }
    m_followCamera->Follow(charmer, false);
    m_followCamera->Update(0.0f);
    const vyk::Vec3& feet = charmer->Position();
    m_charmFrame = *charmer->GetTransform();
    // The frame has the charmer's orientation and ground position but the height of the focus
    // bone: feet at (10, 20, 0) and a bone at height 150 give (10, 20, 150).
    m_charmFrame.SetTranslation({feet.x, feet.y, charmer->GetBonePosition(kFocusBone, false).z});
    vyk::Vec3 centre;
    m_charmFrame.GetTranslation(&centre);
    vyk::Vec3 end = feet;
    vyk::ProbeResult result;
    const bool blocked = vyk::ProbeLine(centre, &end, charmer, &result, kCharmProbeMask, kProbeOptions);
    if (m_transition)
        m_transition->running = false;
    auto* flight = new RunwayCameraTransition;
    flight->runway = kCharmRunway;
    m_transition = flight;
    // When the probe from bone height to the feet strikes something, the two charm views are left
    // out and the camera flies directly to the follow view.
    if (blocked) {
        flight->Start(m_transform, 0.0f, *m_followCamera->GetTransform(), 0.0f);
        TellCharmListener();
        m_charmStage = 2;
    } else {
        flight->Start(m_transform, 0.0f, CharmView(kCharmFirstDistance, kCharmFirstDrop), 0.0f);
        m_charmStage = 0;
    }
    m_mode = kCharmShot;
}

void GameCamera::BeginStealthKill()
{
    Creature* focus = m_focusCreature;
    BoneCamera* boneCamera = focus ? focus->GetBoneCamera(0) : nullptr;
    // Without the bone camera the shot on screen simply goes on.
    if (!boneCamera) {
        DebugPrint("GameCamera.BeginStealthKill: master creature '%s' does not have the bone camera %d\n",
                   focus ? focus->Name().CText() : "", 0);
        return;
    }
    boneCamera->GetMainInstance()->Refresh();
    PlayBoneCamera(boneCamera->GetMainInstance());
}

void GameCamera::Update(uintptr_t argument)
{
    const uint32_t bits = uint32_t(argument);
    float dt;
    // The low 32 bits of the argument are the float's own bit pattern, not a number to convert:
    // 0x3F800000 becomes 1.0.
    std::memcpy(&dt, &bits, sizeof dt);
    Update(dt);
}

void GameCamera::ApplyTransform(const vyk::Matrix& m)
{
    // The shake goes into a copy; added to the shared matrix it would pile up in the modes that
    // keep or reuse their last view.
    vyk::Matrix shaken = m;
    vyk::Vec3 offset = m_shake.offset;
    // Turns the offset from the camera's own axes into the world's, so the shake looks the same
    // whichever way the camera faces.
    m.RotateVectorInPlace(&offset);
    vyk::Vec3 translation;
    shaken.GetTranslation(&translation);
    shaken.SetTranslation(translation + offset);
    Creature* camera = Own();
    if (camera)
        camera->SetTransform(shaken);
    Creature* focus = m_focusCreature;
    // While following, sounds are heard from the focus, raised by the setup's focus height; in the
    // other modes, or without a focus, from the camera.
    if (m_mode == kFollow && focus) {
        vyk::Matrix ear = *focus->GetTransform();
        vyk::Vec3 point;
        ear.GetTranslation(&point);
        if (const CameraSetup* setup = m_followCamera->GetSetup())
            point.z += setup->FocusHeight;
        ear.SetTranslation(point);
        m_listener->SetTransform(ear);
    } else if (camera) {
        m_listener->SetTransform(*camera->GetTransform());
    }
}

vyk::Matrix GameCamera::GetTransform() const
{
    Creature* camera = Own();
    // With a creature this is the matrix as last applied, shake included; without one it is the
    // unshaken view.
    return camera ? *camera->GetTransform() : m_transform;
}

void GameCamera::Reset()
{
    m_triedBoneCameras.Clear();
    Creature* player = nullptr;
    m_focusCreature.Set(player);
    m_mode = player ? kFollow : kHeld;
    if (m_exportedInstance)
        StopExportedShot();
    else
        m_boneInstance.Release();
    if (m_transition) {
        m_transition->running = false;
        m_transition.Release();
    }
    // A fresh shake has no strength, so shaking stops at once, and it draws a new random phase.
    m_shake = Shake();
    if (Sgamecamera* script = GetScript())
        script->InvokeSetup();
    if (player) {
        m_currentSetup = m_followCamera->GetSetup();
        SetCurrentSetup(GetSetup(vyk::String::FromText("normal")));
        Follow(player, true, nullptr);
    }
}

bool GameCamera::DrawDebug()
{
    m_followCamera->DrawDebug();
    const bool helpers = DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DrawHelperCreatures);
    const bool hidden = DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DontDrawCameras);
    if (helpers && !hidden && DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ShowCameraInfo)) {
        // Starting again at the first colour gives each tried camera the same colour on every
        // draw.
        m_debugColour = 0;
        for (const TriedBoneCamera& tried : m_triedBoneCameras) {
            const vyk::Vec4& colour = NextDebugColour();
            if (Creature* focus = m_focusCreature)
                tried.instance->Probe(focus, kFocusBone, tried.track, colour);
        }
    }
    // False only when helper creatures are drawn and cameras are not hidden.
    return !helpers || hidden;
}

const vyk::Vec4& GameCamera::NextDebugColour()
{
    const vyk::Vec4& colour = kDebugColours[m_debugColour];
    // Wraps round: with four colours the fifth camera is drawn in the first one again.
    m_debugColour = (m_debugColour + 1) % kDebugColourCount;
    return colour;
}

void GameCamera::AddBoneCameraSet(BoneCameraSet* set)
{
    if (!set)
        return;
    // As in AddSetup, the reference keeps a set that is added again alive through the Erase.
    vyk::RefCountPtr<BoneCameraSet> added(set);
    m_boneCameraSets.Erase(set->name);
    m_boneCameraSets.Insert(set->name, added);
}

vyk::RefCountPtr<BoneCameraSet> GameCamera::GetBoneCameraSet(const vyk::String& name) const
{
    auto found = m_boneCameraSets.Find(name);
    if (found == m_boneCameraSets.end()) {
        DebugPrint("GameCamera.GetBoneCameraSet: the requested bone camera set '%s' is not found\n", name.CText());
        return {};
    }
    return found->second;
}

bool GameCamera::HasBoneCameraSet(const vyk::String& name) const
{
    return m_boneCameraSets.Contains(name);
}

void GameCamera::RemoveBoneCameraSet(const vyk::String& name)
{
    m_boneCameraSets.Erase(name);
}

void GameCamera::RemoveAllBoneCameraSets()
{
    m_boneCameraSets.Clear();
}

void GameCamera::PlayBoneCameraSet(const vyk::RefCountPtr<BoneCameraSet>& set)
{
    if (!set)
        return;
    Creature* focus = m_focusCreature;
    // The loop below uses the focus and its bone cameras untested, so this list may hold only
    // indices the focus really has.
    const vyk::RefCountPtr<BoneCameraSet> filtered = set->ForCreature(focus);
    vyk::Array<int32_t> indices(vyk::AllocKind::Camera);
    for (int32_t index : filtered->indices)
        indices.Add(index);
    const int32_t n = indices.Count();
    if (n > 0) {
        const float r = float(vyk::GlobalRandom.Next()) * kWordScale;
        int32_t candidate = int32_t(r * float(n));
        if (candidate >= n)
            candidate = n - 1;
        m_debugColour = 0;
        m_triedBoneCameras.Clear();
        // Starts at a random index and goes on in order, wrapping at the end: of 5 indices with a
        // start at 3, the order is 3, 4, 0 and so on, up to the limit of tries.
        const int32_t tries = n < kBoneCameraTries ? n : kBoneCameraTries;
        for (int32_t attempt = 0; attempt < tries; ++attempt) {
            BoneCameraMainInstance* instance = focus->GetBoneCamera(indices[candidate])->GetMainInstance();
            // Noted before the probe, so rejected cameras are kept for the debug drawing too.
            m_triedBoneCameras.Add({vyk::RefCountPtr<BoneCameraInstance>(instance), instance->Track()});
            if (instance->Probe(focus, kFocusBone)) {
                DebugTrace("GameCamera.PlayBoneCameraSet(\"%s\"): playing index %d\n", set->name.CText(),
                           indices[candidate]);
                instance->Refresh();
                PlayBoneCamera(instance);
                return;
            }
            DebugTrace("GameCamera.PlayBoneCameraSet(\"%s\"): index %d rejected\n", set->name.CText(),
                       indices[candidate]);
            candidate = (candidate + 1) % n;
            NextDebugColour();
        }
        DebugTrace("GameCamera.PlayBoneCameraSet(\"%s\"): playing nothing\n", set->name.CText());
    } else {
        DebugTrace("GameCamera.PlayBoneCameraSet(\"%s\"): no indices to play\n", set->name.CText());
    }
    const vyk::String fallback = vyk::String::FromText(kNoBoneCamerasSetup);
    // No camera passed, so the follow camera borrows the fall-back setup. While no bone instance
    // is held, UpdateBoneCamera shows the follow camera's view under that setup.
    LendSetup(GetSetup(fallback), fallback);
    m_mode = kBoneCamera;
}

void GameCamera::PlayBoneCamera(BoneCameraInstance* instance)
{
    // The instance may be the one already playing; this reference keeps it alive when the member
    // is released below.
    vyk::RefCountPtr<BoneCameraInstance> held(instance);
    StopExportedShot();
    m_boneInstance.Release();
    RestoreLentSetup();
    // Bone shots cut in without a blend, so a transition still under way is dropped.
    if (m_transition) {
        m_transition->running = false;
        m_transition.Release();
    }
    m_boneInstance = held;
    m_mode = kBoneCamera;
}

void GameCamera::UpdateBoneCamera(float dt)
{
    // Only a free instance has a clock of its own and comes to an end, after which its last view
    // is held. Other instances just give their present matrix until something else takes over.
    if (auto* free = dynamic_cast<BoneCameraFreeInstance*>(m_boneInstance.Get())) {
        free->Run(dt);
        free->GetWorldTransform(&m_transform);
        if (free->HasEnded()) {
            const float leftover = free->GetTime() - free->GetEndTime();
            m_boneInstance.Release();
            m_mode = kHeld;
            Update(leftover);
        }
    } else if (m_boneInstance) {
        m_boneInstance->GetWorldTransform(&m_transform);
    } else {
        m_transform = *m_followCamera->GetTransform();
    }
}

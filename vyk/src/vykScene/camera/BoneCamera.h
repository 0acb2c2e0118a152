#pragma once

#include "vykAnim/reel/AnimReel.h"
#include "vykScene/camera/Playable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/GenericNotifier.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

namespace vyk {
class AnimationInst;
class PhysAnimEntity;
} // namespace vyk

class BoneCamera;
class BoneCameraMainInstance;
class BoneCameraFreeInstance;

// Told when a free instance of a bone camera starts, reaches its end or is stopped before it.
class BoneCameraListener {
public:
    virtual ~BoneCameraListener() = default;
    virtual void Started(BoneCamera* camera) = 0;
    virtual void Ended(BoneCamera* camera) = 0;
    virtual void Stopped(BoneCamera* camera) = 0;
};

// What a probe samples of a camera node: the reel of the clip that carries its track, where the clip
// starts in the reel and how long it plays. Without a reel the node has no track to sample.
struct BoneCameraTrack {
    // The clip of the animation's first state machine; no reel for an animation without one.
    static BoneCameraTrack Of(vyk::AnimationInst* animation);

    vyk::RefCountPtr<vyk::AnimReel> reel;
    // Seconds.
    float start = 0.0f;
    float duration = 0.0f;
};

// One way of showing a bone camera: its placement relative to the camera's creature, which the game
// camera reads every frame as a world transform. Counted: the game camera holds the instance it shows,
// and an instance may outlive its camera (the creature gone), after which it holds the last world
// transform it gave.
class BoneCameraInstance : public vyk::TaggedRefCount<vyk::AllocKind::Camera> {
public:
    // A probe's line tests run in this collision category.
    static constexpr uint32_t kProbeMask = 0x100000;
    static constexpr uint32_t kProbeOptions = 2;
    // Probe samples lie this far apart, and a step landing this near the track's end goes to the end.
    static constexpr float kProbeStep = 0.5f;
    static constexpr float kProbeEndSnap = 0.05f;

    explicit BoneCameraInstance(BoneCamera* camera) : m_camera(camera) {}

    // The creature's world matrix times local; the last transform given once the camera is gone.
    virtual void GetWorldTransform(vyk::Matrix* out);
    // The animation whose camera node the instance reads; null for none.
    virtual vyk::AnimationInst* GetAnimation() = 0;
    bool IsAnimated() { return GetAnimation() != nullptr; }

    // Reads the camera node into local; false, with local unchanged, when the node has no value.
    bool Sample();
    // Whether the camera can see the creature's bone: a line from the bone to every sampled position of
    // the camera along the track (one line, at the default placement, without an animation or when the
    // track's reel lacks the node) is clear. The
    // first blocked line fails it. A colour of alpha 0 draws nothing.
    bool Probe(vyk::PhysAnimEntity* creature, int32_t bone, const BoneCameraTrack& track, const vyk::Vec4& colour);
    bool Probe(vyk::PhysAnimEntity* creature, int32_t bone);
    // The track of the instance's animation as it stands now.
    BoneCameraTrack Track();

    // Null once the camera is gone.
    BoneCamera* GetCamera() const { return m_camera; }
    // The camera is going away: the instance keeps its last transform from now on.
    void ForgetCamera() { m_camera = nullptr; }

    // The camera's placement relative to its creature.
    vyk::Matrix local;

protected:
    // Whether the track's reel carries the node's position.
    bool HasTrack(const BoneCameraTrack& track) const;
    // The placement at the track time relative to the creature: the node's position there, or the default
    // placement's where it has none.
    vyk::Vec3 TrackPosition(const BoneCameraTrack& track, float time) const;

    BoneCamera* m_camera;
    vyk::Matrix m_lastWorld;
};

// Follows the camera node as the creature's own animation moves it.
class BoneCameraMainInstance final : public BoneCameraInstance {
public:
    // Starts at the camera's default placement and registers with the camera.
    explicit BoneCameraMainInstance(BoneCamera* camera);
    ~BoneCameraMainInstance() override;

    vyk::AnimationInst* GetAnimation() override;
    // Sample, or the default placement when the node has no value now.
    void Refresh();
};

// Runs the camera node in a private copy of the creature's animation, with an animation state and play
// control of its own; its camera's listeners hear when it starts, ends and is stopped.
class BoneCameraFreeInstance final : public BoneCameraInstance, public vyk::Playable {
public:
    // A remainder of a step no longer than this is not run again.
    static constexpr float kRemainderFloor = 1.1920929e-7f;

    // A new animation instance of the creature's animation; registers with the camera.
    explicit BoneCameraFreeInstance(BoneCamera* camera);
    // Stops while playing or paused, unregisters, frees the animation instance.
    ~BoneCameraFreeInstance() override;

    vyk::AnimationInst* GetAnimation() override { return m_animation.get(); }
    // Switches the animation to the state (blended or at once), then Run(0); an empty name plays nothing.
    void ChangeAnimState(const vyk::String& name, bool blend);
    // The first state machine's current state; empty while no state is set.
    vyk::String GetAnimStateName();

    using vyk::Playable::Run;
    void Run(float dt) override;
    void Play() override;
    void Stop() override;
    // Stops, then leaves the camera for good.
    void Detach() override;

    // The state last set; empty for none.
    vyk::String stateName;

private:
    // The world transform's placement falls back to the default placement.
    void SampleOrDefault();
    void Tell(void (BoneCameraListener::*notification)(BoneCamera*));

    std::unique_ptr<vyk::AnimationInst> m_animation;
};

// A camera node of a creature's animation (node key 0x1000 | index) as a camera: the creature makes one for
// every node its animation has when it is made, owns them and updates them every frame. The main instance
// follows the node; free instances play it on their own. Instances outlive the camera with their camera
// cleared.
class BoneCamera : public vyk::GenericNotifier<BoneCameraListener> {
public:
    static constexpr uint32_t kNodeKind = 0x1000;
    // Indices 0 to kMaxIndex.
    static constexpr int32_t kMaxIndex = 64;
    // A node position whose x is this has no value; so does a channel the reel lacks. A constant channel
    // keeps its value only to the last bit or so, so a value this near it counts.
    static constexpr float kNoValue = -999999.0f;
    static constexpr float kNoValueTolerance = 1.0f;
    static constexpr float kRadiansPerDegree = 0.017453292f;

    // Reads the node's placement from the creature's animation; makes the main instance.
    BoneCamera(vyk::PhysAnimEntity* creature, int32_t index);
    // Detaches the free instances, clears the main instance's camera and lets it go.
    ~BoneCamera() override;
    BoneCamera(const BoneCamera&) = delete;
    BoneCamera& operator=(const BoneCamera&) = delete;

    // Once per creature tick: the main instance's Refresh.
    void Update();
    BoneCameraMainInstance* GetMainInstance() const { return m_mainInstance.Get(); }
    // A new free instance in the state, switched without blending; the caller holds it.
    BoneCameraFreeInstance* CreateFreeInstance(const vyk::String& stateName);
    void AddInstance(BoneCameraInstance* instance);
    // Takes out every entry of the instance.
    void RemoveInstance(BoneCameraInstance* instance);
    bool HasInstance(const BoneCameraInstance* instance) const;

    vyk::PhysAnimEntity* GetCreature() const { return m_creature; }
    int32_t Index() const { return m_index; }
    uint32_t NodeKey() const { return m_nodeKey; }
    const vyk::Matrix& DefaultLocal() const { return m_defaultLocal; }

    // The node's placement relative to the creature from the animation: false when the animation has no
    // node data for the key or the node has no value now. Position and angle channels the reel lacks read
    // as 0.
    static bool ReadNode(vyk::AnimationInst* animation, uint32_t key, vyk::Matrix* out);
    static bool HasNoValue(float value);

private:
    vyk::PhysAnimEntity* m_creature;
    int32_t m_index;
    uint32_t m_nodeKey;
    vyk::Matrix m_defaultLocal;
    vyk::RefCountPtr<BoneCameraMainInstance> m_mainInstance;
    // Registered instances, main and free; not counted.
    vyk::Array<BoneCameraInstance*> m_instances{vyk::AllocKind::Camera};
};

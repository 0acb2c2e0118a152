#pragma once

#include "game/script/classes/ExportedCameraListener.h"
#include "game/script/classes/Sbasecreaturescript.h"
#include "game/script/classes/_Screaturescript.h"
#include "vykSys/containers/Handle.h"

#include <cstdint>
#include <memory>

namespace vyk {
class PhysAnimEntity;
class Terrain;
class TextureAnimSet;
}

// The creature script class that nearly every level script derives from: the creature natives, the events
// the engine raises on creature scripts, a listener for exported cameras that raises the camera events,
// and a texture animation set made on first use.
class Screaturescript : public _Screaturescript {
public:
    // Forwards what an exported camera tells to its script's camera events.
    class ListenerProxy final : public ExportedCameraListener {
    public:
        explicit ListenerProxy(Screaturescript& owner) : m_owner(owner) {}

        void Started(ExportedCamera* camera) override { m_owner.OnCameraStarted(camera); }
        void Ended(ExportedCamera* camera) override { m_owner.OnCameraFinished(camera); }
        void Stopped(ExportedCamera* camera) override { m_owner.OnCameraStopped(camera); }
        void Checkpoint(ExportedCamera* camera, const vyk::String& checkpoint) override
        {
            m_owner.OnCameraCheckpoint(camera, checkpoint);
        }

    private:
        Screaturescript& m_owner;
    };

    // What the texture natives animate once the set is asked for: nothing yet, the set, or nothing to
    // animate (later calls do nothing).
    enum class TextureSetState : uint8_t { kNotMade, kMade, kNoModel };

    // The most keys a screen cut's arrays hold.
    static constexpr int32_t kScreenCutKeys = 8;
    // How long a script waits instead of an animation it asked for that is not there.
    static constexpr float kMissingAnimationWait = 10.0f;

    explicit Screaturescript(vyk::ScriptType* type);
    ~Screaturescript() override;

    // Advances the texture set on the per-frame message, then hands the message on.
    bool HandleMsg(vyk::Msg& msg) override;
    // The per-frame animation flag is the script's animating byte.
    bool AnimationPlaying() const { return CreatureScript::AnimationPlaying(); }

    ExportedCameraListener* CameraListener() { return &m_listener; }
    const vyk::RefCountPtr<vyk::Handle<ExportedCameraListener>>& CameraListenerHandle() const
    {
        return m_listenerHandle.Get();
    }
    virtual void OnCameraStarted(ExportedCamera* camera);
    virtual void OnCameraFinished(ExportedCamera* camera);
    virtual void OnCameraStopped(ExportedCamera* camera);
    virtual void OnCameraCheckpoint(ExportedCamera* camera, const vyk::String& checkpoint);

    TextureSetState TextureState() const { return m_textureState; }
    // The set; it goes, leaving nothing to animate, once the creature whose model it animates is gone.
    vyk::TextureAnimSet* TextureSet();

    // Natives.
    vyk::String GetName();
    scriptwords::Owned<vyk::Vec3> GetPosition();
    scriptwords::Owned<vyk::Vec3> GetRotation();
    scriptwords::Owned<vyk::Vec3> GetBonePosition(scriptwords::NativeSlot<Creature> c, int32_t bone);
    scriptwords::Reference<vyk::Terrain> GetTerrainWithName(const vyk::String& name);
    bool IsTerrainSet(scriptwords::NativeSlot<vyk::Terrain> t) { return t.Value() != nullptr; }
    scriptwords::Reference<Creature> GetCreatureWithName(const vyk::String& name);
    scriptwords::Reference<Creature> GetCreature() { return {GetOwnerCreature()}; }
    bool IsCreatureSet(scriptwords::NativeSlot<Creature> c) { return c.Value() != nullptr; }
    bool IsSameCreature(scriptwords::NativeSlot<Creature> a, scriptwords::NativeSlot<Creature> b);
    bool CreatureExists(const vyk::String& name);
    void RemoveCreature(scriptwords::NativeSlot<Creature> c);
    void ScheduleHibernation(scriptwords::NativeSlot<Creature> c);
    void ScheduleUnhibernation(scriptwords::NativeSlot<Creature> c);
    scriptwords::Reference<Creature> SpawnFromClass(const vyk::String& className, scriptwords::NativeSlot<vyk::Vec3> p,
                                                    scriptwords::NativeSlot<vyk::Vec3> r);
    scriptwords::Reference<Creature> SpawnScriptedCreature(const vyk::String& className,
                                                           scriptwords::NativeSlot<vyk::Vec3> p,
                                                           scriptwords::NativeSlot<vyk::Vec3> r,
                                                           const vyk::String& scriptName);
    Sbasescript* GetCreatureScript(scriptwords::NativeSlot<Creature> c);
    Sbasescript* NewInstantCameraTransition();
    Sbasescript* NewRunwayCameraTransition();
    Sbasescript* NewSimpleCameraShake();
    bool IsAnimating() { return AnimationPlaying(); }
    float GetLiteAnimLength();
    void SetLiteAnimTime(float time);
    vyk::Sequence* PlayAnimation(vyk::ScriptObject* owner, const vyk::String& name, int32_t loops);
    vyk::Sequence* PlayExternAnimation(vyk::ScriptObject* owner, const vyk::String& name,
                                       scriptwords::NativeSlot<Creature> source, int32_t loops);
    vyk::Sequence* PlayLinkedAnimation(vyk::ScriptObject* owner, const vyk::String& name, int32_t loops,
                                       scriptwords::NativeSlot<Creature> link, int32_t a, int32_t b);
    vyk::Sequence* TrackCreature(vyk::ScriptObject* owner, scriptwords::NativeSlot<Creature> target,
                                 scriptwords::NativeSlot<vyk::Vec3> offset, scriptwords::NativeSlot<vyk::Vec3> angles,
                                 int32_t bone);
    void StartAnimation(const vyk::String& state);
    void StartExternAnimation(const vyk::String& name, scriptwords::NativeSlot<Creature> source);
    bool HasAnimState(const vyk::String& state);
    bool CanProvideAnimSeq(const vyk::String& name, scriptwords::NativeSlot<Creature> c);
    void SetTextureAnimCreature(scriptwords::NativeSlot<Creature> c);
    void SetTextureAnimTerrain(scriptwords::NativeSlot<vyk::Terrain> t);
    void SetTextureScroll(float period, float offsetX, float offsetY, int32_t mode, int32_t key);
    void SetTextureFrame(int32_t frame, int32_t key);
    void SetTextureFrameCycle(float speed, int32_t mode, int32_t key);
    void StartScreenCut(int32_t count, const vyk::ScriptWord* times, const vyk::ScriptWord* colours);
    void StartSimpleScreenCut(float t0, float t1, float t2, scriptwords::NativeSlot<vyk::Vec4> c);
    void StartFade(float time, scriptwords::NativeSlot<vyk::Vec4> c);
    void StartCreatureFade(scriptwords::NativeSlot<Creature> target, float time, scriptwords::NativeSlot<vyk::Vec4> c);
    bool WasRecentlyDrawn();
    void SetLighting(bool on);

private:
    // The set, made on first use; null when there is nothing to animate.
    vyk::TextureAnimSet* UseTextureSet();
    // A PlayAnimBehavior of the record for this script; null without an animated creature.
    vyk::Behavior* PlayAnim(const vyk::String& name, int32_t loops, Creature* source, Creature* link, int32_t a,
                            int32_t b);
    // An object of the path, started, in this object's scope; null when there is no such class.
    Sbasescript* MakeScoped(const char* path, bool start);

    ListenerProxy m_listener{*this};
    vyk::HandleOwner<ExportedCameraListener> m_listenerHandle{&m_listener};
    using CreatureHandle = vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>>;

    // Creatures by weak handle: the set animates a creature's render record, which goes with it. The
    // terrain is held while the set may use it.
    CreatureHandle m_textureCreature;
    CreatureHandle m_setCreature;
    vyk::RefCountPtr<vyk::Terrain> m_textureTerrain;
    std::unique_ptr<vyk::TextureAnimSet> m_textureSet;
    TextureSetState m_textureState = TextureSetState::kNotMade;
};

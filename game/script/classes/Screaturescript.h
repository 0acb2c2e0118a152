#pragma once

#include "game/script/classes/ExportedCameraListener.h"
#include "game/script/classes/Sbasecreaturescript.h"
#include "game/script/classes/_Screaturescript.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Handle.h"

#include <cstdint>
#include <memory>

namespace vyk {
class PhysAnimEntity;
class Terrain;
class TextureAnimSet;
class VMOTerrain;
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

    // Natives that reach beyond the script's creature (ScreaturescriptWorld.cpp). A VMO channel outside 0..3
    // changes nothing.
    void SetVoiceOver(scriptwords::NativeSlot<Creature> c, bool begins, scriptwords::NativeSlot<SoundObject> s,
                      int32_t value);
    void SetFullScreenEffect(int32_t kind, scriptwords::NativeSlot<Creature> source, float a, float b, float c,
                             float d, float e);
    void SetDrawFlags(scriptwords::NativeSlot<Creature> c, bool a, bool b, bool m);
    void SetFullScreenEffectAmount(float amount);
    void SetVMOCycles(scriptwords::NativeSlot<Creature> c, int32_t channel, int32_t cycles);
    void SetTerrainVMOCycles(const vyk::String& name, int32_t channel, int32_t cycles);
    void PlayVMOOnce(scriptwords::NativeSlot<Creature> c, int32_t channel);
    void PlayTerrainVMOOnce(const vyk::String& name, int32_t channel);
    void SetVMORate(scriptwords::NativeSlot<Creature> c, int32_t channel, float rate);
    void SetTerrainVMORate(const vyk::String& name, int32_t channel, float rate);
    void SetVMOWave(scriptwords::NativeSlot<Creature> c, int32_t channel, int32_t shape);
    void SetTerrainVMOWave(const vyk::String& name, int32_t channel, int32_t shape);
    void SetVMOIndexFromCenter(scriptwords::NativeSlot<Creature> c, int32_t channel,
                               scriptwords::NativeSlot<vyk::Vec3> centre, float period);
    void SetTerrainVMOIndexFromCenter(const vyk::String& name, int32_t channel, scriptwords::NativeSlot<vyk::Vec3> centre,
                                      float period);
    void SetVMOIndexFromPlane(scriptwords::NativeSlot<Creature> c, int32_t channel,
                              scriptwords::NativeSlot<vyk::Vec3> point, scriptwords::NativeSlot<vyk::Vec3> normal,
                              float period);
    void SetTerrainVMOIndexFromPlane(const vyk::String& name, int32_t channel, scriptwords::NativeSlot<vyk::Vec3> point,
                                     scriptwords::NativeSlot<vyk::Vec3> normal, float period);
    void SetVMOIndexRandom(scriptwords::NativeSlot<Creature> c, int32_t channel);
    void SetTerrainVMOIndexRandom(const vyk::String& name, int32_t channel);
    void SetVMOIndexConstant(scriptwords::NativeSlot<Creature> c, int32_t channel, float value);
    void SetTerrainVMOIndexConstant(const vyk::String& name, int32_t channel, float value);
    void StopProcessing();
    void StopEndOfTickProcessing();
    void EnableLodSwitch();
    void DisableLodSwitch();
    void ClearProcessWhileHeld();
    void EnableCatchUpUpdates();
    void EnableFullRateUpdates();
    void DisableFullRateUpdates();
    void SetProcessOnStateChange();
    void LoadRegion(const vyk::String& region);
    void DumpRegion(const vyk::String& region);
    vyk::Sequence* WaitForRegionLoads(vyk::ScriptObject* owner);
    vyk::Sequence* FlushRegionRequests(vyk::ScriptObject* owner);
    void SetRegionLoadBudget(float milliseconds);
    void EnablePortal(const vyk::String& cell, const vyk::String& portal, bool enable);
    void EnablePortalByAdjacentCellName(const vyk::String& cell, const vyk::String& adjacentCell, bool enable);
    float GetAngleTo(scriptwords::NativeSlot<Creature> c, scriptwords::NativeSlot<vyk::Vec3> p);
    void SetMusicRegisterValue(int32_t index, int32_t value);
    // Does nothing: the music takes no commands.
    void MusicCommand(int32_t /*value*/) {}
    void SetMusicVolume(float volume);
    void UnloadMusicBank(const vyk::String& bank);
    int32_t GetStreamMark();
    void SetStreamMark(int32_t mark);
    vyk::Sequence* WaitForSound(vyk::ScriptObject* owner, scriptwords::NativeSlot<SoundObject> s);
    void DisableCollision();
    void EnableCollision();

protected:
    // An object of the path, started when asked, in this object's scope; null when there is no such class.
    Sbasescript* MakeScoped(const char* path, bool start);

private:
    // The set, made on first use; null when there is nothing to animate.
    vyk::TextureAnimSet* UseTextureSet();
    // A PlayAnimBehavior of the record for this script; null without an animated creature.
    vyk::Behavior* PlayAnim(const vyk::String& name, int32_t loops, Creature* source, Creature* link, int32_t a,
                            int32_t b);
    // The terrains a terrain native of the name works on: those of the home region's cells that carry
    // override data; else those the terrain override manager holds under the name; else those of every
    // loaded cell group.
    void TerrainsNamed(const vyk::String& name, vyk::Array<vyk::VMOTerrain*>& terrains);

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

#pragma once

#include "vykRender/fx/CreatureRenderState.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScene/entity/PhysAnimEntity.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class BoneCamera;
class CreatureFactory;
class RegionDBase;

namespace vyk {
class AnimationSource;
class CommonMsg;
class CreatureLighting;
class FadeRamp;
class HilitRamp;
class Model;
class Msg;
class ProcessMsg;
class Space;
struct MsgAnswers;
class RenderDevice;
class ScriptObject;
class SoundInst;
class StartFxMsg;
struct AnimMotion;
namespace Debug {
struct TableColumn;
class TableCell;
} // namespace Debug
} // namespace vyk

// What a creature is made from, filled by its class's factory.
struct CreatureCreateInfo {
    // Null: (0, 0, 0), (0, 0, 0) and (1, 1, 1).
    const vyk::Vec3* position = nullptr;
    const vyk::Vec3* rotation = nullptr;
    const vyk::Vec3* scale = nullptr;
    // May be null; the creature takes its own reference.
    vyk::Model* model = nullptr;
    // Handed to the entity; may be null.
    vyk::AnimationSource* animation = nullptr;
    vyk::BehaviorCreator topCreator = nullptr;
    // Null: no script.
    const vyk::String* scriptName = nullptr;
    // The top-level behaviour's init-data record; the creature owns it from then on.
    void* initData = nullptr;
    // The record's size in bytes; readers of fixed records refuse shorter ones.
    int32_t initDataSize = 0;
    // The class's tune data; the constructor does not read it.
    const void* classData = nullptr;
    // Null: no name.
    const vyk::String* name = nullptr;
    CreatureFactory* creatureClass = nullptr;
    // The region that made the creature, or null.
    RegionDBase* region = nullptr;
};

// The switches of creature creation, false except while regions load and creatures are reset: a new
// creature is not activated; a new creature is not subscribed to the per-frame message; activation leaves
// the creature disabled and its script not started.
extern bool DeferCreatureActivation;
extern bool DeferProcessMsgSubscription;
extern bool ActivateDisabled;

// Every level entity that acts: the player, monsters, world objects, cameras and UI elements. A creature is
// an animated physical entity with a name, a class, a chain of behaviours, optionally a script, a home and
// a current region, bone cameras and fade and highlight overrides; messages reach it through HandleMsg,
// which hands them to the creature itself, its behaviours and its script in a fixed order. Creatures are
// made by their class's factory, kept on the creature tick's lists and deleted only through its deletion
// queue. The creature keeps its render record (flags, frame time, shadow, fade) current for the render-side
// creature services, which read and write it.
class Creature : public vyk::PhysAnimEntity, public vyk::BehaviorHost {
public:
    // The flag word. The update-rate scheduler owns kSkipFrame and reads kUpdateRate*; the tick owns the
    // subscription bits.
    enum Flag : uint32_t {
        kEnabled = 0x1,
        kSkipFrame = vyk::CreatureFlag::SkipFrame,
        kUpdateRateAlways = vyk::CreatureFlag::AlwaysSimulate,
        kUpdateRateOption = 0x8,
        kLightingOn = 0x20,
        // Not re-placed by the tick or the movement check.
        kStaticClass = 0x40,
        kNotDynamic = 0x80,
        kScaled = 0x100,
        kNeverDrawn = 0x200,
        kHasVMOSet = vyk::CreatureFlag::HasVMOSet,
        kUpdateRateScript = vyk::CreatureFlag::KeepTimeWhileFar,
        kDemolished = 0x1000,
        kScheduledForDeletion = 0x2000,
        kProcessMsgSubscriber = 0x4000,
        kEndOfTickSubscriber = 0x8000,
        // Leave the per-frame list once the script's thread has ended.
        kLeaveProcessListWhenScriptEnds = 0x10000,
        // A UI entity: the tree of UI components it belongs to updates and draws it, so the tick passes it
        // over and the cells' draw leaves it out.
        kUIEntity = 0x20000,
    };
    // Any scale component further than this from 1 makes the creature scaled.
    static constexpr float kScaleTolerance = 0.001f;
    // Demolished and hibernating creatures are parked this high.
    static constexpr float kParkingHeight = 1000000.0f;

    explicit Creature(const CreatureCreateInfo& info);
    // Demolishes the creature, then lets the entity go.
    ~Creature() override;

    // The entity's operations.
    vyk::Symbol GetName() const override;
    // Decomposes the matrix into position, rotation and scale (SetScale), then stores it.
    void SetTransform(const vyk::Matrix& transform) override;
    // Sends the creature a DrawMsg; its default handling is Render.
    bool Draw(vyk::RenderDevice* device) override;
    bool DrawFromList() override;
    void GetVelocities(uint32_t boneKey, vyk::Vec3* velocity, vyk::Vec3* angularVelocity,
                       const vyk::Matrix& previous, float dt) override;
    // The frame's collision outcome reaches the creature as a CollisionPostmortemMsg with the resolved
    // matrix, and its detectors' contacts as a DetectorResultsMsg.
    void Postmortem(const vyk::PostmortemReport* report) override;
    void DetectorResults(const vyk::ContactReport* reports, int32_t count) override;
    vyk::CollideableKind GetKind() const override { return vyk::kCollideableCreature; }
    // The tune data of the creature's class; null without a class.
    const void* GetClassData() const override;
    // Deletes the current chain and installs the behaviour.
    void SetTopBehavior(vyk::Behavior* behavior) override;

    // Draws the creature unless it is hidden, never drawn or has nothing to draw, under its fade fog while
    // it fades. False only when the entity's draw failed.
    virtual bool Render(vyk::RenderDevice* device);
    // Sends the creature an AniEventSignalMsg.
    virtual void AnimSignal(int32_t value);
    // Takes the matrix as the transform, position and rotation included.
    virtual void ApplyMotionMatrix(const vyk::Matrix& matrix);
    // Notes the position and places the drawable in the cells it now stands in.
    virtual void RefreshPlacement();

    // Empties the creature and parks it; only the first call does anything.
    virtual void Demolish();
    // The creature's message entry: true when anybody handled the message.
    virtual bool HandleMsg(vyk::Msg& msg);
    // Advances the animation by dt until it stops or the time is used up, taking the animation's motion;
    // the ORed result bits, 7 without an animation, 0 for dt <= 0. motion may be null.
    virtual int32_t AdvanceAnimation(float& dt, vyk::AnimMotion* motion);
    virtual vyk::BehaviorCreator GetTopCreator() const { return m_topCreator; }
    // Takes position, rotation and scale from the start matrix and the animation's root; the matrix is
    // left for RebuildTransform.
    virtual int32_t ResetToStart();
    // The matrix of rotation and position, scaled when the creature is.
    virtual void RebuildTransform();
    virtual vyk::Model* GetCreatureModel() const { return GetModel(); }
    virtual void* GetInitData() const { return m_initData.get(); }
    // Replaces the init-data record and gives it to the top-level behaviour's Init, when there is one.
    virtual void SetInitData(void* initData);
    // Plays the named sound at the creature: a name beginning with "$" as it stands without the "$",
    // any other as the behaviours name it (GetSoundNameMsg; nothing plays without an answer). A sound
    // still playing is left alone unless restart is set.
    virtual void PlaySound(const vyk::String& name, bool restart);
    int32_t InitDataSize() const { return m_initDataSize; }
    void SetInitDataSize(int32_t size) { m_initDataSize = size; }

    // Enables the creature, makes its top-level behaviour and starts its script.
    void Activate();
    // Lighting is on while flag kLightingOn is set: the creature then has a lighting state, made here and
    // freed when lighting goes off.
    void EnableLighting(bool on);
    // The most lights to gather; nothing without a lighting state.
    void SetLightingMode(int32_t maxLights);
    void SetLightingScales(float ambientScale, float lightScale);
    // Draws the creature with its own lights in place of the world's; the draw's result.
    bool DrawWithLighting(vyk::RenderDevice* device, int32_t maxLights);
    vyk::CreatureLighting* Lighting() const { return m_lighting.get(); }

    // The script: the name made into a script object of a creature script class, started, given a script
    // made elsewhere, stopped and dropped, or let go.
    void SetScriptName(const vyk::String& name);
    void CreateScript();
    bool StartScript();
    void AssignScript(vyk::ScriptObject* script);
    void ReleaseScript();
    void DetachScript();
    vyk::SoundInst* CurrentSound() const { return m_sound; }

    // Refused, with one message a run, for a model with collision geometry.
    void SetScale(const vyk::Vec3& scale);
    // A new run prints the refusal again.
    static void ForgetScaleRefusal();
    void SetHidden(bool hide);
    void SetFadeColor(const vyk::Vec4& colour, float amount);
    bool IsFading() const;
    // The start rotation and position, scaled by the start scale; one static matrix, overwritten by each
    // call.
    const vyk::Matrix& GetStartMatrix() const;
    // Moves the creature with its collideable disabled meanwhile.
    void SetPosRot(const vyk::Vec3& position, const vyk::Vec3& rotation);
    // Owns the shadow (deleting the one before) and subscribes to the end-of-tick message.
    void SetShadow(vyk::CreatureShadow* shadow);
    void SetCurrentRegion(RegionDBase* region);
    // A region that is being destroyed: the creature's home or current region when it is that one becomes
    // none, without the region's visitor set being touched.
    void ForgetRegion(const RegionDBase* region);
    // The creature debug table: its columns, and the creature's row. "hud" creatures are those outside
    // the common space.
    static void GetTableColumns(vyk::Array<vyk::Debug::TableColumn>& columns);
    void GetTableRow(vyk::Array<vyk::Debug::TableCell>& cells) const;
    // Null, with a message, when there is none of that index.
    BoneCamera* GetBoneCamera(int32_t index) const;
    bool HasBoneCamera(int32_t index) const;
    // Called by the tick's queues only: parks the creature out of sight and out of collision, and brings
    // it back.
    void Hibernate();
    bool Unhibernate();

    // The handlers of HandleMsg's steps: the creature-level messages; the common messages before the
    // behaviours and after everybody else.
    bool HandleOwnMsg(vyk::Msg& msg);
    bool PreHandleCommonMsg(vyk::CommonMsg& msg);
    bool DefaultHandleCommonMsg(vyk::CommonMsg& msg);
    // The message's index among the common messages; -1 for any other message, and before the common ids
    // are taken.
    static int32_t CommonIndexOf(const vyk::Msg& msg);
    // Starts the message's effect on the creature; true when it started.
    static bool StartFx(Creature* creature, vyk::StartFxMsg& msg);

    // The creature a collideable of the creature kind is; null for any other.
    static Creature* AsCreature(vyk::Collideable* collideable);

    const vyk::String& Name() const { return m_name; }
    const vyk::Vec3& Position() const { return m_position; }
    const vyk::Vec3& Rotation() const { return m_rotation; }
    void SetPosition(const vyk::Vec3& position) { m_position = position; }
    void SetRotation(const vyk::Vec3& rotation) { m_rotation = rotation; }
    const vyk::Vec3& StartPosition() const { return m_startPosition; }
    const vyk::Vec3& StartRotation() const { return m_startRotation; }
    const vyk::Vec3& StartScale() const { return m_startScale; }
    const vyk::Vec3& Scale() const { return m_scale; }
    const vyk::Vec3& LastPlacedPosition() const { return m_lastPlacedPosition; }
    uint32_t Flags() const { return m_renderState.flags; }
    bool HasFlags(uint32_t bits) const { return (m_renderState.flags & bits) != 0; }
    void SetFlags(uint32_t bits) { m_renderState.flags |= bits; }
    void ClearFlags(uint32_t bits) { m_renderState.flags &= ~bits; }
    bool IsEnabled() const { return HasFlags(kEnabled); }
    bool IsHibernating() const { return m_hibernating; }
    bool IsHidden() const { return m_hidden; }
    // This frame's step, written by the update-rate scheduler.
    float FrameTime() const { return m_renderState.sim.simStepDt; }
    uint32_t LastProcessedFrame() const { return m_renderState.lastProcessedFrame; }
    uint32_t LastDrawnFrame() const { return m_renderState.lastDrawnFrame; }
    vyk::Behavior* TopBehavior() const { return m_topBehavior; }
    CreatureFactory* GetClass() const { return m_creatureClass.Get(); }
    vyk::ScriptObject* Script() const { return m_script.Get(); }
    const vyk::String& ScriptName() const { return m_scriptName; }
    bool HasOwnScript() const { return m_hasOwnScript; }
    // Whether the creature runs its own script: it made it, and the script's class is valid.
    bool RunsOwnScript() const { return m_hasOwnScript && OwnScriptValid(); }
    RegionDBase* HomeRegion() const { return m_homeRegion; }
    RegionDBase* CurrentRegion() const { return m_currentRegion; }
    const vyk::Vec3& SavedPosition() const { return m_savedPosition; }
    const vyk::Vec4& FadeColor() const { return m_renderState.fadeColor; }
    float FadeAmount() const { return m_renderState.fadeAmount; }
    vyk::FadeRamp* FadeOverride() const { return m_fadeOverride.get(); }
    vyk::HilitRamp* HiliteOverride() const { return m_hiliteOverride.get(); }
    vyk::CreatureShadow* Shadow() const { return m_renderState.shadow.get(); }
    // What the render-side creature services see of the creature: kept current by the creature.
    vyk::CreatureRenderState& RenderState() { return m_renderState; }
    const vyk::CreatureRenderState& RenderState() const { return m_renderState; }
    // Writes the creature's bone positions into its render record, for the services that read them.
    void RefreshBonePositions();
    // The game's own object of the creature, or null.
    void* GameData() const { return m_gameData; }

private:
    using BoneCameraMap = vyk::Map<int32_t, BoneCamera*>;

    // CommonIndexOf for the message's type id.
    static int32_t CommonIndexOfId(int32_t id);
    // HandleMsg after the creature-level messages, with the message's answers known: the common messages'
    // handling before, the behaviours, the script and the common messages' handling after.
    bool HandleRoutedMsg(vyk::Msg& msg, const vyk::MsgAnswers& answers);
    // The steps of HandleMsg with the message's common index worked out once.
    bool PreHandleCommonMsg(vyk::CommonMsg& msg, int32_t index);
    // PreHandleCommonMsg's ProcessMsg, and what it advances by the frame's dt: the fade and highlight
    // overrides, the own script and the bone cameras.
    bool PreHandleProcessMsg(vyk::ProcessMsg& msg);
    void AdvanceFrameState(float dt);
    bool DefaultHandleCommonMsg(vyk::CommonMsg& msg, int32_t index);

    // The space of the home region, or the common space.
    vyk::Space* HomeSpace() const;
    bool InCommonSpace() const;
    void RegisterCollideable();
    void CreateBoneCameras();
    void DeleteBoneCameras();
    // The transform from rotation and position (scaled when the creature is) through the entity's own
    // SetTransform, so that rotation and position are not read back.
    void StoreTransform();
    // The render record's picture of the transform.
    void NoteTransform();
    // The fade's colours onto the model instance.
    void ApplyModelColors();
    // Stops and deletes the current sound.
    void StopSound();
    // The rest of RunsOwnScript, for a creature that made its script: it is named and its class is valid.
    bool OwnScriptValid() const;
    // The own script's class when the creature runs one; null otherwise.
    CreatureScript* OwnScript() const { return RunsOwnScript() ? CreatureScript::Of(m_script.Get()) : nullptr; }

public:
    // Messages go to the top-level behaviour's DispatchMsg in place of the chain walk while set.
    bool customDispatch = false;
    // Which of the tick's time scales applies.
    int32_t timeScaleIndex = 0;

private:
    // What the tick and every message read of each creature lies together, in as few cache lines as it
    // fits: the two members above, the chain, what a ProcessMsg advances and the script's standing, then
    // the render record, which opens with the flags, the frame stamp and the step.
    vyk::Behavior* m_topBehavior = nullptr;
    std::unique_ptr<vyk::FadeRamp> m_fadeOverride;
    std::unique_ptr<vyk::CreatureLighting> m_lighting;
    std::unique_ptr<vyk::HilitRamp> m_hiliteOverride;
    // Null until the first bone camera.
    std::unique_ptr<BoneCameraMap> m_boneCameras;
    bool m_hasOwnScript = false;
    bool m_hibernating = false;
    vyk::CreatureRenderState m_renderState;
    // What the transform is built from, after the render record's picture of it, which closes the record.
    vyk::Vec3 m_position;
    // Euler angles, radians.
    vyk::Vec3 m_rotation;
    // (1, 1, 1) while unscaled.
    vyk::Vec3 m_scale{1.0f, 1.0f, 1.0f};

    vyk::String m_name;
    vyk::Vec3 m_startPosition;
    vyk::Vec3 m_startRotation;
    vyk::Vec3 m_startScale{1.0f, 1.0f, 1.0f};
    void* m_gameData = nullptr;
    struct InitDataDeleter {
        void operator()(void* record) const { operator delete(record); }
    };
    std::unique_ptr<void, InitDataDeleter> m_initData;
    int32_t m_initDataSize = 0;
    vyk::BehaviorCreator m_topCreator = nullptr;
    vyk::RefCountPtr<CreatureFactory> m_creatureClass;
    vyk::RefCountPtr<vyk::ScriptObject> m_script;
    vyk::String m_scriptName;
    // The sound PlaySound started, or null; stopped and deleted with the next one or the demolition.
    vyk::SoundInst* m_sound = nullptr;
    bool m_hidden = false;
    RegionDBase* m_homeRegion = nullptr;
    RegionDBase* m_currentRegion = nullptr;
    vyk::Vec3 m_savedPosition;
    vyk::Vec3 m_lastPlacedPosition;
};

// Walks a behaviour chain with a message by the message's routing mode: every running behaviour from the
// top down (mode 0), or the innermost running one first and up until one handles it (mode 1). Both stop at
// the first finished behaviour. True when a behaviour handled it; false for any other mode. owner names
// the walk in the message of an over-deep chain; it may be null.
bool DispatchMsgToBehaviorChain(vyk::Behavior* top, vyk::Msg& msg, const Creature* owner = nullptr);

// Makes the creature tick's debug table routines those of Creature.
void SetCreatureTableRoutines();

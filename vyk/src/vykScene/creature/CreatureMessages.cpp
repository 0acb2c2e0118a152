/*
 * Takes a message sent to a creature through its possible receivers in a fixed order. HandleMsg
 * offers creature-level messages to HandleOwnMsg, then HandleRoutedMsg runs the pre-handling, the
 * behaviour chain, the own script and, when nobody has handled the message, the default handling.
 * The message's category, id and routing mode are worked out once and handed down as MsgAnswers.
 * The frame's ProcessMsg also advances fade, highlight, script and bone cameras before the
 * behaviours see it. Postmortem and DetectorResults wrap collision reports in messages that take
 * the same way.
 */
#include "vykScene/creature/Creature.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/system/Animation.h"
#include "vykApp/frame/GameBase.h"
#include "vykRender/effect/EffectType.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/fx/CreatureRamps.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/camera/BoneCamera.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/CreatureLighting.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace {

using vyk::Msg;

// The most behaviours a chain is expected to run at once; a deeper chain is reported, and still walked
// whole.
constexpr int32_t kExpectedChainDepth = 8;

// Innermost first: the sub-chain is asked before the behaviour itself, and the first that handles the
// message ends the walk.
bool AskInnermostFirst(vyk::Behavior* behavior, Msg& msg)
{
    if (!behavior || behavior->IsFinished())
        return false;
    // In a chain A, B, C with A on top, C is asked first, then B, then A. A finished behaviour
    // ends the descent, so nothing below it is asked either.
    return AskInnermostFirst(behavior->GetSubBehavior(), msg) || behavior->HandleMsg(msg);
}

int32_t RunningDepth(vyk::Behavior* top)
{
    // Counts down to the first finished behaviour, the same stretch that AskInnermostFirst covers.
    int32_t depth = 0;
    for (vyk::Behavior* behavior = top; behavior && !behavior->IsFinished(); behavior = behavior->GetSubBehavior())
        ++depth;
    return depth;
}

// The floats' bits, as the script threads take their frame time.
vyk::ScriptWord TimeWord(float seconds)
{
    // A conversion would change the value: 1.0f has to arrive as 0x3F800000, not as 1. Copying the
    // bytes also respects the aliasing rules, which a pointer cast would break.
    uint32_t bits;
    std::memcpy(&bits, &seconds, sizeof bits);
    return bits;
}

// The first sequence with exactly this name, case included; null when nothing is played, the
// animation has no tables or the name is null. The result points into the animation's own tables,
// so it must not be used after they are gone.
const vyk::AnimSeq* FindSequence(vyk::AnimationInst* animation, const char* name)
{
    const vyk::Animation* played = animation->GetAnimation();
    const vyk::AnimTables* tables = played ? played->GetTables() : nullptr;
    if (!tables || !name)
        return nullptr;
    for (const vyk::AnimSeq& sequence : tables->seqs) {
        if (sequence.name && std::strcmp(sequence.name, name) == 0)
            return &sequence;
    }
    return nullptr;
}

// Every running behaviour from the top down, the answers combined.
inline bool AskEveryRunning(vyk::Behavior* top, Msg& msg)
{
    // HandleMsg stands left of the ||, so a behaviour is called even when one above it has already
    // handled the message. The sub-behaviour is read after that call returns, so a behaviour must
    // outlive its own handler.
    bool handled = false;
    for (vyk::Behavior* behavior = top; behavior && !behavior->IsFinished(); behavior = behavior->GetSubBehavior())
        handled = behavior->HandleMsg(msg) || handled;
    return handled;
}

// DispatchMsgToBehaviorChain with the routing mode known. The broadcast, which every per-frame message
// takes, is worked where it is called.
inline bool DispatchByMode(vyk::Behavior* top, Msg& msg, int32_t mode, const Creature* owner)
{
    if (mode == vyk::kRouteToEveryRunning)
        return AskEveryRunning(top, msg);
    // With any other mode no behaviour gets the message and it counts as unhandled, which leaves
    // it to the script and the default handling.
    if (mode != vyk::kRouteInnermostFirst)
        return false;
    // Measured for the report alone: a chain of 8 passes silently, one of 9 is reported.
    if (RunningDepth(top) > kExpectedChainDepth)
        DebugPrint("%s : has more than 8 behaviors in Msg handler... alert a programmer",
                   owner ? owner->Name().CText() : "");
    return AskInnermostFirst(top, msg);
}

} // namespace

bool DispatchMsgToBehaviorChain(vyk::Behavior* top, Msg& msg, const Creature* owner)
{
    // While a delivery of this message is under way its answers are reused; otherwise only the
    // routing mode is asked of the message.
    const vyk::MsgAnswers* known = vyk::MsgDelivery::Find(msg);
    return DispatchByMode(top, msg, known ? known->routingMode : msg.RoutingMode(), owner);
}

int32_t Creature::CommonIndexOf(const Msg& msg)
{
    return CommonIndexOfId(msg.TypeId());
}

int32_t Creature::CommonIndexOfId(int32_t id)
{
    const int32_t base = vyk::MsgTypeRegistry::Process().CommonBase();
    // With a base of 100, id 103 gives index 3 and id 99 gives -1. A negative base also gives -1,
    // so no id is taken for a common message then.
    return base < 0 || id < base ? -1 : id - base;
}

bool Creature::HandleMsg(Msg& msg)
{
    // A sender that knows the message's answers (the tick) has said so; otherwise the message is asked
    // here, once for every receiver below.
    const vyk::MsgAnswers* known = vyk::MsgDelivery::Find(msg);
    const int32_t category = known ? known->category : msg.Category();
    if (!IsEnabled())
        return false;
    // A creature-level message that HandleOwnMsg does not recognise goes on to the behaviours and
    // the script like any other.
    if (category == vyk::kCreatureMsgCategory && HandleOwnMsg(msg))
        return true;
    if (known)
        return HandleRoutedMsg(msg, *known);
    // Has to be a named local: the answers are handed on by reference and must last until the
    // routing below has returned.
    const vyk::MsgDelivery delivery(msg, {category, msg.TypeId(), msg.RoutingMode()});
    return HandleRoutedMsg(msg, delivery.Answers());
}

bool Creature::HandleRoutedMsg(Msg& msg, const vyk::MsgAnswers& answers)
{
    const bool common = answers.category == vyk::kCommonMsgCategory;
    const int32_t index = common ? CommonIndexOfId(answers.typeId) : -1;
    // The frame message is picked out before the switch in PreHandleCommonMsg, because it comes
    // every frame. An index of -1 skips both kinds of pre-handling.
    if (index == vyk::ProcessMsg::kCommonIndex) {
        if (PreHandleProcessMsg(static_cast<vyk::ProcessMsg&>(msg)))
            return true;
    } else if (common && PreHandleCommonMsg(static_cast<vyk::CommonMsg&>(msg), index)) {
        return true;
    }
    // With customDispatch set, the top behaviour alone decides who below it gets the message, and
    // the routing mode plays no part.
    bool handled = false;
    if (m_topBehavior)
        handled = customDispatch ? m_topBehavior->DispatchMsg(msg)
                                 : DispatchByMode(m_topBehavior, msg, answers.routingMode, this);
    // The own script sees the message whatever the behaviours answered.
    if (CreatureScript* script = OwnScript())
        handled = script->HandleMsg(msg) || handled;
    // A behaviour or script that answers true suppresses the default: one that handles DrawMsg,
    // for instance, keeps the creature from being rendered here.
    if (handled)
        return true;
    return common && DefaultHandleCommonMsg(static_cast<vyk::CommonMsg&>(msg), index);
}

bool Creature::HandleOwnMsg(Msg& msg)
{
    if (msg.Category() != vyk::kCreatureMsgCategory)
        return false;
    const int32_t id = msg.TypeId();
    // A message without an id is recognised by its name elsewhere, never here.
    if (id < 0)
        return false;
    const vyk::MsgTypeRegistry& registry = vyk::MsgTypeRegistry::Process();
    if (id == registry.CreatureLevelId(vyk::CreatureLevelMsg::GetBehaviorCreateFunc)) {
        // Checked: the id comes from a registry that another message could share by mistake, and the answer
        // is written into the message.
        if (auto* ask = dynamic_cast<vyk::GetBehaviorCreateFuncMsg*>(&msg))
            ask->createFunc = m_topCreator;
        return true;
    }
    if (id == registry.CreatureLevelId(vyk::CreatureLevelMsg::DeleteBehaviors)) {
        // The script goes first, so that whatever its stopping runs still finds the behaviours in
        // place.
        ReleaseScript();
        vyk::DeleteBehaviorChain(m_topBehavior);
        return true;
    }
    // Handled whether or not an effect came of it; the sender reads the outcome from
    // effectInstance in the message.
    if (id == registry.CreatureLevelId(vyk::CreatureLevelMsg::StartFx)) {
        StartFx(this, static_cast<vyk::StartFxMsg&>(msg));
        return true;
    }
    return false;
}

bool Creature::PreHandleCommonMsg(vyk::CommonMsg& msg)
{
    return PreHandleCommonMsg(msg, CommonIndexOf(msg));
}

inline bool Creature::PreHandleProcessMsg(vyk::ProcessMsg& msg)
{
    // One ProcessMsg a frame: a second one in the same frame reaches nobody.
    if (m_renderState.lastProcessedFrame == FrameNumber)
        return true;
    // Most creatures have nothing of the frame's own to advance: they only take the frame's stamp.
    if (m_fadeOverride || m_hiliteOverride || m_hasOwnScript || m_boneCameras)
        AdvanceFrameState(msg.dt);
    // Stamped before the behaviours and the script get the message, so a ProcessMsg that one of
    // them sends on to this creature in the same frame stops at the test above.
    m_renderState.lastProcessedFrame = FrameNumber;
    return false;
}

void Creature::AdvanceFrameState(float dt)
{
    // The ramp advances before the colours are applied, so the model shows this frame's step and
    // not the last one's.
    if (m_fadeOverride) {
        m_fadeOverride->Advance(dt, m_renderState);
        ApplyModelColors();
    }
    if (m_hiliteOverride)
        m_hiliteOverride->Advance(dt, m_renderState);
    // Asked anew, because a fade, a highlight or a bone camera is enough to get here without a
    // script that runs.
    if (RunsOwnScript())
        m_script->Resume(TimeWord(dt));
    // Last, so that the cameras follow what the script has just done to the creature.
    if (m_boneCameras) {
        for (auto& entry : *m_boneCameras)
            entry.second->Update();
    }
}

bool Creature::PreHandleCommonMsg(vyk::CommonMsg& msg, int32_t index)
{
    switch (index) {
    case vyk::ProcessMsg::kCommonIndex:
        return PreHandleProcessMsg(static_cast<vyk::ProcessMsg&>(msg));
    // Kinds 1 and 3 let go of the gathered lights; other kinds leave them. Answering false lets
    // the behaviours and the script see the message too.
    case vyk::RegionDumpLoadMsg::kCommonIndex: {
        const int32_t kind = static_cast<vyk::RegionDumpLoadMsg&>(msg).kind;
        if (m_lighting && (kind == 1 || kind == 3))
            m_lighting->Reset();
        return false;
    }
    // Stores the data before the behaviours and the script see the message, and before the default
    // handling rebuilds the creature from it. Parts without their flag keep their earlier values.
    // The creature takes over the initData buffer, so the sender must not free it.
    case vyk::NewInitDataMsg::kCommonIndex: {
        auto& init = static_cast<vyk::NewInitDataMsg&>(msg);
        if (init.hasInitData) {
            m_initData.reset(init.initData);
            m_initDataSize = init.initDataSize;
        }
        if (init.hasStartPosition)
            m_startPosition = init.startPosition;
        if (init.hasStartRotation)
            m_startRotation = init.startRotation;
        return false;
    }
    default:
        return false;
    }
}

bool Creature::DefaultHandleCommonMsg(vyk::CommonMsg& msg)
{
    return DefaultHandleCommonMsg(msg, CommonIndexOf(msg));
}

bool Creature::DefaultHandleCommonMsg(vyk::CommonMsg& msg, int32_t index)
{
    switch (index) {
    case vyk::DrawMsg::kCommonIndex: {
        vyk::RenderDevice* device = static_cast<vyk::DrawMsg&>(msg).device;
        // Own lights need all three: a lighting object, the creature's flag and the debug flag.
        // Otherwise it is a plain render.
        if (m_lighting && HasFlags(kLightingOn) &&
            DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::EnableCreatureLighting))
            return DrawWithLighting(device, m_lighting->maxLights);
        return Render(device);
    }
    case vyk::NewInitDataMsg::kCommonIndex:
        // Tears down before it builds: script, behaviours and the enabled flag go, then the script
        // is made again and the creature activated. By now the behaviours have returned from this
        // message, so deleting the chain does not pull one out from under its handler. With
        // DeferCreatureActivation set, the Activate call is left to be made later.
        ReleaseScript();
        vyk::DeleteBehaviorChain(m_topBehavior);
        ClearFlags(kEnabled);
        CreateScript();
        if (!DeferCreatureActivation)
            Activate();
        return true;
    case vyk::RequestAnimSeqMsg::kCommonIndex: {
        vyk::AnimationInst* animation = GetAnimationInst();
        if (!animation)
            return false;
        auto& request = static_cast<vyk::RequestAnimSeqMsg&>(msg);
        const vyk::AnimSeq* sequence = FindSequence(animation, request.sequenceName);
        // Cleared first, so an unknown name answers with a null sequence and not with a handle
        // left from an earlier request. Without an animation the request stays untouched and
        // unhandled.
        request.sequence = vyk::RefCountPtr<vyk::AnimSeqHandle>();
        if (sequence) {
            request.sequence = vyk::RefCountPtr<vyk::AnimSeqHandle>(new vyk::AnimSeqHandle);
            request.sequence->sequence = sequence;
        }
        return true;
    }
    // Without a matrix the creature stays where it is, and the message still counts as handled.
    case vyk::CollisionPostmortemMsg::kCommonIndex:
        if (const vyk::Matrix* resolved = static_cast<vyk::CollisionPostmortemMsg&>(msg).worldMatrix)
            ApplyMotionMatrix(*resolved);
        return true;
    case vyk::HideMsg::kCommonIndex:
        SetHidden(static_cast<vyk::HideMsg&>(msg).hide);
        return true;
    case vyk::StartFadeMsg::kCommonIndex: {
        auto& fade = static_cast<vyk::StartFadeMsg&>(msg);
        // The new ramp starts from the colour the old one had reached.
        m_fadeOverride.reset(new (vyk::AllocKind::Creature)
                                 vyk::FadeRamp(m_fadeOverride.get(), fade.durations, fade.colours, fade.mode));
        return true;
    }
    case vyk::StartHilitMsg::kCommonIndex: {
        auto& hilit = static_cast<vyk::StartHilitMsg&>(msg);
        if (!hilit.on) {
            m_hiliteOverride.reset();
            return true;
        }
        // The new ramp is built from the old one before reset gives that up, so the pointer passed
        // in is still good while the constructor reads it.
        m_hiliteOverride.reset(new (vyk::AllocKind::Creature) vyk::HilitRamp(
            m_hiliteOverride.get(), hilit.entryKeys, hilit.entryColours, hilit.entryValues, 0));
        return true;
    }
    default:
        return false;
    }
}

void Creature::Postmortem(const vyk::PostmortemReport* report)
{
    // Without a report the matrix is null too, which the default handling takes as no movement.
    vyk::CollisionPostmortemMsg msg(report ? &report->transform : nullptr, report);
    HandleMsg(msg);
}

void Creature::DetectorResults(const vyk::ContactReport* reports, int32_t count)
{
    // The count becomes unsigned here, so it must not be negative.
    vyk::DetectorResultsMsg msg(uint32_t(count), reports);
    HandleMsg(msg);
}

bool Creature::StartFx(Creature* creature, vyk::StartFxMsg& msg)
{
    if (!msg.effectType)
        return false;
    vyk::ParticleEffect* instance = msg.effectType->CreateEffect();
    if (!instance) {
        DebugPrint("Unable to create effect %s\n", msg.effectType->GetName().CText());
        return false;
    }
    // Handed to the sender before the placing and the start.
    msg.effectInstance = instance;
    // The order X, Y, Z matters: turns about different axes give another result when swapped.
    vyk::Matrix rotation;
    rotation.RotateX(msg.rotation.x);
    rotation.RotateY(msg.rotation.y);
    rotation.RotateZ(msg.rotation.z);
    // Placed before Start, so that the effect does not begin somewhere else. Without a scene hook
    // it starts unplaced.
    if (GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance())
        hook->PlaceEffect(instance, msg.attach, msg.offset, rotation, creature);
    instance->Start();
    return true;
}

/*
 * Connects a script object to its creature and to the behaviours the script starts on it.
 * StartBehavior puts a behaviour in the list, HandleMsg passes the creature's messages through the
 * list, and ForgetBehavior takes an entry out again. The creature is a plain pointer that may be
 * null, so the methods test it before use. The rest serves the script natives: lookups by name,
 * the refusal of points that are not finite, and a debug drawing of the running behaviours.
 */
#include "game/script/classes/Sbasecreaturescript.h"

#include "vykRender/device/RenderDevice.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/containers/Array.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <cmath>
#include <cstdio>

Sbasecreaturescript::~Sbasecreaturescript()
{
    // This has to happen in this destructor's body: once it is over, the list is destroyed and
    // virtual calls no longer reach this class's ForgetBehavior.
    if (Thread())
        StopObject();
}

void Sbasecreaturescript::StartObject()
{
    // The call is virtual, so an overriding class decides about the light here; this class's own
    // version ignores the argument and turns the light on.
    SetupLighting(false);
    _Sbasecreaturescript::StartObject();
}

void Sbasecreaturescript::GotoState(int32_t state)
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    // The subscription precedes the base call, so the creature is already subscribed when the new
    // state is taken up.
    if (m_creature && tick && m_creature->HasFlags(Creature::kLeaveProcessListWhenScriptEnds))
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), m_creature);
    _Sbasecreaturescript::GotoState(state);
}

bool Sbasecreaturescript::HandleMsg(vyk::Msg& msg)
{
    // A behaviour that finishes on the message forgets itself meanwhile: walk a copy.
    vyk::Array<vyk::Behavior*> walk(vyk::AllocKind::ScriptInst);
    for (const BehaviorList::Node* node = m_behaviors.Head(); node; node = node->next)
        walk.Add(node->value);
    bool handled = false;
    // The dispatch stands left of the "||" on purpose: the other way round, the first behaviour to
    // handle the message would keep it from those after it.
    for (vyk::Behavior* behavior : walk)
        handled = DispatchMsgToBehaviorChain(behavior, msg, m_creature) || handled;
    return handled;
}

void Sbasecreaturescript::ForgetBehavior(vyk::Behavior* behavior)
{
    // A behaviour that is not in the list leaves it unchanged, so a call for an entry already
    // dropped does no harm.
    m_behaviors.RemoveFirst([behavior](vyk::Behavior* entry) { return entry == behavior; });
}

void Sbasecreaturescript::SetupLighting(bool /*flag*/)
{
    if (m_creature)
        m_creature->EnableLighting(true);
}

vyk::Behavior* Sbasecreaturescript::StartBehavior(vyk::BehaviorCreator creator, const void* initData)
{
    if (!m_creature || !creator)
        return nullptr;
    // The script passes itself as the owner, which ties the behaviour to the object whose
    // ForgetBehavior must later remove the entry pushed below.
    vyk::Behavior* behavior = vyk::CreateBehavior(m_creature, creator, initData, this);
    if (behavior)
        m_behaviors.PushFront(behavior);
    return behavior;
}

namespace {

// The thread lines: 150 pixels left of the point and 14 pixels apart on the debug text's 1280 by 960 grid,
// in the text renderer's units (2 across the screen's width and height).
constexpr float kThreadTextLeft = 150.0f * 2.0f / 1280.0f;
// About 0.029 a line, so the screen's height of 2 has room for some 68 lines.
constexpr float kThreadLineStep = 14.0f * 2.0f / 960.0f;
const vyk::Vec3 kGivenChainColour{1.0f, 0.5f, 0.5f};
const vyk::Vec3 kListedChainColour{0.5f, 1.0f, 1.0f};

} // namespace

void Sbasecreaturescript::DrawScriptThreads(const vyk::Vec3& position, vyk::Behavior* behavior) const
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    vyk::Vec3 screen;
    // Projected coordinates run from -1 to 1 on the screen, so a larger magnitude on either axis
    // lies outside it.
    if (!device || !device->ProjectToScreen(position, &screen) || std::fabs(screen.x) > 1.0f ||
        std::fabs(screen.y) > 1.0f)
        return;
    const float x = screen.x - kThreadTextLeft;
    float y = screen.y;
    // y is captured by reference and moves on with each line, so the chains drawn one after
    // another stack up without overlapping.
    const auto line = [&](const vyk::Vec3& colour, const char* text) {
        device->PrintAtColor(x, y, colour.x, colour.y, colour.z, "%s", text);
        y += kThreadLineStep;
    };
    const auto chain = [&](vyk::Behavior* first, const vyk::Vec3& colour) {
        for (vyk::Behavior* each = first; each; each = each->SubBehavior())
            line(colour, each->Name().CText());
    };
    chain(behavior, kGivenChainColour);
    // True from two entries on; a single behaviour needs no heading.
    const bool numbered = m_behaviors.Head() && m_behaviors.Head()->next;
    int32_t number = 1;
    for (const BehaviorList::Node* node = m_behaviors.Head(); node; node = node->next, ++number) {
        if (numbered) {
            // The longest text, with an 11-character number, takes 20 bytes including the
            // terminator.
            char thread[24];
            std::snprintf(thread, sizeof thread, "THREAD %d:", number);
            line(kListedChainColour, thread);
        }
        chain(node->value, kListedChainColour);
    }
}

const char* Sbasecreaturescript::OwnName() const
{
    return m_creature ? m_creature->Name().CText() : "";
}

// Goes through the virtual StartBehavior, so a class that overrides it also governs the behaviours
// started by name.
vyk::Behavior* Sbasecreaturescript::StartNamed(const char* name, const void* initData)
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    vyk::BehaviorCreator creator = behaviors ? behaviors->FindName(name) : nullptr;
    return creator ? StartBehavior(creator, initData) : nullptr;
}

Creature* Sbasecreaturescript::FindNamed(const vyk::String& name) const
{
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (name.IsEmpty() || !tick)
        return nullptr;
    return tick->FindCreatureByName(name, m_creature ? m_creature->HomeRegion() : nullptr);
}

const vyk::Vec3* Sbasecreaturescript::FinitePoint(const char* native, scriptwords::NativeSlot<vyk::Vec3> slot) const
{
    const vyk::Vec3* point = slot.Value();
    // An empty slot and a refused point both come back as null; a caller that lets the point be
    // missing must look at the slot itself first.
    if (!point || point->IsFinite())
        return point;
    RefusePoint(native, *point);
    return nullptr;
}

const WaypointList* Sbasecreaturescript::FinitePoints(const char* native,
                                                      scriptwords::NativeSlot<WaypointList> slot) const
{
    const WaypointList* points = slot.Value();
    // One bad point refuses the whole list. A list whose array is null passes through unchecked,
    // so callers must still test the array.
    for (uint32_t i = 0; points && points->points && i < points->count; ++i) {
        if (!points->points[i].IsFinite()) {
            RefusePoint(native, points->points[i]);
            return nullptr;
        }
    }
    return points;
}

void Sbasecreaturescript::RefusePoint(const char* native, const vyk::Vec3& point) const
{
    const vyk::String script = Type() ? vyk::ScriptManager::NameText(Type()->Name().spelled) : vyk::String();
    DebugPrint("%s : %s of the script '%s' refused the point (%g, %g, %g), which is not finite\n", OwnName(), native,
               script.CText(), double(point.x), double(point.y), double(point.z));
}

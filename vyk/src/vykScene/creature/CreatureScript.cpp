/*
 * Ties a script object to its creature and plays the creature's sound. CreateScript makes the
 * object that m_scriptName names, StartScript later fills in its references to other creatures and
 * starts it, and ReleaseScript stops and drops it. A script from outside comes in through
 * AssignScript and leaves through DetachScript; m_hasOwnScript tells the two kinds apart.
 * PlaySound asks for the sound's name through HandleMsg, so behaviours and script can choose it.
 */
#include "vykScene/creature/CreatureScript.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptDataCursor.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

CreatureScript* CreatureScript::Of(vyk::ScriptObject* object)
{
    // Null for a null object as well as for a script that is no creature script, so callers need
    // only test the result.
    return dynamic_cast<CreatureScript*>(object);
}

vyk::ScriptObject* CreatureScript::Object() const
{
    return dynamic_cast<vyk::ScriptObject*>(const_cast<CreatureScript*>(this));
}

void CreatureScript::AnimationEnded()
{
    vyk::ScriptObject* object = Object();
    if (!object)
        return;
    // Looked up in the state the script is in now, so each state can answer the end of an
    // animation in its own way; without such a method nothing happens.
    if (const vyk::ScriptMethod* method = object->GetMethod(object->CurrentState(), kAnimationEndedMethod))
        object->CallMethod(method, 0, nullptr, nullptr);
}

namespace {

bool IsValid(const vyk::ScriptObject* script)
{
    return script && script->Type() && script->Type()->IsCompiled();
}

// Whether the object's class derives from the creature script class.
bool IsCreatureScript(const vyk::ScriptManager& scripts, const vyk::ScriptObject& object)
{
    const char* base = CreatureScript::kBaseClassName;
    const int32_t key = scripts.Names().Find(base, uint32_t(std::strlen(base)));
    // Both tests are needed: the script class must derive from the base class, and the object must
    // really be a CreatureScript, because CreateScript uses the result of Of without a null test.
    return key >= 0 && object.IsA(uint16_t(key)) && CreatureScript::Of(const_cast<vyk::ScriptObject*>(&object));
}

} // namespace

bool Creature::OwnScriptValid() const
{
    return !m_scriptName.IsEmpty() && IsValid(m_script.Get());
}

void Creature::SetScriptName(const vyk::String& name)
{
    // In a region whose package is "harbour", "Gate" becomes "harbour/Gate". A name that already
    // has a slash, or a creature without a home region, keeps the name as given.
    if (!name.IsEmpty() && m_homeRegion && !std::strchr(name.CText(), '/'))
        m_scriptName = m_homeRegion->PackageName() + "/" + name;
    else
        m_scriptName = name;
    CreateScript();
}

void Creature::CreateScript()
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (m_scriptName.IsEmpty() || !scripts)
        return;
    vyk::RefCountPtr<vyk::ScriptObject> made(scripts->CreateObject(m_scriptName));
    if (!made || !IsCreatureScript(*scripts, *made)) {
        m_hasOwnScript = false;
        return;
    }
    // Only made and bound here; its code does not start before StartScript.
    m_script = made;
    CreatureScript::Of(made.Get())->SetOwnerCreature(this);
    m_hasOwnScript = true;
}

bool Creature::StartScript()
{
    if (!IsValid(m_script.Get()))
        return false;
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    const vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    uint8_t* data = m_script->Data();
    // Each reference to a creature takes, by the member's name, the script of that creature.
    for (vyk::ScriptDataIterator member(m_script.Get(), vyk::kTypeScriptRef); scripts && tick && data && !member.Done();) {
        const vyk::ScriptVariable& variable = *member;
        // A member without a creature of its name, or whose creature has no script yet, keeps its
        // value. The scripts of all creatures that refer to each other should therefore exist
        // before the first one is started.
        Creature* named = tick->FindCreatureByName(scripts->GetName(variable.name.spelled), m_homeRegion);
        if (named && named->Script())
            variable.type.AssignValue(data + variable.offset, reinterpret_cast<vyk::ScriptWord>(named->Script()->GetHandle()));
        member.Cursor().Next();
        member.Next();
    }
    // Started after the references are filled, so the script's first steps can already use them.
    m_script->StartObject();
    return true;
}

void Creature::AssignScript(vyk::ScriptObject* script)
{
    if (m_hasOwnScript) {
        DebugPrint("Creature: Attempt to assign a script to the creature '%s', while the creature already has its "
                   "own script '%s', loaded from the region file. Cancelling the creature's own script. (Now "
                   "you'll probably want to go to the Edit/Scripts dialog, and remove this stale script '%s' from "
                   "your region.)\n",
                   m_name.CText(), m_scriptName.CText(), m_scriptName.CText());
        // Also clears m_hasOwnScript, so that a later ReleaseScript leaves the assigned script
        // alone.
        ReleaseScript();
    }
    m_script = vyk::RefCountPtr<vyk::ScriptObject>(script);
    if (CreatureScript* creatureScript = CreatureScript::Of(script))
        creatureScript->SetOwnerCreature(this);
}

void Creature::ReleaseScript()
{
    if (!m_hasOwnScript || m_scriptName.IsEmpty())
        return;
    // Stopped explicitly, since dropping the reference does not end a script that someone else
    // still holds.
    if (m_script)
        m_script->StopObject();
    m_script = vyk::RefCountPtr<vyk::ScriptObject>();
    m_hasOwnScript = false;
}

void Creature::DetachScript()
{
    CreatureScript* script = CreatureScript::Of(m_script.Get());
    // The script may have been given to another creature since; that creature's link must stay.
    if (script && script->GetOwnerCreature() == this)
        script->SetOwnerCreature(nullptr);
    m_script = vyk::RefCountPtr<vyk::ScriptObject>();
}

void Creature::StopSound()
{
    if (!m_sound)
        return;
    vyk::SoundInst* sound = m_sound;
    // Cleared before Destroy, so that nothing reached from there finds the dying instance through
    // the creature.
    m_sound = nullptr;
    sound->Destroy();
}

void Creature::PlaySound(const vyk::String& name, bool restart)
{
    if (name.IsEmpty())
        return;
    if (m_sound && m_sound->IsPlaying() && !restart)
        return;
    // The old sound ends before the new name is resolved, so a name that leads to no sound leaves
    // the creature silent.
    StopSound();
    vyk::String resolved;
    // A leading '$' means the rest is the sound's name as it stands: "$bell" plays "bell" without
    // asking any handler.
    if (name[0] == '$') {
        resolved = vyk::String::Substring(name, 1, name.Length());
    } else {
        // The answer is what a handler wrote, whatever the routing made of the handled flag.
        vyk::GetSoundNameMsg ask(name);
        HandleMsg(ask);
        resolved = ask.answer;
    }
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (resolved.IsEmpty() || !sounds)
        return;
    vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromString(resolved));
    if (!sound)
        return;
    m_sound = sound->CreateInstance();
    if (!m_sound)
        return;
    // Set before the start, so the sound is heard from the creature's place from its first moment.
    m_sound->SetPosition(m_position);
    m_sound->Start();
    // Only a sound with a lip stream is announced, and only once it has been started.
    if (m_sound->GetLipStream()) {
        vyk::VoiceOverBeginsMsg begins(m_sound, 1);
        HandleMsg(begins);
    }
}

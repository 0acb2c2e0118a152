/*
 * Loads the cinematic of a creature's class and passes it to the creature's animation instance.
 * The reel pointer is the only state: while it is set a further load is refused, so changing the
 * cinematic takes an unload first.
 */
#include "game/script/classes/Sanimserverscript.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/runtime/AnimLiteInst.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <string>

Sanimserverscript::Sanimserverscript(vyk::ScriptType* type) : _Sanimserverscript(type) {}

Sanimserverscript::~Sanimserverscript() = default;

vyk::String Sanimserverscript::CinematicPath(const vyk::String& className)
{
    // Both "door" and "props/door" give "levels/door": the second loses what stands before its
    // first separator, and the separator itself is kept by substr.
    const std::string name = className.CText();
    const size_t separator = name.find_first_of("/\\");
    if (separator == std::string::npos)
        return vyk::String::FromText(("levels/" + name).c_str());
    return vyk::String::FromText(("levels" + name.substr(separator)).c_str());
}

void Sanimserverscript::LoadCinematic(int32_t /*unused*/)
{
    Creature* creature = GetCreatureOf();
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    const vyk::String name = factory ? factory->GetClassName() : vyk::String();
    if (m_cinematic) {
        DebugPrint("AnimCinematic %s already loaded", name.CText());
        return;
    }
    // The reel is loaded before the animation instance is looked for, so a load that ends with the
    // message below still blocks the next one until UnloadCinematic.
    if (vyk::AnimationSystem* animations = vyk::AnimationSystem::Instance())
        m_cinematic = animations->LoadReel(vyk::Symbol::FromText(CinematicPath(name).CText()));
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    if (!animation) {
        DebugPrint("AnimServer needs to have AnimInst");
        return;
    }
    if (!m_cinematic)
        return;
    // A bare reel goes over as a light-weight reel handle on machine 0: a light-weight instance plays it
    // from its start, and an instance that plays only its own states refuses it with a message.
    animation->RequestHandle(vyk::ExtLiteAnim::Held(m_cinematic.Get()), creature, 0);
}

void Sanimserverscript::UnloadCinematic()
{
    // Gives up this object's reference only; the animation instance is not told.
    m_cinematic = nullptr;
}

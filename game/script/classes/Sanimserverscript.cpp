#include "game/script/classes/Sanimserverscript.h"

#include "vykAnim/reel/AnimReel.h"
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
    const std::string name = className.CText();
    const size_t separator = name.find_first_of("/\\");
    if (separator == std::string::npos)
        return vyk::String::FromText(("levels/" + name).c_str());
    return vyk::String::FromText(("levels" + name.substr(separator)).c_str());
}

void Sanimserverscript::LoadCinematic(int32_t /*unused*/)
{
    const Creature* creature = GetCreatureOf();
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    const vyk::String name = factory ? factory->GetClassName() : vyk::String();
    if (m_cinematic) {
        DebugPrint("AnimCinematic %s already loaded", name.CText());
        return;
    }
    if (vyk::AnimationSystem* animations = vyk::AnimationSystem::Instance())
        m_cinematic = animations->LoadReel(vyk::Symbol::FromText(CinematicPath(name).CText()));
    if (!creature || !creature->GetAnimationInst())
        DebugPrint("AnimServer needs to have AnimInst");
}

void Sanimserverscript::UnloadCinematic()
{
    m_cinematic = nullptr;
}

#include "game/camera/setup/Scamerasetup.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptType.h"

#include <cstring>

int32_t ScamerasetupFactory::ClassIndex()
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    return scripts ? scripts->Names().Intern(kClassName, uint32_t(std::strlen(kClassName))) : 0;
}

bool ScamerasetupFactory::BindNatives(vyk::ScriptType* type)
{
    for (const vyk::ScriptMethod& method : type->Methods())
        if (method.IsNative())
            return false;
    return true;
}

vyk::ScriptObject* ScamerasetupFactory::CreateInstance(vyk::ScriptType* type)
{
    return new Scamerasetup(type);
}

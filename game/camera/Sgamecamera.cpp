#include "game/camera/Sgamecamera.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptType.h"

#include <cstring>

void Sgamecamera::CallStateEvent2()
{
    if (vyk::ScriptMethod* method = GetMethod(CurrentState(), 2))
        CallMethod(method, 0, nullptr, nullptr);
}

int32_t SgamecameraFactory::ClassIndex()
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    return scripts ? scripts->Names().Intern(kClassName, uint32_t(std::strlen(kClassName))) : 0;
}

bool SgamecameraFactory::BindNatives(vyk::ScriptType* type)
{
    // The natives of the class are bound with the camera's script interface; a class that declares none
    // binds as it is.
    for (const vyk::ScriptMethod& method : type->Methods())
        if (method.IsNative())
            return false;
    return true;
}

vyk::ScriptObject* SgamecameraFactory::CreateInstance(vyk::ScriptType* type)
{
    return new Sgamecamera(type);
}

#pragma once

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

// The engine side of an engine object that has a script object of the script class S (S derives from
// Scripting<the engine class>): Load makes the object of a script path through the script manager, keeps
// one reference to it, points it back at the engine object and starts it. The holder clears that pointer
// before it lets the object go. Without a usable object the holder stays empty, after its message.
template <typename S>
class Scripted {
public:
    using Owner = typename S::OwnerType;

    Scripted() = default;
    virtual ~Scripted() { Unload(); }

    Scripted(const Scripted&) = delete;
    Scripted& operator=(const Scripted&) = delete;

    // Makes the object of the path ("package/class", of any case), or prints why there is none: no such
    // class (or no script manager), or a class whose engine side is not S. Any object held before is let
    // go first.
    bool Load(const char* path, Owner* owner)
    {
        Unload();
        vyk::String lowered = vyk::String::FromText(path);
        lowered.ToLower();
        vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
        vyk::RefCountPtr<vyk::ScriptObject> object(scripts ? scripts->CreateObject(lowered) : nullptr);
        if (!object) {
            DebugPrint("Scripted: cannot load script '%s'; the code will probably crash\n", path);
            return false;
        }
        S* script = dynamic_cast<S*>(object.Get());
        if (!script) {
            const vyk::String type = vyk::ScriptManager::NameText(object->Type()->Name().spelled);
            DebugPrint("Scripted: the loaded script '%s' is of the type '%s', but not of the expected type '%s'; the "
                       "code will probably crash\n",
                       path, type.CText(), path);
            return false;
        }
        m_script = script;
        script->SetOwner(owner);
        script->StartObject();
        return true;
    }

    // Clears the script object's owner and lets it go.
    void Unload()
    {
        if (m_script) {
            m_script->ClearOwner();
            m_script.Release();
        }
    }

    // Null when the load failed.
    S* GetScript() const { return m_script.Get(); }

private:
    vyk::RefCountPtr<S> m_script;
};

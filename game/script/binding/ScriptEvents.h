#pragma once

#include "game/script/binding/ScriptInvoker.h"

#include <cstdint>

struct CheckpointID;

// Raising a script class's events from code below the class's engine side: the object is matched by the
// class's name (a subclass counts as its class) and the event found in its current state by its dispatch
// column, so that the caller needs nothing of the class.
namespace scriptbind {

bool IsOfClass(const vyk::ScriptObject& object, const char* className);

// The slot of a data member found by its declared name (lower case) in the object's class and its super
// classes, or null. A class reads the members its engine side uses this way, so that their places follow
// the package's declarations.
uint8_t* MemberSlot(const vyk::ScriptObject& object, const char* member);
// The index of the object's state of the name (lower case), or -1.
int32_t StateIndex(const vyk::ScriptObject& object, const char* state);
// A bool member's value; false when the object has no such member.
bool BoolMember(const vyk::ScriptObject& object, const char* member);

// Runs the event when the object is of the class and its state has the event; true then.
template <typename... A>
bool RaiseEvent(vyk::ScriptObject& object, const char* className, int32_t column, const A&... arguments)
{
    const vyk::ScriptMethod* method = IsOfClass(object, className) ? DispatchedMethod(object, column) : nullptr;
    if (!method)
        return false;
    Invoke<void>(object, method, arguments...);
    return true;
}

} // namespace scriptbind

// Tells the actor scripts of the common space's regions that the checkpoint was reached (or restored):
// "zr2creaturescript" through its event 21, "monsterscript" through its event 13.
void BroadcastCheckpointToScripts(const CheckpointID& checkpoint);

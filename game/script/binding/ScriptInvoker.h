#pragma once

#include "game/script/binding/ScriptBinding.h"
#include "game/script/binding/ScriptWords.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/time/Sequence.h"

#include <type_traits>

// Engine code calling a script class's methods. A method is found either in the object's current state
// by its dispatch column (the method as the state overrides it) or directly as the class's own record
// of a declaration index. When there is none, nothing runs and the call answers 0, false, the empty
// string or Null.
namespace scriptbind {

inline const vyk::ScriptMethod* DispatchedMethod(const vyk::ScriptObject& self, int32_t column)
{
    return self.GetMethod(self.CurrentState(), column);
}

inline const vyk::ScriptMethod* DirectMethod(const BoundType& bound, int32_t declaration)
{
    return bound.Method(declaration);
}

// Runs the method to its end and answers its result as R: void, int32_t, float, bool, vyk::String or a
// pointer to an engine class of a script class. A class result arrives as a counted handle, which the
// call releases after reading its target.
template <typename R, typename... A>
R Invoke(vyk::ScriptObject& self, const vyk::ScriptMethod* method, const A&... arguments)
{
    vyk::ScriptWord words[sizeof...(A) + 1] = {scriptwords::Encode(arguments)...};
    constexpr int32_t count = int32_t(sizeof...(A));
    if constexpr (std::is_void_v<R>) {
        self.CallMethod(method, count, words, nullptr);
    } else if constexpr (std::is_same_v<R, vyk::String>) {
        vyk::String text;
        vyk::ScriptWord place = vyk::ScriptWord(&text);
        self.CallMethod(method, count, words, &place);
        return text;
    } else if constexpr (std::is_pointer_v<R>) {
        vyk::ScriptWord place = 0;
        self.CallMethod(method, count, words, &place);
        vyk::ScriptHandle* handle = vyk::LoadScriptPointer<vyk::ScriptHandle>(&place);
        vyk::ScriptObject* target = handle ? handle->Get() : nullptr;
        if (handle)
            handle->ReleaseRef();
        return dynamic_cast<R>(target);
    } else {
        vyk::ScriptWord place = 0;
        self.CallMethod(method, count, words, &place);
        return scriptwords::Decode<R>(place);
    }
}

// Starts a method that may take time for the owner; the caller holds the answer (null when there is no
// method) and stops it.
template <typename... A>
vyk::Sequence* Start(vyk::ScriptObject& self, const vyk::ScriptMethod* method, vyk::ScriptObject* owner,
                     const A&... arguments)
{
    vyk::ScriptWord words[sizeof...(A) + 1] = {scriptwords::Encode(arguments)...};
    return self.StartMethod(method, owner, int32_t(sizeof...(A)), words);
}

} // namespace scriptbind

#pragma once

#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/ScriptTestSupport.h"

#include <string>

// Script sources built by hand: prototypes, states, functions of a state, and the names of a source's prototypes
// in order.
class ScriptSourceFixture : public ScriptTest {
protected:
    vyk::RefCountPtr<vyk::PrototypeSrc> Prototype(const char* name, int32_t kind = vyk::kPrototypeFunction)
    {
        vyk::RefCountPtr<vyk::PrototypeSrc> prototype = new vyk::PrototypeSrc;
        prototype->SetName(Name(name));
        prototype->SetKind(kind);
        return prototype;
    }

    // A state of that name appended to the script's states.
    vyk::StateSrc* AddState(vyk::ScriptSource& script, const char* name)
    {
        vyk::StateSrc* state = new vyk::StateSrc(Name(name));
        script.States().Add(state);
        return state;
    }

    // A function of a state with its own (unshared) prototype of that name.
    vyk::FunctionSrc* AddFunction(vyk::ScriptSource& script, vyk::StateSrc* state, const char* name)
    {
        vyk::FunctionSrc* function = new vyk::FunctionSrc;
        function->SetState(state);
        function->SetPrototype(Prototype(name).Get());
        script.Functions().Add(function);
        return function;
    }

    std::string PrototypeNames(const vyk::ScriptSource& script)
    {
        std::string names;
        for (const vyk::RefCountPtr<vyk::PrototypeSrc>& prototype : script.Prototypes())
            names += Text(prototype->GetName().spelled) + " ";
        return names;
    }
};

#pragma once

#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptMethod.h"

#include <cstdint>

namespace vyk {
class ScriptType;
}

// One row of a script class's natives, by declaration index: the engine function of a native function or
// event, or the engine function of a latent native; neither for a method the class writes in script.
struct NativeTableEntry {
    vyk::ScriptNativeFunction function = nullptr;
    vyk::ScriptNativeSequence sequence = nullptr;
};

// Makes the class name's key in the script manager's names; 0 without a script manager.
int32_t InternScriptClassName(const char* name);

// Binds every native body of the type's own declarations to the row of its declaration index, in
// declaration order. False at the first native that has no row of its kind (a declaration beyond the
// table, a latent native where the row has a function, a native where the class writes script).
bool BindNativeTable(vyk::ScriptType* type, const NativeTableEntry* entries, int32_t count);

// The factory of a script class whose engine side is Object, made from its type, and whose natives are
// the rows of a table by declaration index. A class without a table binds no natives and refuses a
// declaration of one.
template <class Object>
class NativeTableFactory : public vyk::ScriptFactory {
public:
    explicit NativeTableFactory(const char* className, const NativeTableEntry* natives = nullptr, int32_t count = 0)
        : m_className(className), m_natives(natives), m_count(count)
    {
    }

    int32_t ClassIndex() override { return InternScriptClassName(m_className); }
    bool BindNatives(vyk::ScriptType* type) override { return BindNativeTable(type, m_natives, m_count); }
    vyk::ScriptObject* CreateInstance(vyk::ScriptType* type) override { return new Object(type); }

private:
    const char* m_className;
    const NativeTableEntry* m_natives;
    int32_t m_count;
};

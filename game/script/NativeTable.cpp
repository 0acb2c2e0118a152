/*
 * Ties the native methods of a script class to engine functions: a method's place among its type's
 * declarations picks the table row, and its kind picks which of the row's two pointers is bound.
 */
#include "game/script/NativeTable.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/runtime/ScriptType.h"

#include <cstring>

int32_t InternScriptClassName(const char* name)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    return scripts ? scripts->Names().Intern(name, uint32_t(std::strlen(name))) : 0;
}

bool BindNativeTable(vyk::ScriptType* type, const NativeTableEntry* entries, int32_t count)
{
    const auto& declarations = type->Declarations();
    for (int32_t i = 0; i < type->Methods().Count(); ++i) {
        const vyk::ScriptMethod& method = type->Methods()[i];
        if (!method.IsNative())
            continue;
        // The start sequence every script has is declared too, but is no method of the class's own.
        int32_t index = -1;
        int32_t own = 0;
        // Finds the declaration by address, counting those passed on the way. With the start
        // sequence first and then A and B, A gets row 0 and B row 1.
        for (int32_t d = 0; d < declarations.Count() && index < 0; ++d) {
            if (&declarations[d] == method.declaration)
                index = own;
            if (declarations[d].name.canonical != vyk::kTokenStart)
                ++own;
        }
        if (index < 0 || index >= count)
            return false;
        const NativeTableEntry& entry = entries[index];
        const bool latent = method.declaration->kind == vyk::ScriptMethodDecl::kSequence;
        const bool bound = latent ? entry.sequence && type->BindNative(i, entry.sequence)
                                  : entry.function && type->BindNative(i, entry.function);
        // Stops at once; natives bound in earlier rounds are not undone.
        if (!bound)
            return false;
    }
    return true;
}

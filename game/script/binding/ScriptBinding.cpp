/*
 * Maps a linked script type's own declarations to method records and dispatch columns, then
 * attaches engine functions to those records. BindClassNatives has the BoundType store the type
 * first, because each native's record is looked up through the map that Store builds. Native types
 * skip that map and pass their index straight on. Both binders stop at the first refusal and leave
 * the natives before it bound.
 */
#include "game/script/binding/ScriptBinding.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSys/text/String.h"

void BoundType::Store(vyk::ScriptType* type)
{
    m_type = type;
    // Storing again starts from empty maps, and a null type leaves them empty, so each lookup then
    // answers -1 or null without touching m_type.
    m_methodOf.Clear();
    m_columnOf.Clear();
    if (!type)
        return;
    // Declaration indexes count the class's own declarations without the start sequence, so that they
    // read as the order the package writes the methods in.
    const auto& declarations = type->Declarations();
    vyk::Array<int32_t> own(vyk::AllocKind::VykScript);
    own.Reserve(declarations.Count());
    int32_t next = 0;
    for (int32_t d = 0; d < declarations.Count(); ++d) {
        const bool start = declarations[d].name.canonical == vyk::kTokenStart;
        // Declarations a, start, b give own = {0, -1, 1} and next = 2.
        own.Add(start ? -1 : next++);
        if (!start) {
            const uint16_t column = declarations[d].dispatch;
            m_columnOf.Add(column == vyk::ScriptMethodDecl::kNoDispatch ? -1 : int32_t(column));
        }
    }
    m_methodOf.Reserve(next);
    for (int32_t i = 0; i < next; ++i)
        m_methodOf.Add(-1);
    const auto& methods = type->Methods();
    for (int32_t m = 0; m < methods.Count(); ++m) {
        const vyk::ScriptMethodDecl* declaration = methods[m].declaration;
        // Records can point at declarations outside this type's own array; the subtraction below
        // is only an index for those inside it.
        if (declarations.Count() == 0 || declaration < &declarations[0] ||
            declaration >= &declarations[0] + declarations.Count())
            continue;
        const int32_t index = own[int32_t(declaration - &declarations[0])];
        // The first record found holds the place until one of state 0 replaces it: record 2 in
        // state 3, then record 5 in state 0, ends as 5.
        if (index >= 0 && (m_methodOf[index] < 0 || methods[m].state == 0))
            m_methodOf[index] = m;
    }
}

int32_t BoundType::MethodIndex(int32_t declaration) const
{
    return declaration >= 0 && declaration < m_methodOf.Count() ? m_methodOf[declaration] : -1;
}

int32_t BoundType::Column(int32_t declaration) const
{
    return declaration >= 0 && declaration < m_columnOf.Count() ? m_columnOf[declaration] : -1;
}

const vyk::ScriptMethod* BoundType::Method(int32_t declaration) const
{
    const int32_t index = MethodIndex(declaration);
    return index >= 0 ? &m_type->Methods()[index] : nullptr;
}

int32_t InternClassName(const char* name)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts || !name)
        return 0;
    // Lookups elsewhere pass lower-case names to the same table, so the interned spelling has to
    // be lower case too.
    vyk::String lowered = vyk::String::FromText(name);
    lowered.ToLower();
    return scripts->Names().Intern(lowered.CText(), uint32_t(lowered.Length()));
}

bool BindClassNatives(vyk::ScriptType* type, BoundType& bound, std::span<const ClassNative> natives)
{
    bound.Store(type);
    for (const ClassNative& native : natives) {
        const int32_t index = bound.MethodIndex(native.index);
        const bool accepted = native.sequence ? type->BindNative(index, native.sequence)
                                              : type->BindNative(index, native.function);
        if (!accepted)
            return false;
    }
    return true;
}

bool BindTypeNatives(vyk::ScriptType* type, std::span<const ClassNative> natives)
{
    for (const ClassNative& native : natives) {
        const bool bound = native.sequence ? vyk::BindNativeTypeMethod(type, native.index, native.sequence)
                                           : vyk::BindNativeTypeMethod(type, native.index, native.function);
        if (!bound)
            return false;
    }
    return true;
}

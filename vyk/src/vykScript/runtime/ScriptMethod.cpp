/*
 * Manages the ownership of native initial values in variables and lays out method frames. A
 * variable with a native type recorded owns its value word: copies go through that type, and
 * freeing clears both type and word. Frame layout runs over parameters first, then locals.
 */
#include "vykScript/runtime/ScriptMethod.h"

#include "vykScript/runtime/NativeType.h"

namespace vyk {

ScriptVariable::ScriptVariable() = default;

ScriptVariable::ScriptVariable(const ScriptVariable& other)
    : flags(other.flags), name(other.name), offset(other.offset), type(other.type), initial(other.initial),
      source(other.source)
{
    if (NativeType* native = other.m_initialType.Get()) {
        // The word copied above still belongs to the other variable; sharing it would free the
        // value twice. If the copy fails, no type is recorded and nothing is freed later.
        initial = 0;
        if (native->CopyValue(&initial, other.initial))
            m_initialType = native;
    }
}

ScriptVariable& ScriptVariable::operator=(const ScriptVariable& other)
{
    // Freeing first would destroy the very value to be copied.
    if (&other == this)
        return *this;
    FreeNativeInitial();
    flags = other.flags;
    name = other.name;
    offset = other.offset;
    type = other.type;
    initial = other.initial;
    source = other.source;
    if (NativeType* native = other.m_initialType.Get()) {
        initial = 0;
        if (native->CopyValue(&initial, other.initial))
            m_initialType = native;
    }
    return *this;
}

ScriptVariable::~ScriptVariable() { FreeNativeInitial(); }

void ScriptVariable::SetNativeInitial(NativeType* native, ScriptWord value)
{
    // The variable may hold the last reference to this same native type, which freeing the old
    // value releases.
    RefCountPtr<NativeType> keep(native);
    FreeNativeInitial();
    initial = value;
    m_initialType = native;
}

void ScriptVariable::LoadNativeInitial(NativeType* native, ResourceInput& input)
{
    SetNativeInitial(native, native ? native->LoadValue(input) : 0);
}

void ScriptVariable::SaveNativeInitial(ChunkOutput& output) const
{
    if (NativeType* native = m_initialType.Get())
        native->SaveValue(output, initial);
}

void ScriptVariable::FreeNativeInitial()
{
    // The value is freed while its type is still held, as the type does the freeing.
    if (NativeType* native = m_initialType.Get()) {
        native->FreeValue(initial);
        m_initialType.Release();
    }
    initial = 0;
}

void ScriptMethod::LayOutFrame(ScriptMethodDecl& declaration)
{
    // Parameters come before locals, so their offsets do not depend on which body's locals follow.
    uint32_t offset = declaration.ReturnsValue() ? kScriptResultAddressSize : 0;
    plainFrame = true;
    for (ScriptVariable& parameter : declaration.parameters) {
        parameter.offset = AllocateScriptSlot(offset, parameter.type);
        plainFrame = plainFrame && parameter.type.IsPlain();
    }
    for (ScriptVariable& local : locals) {
        local.offset = AllocateScriptSlot(offset, local.type);
        plainFrame = plainFrame && local.type.IsPlain();
    }
    frameSize = static_cast<uint16_t>(offset);
}

} // namespace vyk

/*
 * Gives native script types their interned name and default value handling, and attaches engine
 * functions to script methods. Both binding overloads share one bounds-checked lookup, so a bad
 * index changes nothing.
 */
#include "vykScript/runtime/NativeType.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptType.h"

namespace vyk {

namespace {

ScriptMethod* MethodAt(ScriptType* type, int32_t index)
{
    // With three methods, indexes 0 to 2 give an entry; -1, 3 or a null type give null.
    return type && index >= 0 && index < type->Methods().Count() ? &type->Methods()[index] : nullptr;
}

} // namespace

NativeType::NativeType(const char* name)
{
    ScriptManager* manager = ScriptManager::Instance();
    if (!manager || !name)
        return;
    String text = String::FromText(name);
    m_name.spelled = static_cast<uint16_t>(manager->Names().Intern(text));
    // Lowers the text in place, so the written spelling must be interned before this.
    text.ToLower();
    m_name.canonical = static_cast<uint16_t>(manager->Names().Intern(text));
}

// When the word is a pointer, both words then share one object.
bool NativeType::CopyValue(ScriptWord* destination, ScriptWord source)
{
    *destination = source;
    return true;
}

ScriptWord NativeType::LoadValue(ResourceInput&) { return 0; }
void NativeType::SaveValue(ChunkOutput&, ScriptWord) {}
bool NativeType::BindNatives(ScriptType*) { return true; }
bool NativeType::ParseInitializer(const uint8_t*, uint32_t, ScriptWord&) { return false; }

bool BindNativeTypeMethod(ScriptType* type, int32_t index, ScriptNativeFunction function)
{
    ScriptMethod* method = MethodAt(type, index);
    if (method)
        method->nativeFunction = function;
    return method != nullptr;
}

// Sets only nativeSequence; a nativeFunction bound earlier stays.
bool BindNativeTypeMethod(ScriptType* type, int32_t index, ScriptNativeSequence function)
{
    ScriptMethod* method = MethodAt(type, index);
    if (method)
        method->nativeSequence = function;
    return method != nullptr;
}

} // namespace vyk

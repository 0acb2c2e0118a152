/*
 * Implements a script value type whose words are pointers to small heap records, with 0 as the
 * null value. MakeValue and FreeValue are the only places that allocate and delete records, and
 * they keep s_alive, which all instances share; creates, destroys and assigns count per instance.
 * Slot operations build on these two, so a slot owns its record until DestroyValue.
 */
#include "tests/support/CountingNativeType.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/ScriptType.h"

using vyk::ScriptWord;

namespace {

struct Value {
    int32_t number;
};

} // namespace

ScriptWord CountingNativeType::MakeValue(int32_t number)
{
    ++s_alive;
    return ScriptWord(new (vyk::AllocKind::Misc) Value{number});
}

int32_t CountingNativeType::NumberOf(ScriptWord value)
{
    return value ? reinterpret_cast<const Value*>(value)->number : 0;
}

int32_t CountingNativeType::NumberAt(const void* slot) { return NumberOf(vyk::LoadScriptWord(slot)); }

// A null source stays null here, while CreateValue makes a record holding 0 for it.
bool CountingNativeType::CopyValue(ScriptWord* destination, ScriptWord source)
{
    *destination = source ? MakeValue(NumberOf(source)) : 0;
    return true;
}

void CountingNativeType::FreeValue(ScriptWord value)
{
    // Null was never counted as alive, so it must leave before the decrement.
    if (!value)
        return;
    --s_alive;
    delete reinterpret_cast<Value*>(value);
}

ScriptWord CountingNativeType::LoadValue(vyk::ResourceInput& input) { return MakeValue(input.ReadInt32()); }

void CountingNativeType::SaveValue(vyk::ChunkOutput& output, ScriptWord value) { output.WriteInt32(NumberOf(value)); }

void CountingNativeType::CreateValue(ScriptWord* slot, ScriptWord source)
{
    ++creates;
    *slot = MakeValue(NumberOf(source));
}

void CountingNativeType::DestroyValue(ScriptWord* slot)
{
    ++destroys;
    FreeValue(*slot);
    *slot = 0;
}

void CountingNativeType::AssignValue(ScriptWord* slot, ScriptWord source)
{
    ++assigns;
    // Overwrites the record in place, so s_alive and the slot's pointer stay the same; an empty
    // slot stays empty, though the call is counted.
    if (*slot)
        reinterpret_cast<Value*>(*slot)->number = NumberOf(source);
}

bool CountingNativeType::ParseInitializer(const uint8_t* bytes, uint32_t size, ScriptWord& value)
{
    // The reader keeps the text after the "$" with a closing zero byte.
    if (size < 2 || bytes[size - 1] != 0)
        return false;
    int32_t number = 0;
    // Stops before the closing zero: "42" arrives with size 3, and number goes 0, 4, 42. The value
    // is made only after the last digit passes, so a refusal leaves no record behind.
    for (uint32_t i = 0; i + 1 < size; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
        number = number * 10 + (bytes[i] - '0');
    }
    value = MakeValue(number);
    return true;
}

bool CountingNativeType::BindNatives(vyk::ScriptType* type)
{
    bool bound = true;
    for (int32_t i = 0; i < type->Methods().Count(); ++i) {
        const vyk::ScriptMethodDecl* declaration = type->Methods()[i].declaration;
        // The bind call stands before "&& bound", so the remaining methods are still bound after
        // one fails.
        if (declaration && declaration->kind == vyk::ScriptMethodDecl::kSequence)
            bound = vyk::BindNativeTypeMethod(type, i, &CountingNativeType::NoSequence) && bound;
        else
            bound = vyk::BindNativeTypeMethod(type, i, &CountingNativeType::Number) && bound;
    }
    return bound;
}

vyk::Sequence* CountingNativeType::NoSequence(void*, vyk::ScriptObject*, int32_t, const ScriptWord*) { return nullptr; }

ScriptWord CountingNativeType::Number(void* receiver, int32_t, const ScriptWord*, void* result)
{
    // The answer goes through result, which may be null; the cast through uint32_t stores -1 as
    // 0xFFFFFFFF.
    if (result)
        vyk::StoreScriptWord(result, ScriptWord(uint32_t(NumberAt(receiver))));
    return 0;
}

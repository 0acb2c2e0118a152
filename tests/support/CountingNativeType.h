#pragma once

#include "vykScript/runtime/NativeType.h"

#include <cstdint>

// A native type for tests and fuzz targets whose values are heap records holding a number. Every record
// it makes is counted alive until it is ended, so that a test sees each create matched by one destroy
// (and a leak checker sees any record left over). It counts its operations too.
class CountingNativeType : public vyk::NativeType {
public:
    explicit CountingNativeType(const char* name = "Counter") : NativeType(name) {}

    // A free-standing value holding number; the caller frees it (FreeValue) or hands it to an owner.
    static vyk::ScriptWord MakeValue(int32_t number);
    // The number a value word holds; 0 for null.
    static int32_t NumberOf(vyk::ScriptWord value);
    // The number the value in a slot holds.
    static int32_t NumberAt(const void* slot);
    // Records alive now, of every counting type.
    static int32_t Alive() { return s_alive; }

    bool CopyValue(vyk::ScriptWord* destination, vyk::ScriptWord source) override;
    void FreeValue(vyk::ScriptWord value) override;
    // The value is a 32-bit number.
    vyk::ScriptWord LoadValue(vyk::ResourceInput& input) override;
    void SaveValue(vyk::ChunkOutput& output, vyk::ScriptWord value) override;
    // A slot's value is a record of its own: a copy of source's number, or 0.
    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    void DestroyValue(vyk::ScriptWord* slot) override;
    // The slot's record takes source's number.
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    // Decimal digits with the closing zero byte (written "$42"); anything else is refused.
    bool ParseInitializer(const uint8_t* bytes, uint32_t size, vyk::ScriptWord& value) override;
    // Every function of the type's declaration answers the number of its receiver's value; every
    // sequence starts nothing.
    bool BindNatives(vyk::ScriptType* type) override;

    int32_t creates = 0;
    int32_t destroys = 0;
    int32_t assigns = 0;

private:
    static vyk::ScriptWord Number(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void* result);
    static vyk::Sequence* NoSequence(void* receiver, vyk::ScriptObject* owner, int32_t count,
                                     const vyk::ScriptWord* arguments);

    static inline int32_t s_alive = 0;
};

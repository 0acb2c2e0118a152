#pragma once

#include "game/save/CheckpointID.h"
#include "game/script/natives/ValueTypes.h"

#include <cstdint>

// The record a monster script fills for an activation it considers: it keeps the record of the higher
// score. A new record is not valid, of kind 20, about nothing, scored below any real score.
struct ActivationInfo {
    uint8_t valid = 0;
    int32_t kind = 20;
    void* subject = nullptr;
    float score = -1.0f;
    uint8_t flag = 0;
};

// A record owned by its variable's slot whose constants are not kept. Assigning a null record ends the
// variable's block, leaving the slot empty.
template <typename V>
class RecordValueType : public OwnedValueType<V> {
public:
    using OwnedValueType<V>::OwnedValueType;

    void FreeValue(vyk::ScriptWord /*value*/) override {}
    vyk::ScriptWord LoadValue(vyk::ResourceInput& /*input*/) override { return 0; }
    void SaveValue(vyk::ChunkOutput& /*output*/, vyk::ScriptWord /*value*/) override {}
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override
    {
        if (!source && vyk::LoadScriptPointer<V>(slot))
            this->DestroyValue(slot);
        else
            OwnedValueType<V>::AssignValue(slot, source);
    }
};

// "activation_info": no natives; the monster script class reads and writes the fields.
class ActivationNativeType final : public RecordValueType<ActivationInfo> {
public:
    ActivationNativeType() : RecordValueType("activation_info") {}

    // A constant is passed on as it stands.
    bool CopyValue(vyk::ScriptWord* destination, vyk::ScriptWord source) override
    {
        *destination = source;
        return true;
    }
    bool BindNatives(vyk::ScriptType* /*type*/) override { return true; }
};

// "CheckpointID": a read-only view of a checkpoint's identity.
class NTcheckpointid final : public RecordValueType<CheckpointID> {
public:
    NTcheckpointid() : RecordValueType("CheckpointID") {}

    bool CopyValue(vyk::ScriptWord* destination, vyk::ScriptWord /*source*/) override
    {
        *destination = 0;
        return true;
    }
    bool BindNatives(vyk::ScriptType* type) override;

    static vyk::String RegionName(Slot self) { return Get(self, &CheckpointID::region); }
    static vyk::String CheckpointName(Slot self) { return Get(self, &CheckpointID::checkpoint); }
    static float Order(Slot self)
    {
        const CheckpointID* id = self.Value();
        return id ? id->order : CheckpointOrderUnknown;
    }
};

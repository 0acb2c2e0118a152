#pragma once

#include "game/script/binding/ScriptWords.h"
#include "vykScript/runtime/NativeType.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;
class CreatureGroupValue;
class CreatureListValue;
class SoundObject;
class TimerObject;
struct CheckpointID;
namespace vyk {
class Terrain;
}

// The plain value types of scripts. An owned value belongs to its variable's slot: making a variable
// makes its block, assigning copies the contents into the slot's block and ending the variable frees it.
// Natives never fail: on an empty slot getters answer 0, "" or (0, 0, 0) and setters do nothing.

// Ends the block of V a variable's slot owns, leaving the slot empty.
template <typename V>
void DestroyOwnedValue(vyk::ScriptWord* slot)
{
    delete vyk::LoadScriptPointer<V>(slot);
    vyk::StoreScriptWord(slot, 0);
}

// A native type whose constants compiled scripts do not keep: the copy of one is null.
class UnkeptConstantsType : public vyk::NativeType {
public:
    using NativeType::NativeType;

    bool CopyValue(vyk::ScriptWord* destination, vyk::ScriptWord /*source*/) override
    {
        *destination = 0;
        return true;
    }
};

// The slot operations of an owned block of V (a value-initialised V stands for "no value"), and the
// copies of constants that compiled scripts keep: a block of their own, null staying null.
template <typename V>
class OwnedValueType : public vyk::NativeType {
public:
    using Slot = scriptwords::NativeSlot<V>;
    using NativeType::NativeType;

    bool CopyValue(vyk::ScriptWord* destination, vyk::ScriptWord source) override
    {
        const V* from = reinterpret_cast<const V*>(source);
        *destination = from ? vyk::ScriptWord(new (vyk::AllocKind::Game) V(*from)) : 0;
        return true;
    }
    void FreeValue(vyk::ScriptWord value) override { delete reinterpret_cast<V*>(value); }
    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override
    {
        const V* from = reinterpret_cast<const V*>(source);
        vyk::StoreScriptWord(slot, vyk::ScriptWord(new (vyk::AllocKind::Game) V(from ? *from : V{})));
    }
    void DestroyValue(vyk::ScriptWord* slot) override { DestroyOwnedValue<V>(slot); }
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override
    {
        V* held = vyk::LoadScriptPointer<V>(slot);
        const V* from = reinterpret_cast<const V*>(source);
        if (!held)
            CreateValue(slot, source);
        else if (held != from)
            *held = from ? *from : V{};
    }

protected:
    // The natives' access to one field: getters answer the field's zero on an empty slot, setters do
    // nothing there.
    template <typename T>
    static T Get(Slot self, T V::*field)
    {
        const V* value = self.Value();
        return value ? value->*field : T{};
    }
    template <typename T>
    static void Set(Slot self, T V::*field, T to)
    {
        if (V* value = self.Value())
            value->*field = to;
    }
};

// An owned value of floats whose constant's chunk form is its floats in order.
template <typename V>
class FloatsValueType : public OwnedValueType<V> {
public:
    using OwnedValueType<V>::OwnedValueType;

    vyk::ScriptWord LoadValue(vyk::ResourceInput& input) override;
    void SaveValue(vyk::ChunkOutput& output, vyk::ScriptWord value) override;
};

extern template class FloatsValueType<vyk::Vec3>;
extern template class FloatsValueType<vyk::Vec4>;

// "Position": x, y, z.
class NTposition final : public FloatsValueType<vyk::Vec3> {
public:
    NTposition() : FloatsValueType("Position") {}

    bool BindNatives(vyk::ScriptType* type) override;

    static float GetX(Slot self) { return Get(self, &vyk::Vec3::x); }
    static float GetY(Slot self) { return Get(self, &vyk::Vec3::y); }
    static float GetZ(Slot self) { return Get(self, &vyk::Vec3::z); }
    static void SetX(Slot self, float x) { Set(self, &vyk::Vec3::x, x); }
    static void SetY(Slot self, float y) { Set(self, &vyk::Vec3::y, y); }
    static void SetZ(Slot self, float z) { Set(self, &vyk::Vec3::z, z); }
    static void Put(Slot self, float x, float y, float z);
};

// "Rotation": angles about x, y, z in radians; its natives speak degrees.
class NTrotation final : public FloatsValueType<vyk::Vec3> {
public:
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kRadiansToDegrees = 57.29578f;

    NTrotation() : FloatsValueType("Rotation") {}

    bool BindNatives(vyk::ScriptType* type) override;

    static float GetX(Slot self) { return Get(self, &vyk::Vec3::x) * kRadiansToDegrees; }
    static float GetY(Slot self) { return Get(self, &vyk::Vec3::y) * kRadiansToDegrees; }
    static float GetZ(Slot self) { return Get(self, &vyk::Vec3::z) * kRadiansToDegrees; }
    static void SetX(Slot self, float degrees) { Set(self, &vyk::Vec3::x, degrees * kDegreesToRadians); }
    static void SetY(Slot self, float degrees) { Set(self, &vyk::Vec3::y, degrees * kDegreesToRadians); }
    static void SetZ(Slot self, float degrees) { Set(self, &vyk::Vec3::z, degrees * kDegreesToRadians); }
    static void Put(Slot self, float x, float y, float z);
    static void AddZ(Slot self, float degrees)
    {
        Set(self, &vyk::Vec3::z, Get(self, &vyk::Vec3::z) + degrees * kDegreesToRadians);
    }
};

// "Color": red, green, blue, alpha. Scripts only set it; other classes' natives read the four floats.
class NTcolor final : public FloatsValueType<vyk::Vec4> {
public:
    NTcolor() : FloatsValueType("Color") {}

    bool BindNatives(vyk::ScriptType* type) override;

    static void Put(Slot self, float r, float g, float b, float a);
    static void SetR(Slot self, float r) { Set(self, &vyk::Vec4::x, r); }
    static void SetG(Slot self, float g) { Set(self, &vyk::Vec4::y, g); }
    static void SetB(Slot self, float b) { Set(self, &vyk::Vec4::z, b); }
    static void SetA(Slot self, float a) { Set(self, &vyk::Vec4::w, a); }
};

// A cell of a push grid: two grid coordinates. Its constants are not kept; a value made without an
// initial one is (0, 0).
struct GridPosition {
    int32_t first = 0;
    int32_t second = 0;
};

class NTgridposition final : public OwnedValueType<GridPosition> {
public:
    NTgridposition() : OwnedValueType("GridPosition") {}

    bool CopyValue(vyk::ScriptWord* destination, vyk::ScriptWord /*source*/) override
    {
        *destination = 0;
        return true;
    }
    void FreeValue(vyk::ScriptWord /*value*/) override {}
    bool BindNatives(vyk::ScriptType* type) override;

    static int32_t GetFirst(Slot self) { return Get(self, &GridPosition::first); }
    static int32_t GetSecond(Slot self) { return Get(self, &GridPosition::second); }
    static void SetFirst(Slot self, int32_t first) { Set(self, &GridPosition::first, first); }
    static void SetSecond(Slot self, int32_t second) { Set(self, &GridPosition::second, second); }
    static void Put(Slot self, int32_t first, int32_t second);
};

// "StringList": a growing list of strings. Its constants are not kept, and a list assigned into a
// variable whose slot is still empty leaves it empty.
class NTstringlist final : public UnkeptConstantsType {
public:
    using List = vyk::Array<vyk::String>;
    using Slot = scriptwords::NativeSlot<List>;

    NTstringlist() : UnkeptConstantsType("StringList") {}

    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    void DestroyValue(vyk::ScriptWord* slot) override;
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override;
    bool BindNatives(vyk::ScriptType* type) override;

    static int32_t Count(Slot self);
    // The first character of the string at index, as a string of its own; "" outside the list.
    static vyk::String InitialAt(Slot self, int32_t index);
    static void Add(Slot self, const vyk::String& text);
    static void Clear(Slot self);
};

// "Waypoints": one block {count, pointer to the points, the points} that variables share; something
// else owns it. A constant's chunk form is the 32-bit count, then 12 bytes a point.
struct WaypointList {
    uint32_t count = 0;
    vyk::Vec3* points = nullptr;

    // A block of count points (allocation kind Game), zeroed, its pointer aimed at them.
    static WaypointList* Make(uint32_t count);
};

class NTwaypoints final : public vyk::NativeType {
public:
    using Slot = scriptwords::NativeSlot<WaypointList>;

    NTwaypoints() : NativeType("Waypoints") {}

    bool CopyValue(vyk::ScriptWord* destination, vyk::ScriptWord source) override;
    void FreeValue(vyk::ScriptWord value) override;
    // A count beyond what the chunk holds is refused: null, after a message.
    vyk::ScriptWord LoadValue(vyk::ResourceInput& input) override;
    void SaveValue(vyk::ChunkOutput& output, vyk::ScriptWord value) override;
    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override { vyk::StoreScriptWord(slot, source); }
    void DestroyValue(vyk::ScriptWord* /*slot*/) override {}
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override { vyk::StoreScriptWord(slot, source); }
    bool BindNatives(vyk::ScriptType* type) override;
    // "$x y z;x y z...": the points, three numbers each, separated by ';'. Anything else (a missing or
    // extra number, no point at all, hexadecimal bytes) is refused with a message.
    bool ParseInitializer(const uint8_t* bytes, uint32_t size, vyk::ScriptWord& value) override;

    static int32_t Count(Slot self);
    // Point index into the destination Position; (0, 0, 0) outside the list.
    static scriptwords::Owned<vyk::Vec3> Get(Slot self, int32_t index);
};

// Values that refer to what the world owns: a creature, a terrain. They have no natives; other classes'
// natives take them.
class ReferenceNativeType : public vyk::NativeType {
public:
    using NativeType::NativeType;

    void CreateValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override { vyk::StoreScriptWord(slot, source); }
    void DestroyValue(vyk::ScriptWord* slot) override { vyk::StoreScriptWord(slot, 0); }
    void AssignValue(vyk::ScriptWord* slot, vyk::ScriptWord source) override { vyk::StoreScriptWord(slot, source); }
};

class CreatureNativeType final : public ReferenceNativeType {
public:
    CreatureNativeType() : ReferenceNativeType("Creature") {}
};

class TerrainNativeType final : public ReferenceNativeType {
public:
    TerrainNativeType() : ReferenceNativeType("Terrain") {}
};

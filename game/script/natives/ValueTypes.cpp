#include "game/script/natives/ValueTypes.h"

#include "game/script/binding/NativeAdapter.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>
#include <new>

using scriptbind::Native;
using vyk::ScriptWord;
using vyk::Vec3;
using vyk::Vec4;

namespace {

ScriptWord LoadVec3(vyk::ResourceInput& input)
{
    Vec3* value = new (vyk::AllocKind::Game) Vec3;
    value->x = input.ReadFloat();
    value->y = input.ReadFloat();
    value->z = input.ReadFloat();
    return ScriptWord(value);
}

void SaveVec3(vyk::ChunkOutput& output, ScriptWord value)
{
    const Vec3 v = value ? *reinterpret_cast<const Vec3*>(value) : Vec3();
    output.WriteFloat(v.x);
    output.WriteFloat(v.y);
    output.WriteFloat(v.z);
}

} // namespace

// Position

ScriptWord NTposition::LoadValue(vyk::ResourceInput& input) { return LoadVec3(input); }
void NTposition::SaveValue(vyk::ChunkOutput& output, ScriptWord value) { SaveVec3(output, value); }

float NTposition::GetX(Slot self) { return self.Value() ? self.Value()->x : 0.0f; }
float NTposition::GetY(Slot self) { return self.Value() ? self.Value()->y : 0.0f; }
float NTposition::GetZ(Slot self) { return self.Value() ? self.Value()->z : 0.0f; }

void NTposition::SetX(Slot self, float x)
{
    if (Vec3* v = self.Value())
        v->x = x;
}
void NTposition::SetY(Slot self, float y)
{
    if (Vec3* v = self.Value())
        v->y = y;
}
void NTposition::SetZ(Slot self, float z)
{
    if (Vec3* v = self.Value())
        v->z = z;
}
void NTposition::Put(Slot self, float x, float y, float z)
{
    if (Vec3* v = self.Value())
        v->Set(x, y, z);
}

bool NTposition::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&GetX>(0), Native<&GetY>(1), Native<&GetZ>(2), Native<&SetX>(3),
        Native<&SetY>(4), Native<&SetZ>(5), Native<&Put>(6),
    };
    return BindTypeNatives(type, kNatives);
}

// Rotation

ScriptWord NTrotation::LoadValue(vyk::ResourceInput& input) { return LoadVec3(input); }
void NTrotation::SaveValue(vyk::ChunkOutput& output, ScriptWord value) { SaveVec3(output, value); }

float NTrotation::GetX(Slot self) { return self.Value() ? self.Value()->x * kRadiansToDegrees : 0.0f; }
float NTrotation::GetY(Slot self) { return self.Value() ? self.Value()->y * kRadiansToDegrees : 0.0f; }
float NTrotation::GetZ(Slot self) { return self.Value() ? self.Value()->z * kRadiansToDegrees : 0.0f; }

void NTrotation::SetX(Slot self, float degrees)
{
    if (Vec3* v = self.Value())
        v->x = degrees * kDegreesToRadians;
}
void NTrotation::SetY(Slot self, float degrees)
{
    if (Vec3* v = self.Value())
        v->y = degrees * kDegreesToRadians;
}
void NTrotation::SetZ(Slot self, float degrees)
{
    if (Vec3* v = self.Value())
        v->z = degrees * kDegreesToRadians;
}
void NTrotation::Put(Slot self, float x, float y, float z)
{
    if (Vec3* v = self.Value())
        v->Set(x * kDegreesToRadians, y * kDegreesToRadians, z * kDegreesToRadians);
}
void NTrotation::AddZ(Slot self, float degrees)
{
    if (Vec3* v = self.Value())
        v->z += degrees * kDegreesToRadians;
}

bool NTrotation::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&GetX>(0), Native<&GetY>(1), Native<&GetZ>(2), Native<&SetX>(3),
        Native<&SetY>(4), Native<&SetZ>(5), Native<&Put>(6),  Native<&AddZ>(7),
    };
    return BindTypeNatives(type, kNatives);
}

// Color

ScriptWord NTcolor::LoadValue(vyk::ResourceInput& input)
{
    Vec4* value = new (vyk::AllocKind::Game) Vec4;
    value->x = input.ReadFloat();
    value->y = input.ReadFloat();
    value->z = input.ReadFloat();
    value->w = input.ReadFloat();
    return ScriptWord(value);
}

void NTcolor::SaveValue(vyk::ChunkOutput& output, ScriptWord value)
{
    const Vec4 c = value ? *reinterpret_cast<const Vec4*>(value) : Vec4();
    output.WriteFloat(c.x);
    output.WriteFloat(c.y);
    output.WriteFloat(c.z);
    output.WriteFloat(c.w);
}

void NTcolor::Put(Slot self, float r, float g, float b, float a)
{
    if (Vec4* c = self.Value())
        *c = Vec4{r, g, b, a};
}
void NTcolor::SetR(Slot self, float r)
{
    if (Vec4* c = self.Value())
        c->x = r;
}
void NTcolor::SetG(Slot self, float g)
{
    if (Vec4* c = self.Value())
        c->y = g;
}
void NTcolor::SetB(Slot self, float b)
{
    if (Vec4* c = self.Value())
        c->z = b;
}
void NTcolor::SetA(Slot self, float a)
{
    if (Vec4* c = self.Value())
        c->w = a;
}

bool NTcolor::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&Put>(0), Native<&SetR>(1), Native<&SetG>(2), Native<&SetB>(3), Native<&SetA>(4),
    };
    return BindTypeNatives(type, kNatives);
}

// GridPosition

int32_t NTgridposition::GetFirst(Slot self) { return self.Value() ? self.Value()->first : 0; }
int32_t NTgridposition::GetSecond(Slot self) { return self.Value() ? self.Value()->second : 0; }

void NTgridposition::SetFirst(Slot self, int32_t first)
{
    if (GridPosition* cell = self.Value())
        cell->first = first;
}
void NTgridposition::SetSecond(Slot self, int32_t second)
{
    if (GridPosition* cell = self.Value())
        cell->second = second;
}
void NTgridposition::Put(Slot self, int32_t first, int32_t second)
{
    if (GridPosition* cell = self.Value())
        *cell = GridPosition{first, second};
}

bool NTgridposition::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&GetFirst>(0), Native<&GetSecond>(1), Native<&SetFirst>(2), Native<&SetSecond>(3), Native<&Put>(4),
    };
    return BindTypeNatives(type, kNatives);
}

// StringList

void NTstringlist::CreateValue(ScriptWord* slot, ScriptWord /*source*/)
{
    vyk::StoreScriptWord(slot, ScriptWord(new (vyk::AllocKind::Game) List(vyk::AllocKind::Misc)));
}

void NTstringlist::DestroyValue(ScriptWord* slot)
{
    delete vyk::LoadScriptPointer<List>(slot);
    vyk::StoreScriptWord(slot, 0);
}

void NTstringlist::AssignValue(ScriptWord* slot, ScriptWord source)
{
    List* held = vyk::LoadScriptPointer<List>(slot);
    const List* from = reinterpret_cast<const List*>(source);
    if (!held || held == from)
        return;
    if (!from) {
        held->Clear();
        return;
    }
    List copy(vyk::AllocKind::Misc);
    copy.Reserve(from->Count());
    for (int32_t i = 0; i < from->Count(); ++i)
        copy.Add((*from)[i]);
    *held = std::move(copy);
}

int32_t NTstringlist::Count(Slot self) { return self.Value() ? self.Value()->Count() : 0; }

vyk::String NTstringlist::InitialAt(Slot self, int32_t index)
{
    const List* list = self.Value();
    if (!list || index < 0 || index >= list->Count() || (*list)[index].Length() == 0)
        return vyk::String();
    return vyk::String::FromTextLen((*list)[index].CText(), 1);
}

void NTstringlist::Add(Slot self, const vyk::String& text)
{
    if (List* list = self.Value())
        list->Add(text);
}

void NTstringlist::Clear(Slot self)
{
    if (List* list = self.Value())
        list->Clear();
}

bool NTstringlist::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&Count>(0), Native<&InitialAt>(1), Native<&Add>(2), Native<&Clear>(3),
    };
    return BindTypeNatives(type, kNatives);
}

// Waypoints

WaypointList* WaypointList::Make(uint32_t count)
{
    void* block = ::operator new(sizeof(WaypointList) + size_t(count) * sizeof(Vec3), vyk::AllocKind::Game);
    WaypointList* list = ::new (block) WaypointList;
    list->count = count;
    list->points = reinterpret_cast<Vec3*>(list + 1);
    for (uint32_t i = 0; i < count; ++i)
        ::new (&list->points[i]) Vec3;
    return list;
}

bool NTwaypoints::CopyValue(ScriptWord* destination, ScriptWord source)
{
    const WaypointList* from = reinterpret_cast<const WaypointList*>(source);
    WaypointList* copy = from ? WaypointList::Make(from->count) : nullptr;
    if (copy && from->count)
        std::memcpy(copy->points, from->points, size_t(from->count) * sizeof(Vec3));
    *destination = ScriptWord(copy);
    return true;
}

void NTwaypoints::FreeValue(ScriptWord value)
{
    ::operator delete(reinterpret_cast<void*>(value));
}

ScriptWord NTwaypoints::LoadValue(vyk::ResourceInput& input)
{
    const uint32_t count = input.ReadUInt32();
    // The count comes from the file: it is held against the bytes the chunk has left, never multiplied
    // first, so that no count can overflow the block's size.
    const uint32_t left = input.BytesLeft();
    if (input.Failed() || count > left / sizeof(Vec3)) {
        DebugPrint("NTwaypoints::LoadValue: a constant of %u points is longer than the %u bytes its package has "
                   "left\n",
                   count, left);
        return 0;
    }
    WaypointList* list = WaypointList::Make(count);
    input.Read(list->points, count * uint32_t(sizeof(Vec3)));
    return ScriptWord(list);
}

void NTwaypoints::SaveValue(vyk::ChunkOutput& output, ScriptWord value)
{
    const WaypointList* list = reinterpret_cast<const WaypointList*>(value);
    const uint32_t count = list ? list->count : 0;
    output.WriteUInt32(count);
    if (count)
        output.WriteBytes(list->points, int32_t(count * sizeof(Vec3)));
}

int32_t NTwaypoints::Count(Slot self) { return self.Value() ? int32_t(self.Value()->count) : 0; }

scriptwords::Owned<Vec3> NTwaypoints::Get(Slot self, int32_t index)
{
    const WaypointList* list = self.Value();
    if (!list || index < 0 || uint32_t(index) >= list->count)
        return {Vec3()};
    return {list->points[index]};
}

bool NTwaypoints::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {Native<&Count>(0), Native<&Get>(1)};
    return BindTypeNatives(type, kNatives);
}

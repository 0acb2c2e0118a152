/*
 * Implements the plain value types of scripts: positions, rotations, colours, grid cells, string
 * lists and waypoints. Most of it moves constants between chunk or text form and blocks in memory,
 * and the rest is natives working on the block in a variable's slot. String lists are copied on
 * assignment, while waypoint variables share one block. Constants read from a chunk are checked
 * before a script can see them, and a refused one becomes null.
 */
#include "game/script/natives/ValueTypes.h"

#include "game/script/binding/NativeAdapter.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <sstream>
#include <string>

using scriptbind::Native;
using vyk::ScriptWord;
using vyk::Vec3;
using vyk::Vec4;

template <typename V>
ScriptWord FloatsValueType<V>::LoadValue(vyk::ResourceInput& input)
{
    // V must be nothing but floats, since the count comes from its size and the fields are copied
    // over it as raw bytes.
    float fields[sizeof(V) / sizeof(float)] = {};
    input.ReadFloats(fields, sizeof(V) / sizeof(float));
    // One NaN or infinity refuses the whole constant. A variable created from the resulting null
    // starts as a value-initialised V.
    if (!std::all_of(std::begin(fields), std::end(fields), [](float field) { return std::isfinite(field); })) {
        DebugPrint("%s: a constant holds a number that is not finite\n",
                   vyk::ScriptManager::NameText(this->Name().spelled).CText());
        return 0;
    }
    V* value = new (vyk::AllocKind::Game) V;
    std::memcpy(value, fields, sizeof fields);
    return ScriptWord(value);
}

template <typename V>
void FloatsValueType<V>::SaveValue(vyk::ChunkOutput& output, ScriptWord value)
{
    // Null is written as zeros, so that LoadValue finds the number of floats it expects; it
    // therefore comes back as a block of zeros, not as null.
    float fields[sizeof(V) / sizeof(float)] = {};
    if (value)
        std::memcpy(fields, reinterpret_cast<const V*>(value), sizeof fields);
    for (const float field : fields)
        output.WriteFloat(field);
}

// The header declares these instantiations extern and the bodies are only here, so a further V
// needs its own line in both places.
template class FloatsValueType<Vec3>;
template class FloatsValueType<Vec4>;

// Position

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

void NTrotation::Put(Slot self, float x, float y, float z)
{
    // Put(90, 0, 0) stores about 1.5708 in x, which GetX turns back into about 90.
    if (Vec3* v = self.Value())
        v->Set(x * kDegreesToRadians, y * kDegreesToRadians, z * kDegreesToRadians);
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

void NTcolor::Put(Slot self, float r, float g, float b, float a)
{
    if (Vec4* c = self.Value())
        *c = Vec4{r, g, b, a};
}

bool NTcolor::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&Put>(0), Native<&SetR>(1), Native<&SetG>(2), Native<&SetB>(3), Native<&SetA>(4),
    };
    return BindTypeNatives(type, kNatives);
}

// GridPosition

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
    DestroyOwnedValue<List>(slot);
}

void NTstringlist::AssignValue(ScriptWord* slot, ScriptWord source)
{
    List* held = vyk::LoadScriptPointer<List>(slot);
    const List* from = reinterpret_cast<const List*>(source);
    if (!held || held == from)
        return;
    // Assigning null empties the list but keeps its block, so the variable can still be added to.
    if (!from) {
        held->Clear();
        return;
    }
    // The strings are gathered in a list of their own and then moved in, so the two variables stay
    // separate: a later Add to one does not show in the other.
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
    // An empty string has no first character to take, so it answers "" just as an index outside
    // the list does.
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
    // Header and points share one allocation, so a single delete frees both and points must never
    // be freed by itself. The points begin right behind the header, at list + 1.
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
    // Copying the header as it stands would leave the copy's pointer aimed into the source's
    // block, dangling once that is freed. Make aims it at the copy's own points, and only these
    // are then copied.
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
    // With 100 bytes left, 100 / 12 gives 8, so 8 points pass and 9 are refused.
    if (input.Failed() || count > left / sizeof(Vec3)) {
        DebugPrint("NTwaypoints::LoadValue: a constant of %u points is longer than the %u bytes its package has "
                   "left\n",
                   count, left);
        return 0;
    }
    WaypointList* list = WaypointList::Make(count);
    // The check above keeps this 32-bit product within the bytes left, so it cannot wrap.
    input.Read(list->points, count * uint32_t(sizeof(Vec3)));
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3& point = list->points[i];
        if (!point.IsFinite()) {
            DebugPrint("NTwaypoints::LoadValue: a constant holds the point (%g, %g, %g), which is not finite\n",
                       double(point.x), double(point.y), double(point.z));
            // One bad point refuses the whole list, whose block has no other owner yet and must be
            // freed here.
            FreeValue(ScriptWord(list));
            return 0;
        }
    }
    return ScriptWord(list);
}

void NTwaypoints::SaveValue(vyk::ChunkOutput& output, ScriptWord value)
{
    const WaypointList* list = reinterpret_cast<const WaypointList*>(value);
    // Null and an empty list are both written as a bare count of 0, which LoadValue reads back as
    // an empty list.
    const uint32_t count = list ? list->count : 0;
    output.WriteUInt32(count);
    if (count)
        output.WriteBytes(list->points, int32_t(count * sizeof(Vec3)));
}

bool NTwaypoints::ParseInitializer(const uint8_t* bytes, uint32_t size, ScriptWord& value)
{
    // The text ends at its zero byte or at the end of the bytes, whichever comes first.
    const std::string text(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size));
    vyk::Array<Vec3> points(vyk::AllocKind::Game);
    size_t start = 0;
    // Equality lets an empty last piece be parsed, and so refused: "1 2 3;" has size 6, the second
    // round starts at 6 and finds no numbers. Empty text fails the same way in the first round.
    // After a valid last piece end is the text's size, so start lies one past it and the loop
    // ends.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        std::istringstream numbers(text.substr(start, end - start));
        Vec3 point;
        std::string rest;
        // Three numbers must be read and nothing may follow: "1 2" fails at z, and "1 2 3 4"
        // leaves "4" in rest. The caller's value is not touched on refusal.
        if (!(numbers >> point.x >> point.y >> point.z) || (numbers >> rest)) {
            DebugPrint("NTwaypoints: the initializer '%s' is not a list of points of three numbers\n", text.c_str());
            return false;
        }
        points.Add(point);
        start = end + 1;
    }
    // The block cannot grow once made, so the points are collected first and the block is sized
    // when their number is known.
    WaypointList* list = WaypointList::Make(uint32_t(points.Count()));
    for (int32_t i = 0; i < points.Count(); ++i)
        list->points[i] = points[i];
    value = ScriptWord(list);
    return true;
}

int32_t NTwaypoints::Count(Slot self) { return self.Value() ? int32_t(self.Value()->count) : 0; }

scriptwords::Owned<Vec3> NTwaypoints::Get(Slot self, int32_t index)
{
    const WaypointList* list = self.Value();
    // The negative test must come before the cast, which would turn -1 into a huge unsigned
    // number. A list of 3 points answers indices 0 to 2.
    if (!list || index < 0 || uint32_t(index) >= list->count)
        return {Vec3()};
    return {list->points[index]};
}

bool NTwaypoints::BindNatives(vyk::ScriptType* type)
{
    // Both natives only read. Variables share the block, so a native that wrote to it would change
    // the points for each of them.
    static constexpr ClassNative kNatives[] = {Native<&Count>(0), Native<&Get>(1)};
    return BindTypeNatives(type, kNatives);
}

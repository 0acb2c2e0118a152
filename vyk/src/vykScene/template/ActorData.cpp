/*
 * Keeps a placed actor's values and position in memory and converts them to and from the byte
 * record of a region file. Rotation, marker and script live in the same value map as the
 * template's fields, under reserved paths, so they travel with the value list and need no place of
 * their own in the record. WriteActorRecord and ReadActorRecord share PositionOffset, which must
 * stay the same for both, or positions and lists would be read from the wrong bytes.
 */
#include "vykScene/template/ActorData.h"

#include "vykScene/template/ValueList.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <bit>
#include <cstring>

namespace vyk {

namespace {

const StaticSymbol kRotationX("reserved.rot.x");
const StaticSymbol kRotationY("reserved.rot.y");
const StaticSymbol kRotationZ("reserved.rot.z");
constexpr char kMarkerPath[] = "reserved.marker";
constexpr char kScriptPath[] = "reserved.script";
constexpr int32_t kPositionSize = 12;

// The 4-aligned offset of the position after a name and a type of these lengths.
int32_t PositionOffset(uint32_t nameLength, uint32_t typeLength)
{
    // The 5 is two terminators plus 3 for rounding up. Name "Gate" and type "guard" take 4 + 1 + 5
    // + 1 = 11 bytes, and (4 + 5 + 5) & ~3 = 12 is the next multiple of four.
    return int32_t((nameLength + typeLength + 5) & ~3u);
}

// Takes the map as changeable because reading marks the value as used; this is why GetRotation is
// not const.
float RotationValue(TemplateValues& values, const Symbol& path)
{
    auto found = values.Find(path);
    if (found == values.end())
        return 0.0f;
    found->second.used = 1;
    return found->second.FloatValue();
}

// Always false, so that a reader can report the cut and give up in one statement.
bool CutRecord(const String& source)
{
    DebugPrint("ReadActorRecord: the actor record of '%s' is cut short\n", source.CText());
    return false;
}

} // namespace

ActorData::ActorData()
{
    SetRotation(Vec3());
}

void ActorData::SetRotation(const Vec3& rotation)
{
    const float angles[] = {rotation.x, rotation.y, rotation.z};
    const Symbol* paths[] = {&kRotationX.Get(), &kRotationY.Get(), &kRotationZ.Get()};
    for (int i = 0; i < 3; ++i) {
        TemplateValue value;
        // The value holds the float's bit pattern in an integer, not the number rounded: 1.0f is
        // stored as 0x3F800000.
        value.Init(kTemplateFloat, int32_t(std::bit_cast<uint32_t>(angles[i])));
        values[*paths[i]] = value;
    }
}

Vec3 ActorData::GetRotation()
{
    Vec3 rotation;
    rotation.Set(RotationValue(values, kRotationX), RotationValue(values, kRotationY), RotationValue(values, kRotationZ));
    return rotation;
}

void ActorData::SetMarker()
{
    TemplateValue value;
    value.Init(kTemplateInt32, 1);
    values[Symbol::FromText(kMarkerPath)] = value;
}

// The path alone is not enough: a marker value other than 1 leaves the actor an ordinary one.
bool ActorData::IsMarker() const
{
    auto found = values.Find(Symbol::FromText(kMarkerPath));
    return found != values.end() && found->second.IntValue() == 1;
}

// Indexing the map creates the value when the actor has none, so this both adds a script and
// replaces one.
void ActorData::SetScript(const String& name)
{
    values[Symbol::FromText(kScriptPath)].SetFromText(name, kTemplateString);
}

String ActorData::GetScript() const
{
    auto found = values.Find(Symbol::FromText(kScriptPath));
    return found == values.end() ? String() : found->second.ToText();
}

void ActorData::RemoveScript()
{
    values.Erase(Symbol::FromText(kScriptPath));
}

Array<uint8_t> WriteActorRecord(const ActorRecord& record)
{
    if (record.name.IsEmpty() || record.type.IsEmpty() || !record.data)
        return Array<uint8_t>();
    const int32_t position = PositionOffset(record.name.Length(), record.type.Length());
    const Array<uint8_t> list = WriteValueList(record.data->values);
    // The block starts as zeros, which supplies the terminators of both texts and the padding
    // before the position; only the characters themselves are copied.
    Array<uint8_t> block(position + kPositionSize + list.Count(), 0, AllocKind::Region);
    std::memcpy(block.begin(), record.name.CText(), record.name.Length());
    std::memcpy(block.begin() + record.name.Length() + 1, record.type.CText(), record.type.Length());
    const float xyz[] = {record.data->position.x, record.data->position.y, record.data->position.z};
    std::memcpy(block.begin() + position, xyz, kPositionSize);
    if (!list.IsEmpty())
        std::memcpy(block.begin() + position + kPositionSize, list.begin(), size_t(list.Count()));
    return block;
}

bool ReadActorRecord(const uint8_t* bytes, int32_t length, ActorRecord& record, const String& source)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    // The length is tested first because bytes may be null for an empty payload.
    const void* nameEnd = length > 0 ? std::memchr(text, 0, size_t(length)) : nullptr;
    if (!nameEnd)
        return CutRecord(source);
    const int32_t nameLength = int32_t(static_cast<const char*>(nameEnd) - text);
    // The search covers only what remains: with 20 bytes and a name of 4 it looks at the 15 bytes
    // after the name's terminator.
    const void* typeEnd = std::memchr(text + nameLength + 1, 0, size_t(length - nameLength - 1));
    if (!typeEnd)
        return CutRecord(source);
    const int32_t typeLength = int32_t(static_cast<const char*>(typeEnd) - (text + nameLength + 1));
    const int32_t position = PositionOffset(uint32_t(nameLength), uint32_t(typeLength));
    // Added in 64 bits so that a very long record cannot overflow the sum. For "Gate" and "guard"
    // the position ends at 12 + 12 = 24, so a shorter payload is cut.
    if (int64_t(position) + kPositionSize > length)
        return CutRecord(source);

    record.name = String::FromTextLen(text, uint32_t(nameLength));
    record.type = String::FromTextLen(text + nameLength + 1, uint32_t(typeLength));
    record.data = std::make_unique<ActorData>();
    float xyz[3];
    // Copied bytewise, since the payload's address need not be aligned for floats.
    std::memcpy(xyz, bytes + position, kPositionSize);
    record.data->position.Set(xyz[0], xyz[1], xyz[2]);
    // Tested before the value list is read. On refusal the record already holds name, type and
    // data, so the caller must go by the result and not by whether data is set.
    if (!record.data->position.IsFinite()) {
        DebugPrint("ReadActorRecord: the actor '%s' of '%s' stands at (%g, %g, %g), which is not finite: it is left "
                   "out\n",
                   record.name.CText(), source.CText(), double(xyz[0]), double(xyz[1]), double(xyz[2]));
        return false;
    }
    const int32_t listAt = position + kPositionSize;
    return ReadValueList(bytes + listAt, length - listAt, record.data->values, source);
}

} // namespace vyk

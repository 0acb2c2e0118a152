// The region database's actors: adding, naming, finding, removing and editing them, their waypoints, the
// input a creature of an actor is made from, and the region's life.

#include "vykScene/creature/RegionDBase.h"

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/region/RegionPlanningData.h"
#include "vykScene/region/RegionScripts.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/StructImage.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellMarker.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/TextTools.h"

#include <cstdio>
#include <cstring>

namespace {

// With three digits this is the largest number a made-up name can carry. NameFreed cuts exactly
// kMadeUpDigits characters off a name to get its type back, so the two constants must change
// together.
constexpr int32_t kMostMadeUpNames = 999;
constexpr int32_t kMadeUpDigits = 3;
// The waypoint list of the monsters' intro data was renamed; region files still hold the old paths.
constexpr char kOldWaypointPath[] = "toplevelaiintro.waypoints.waypointlist";
// Does not begin with the old path, so values already renamed are not picked up when
// UpgradeWaypointArrays runs again.
constexpr char kWaypointPath[] = "toplevelaiintro.waypoints.waypointarray";
// An actor's creature is read from one chunk of this id.
constexpr char kEntityChunk[] = "entity";
constexpr int32_t kActorInputStep = 1024;

// Compares characters only and expects no '.' after the prefix; an empty prefix matches every
// text.
bool BeginsWith(const char* text, const vyk::String& prefix)
{
    return std::strncmp(text, prefix.CText(), prefix.Length()) == 0;
}

// Copies the float's bits into the value's word instead of converting the number: 1.0f is stored
// as 0x3F800000, not as 1.
vyk::TemplateValue FloatValue(float value)
{
    vyk::TemplateValue result;
    result.kind = vyk::kTemplateFloat;
    std::memcpy(&result.word, &value, sizeof value);
    return result;
}

// The number of a waypoint value's path "<field>.<i>.<axis>": the component before the last; -1 when it
// is no decimal number.
int32_t WaypointIndex(const char* path)
{
    const char* last = std::strrchr(path, '.');
    if (!last || last == path)
        return -1;
    // Walks back to just after the previous dot. For "list.12.x", last is the dot before "x" and
    // first ends on the "1", so the digits read are "12".
    const char* first = last;
    while (first > path && first[-1] != '.')
        --first;
    // An empty component, as in "list..x", is no number. Nine digits is the limit because
    // 999999999 still fits an int32_t, while ten digits could overflow it.
    if (first == last || last - first > 9)
        return -1;
    int32_t index = 0;
    for (const char* c = first; c < last; ++c) {
        if (*c < '0' || *c > '9')
            return -1;
        index = index * 10 + (*c - '0');
    }
    return index;
}

void RemoveValuesUnder(vyk::TemplateValues& values, const vyk::String& path)
{
    // Erase returns the entry after the erased one, so the loop steps forward itself only when it
    // keeps an entry.
    for (auto entry = values.begin(); entry != values.end();) {
        if (BeginsWith(entry->first.CText(), path))
            entry = values.Erase(entry);
        else
            ++entry;
    }
}

} // namespace

RegionDBase::RegionDBase()
    : m_demoData(std::make_unique<RegionDemoData>()), m_origins(std::make_unique<OriginTable>())
{
}

RegionDBase::~RegionDBase()
{
    // Goes through the setter so that planning data still held is dumped before it is destroyed;
    // the member's own destruction would skip that.
    SetPlanningData(nullptr);
    // A creature born here may still be visiting another region, and a visitor may outlive this one:
    // neither keeps pointing at a region that is gone.
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance()) {
        // The creatures are gathered into a local array first, so ForgetRegion is not called in
        // the middle of the tick's own walk.
        vyk::Array<Creature*> creatures(vyk::AllocKind::Region);
        tick->GetAllCreatures(creatures);
        for (Creature* creature : creatures)
            creature->ForgetRegion(this);
    }
}

// Takes ownership of the new data. What was held before is dumped while it still exists, then
// destroyed by the assignment; null just drops it.
void RegionDBase::SetPlanningData(std::unique_ptr<RegionPlanningData> data)
{
    if (m_planningData)
        m_planningData->Dump();
    m_planningData = std::move(data);
}

// Gives the region its name, a script package and one cell group, both named after it. Packages
// are emptied first, but the cell group is added to whatever groups are there, so this is meant
// for a region that has none yet.
void RegionDBase::InitNew(const vyk::String& name)
{
    m_name = name;
    packages.Clear();
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance()) {
        // Taken from the lower-case form of the name and kept in 16 bits. The script calls that
        // remove or rename an actor's script pass this id to say which region they mean, so it has
        // to be set before them.
        packageNameId = uint16_t(vyk::ScriptIdentifier(name, scripts->Names()).lowerId);
        if (vyk::RefCountPtr<vyk::Package> package = CreateScriptPackage(int32_t(packageNameId)))
            packages.Add(package);
    }
    cellGroups.Add({name, nullptr});
}

// Null for an empty type, an unknown one or a group without a map. It uses Find and not the index
// operator, so asking for a type never adds a group.
RegionDBase::ActorMap* RegionDBase::FindActorMap(const vyk::String& type) const
{
    if (type.IsEmpty())
        return nullptr;
    auto found = m_typeGroups.Find(type);
    return found == m_typeGroups.end() ? nullptr : found->second.get();
}

// On success, type, actors and position all describe the same entry, ready for erasing. For an
// unknown name the type comes back empty, the map null and position is left as it was.
bool RegionDBase::FindActorEntry(const vyk::String& name, vyk::String& type, ActorMap*& actors,
                                 ActorMap::iterator& position) const
{
    type = FindActorType(name);
    actors = FindActorMap(type);
    if (!actors)
        return false;
    position = actors->Find(name);
    return position != actors->end();
}

// Returns the name the actor was stored under, made up when the record had none, or an empty
// string when it was dropped. A record without a type is not stored and gets its own name back, so
// a non-empty result alone does not prove that an actor was added. The region counts as modified
// in each case.
vyk::String RegionDBase::AddActor(vyk::ActorRecord record)
{
    modified = true;
    if (record.type.IsEmpty())
        return record.name;
    // The index operator adds the group when the type is new, with a null map that is filled in
    // here.
    std::unique_ptr<ActorMap>& actors = m_typeGroups[record.type];
    if (!actors)
        actors = std::make_unique<ActorMap>();
    vyk::String name = record.name;
    if (name.IsEmpty()) {
        name = UniqueActorName(record.type);
        if (name.IsEmpty()) {
            DebugPrint("RegionDBase::AddActor: every name for another actor of type '%s' is taken in region "
                       "'%s'; the actor is dropped\n",
                       record.type.CText(), m_name.CText());
            return name;
        }
    } else if (actors->Contains(name)) {
        DebugPrint("RegionDBase::AddActor: region '%s' has an actor '%s' of type '%s' already; the new one "
                   "is dropped\n",
                   m_name.CText(), name.CText(), record.type.CText());
        return vyk::String();
    }
    (*actors)[name] = record.data ? std::move(record.data) : std::make_unique<vyk::ActorData>();
    // Each stored name must be counted once here and uncounted once by NameFreed; otherwise
    // UniqueActorName would hand out a name in use or hold back a free one.
    NameTaken(name);
    AttachActorScript(record.type, name);
    return name;
}

// With "rat001" and "rat002" in use, type "rat" gets "rat003" and its number stays at 3. Nothing
// is reserved: until NameTaken counts the name, another call returns the same one. Once all 999
// are taken the number rests at 1000, and later calls return an empty string at once until
// NameFreed lowers it.
vyk::String RegionDBase::UniqueActorName(const vyk::String& type) const
{
    // Every number below the type's first free one stays taken until a name goes (NameFreed), so each
    // search starts there: a region of many nameless actors costs no more than one of as many named ones.
    int32_t& number = m_firstFreeNumbers[type];
    // number is a reference into the map, so the loop's progress is remembered. A new entry is 0
    // and is raised to 1 here.
    for (number = number < 1 ? 1 : number; number <= kMostMadeUpNames; ++number) {
        char digits[16];
        // The star takes the width from kMadeUpDigits, so 7 becomes "007".
        std::snprintf(digits, sizeof digits, "%0*d", kMadeUpDigits, number);
        vyk::String candidate = type;
        candidate.AppendCText(digits);
        if (!m_nameUses.Contains(candidate))
            return candidate;
    }
    return vyk::String();
}

// A count and not a set, because AddActor refuses a repeated name only within one type: actors of
// two types may share a name, and it is free only when both are gone.
void RegionDBase::NameTaken(const vyk::String& name)
{
    ++m_nameUses[name];
}

void RegionDBase::NameFreed(const vyk::String& name)
{
    auto found = m_nameUses.Find(name);
    // An unknown name changes nothing, and a name another actor still holds only loses one use.
    if (found == m_nameUses.end() || --found->second > 0)
        return;
    m_nameUses.Erase(found);
    // A made-up name is its type and exactly three digits: its type may make it up again.
    const uint32_t length = name.Length();
    // With three characters or fewer, nothing would be left for the type.
    if (length <= uint32_t(kMadeUpDigits))
        return;
    int32_t number = 0;
    for (uint32_t i = length - kMadeUpDigits; i < length; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return;
        number = number * 10 + (name[i] - '0');
    }
    // Freeing "rat002" while the first free number of "rat" is 5 lowers it to 2, so the next
    // search finds the gap. A higher number is left alone, since the search reaches it anyway.
    // "rat000" would set 0, which UniqueActorName raises to 1 again. A type that never asked for a
    // name has no entry and needs none.
    auto first = m_firstFreeNumbers.Find(vyk::String::Substring(name, 0, length - kMadeUpDigits));
    if (first != m_firstFreeNumbers.end() && number < first->second)
        first->second = number;
}

// Goes through the groups in map order and returns the first type holding the name. When two types
// share a name, the methods that take a name alone, such as RemoveActor and SetActorPosition,
// therefore act on that first one.
vyk::String RegionDBase::FindActorType(const vyk::String& name) const
{
    if (name.IsEmpty())
        return vyk::String();
    for (const auto& group : m_typeGroups) {
        if (group.second && group.second->Contains(name))
            return group.first;
    }
    return vyk::String();
}

vyk::ActorData* RegionDBase::FindActorData(const vyk::String& name) const
{
    return FindActorData(FindActorType(name), name);
}

// The region keeps ownership; the pointer holds until the actor is removed. A rename does not
// break it, because RenameActor moves the owning pointer and not the data.
vyk::ActorData* RegionDBase::FindActorData(const vyk::String& type, const vyk::String& name) const
{
    const ActorMap* actors = name.IsEmpty() ? nullptr : FindActorMap(type);
    if (!actors)
        return nullptr;
    auto found = actors->Find(name);
    return found == actors->end() ? nullptr : found->second.get();
}

// Being a set, the result holds a name shared by actors of two types just once.
vyk::Set<vyk::String> RegionDBase::AllActorNames() const
{
    vyk::Set<vyk::String> names;
    for (const auto& group : m_typeGroups) {
        if (!group.second)
            continue;
        for (const auto& actor : *group.second)
            names.Insert(actor.first);
    }
    return names;
}

void RegionDBase::ListActorTypes(vyk::Array<vyk::String>& out) const
{
    // RemoveActorAt erases the actor but leaves its group, so a type whose last actor was removed
    // is still listed.
    for (const auto& group : m_typeGroups)
        out.Add(group.first);
}

// Removes one actor only: if a second type holds the same name, that actor stays and a further
// call removes it.
bool RegionDBase::RemoveActor(const vyk::String& name)
{
    return RemoveActor(FindActorType(name), name);
}

bool RegionDBase::RemoveActor(const vyk::String& type, const vyk::String& name)
{
    ActorMap* actors = name.IsEmpty() ? nullptr : FindActorMap(type);
    if (!actors)
        return false;
    auto found = actors->Find(name);
    if (found == actors->end())
        return false;
    RemoveActorAt(*actors, found);
    return true;
}

// The one place where an actor leaves for good, its region script going with it. Returns the entry
// after the erased one, so a caller walking the map can go on from there.
RegionDBase::ActorMap::iterator RegionDBase::RemoveActorAt(ActorMap& actors, ActorMap::iterator position)
{
    const vyk::ActorData* data = position->second.get();
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    // The script's name is kept in the actor's data, so the script has to be looked up and removed
    // before the entry is erased.
    const vyk::String script = data ? data->GetScript() : vyk::String();
    if (scripts && !script.IsEmpty())
        RemoveRegionScript(uint16_t(vyk::ScriptIdentifier(script, scripts->Names()).lowerId),
                           int32_t(packageNameId));
    modified = true;
    // Has to come before Erase, which destroys the key that is passed here by reference.
    NameFreed(position->first);
    return actors.Erase(position);
}

// Moves the actor to its new name within its type, then brings the scripts in line. True means the
// actor was renamed, even if its script could not be; in that case the data keeps the old script
// name.
bool RegionDBase::RenameActor(const vyk::String& oldName, const vyk::String& newName)
{
    if (ActorExists(newName)) {
        DebugPrint("Can not rename %s to %s, because an actor \n named %s already exists in this region\n",
                   oldName.CText(), newName.CText(), newName.CText());
        return false;
    }
    vyk::String type;
    ActorMap* actors = nullptr;
    ActorMap::iterator position;
    if (!FindActorEntry(oldName, type, actors, position)) {
        DebugPrint("Can not find actor %s in the region.", oldName.CText());
        return false;
    }
    // The data is taken out before the erase, which would otherwise destroy it with its entry.
    std::unique_ptr<vyk::ActorData> taken = std::move(position->second);
    NameFreed(oldName);
    actors->Erase(position);
    // The reference stays good for the script steps below, because only the owning pointer has
    // moved into the new entry.
    vyk::ActorData& data = *((*actors)[newName] = std::move(taken));
    NameTaken(newName);
    modified = true;

    const vyk::String script = data.GetScript();
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts)
        return true;
    // Without a script of its own the actor has none to rename, but scripts of the region may
    // still refer to it by its old name.
    if (script.IsEmpty()) {
        RenameScriptReferences(oldName, newName, int32_t(packageNameId));
        return true;
    }
    const vyk::ScriptIds newIds = vyk::ScriptIdentifier(newName, scripts->Names());
    // The stored script name is changed only after the rename succeeded, so the data never names a
    // script that was not renamed. It takes the cased id, which keeps the letters as given.
    if (RenameActorScript(vyk::ScriptIdentifier(script, scripts->Names()), newIds, int32_t(packageNameId)))
        data.SetScript(scripts->GetName(uint16_t(newIds.casedId)));
    else
        DebugPrint("Could not rename script %s to %s.", oldName.CText(), newName.CText());
    return true;
}

// An empty result means either that there is no such actor or that it has no script.
vyk::String RegionDBase::GetActorScript(const vyk::String& name) const
{
    const vyk::ActorData* data = FindActorData(name);
    return data ? data->GetScript() : vyk::String();
}

// Replaces all values of the target but leaves its position alone. Copying an actor onto itself
// succeeds without doing anything; false means one of the two was not found.
bool RegionDBase::CopyActorValues(const vyk::String& from, const vyk::String& to)
{
    modified = true;
    const vyk::ActorData* source = FindActorData(from);
    vyk::ActorData* target = FindActorData(to);
    if (!source || !target)
        return false;
    if (source != target)
        target->values = source->values;
    return true;
}

void RegionDBase::SetActorPosition(const vyk::String& name, const vyk::Vec3& position)
{
    modified = true;
    if (vyk::ActorData* data = FindActorData(name))
        data->position = position;
}

// The given values replace the whole old set, whereas AddActorFromParts lays them over those a new
// actor starts with.
void RegionDBase::SetActorPositionAndValues(const vyk::String& name, const vyk::Vec3& position,
                                            const vyk::TemplateValues& values)
{
    modified = true;
    if (vyk::ActorData* data = FindActorData(name)) {
        data->position = position;
        data->values = values;
    }
}

vyk::String RegionDBase::AddActorFromParts(const vyk::String& name, const vyk::String& type,
                                           const vyk::Vec3& position, const vyk::TemplateValues& values)
{
    vyk::ActorRecord record{std::make_unique<vyk::ActorData>(), type, name};
    record.data->position = position;
    // Over the new actor's zero rotation, which values holding a rotation replace.
    for (const auto& entry : values)
        record.data->values[entry.first] = entry.second;
    return AddActor(std::move(record));
}

// Finds where the type keeps its waypoints by reading the definition of its intro struct. The
// struct is named after the creature's behavior, or the type if there is none, in lower case with
// "intro" added: "Guard" gives "guardintro". On false, path and field are unchanged.
bool RegionDBase::FindWaypointField(const vyk::ActorData* data, const vyk::String& type, vyk::String& path,
                                    vyk::TemplateValue& field) const
{
    vyk::EtemplateHeader* headers = vyk::EtemplateHeader::Instance();
    if (!data || type.IsEmpty() || !headers)
        return false;
    vyk::String text;
    if (!headers->Load(headers->IntroPath(type), text, nullptr, false))
        return false;
    vyk::EtemplateStructTable table;
    headers->Parse(text, table);
    vyk::String structName;
    if (const vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance())
        structName = behaviors->GetCreatureBehaviorName(type);
    if (structName.IsEmpty())
        structName = type;
    MakeLowerCase(structName);
    structName.AppendCText("intro");
    auto found = table.Find(structName);
    if (found == table.end())
        return false;
    vyk::Array<vyk::ImageField> fields(vyk::AllocKind::Region);
    vyk::FlattenStruct(found->second, structName, table, fields);
    // The first field marked as a waypoint wins. Its path is put in lower case, as it becomes the
    // key under which the actor's values are stored and looked up.
    for (const vyk::ImageField& candidate : fields) {
        if (candidate.descriptor.waypoint) {
            path = LowerCased(candidate.path);
            field = candidate.descriptor;
            return true;
        }
    }
    return false;
}

// Null when the actor is unknown or its type has no waypoint field, so callers need only one test.
// The type is looked up once and serves both steps.
vyk::ActorData* RegionDBase::FindActorWaypointField(const vyk::String& name, vyk::String& path,
                                                    vyk::TemplateValue& field) const
{
    const vyk::String type = FindActorType(name);
    vyk::ActorData* data = FindActorData(type, name);
    return FindWaypointField(data, type, path, field) ? data : nullptr;
}

// Stores the list as flat values: the array entry under the field's path, then one float per axis.
// Two points at path "p" give seven values: "p" itself and "p.0.x" to "p.1.z". The caller must
// supply at least count points.
void RegionDBase::SetActorWaypoints(const vyk::String& name, int32_t count, const vyk::Vec3* points)
{
    modified = true;
    vyk::String path;
    vyk::TemplateValue field;
    vyk::ActorData* data = FindActorWaypointField(name, path, field);
    if (!data)
        return;
    // Old values go first; otherwise cutting a list from three points to two would leave the
    // floats of "p.2" behind.
    RemoveValuesUnder(data->values, path);
    // Turns the field's descriptor into an array value carrying the count, which GetActorWaypoints
    // reads back to size its result.
    field.Init(vyk::kTemplateArray, count);
    data->values[vyk::Symbol::FromString(path)] = field;
    char suffix[32];
    for (int32_t i = 0; i < count; ++i) {
        const float axes[3] = {points[i].x, points[i].y, points[i].z};
        for (int32_t axis = 0; axis < 3; ++axis) {
            // Even the largest int32_t index gives only 13 characters, as in ".2147483647.x", so
            // the buffer suffices.
            std::snprintf(suffix, sizeof suffix, ".%d.%c", i, "xyz"[axis]);
            vyk::String valuePath = path;
            valuePath.AppendCText(suffix);
            data->values[vyk::Symbol::FromString(valuePath)] = FloatValue(axes[axis]);
        }
    }
}

// Rebuilds the points from the flat values that SetActorWaypoints writes. If the actor or its
// waypoint field is missing, points is left as passed in; otherwise it is resized to the stored
// count, which is 0 without an array entry.
void RegionDBase::GetActorWaypoints(const vyk::String& name, vyk::Array<vyk::Vec3>& points)
{
    vyk::String path;
    vyk::TemplateValue field;
    vyk::ActorData* data = FindActorWaypointField(name, path, field);
    if (!data)
        return;
    const vyk::TemplateValue* array = data->values.FindQuietly(path);
    int32_t count = array && array->kind == vyk::kTemplateArray ? array->IntValue() : 0;
    if (count < 0)
        count = 0;
    vyk::ResizeArray(points, count);
    for (const auto& entry : data->values) {
        const char* valuePath = entry.first.CText();
        const size_t length = std::strlen(valuePath);
        // The array entry itself also begins with the path; the test for float leaves it out.
        if (entry.second.kind != vyk::kTemplateFloat || !BeginsWith(valuePath, path) || length == 0)
            continue;
        const char axis = valuePath[length - 1];
        const int32_t index = WaypointIndex(valuePath);
        // A path ending in ".4.y" gives axis 'y' and index 4. The map's order does not matter,
        // since each path says where its float belongs, and an index at or past the count is
        // skipped, which keeps the write inside the array.
        if (index < 0 || index >= count || (axis != 'x' && axis != 'y' && axis != 'z'))
            continue;
        const float value = entry.second.FloatValue();
        vyk::Vec3& point = points[index];
        (axis == 'x' ? point.x : axis == 'y' ? point.y : point.z) = value;
    }
}

// Moves values under the old waypoint path to the new one. Each actor takes two passes, collecting
// the keys and then moving them, because erasing and inserting would disturb the walk over the
// same map.
void RegionDBase::UpgradeWaypointArrays()
{
    const uint32_t oldLength = uint32_t(std::strlen(kOldWaypointPath));
    for (auto& group : m_typeGroups) {
        if (!group.second)
            continue;
        for (auto& actor : *group.second) {
            vyk::TemplateValues& values = actor.second->values;
            vyk::Array<vyk::Symbol> moving(vyk::AllocKind::Region);
            for (const auto& entry : values) {
                const char* path = entry.first.CText();
                if (std::strncmp(path, kOldWaypointPath, oldLength) == 0 && !std::strstr(path, kWaypointPath))
                    moving.Add(entry.first);
            }
            for (const vyk::Symbol& oldPath : moving) {
                vyk::String newPath = vyk::String::FromText(kWaypointPath);
                // Everything after the old path is kept, so "waypointlist.3.x" becomes
                // "waypointarray.3.x", and the array entry itself, with nothing after it, becomes
                // the bare new path.
                newPath.AppendCText(oldPath.CText() + oldLength);
                // Copied out before the old entry is erased. A value already under the new path is
                // overwritten.
                const vyk::TemplateValue value = values.FindValue(oldPath);
                values.Erase(oldPath);
                values[vyk::Symbol::FromString(newPath)] = value;
                modified = true;
            }
        }
    }
}

// Wraps the written record in a single binary chunk in memory, so that a factory can read it like
// one from a file. Null when the record gives no bytes.
std::unique_ptr<vyk::MemResourceInput> RegionDBase::ActorRecordInput(const vyk::ActorRecord& record) const
{
    const vyk::Array<uint8_t> payload = vyk::WriteActorRecord(record);
    if (payload.IsEmpty())
        return nullptr;
    vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, kActorInputStep, vyk::AllocKind::VykSys);
    output.BeginChunk(kEntityChunk, 0);
    output.WriteBytes(payload.begin(), payload.Count());
    output.EndChunk();
    return std::make_unique<vyk::MemResourceInput>(output.Written());
}

// Makes a creature by writing the actor out as a record and letting the type's factory read it.
// Null without data, without a written record, without a factory, or when the game's hook refuses
// the factory.
Creature* RegionDBase::CreateActor(const vyk::String& name, const vyk::String& type, vyk::ActorData* data)
{
    if (!data)
        return nullptr;
    // The record owns its data, so it gets a copy and the region's own data survives the record's
    // end.
    const vyk::ActorRecord record{std::make_unique<vyk::ActorData>(*data), type, name};
    const std::unique_ptr<vyk::MemResourceInput> input = ActorRecordInput(record);
    if (!input)
        return nullptr;
    CreatureFactory* factory = FindCreatureFactory(type);
    const GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance();
    if (!factory || (hook && !hook->IncludeFactoryClass(factory->GetTuneData())))
        return nullptr;
    vyk::Model* object = nullptr;
    const CreatureFactory::ReelList* reels = nullptr;
    // Only a marker actor can bring a model and reels of its own; for others both stay null. The
    // reels are passed as a pointer into the marker, not as a copy.
    if (const vyk::CellMarker* marker = IsMarkerActor(name) ? m_markers.FindValue(name) : nullptr) {
        if (marker->flag)
            object = marker->model.Get();
        if (!marker->reels.IsEmpty())
            reels = &marker->reels;
    }
    return factory->CreateCreatureFromActor(*input, this, object, reels);
}

Creature* RegionDBase::CreateActorByName(const vyk::String& name)
{
    const vyk::String type = FindActorType(name);
    return CreateActor(name, type, FindActorData(type, name));
}

// Creates the actors whose types the hook picks out with ExcludeEntityType; without a hook there
// are none. ListLateActors uses the opposite test, so each actor falls to exactly one of the two
// and the tests must stay in step.
void RegionDBase::CreateEarlyActors()
{
    const GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance();
    DeferCreatureActivation = false;
    ActivateDisabled = true;
    for (const auto& group : m_typeGroups) {
        if (!group.second || !hook || !hook->ExcludeEntityType(group.first))
            continue;
        for (const auto& actor : *group.second)
            CreateActor(actor.first, group.first, actor.second.get());
    }
    // ActivateDisabled is up only while the early actors are created, so creatures made later are
    // not affected.
    ActivateDisabled = false;
}

// Appends names only and creates nothing. Without a hook all actors count as late.
void RegionDBase::ListLateActors(vyk::Array<vyk::String>& names) const
{
    const GameSpecificSceneBase* hook = GameSpecificSceneBase::Instance();
    for (const auto& group : m_typeGroups) {
        if (!group.second || (hook && hook->ExcludeEntityType(group.first)))
            continue;
        for (const auto& actor : *group.second)
            names.Add(actor.first);
    }
}

void RegionDBase::RecreateNamedActors(const vyk::Set<vyk::String>& names)
{
    // While this is set the creatures are only created. It is cleared after the loop, and then all
    // are activated together, when every named one has been made.
    DeferCreatureActivation = true;
    for (const auto& group : m_typeGroups) {
        if (!group.second)
            continue;
        for (const auto& actor : *group.second) {
            if (names.Contains(actor.first))
                CreateActor(actor.first, group.first, actor.second.get());
        }
    }
    DeferCreatureActivation = false;
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->ActivateAllCreatures();
}

// With a group of this type, each of its actors is sent its own data, and an empty group ends the
// matter there. Otherwise the message goes to live creatures of the type that belong to no region.
void RegionDBase::SendNewInitDataToType(const vyk::String& type)
{
    if (const ActorMap* actors = FindActorMap(type)) {
        // The names are copied so that no iterator into the actor map is held while creatures
        // handle their messages.
        vyk::Array<vyk::String> names(vyk::AllocKind::Region);
        for (const auto& actor : *actors)
            names.Add(actor.first);
        for (const vyk::String& name : names)
            SendNewInitData(name, nullptr);
        return;
    }
    const CreatureFactory* factory = FindCreatureFactory(type);
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!factory || !tick)
        return;
    tick->LiveCreatures().ForEach([&](Creature* creature) {
        // Creatures with a home region are passed over, as are those whose top creator is not the
        // one of this type's factory.
        if (creature->HomeRegion() || creature->GetTopCreator() != factory->GetBehaviorCreator())
            return;
        vyk::NewInitDataMsg msg;
        creature->HandleMsg(msg);
    });
}

// Sends an actor's present values, position and rotation to its creature. A null creature is
// looked up by name in this region; nothing is sent unless both the creature and the actor's data
// are found.
void RegionDBase::SendNewInitData(const vyk::String& name, Creature* creature)
{
    if (!creature) {
        const vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
        creature = tick ? tick->FindCreatureByName(name, this) : nullptr;
    }
    vyk::ActorData* data = FindActorData(name);
    if (!creature || !data)
        return;
    vyk::NewInitDataMsg msg;
    if (vyk::EtemplateHeader* headers = vyk::EtemplateHeader::Instance()) {
        const vyk::StructImage image =
            headers->BuildImage(headers->IntroPath(FindActorType(name)), data->values, nullptr, false, nullptr);
        if (!image.IsNull()) {
            // The creature takes the record and frees it with operator delete.
            msg.initData = operator new(size_t(image.Size()));
            // The image ends with this block, so the message needs a copy of its bytes.
            std::memcpy(msg.initData, image.Bytes(), size_t(image.Size()));
            msg.initDataSize = image.Size();
            msg.hasInitData = true;
        }
    }
    // Position and rotation are sent even when no image could be built, so the creature can still
    // be placed.
    msg.hasStartPosition = true;
    msg.startPosition = data->position;
    msg.hasStartRotation = true;
    msg.startRotation = data->GetRotation();
    creature->HandleMsg(msg);
    // A disabled creature takes no message, and so not the record either.
    if (msg.hasInitData && creature->GetInitData() != msg.initData)
        operator delete(msg.initData);
}

// The region database's markers: the region actors of the cell groups' typed markers, kept in step with
// them at each load, the region carried along by its origin marker, and the duplicate-name check.

#include "vykScene/region/RegionMarkers.h"

#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/RegionMotion.h"
#include "vykScene/region/RegionScripts.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellMarker.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/TextTools.h"

#include <cstring>

namespace {

constexpr char kOriginMarkerType[] = "originmarker";
constexpr char kWaypointsType[] = "waypoints";
// One point is three four-byte floats, copied to and from a Vec3 as raw bytes.
constexpr int32_t kWaypointBytes = 12;

// Whether a script type of the name is in "creatures" or the packages it imports.
bool IsCreaturesScript(const vyk::String& name)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts)
        return false;
    const vyk::String lower = LowerCased(name);
    const int32_t packageId = scripts->Names().Find(kCreaturesPackage, uint32_t(std::strlen(kCreaturesPackage)));
    const int32_t typeId = scripts->Names().Find(lower.CText(), lower.Length());
    // Both ids are tested for being negative before use, because a failed lookup cast to uint16_t
    // would turn into some other valid-looking id: -1 would become 65535.
    const vyk::Package* creatures = packageId >= 0 ? scripts->FindPackage(packageId) : nullptr;
    return creatures && typeId >= 0 && creatures->FindType(uint16_t(typeId));
}

} // namespace

void TransformWaypointList(vyk::Array<uint8_t>& list, const RegionMotion& motion)
{
    // A list too short to hold its count is left as it is.
    if (list.Count() < 4)
        return;
    int32_t count = 0;
    std::memcpy(&count, list.begin(), 4);
    uint8_t* point = list.begin() + 4;
    // The loop ends at the count or at the last whole point, whichever comes first. With a count
    // of 3 and 34 bytes, the points at offsets 4 and 16 are moved; a third would end at byte 40
    // and is left alone. A negative count moves nothing.
    for (int32_t i = 0; i < count && point + kWaypointBytes <= list.end(); ++i, point += kWaypointBytes) {
        vyk::Vec3 position;
        // The list is plain bytes, so each point is copied out and back instead of being addressed
        // as a Vec3.
        std::memcpy(&position, point, kWaypointBytes);
        position = motion.Move(position);
        std::memcpy(point, &position, kWaypointBytes);
    }
}

void TransformScriptWaypoints(vyk::PackageSource& source, const RegionMotion& motion)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts)
        return;
    const uint16_t waypoints = uint16_t(scripts->Names().Intern(vyk::String::FromText(kWaypointsType)));
    for (const auto& entry : source.Scripts()) {
        vyk::ScriptSource& script = *entry.second;
        for (const vyk::RefCountPtr<vyk::DataSrc>& data : script.Data()) {
            const vyk::ScriptTypeDesc& type = *data->GetType();
            // The emptiness test has to come first, since the first word is read right after it.
            // Members without a written native value have no list to move.
            const bool written = !data->InitWords().IsEmpty() && data->InitWords()[0] == vyk::kTokenNative;
            if (type.Kind() != vyk::kTypeNative || type.Name().canonical != waypoints || !written)
                continue;
            TransformWaypointList(data->InitBytes(), motion);
            // Set once the bytes have changed, so that the compiler run at the end of
            // MoveRegionWithOriginMarker takes the script up again.
            script.SetParsed(true);
        }
    }
}

bool RegionDBase::IsMarkerActor(const vyk::String& name) const
{
    const vyk::ActorData* data = FindActorData(name);
    return data && data->IsMarker();
}

void RegionDBase::CheckMarkers()
{
    for (const CellGroupEntry& entry : cellGroups) {
        if (!entry.group)
            continue;
        for (int32_t i = 0; i < entry.group->GetMarkerCount(); ++i) {
            vyk::CellMarker* marker = entry.group->GetMarker(i);
            // Keyed by name, so of several markers sharing a name the one visited last stands for
            // all of them.
            m_markers[marker->name] = marker;
        }
    }
    auto unnamed = m_markers.Find(vyk::String());
    if (unnamed != m_markers.end()) {
        const Placement placement(unnamed->second->transform);
        DebugPrint("Error - found marker with no name\nat coordinates x=%f, y=%f, z=%f\n%s", placement.position.x,
                   placement.position.y, placement.position.z, "Please fix this in the Max file and export again.");
        // Erased so that SyncMarkerActors never creates an actor without a name.
        m_markers.Erase(unnamed);
    }
    for (auto entry = m_markers.begin(); entry != m_markers.end();) {
        if (!IsCreaturesScript(entry->first)) {
            ++entry;
            continue;
        }
        DebugPrint("Error - marker object named \"%s\" has the same name as a script in \n%s%s", entry->first.CText(),
                   "creatures.pkg which is not allowed (and will cause bad things to happen).\n",
                   "Please rename the marker and reexport the level.");
        // Erase hands back the next entry, which is why only the other branch advances. With the
        // name gone from m_markers, a marker actor it got at an earlier load is removed by
        // RemoveStaleMarkerActors.
        entry = m_markers.Erase(entry);
    }
}

// Brings the stored marker actors in line with the markers in three steps that depend on their
// order: CheckMarkers fills m_markers and drops unusable names, the loop adds, replaces or updates
// one actor per remaining marker, and the stale pass then removes marker actors whose name is no
// longer in the map.
void RegionDBase::SyncMarkerActors()
{
    CheckMarkers();
    for (const auto& entry : m_markers) {
        const vyk::CellMarker& marker = *entry.second;
        // A marker skipped here still counts as present in m_markers, so the stale pass does not
        // remove an actor of its name.
        if (marker.NoRegionActor() || marker.Type().IsEmpty())
            continue;
        const vyk::String type = FindActorType(marker.name);
        if (type.IsEmpty()) {
            AddMarkerActor(marker);
        } else if (!(type == marker.Type())) {
            // A changed type means a new actor under the same name, starting from fresh data. An
            // origin marker added this way moves nothing, as there is no earlier placement to
            // measure from.
            RemoveActor(marker.name);
            AddMarkerActor(marker);
        } else {
            UpdateMarkerActor(marker);
        }
    }
    RemoveStaleMarkerActors();
}

void RegionDBase::AddMarkerActor(const vyk::CellMarker& marker)
{
    const Placement placement(marker.transform);
    vyk::ActorRecord record{std::make_unique<vyk::ActorData>(), marker.Type(), marker.name};
    record.data->position = placement.position;
    record.data->SetRotation(placement.rotation);
    // This flag is what later tells the actor from ordinary ones: the stale pass removes only
    // flagged actors, and a region move passes over them.
    record.data->SetMarker();
    AddActor(std::move(record));
}

void RegionDBase::UpdateMarkerActor(const vyk::CellMarker& marker)
{
    if (marker.Type() == kOriginMarkerType) {
        MoveRegionWithOriginMarker(marker);
        return;
    }
    vyk::ActorData* data = FindActorData(marker.name);
    if (!data)
        return;
    const Placement placement(marker.transform);
    // Compared with the stored placement, which stays untouched when the change is too small.
    // Small shifts therefore add up: two of 0.006 in the same direction make 0.012 on the second
    // load, and the actor is then updated.
    if (!placement.MovedFrom(Placement(data->position, data->GetRotation())))
        return;
    data->position = placement.position;
    data->SetRotation(placement.rotation);
    modified = true;
}

// The origin marker's actor remembers where the marker stood at the last sync, and the difference
// from its present place moves the whole region. With the stored origin at (10, 0, 0), the marker
// now at (15, 0, 0) and no turn, an actor at (12, 0, 0) goes to (17, 0, 0).
void RegionDBase::MoveRegionWithOriginMarker(const vyk::CellMarker& marker)
{
    vyk::ActorData* origin = FindActorData(marker.name);
    if (!origin)
        return;
    const Placement now(marker.transform);
    const Placement before(origin->position, origin->GetRotation());
    if (!now.MovedFrom(before))
        return;
    const RegionMotion motion(before, now);
    for (auto& group : m_typeGroups) {
        if (!group.second)
            continue;
        for (auto& actor : *group.second) {
            // Marker actors take their places from their own markers. Moving them here too would
            // shift those that SyncMarkerActors has already updated a second time.
            if (!actor.second->IsMarker())
                motion.MoveActor(*this, actor.first, *actor.second);
        }
    }
    // Only this region's scripts stand in the region: the packages of other regions and "creatures" keep
    // their waypoints.
    for (const vyk::RefCountPtr<vyk::Package>& package : packages) {
        if (vyk::PackageSource* source = package->GetSource())
            TransformScriptWaypoints(*source, motion);
    }
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance()) {
        vyk::Compiler compiler(vyk::Compiler::kGenerateCode);
        // Run once, after the waypoints of all the region's packages have been moved.
        compiler.Run();
        scripts->Messages().Flush();
    }
    // Storing the new placement keeps the next load from applying the same motion again.
    origin->position = now.position;
    origin->SetRotation(now.rotation);
    modified = true;
}

void RegionDBase::RemoveStaleMarkerActors()
{
    for (auto& group : m_typeGroups) {
        if (!group.second)
            continue;
        ActorMap& actors = *group.second;
        for (auto actor = actors.begin(); actor != actors.end();) {
            if (actor->second->IsMarker() && !m_markers.Contains(actor->first))
                actor = RemoveActorAt(actors, actor);
            else
                ++actor;
        }
    }
}

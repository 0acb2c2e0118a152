/*
 * Keeps the actors of a region in step with its origin markers. Each record pairs the placement a
 * marker has now with the stored one its actors were last placed by. Read fills the stored side,
 * CollectOrigins the current side, and ApplyOriginMarkers prunes the table, moves the actors
 * standing in the old box of a moved origin, and makes the two sides equal. Write saves the
 * current side, so ApplyOriginMarkers has to run between Read and Write.
 */
#include "vykScene/region/OriginTable.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/template/ActorData.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellMarker.h"
#include "vykSys/log/DebugLog.h"

#include <utility>

bool OriginRecord::SetCurrent(const vyk::CellOriginMarker& marker)
{
    // A second marker of the same name is noticed because the first already set kPresent. The
    // later marker still overwrites the placement and size, and the duplicate flag stays until
    // ClearFound.
    if (flags & kPresent)
        flags |= kDuplicate;
    flags |= kPresent;
    const Placement placement(marker.transform);
    position = placement.position;
    rotation = placement.rotation;
    size = marker.vector;
    return (flags & kDuplicate) == 0;
}

void OriginRecord::SetStored(const vyk::Vec3& newPosition, const vyk::Vec3& newRotation)
{
    flags |= kStored;
    storedPosition = newPosition;
    storedRotation = newRotation;
}

bool OriginRecord::HasMoved() const
{
    return Has(kPresent | kStored) &&
           Placement(position, rotation).MovedFrom(Placement(storedPosition, storedRotation));
}

bool OriginRecord::Contains(const vyk::Vec3& point) const
{
    // The size is the full extent, and it comes from the current marker because no size is stored.
    // An unturned box of size 4 stored at x = 10 holds x from 8 to 12, both ends included.
    const vyk::Vec3 half = size * 0.5f;
    vyk::Matrix unturn;
    // Instead of turning the box, the point's offset from the stored position is turned by the
    // negated rotation, so the test below can compare along the axes.
    unturn.SetEuler(-storedRotation);
    vyk::Vec3 offset;
    unturn.Transform(&offset, point - storedPosition);
    const vyk::Vec3 q = storedPosition + offset;
    const vyk::Vec3 low = storedPosition - half;
    const vyk::Vec3 high = storedPosition + half;
    return low.x <= q.x && q.x <= high.x && low.y <= q.y && q.y <= high.y && low.z <= q.z && q.z <= high.z;
}

RegionMotion OriginRecord::Motion() const
{
    // The motion runs from the stored placement to the current one; swapping the two would send
    // actors the opposite way.
    return RegionMotion(Placement(storedPosition, storedRotation), Placement(position, rotation));
}

void OriginRecord::MoveActor(vyk::ActorData& data, const vyk::String& name, RegionDBase& region) const
{
    Motion().MoveActor(region, name, data);
}

void OriginTable::ClearFound()
{
    // The stored flag and both placements are kept, since the next check compares against them.
    for (auto& entry : *this)
        entry.second.flags &= ~(OriginRecord::kPresent | OriginRecord::kDuplicate);
}

void OriginTable::Prune()
{
    for (auto entry = begin(); entry != end();) {
        OriginRecord& record = entry->second;
        const bool present = record.Has(OriginRecord::kPresent);
        const bool duplicate = record.Has(OriginRecord::kDuplicate);
        const bool stored = record.Has(OriginRecord::kStored);
        // With several markers of one name no current placement can be chosen, so the record falls
        // back to the stored one. Its duplicate flag stays set, which makes ApplyOriginMarkers
        // pass over it, and Write saves the old placement again.
        if (present && duplicate && stored) {
            record.position = record.storedPosition;
            record.rotation = record.storedRotation;
        } else if (!present || duplicate) {
            // Reached when no marker was found, even if a placement is stored, or when duplicates
            // have no stored placement to fall back on. Erase returns the following entry, so the
            // increment below must be skipped.
            entry = Erase(entry);
            continue;
        }
        ++entry;
    }
}

void OriginTable::Read(vyk::ResourceInput& input)
{
    // A count of zero or less reads no records.
    const int16_t count = input.ReadInt16();
    for (int16_t i = 0; i < count; ++i) {
        vyk::String name;
        input.ReadString(name);
        vyk::Vec3 position, rotation;
        input.ReadVec3(position);
        input.ReadVec3(rotation);
        // A payload cut short stores nothing of its last, incomplete record.
        if (input.Failed())
            return;
        FindOrAdd(name).SetStored(position, rotation);
    }
}

void OriginTable::Write(vyk::ChunkOutput& output) const
{
    output.WriteInt16(int16_t(Count()));
    for (const auto& entry : *this) {
        output.WriteString(entry.first);
        // After ApplyOriginMarkers the current and stored placements agree in each remaining
        // record, so this is also where the actors stand.
        output.WriteVec3(entry.second.position);
        output.WriteVec3(entry.second.rotation);
    }
}

void RegionDBase::CheckDuplicateMarkers() const
{
    struct Sightings {
        int32_t count = 0;
        vyk::String groups;
    };
    vyk::Map<vyk::String, Sightings> seen;
    for (const CellGroupEntry& entry : cellGroups) {
        if (!entry.group)
            continue;
        const vyk::String groupName = vyk::String::FromSymbol(entry.group->GetName());
        for (int32_t i = 0; i < entry.group->GetMarkerCount(); ++i) {
            Sightings& sightings = seen[entry.group->GetMarker(i)->name];
            // The count goes up after the comparison, so the separator precedes every group but
            // the first: groups A and B give "A, B". A name used twice within group A gives "A,
            // A".
            if (sightings.count++ > 0)
                sightings.groups.AppendCText(", ");
            sightings.groups += groupName;
        }
    }
    for (const auto& marker : seen) {
        if (marker.second.count > 1)
            DebugPrint("Regions %s contain a duplicate marker %s", marker.second.groups.CText(), marker.first.CText());
    }
}

OriginRecord& RegionDBase::FindOrAddOrigin(const vyk::String& name)
{
    return m_origins->FindOrAdd(name);
}

void RegionDBase::CollectOrigins()
{
    for (const CellGroupEntry& entry : cellGroups) {
        if (!entry.group)
            continue;
        for (int32_t i = 0; i < entry.group->GetOriginMarkerCount(); ++i) {
            const vyk::CellOriginMarker& marker = *entry.group->GetOriginMarker(i);
            // The result is not needed here, as the record's duplicate flag carries it to
            // PruneOrigins.
            FindOrAddOrigin(marker.name).SetCurrent(marker);
        }
    }
}

void RegionDBase::PruneOrigins()
{
    m_origins->Prune();
}

void RegionDBase::ApplyOriginMarkers()
{
    // What an earlier check found is found again, so a second check of the database changes nothing.
    m_origins->ClearFound();
    CollectOrigins();
    PruneOrigins();
    if (m_origins->IsEmpty())
        return;
    // Gathered once for all origins, with marker actors left out, so that an actor can be struck
    // off after its move.
    vyk::Array<std::pair<vyk::String, vyk::ActorData*>> actors(vyk::AllocKind::Region);
    for (const auto& group : m_typeGroups) {
        if (!group.second)
            continue;
        for (const auto& actor : *group.second) {
            if (!actor.second->IsMarker())
                actors.Add({actor.first, actor.second.get()});
        }
    }
    bool changed = false;
    for (auto& entry : *m_origins) {
        OriginRecord& record = entry.second;
        if (!record.Has(OriginRecord::kPresent) || record.Has(OriginRecord::kDuplicate))
            continue;
        if (record.HasMoved()) {
            changed = true;
            // An actor moves with the first origin, in name order, whose old box holds it.
            for (int32_t i = 0; i < actors.Count();) {
                if (record.Contains(actors[i].second->position)) {
                    record.MoveActor(*actors[i].second, actors[i].first, *this);
                    // Removal keeps a later origin from moving the actor again if its old box
                    // holds the new position. The index stays put because another actor now fills
                    // this slot.
                    actors.RemoveAt(i);
                } else {
                    ++i;
                }
            }
        } else if (!record.Has(OriginRecord::kStored)) {
            // An origin seen for the first time has no old box and moves nobody, but its placement
            // still has to be saved.
            changed = true;
        }
        // The actors stand where the origin stands now.
        record.SetStored(record.position, record.rotation);
    }
    // The flag is only ever raised here, so changes noted elsewhere are not lost when no origin
    // moved.
    if (changed)
        modified = true;
}

void RegionDBase::ReadOriginMarkers(vyk::ResourceInput& input)
{
    m_origins->Read(input);
}

void RegionDBase::WriteOriginMarkers(vyk::ChunkOutput& output) const
{
    m_origins->Write(output);
}

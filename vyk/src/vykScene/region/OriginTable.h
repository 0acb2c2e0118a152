#pragma once

#include "vykScene/region/RegionMotion.h"
#include "vykSys/containers/Map.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

class RegionDBase;

namespace vyk {
class ActorData;
class CellOriginMarker;
class ChunkOutput;
class ResourceInput;
} // namespace vyk

// Where one origin marker of a region stands now, in its cell group, and where it stood when the region
// was last saved; actors inside its old box follow it when it has moved. A new record is all zero.
class OriginRecord {
public:
    enum Flags : uint32_t {
        kPresent = 1,   // found in a cell group during this load
        kStored = 2,    // a transform was read from the region file
        kDuplicate = 4, // found more than once during this load
    };

    // Takes the marker's place and size as the current ones; false when the name was found before.
    bool SetCurrent(const vyk::CellOriginMarker& marker);
    void SetStored(const vyk::Vec3& position, const vyk::Vec3& rotation);
    // Present and stored, and the current place moved from the stored one.
    bool HasMoved() const;
    // Whether the point lies in the box at the stored place, faces included.
    bool Contains(const vyk::Vec3& point) const;
    // Carries the actor (position, rotation, waypoints) from the stored place to the current one.
    void MoveActor(vyk::ActorData& data, const vyk::String& name, RegionDBase& region) const;
    // The motion from the stored place to the current one.
    RegionMotion Motion() const;

    bool Has(uint32_t bits) const { return (flags & bits) == bits; }

    uint32_t flags = 0;
    vyk::Vec3 position;
    vyk::Vec3 rotation;
    vyk::Vec3 storedPosition;
    vyk::Vec3 storedRotation;
    // The box's full extent along its own axes.
    vyk::Vec3 size;
};

// The origin records of a region by marker name, in byte order of the names: read from the region file,
// completed from the cell groups at each load and written with the region.
class OriginTable : public vyk::Map<vyk::String, OriginRecord> {
public:
    OriginRecord& FindOrAdd(const vyk::String& name) { return (*this)[name]; }
    // Forgets what an earlier load found, so that a second check of the same region finds the same.
    void ClearFound();
    // Drops what this load cannot use: an origin not found, or found twice and never saved. One found
    // twice that was saved keeps its saved place, so it does not move.
    void Prune();

    // The "orgnmrkr" payload: an int16 count, then per record in name order the name (NUL-terminated),
    // the current position and the current rotation. Records read become stored places.
    void Read(vyk::ResourceInput& input);
    void Write(vyk::ChunkOutput& output) const;
};

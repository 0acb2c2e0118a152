#pragma once

#include "vykScene/template/TemplateValue.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

namespace vyk {

// One placed actor's data: its init values by field path and its position. Beside the layout's paths it
// holds the reserved values "reserved.rot.x/y/z" (rotation, floats), "reserved.marker" and
// "reserved.script", which no layout declares. A new actor has the zero rotation.
class ActorData {
public:
    ActorData();

    void SetRotation(const Vec3& rotation);
    // Each rotation value found is marked used and read as a float, whatever its kind; a missing one is 0.
    Vec3 GetRotation();
    void SetMarker();
    bool IsMarker() const;
    void SetScript(const String& name);
    // Empty when the actor has no script.
    String GetScript() const;
    void RemoveScript();

    TemplateValues values;
    Vec3 position;
};

// One actor as the region database adds it and the region file stores it.
struct ActorRecord {
    std::unique_ptr<ActorData> data;
    String type;
    String name;
};

// The "entity" chunk payload: name and type (each NUL-terminated), zeros up to the 4-aligned offset
// h = (n + t + 5) & ~3, the position (three floats) and the data's value list. An empty block for a record
// without name, type or data.
Array<uint8_t> WriteActorRecord(const ActorRecord& record);
// Fills the record from the payload, keeping the case of name and type. A name, type or position cut by the
// end, or a cut value list, stops the read with a message naming the source: false, with the values before
// the cut kept. A position that is not finite is refused the same way: no actor stands outside the world.
bool ReadActorRecord(const uint8_t* bytes, int32_t length, ActorRecord& record, const String& source);

} // namespace vyk

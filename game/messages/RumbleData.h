#pragma once

#include "vykScene/template/StructImage.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The records of the rumble data base class's class data, as they lie in the class's tune image
// (little-endian, packed). A name slot is the 32-bit offset of its zero-ended text within the image (0 for
// none), a table slot the offset of its first row, with its row count in a field of its own.

// One named effect.
struct RumbleEffectRecord {
    int32_t name; // name slot
    float length; // seconds; 0 runs until the effect is stopped
    // A platform's own effect; the PC reads neither.
    uint32_t platformWord0;
    uint32_t platformWord1;
};
static_assert(sizeof(RumbleEffectRecord) == 16);
static_assert(offsetof(RumbleEffectRecord, length) == 4 && offsetof(RumbleEffectRecord, platformWord0) == 8 &&
              offsetof(RumbleEffectRecord, platformWord1) == 12);

struct RumbleDataRecord {
    int32_t effects; // table slot of RumbleEffectRecord
    int32_t effectCount;
};
static_assert(sizeof(RumbleDataRecord) == 8 && offsetof(RumbleDataRecord, effectCount) == 4);

// A read-only view of the rumble data base's class data. The image is outside data: every record and name
// is read within it, so a count that runs past the image gives only the records that lie inside it (and one
// message naming the class), and a name that does not lie inside it reads as none. The view does not own
// the image.
class RumbleData {
public:
    // No records.
    RumbleData() = default;
    // Over the image of the named class.
    RumbleData(const void* image, int32_t size, const vyk::String& className);

    const vyk::String& ClassName() const { return m_className; }
    // The records that lie inside the image; never below 0.
    int32_t Count() const { return m_count; }
    // Record i, or zeros for one the image does not hold.
    RumbleEffectRecord Record(int32_t i) const;
    // The name of a record read from this image; null when it has none or its text does not lie inside
    // the image.
    const char* Name(const RumbleEffectRecord& record) const { return m_image.TextAt(record.name); }

private:
    vyk::StructImageView m_image;
    vyk::String m_className;
    int32_t m_count = 0;
};

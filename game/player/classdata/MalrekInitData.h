#pragma once

#include "vykScene/template/StructImage.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The init data of a placed player as its entity template lays it out: the name slots (offsets into the
// record) of the level it starts in, at that level's "auto_start" checkpoint, and of the level a restored
// game starts in.
struct MalrekIntroRecord {
    int32_t levelName;
    int32_t restoreLevelName;
};
static_assert(sizeof(MalrekIntroRecord) == 8);
static_assert(offsetof(MalrekIntroRecord, restoreLevelName) == 4);

// A checked view of a player's init-data record: a record shorter than MalrekIntroRecord reads 0 for what
// it lacks, with one message naming the class; a name that is 0 or lies outside the record is null.
class MalrekInitData {
public:
    // A null record is no record: it reads 0 without a message.
    MalrekInitData(const void* record, int32_t size, const vyk::String& className);

    const char* LevelName() const { return m_record.Text(offsetof(MalrekIntroRecord, levelName)); }
    const char* RestoreLevelName() const { return m_record.Text(offsetof(MalrekIntroRecord, restoreLevelName)); }

private:
    vyk::StructImageView m_record;
};

#pragma once

#include "vykSys/text/String.h"

namespace vyk {
class ChunkOutput;
class ResourceInput;
} // namespace vyk

// The demo data a region file keeps for its region: a flag and four names, read and written with the
// region and read by nothing else in the region code. A new record has the flag clear and empty names.
class RegionDemoData {
public:
    static constexpr int32_t kNameCount = 4;

    // The "demodata" payload: the flag as an int16 (any non-zero value sets it), then the names, each
    // NUL-terminated.
    void Read(vyk::ResourceInput& input);
    void Write(vyk::ChunkOutput& output) const;

    bool flag = false;
    vyk::String names[kNameCount];
};

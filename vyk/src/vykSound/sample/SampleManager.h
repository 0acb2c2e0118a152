#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/RegistryLoader.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class FrameDevice;
class ResourceInput;
class Sample;
class String;

// The resource loader of samples (chunk id "sample"). A sample file (".spl", one per platform) holds a
// 12-byte little-endian header, {rate in Hz, loop start, loop end} (loop points in samples), then 16-bit
// mono data to its end. It is cooked into the payload {1, rate, loop start, loop end, the requester's
// value, data}, which loads in steps of at most kStepBytes and is then uploaded to the voice back end.
// The manager keeps the loaded samples by lower-case name without holding references.
class SampleManager : public RegistryLoader<Sample>, public Service<SampleManager, AllocKind::VykSound, "SampleManager"> {
public:
    static constexpr char kTypeId[] = "sample";
    static constexpr int32_t kFileHeaderBytes = 12;
    // The cooked payload's words before the data.
    static constexpr int32_t kChunkHeaderBytes = 20;
    static constexpr uint32_t kChunkMark = 1;
    static constexpr int32_t kStepBytes = 16384;

    // A block of sound memory. This platform has none of its own: the list is always empty.
    struct MemoryBlock {
        Symbol name;
        bool inUse = false;
        int32_t size = 0;
        int32_t second = 0;
    };

    // The sample of the name (any case), loaded from its file when it is not loaded; null when the file
    // is missing (no message), damaged (a message) or cannot be uploaded. value: the requester's number,
    // kept in the cooked form. With the switch "-bg2", or "-bgx" or the option "usebigfile" 2, the PS2
    // or Xbox file is cooked for the bigfile being recorded, and the PC file is what loads.
    Sample* Load(const Symbol& name, int32_t value);
    using ResourceLoader::Load;
    // The platform whose file is cooked for the bigfile being recorded: PS2 with "-bg2", Xbox with "-bgx"
    // or the option "usebigfile" 2, else 0 (the PC's own).
    static int32_t RecordedPlatform();
    // A context that loads the cooked payload in steps; for a name that is loaded, one that holds it.
    ResourceLoaderContext* CreateContext(ResourceInput& input, const Symbol& name) override;

    void GetMemoryBlocks(Array<MemoryBlock>& blocks) const;
    // The report "name, size, second" of every memory block; created empty on this platform.
    void WriteReport(const String& path);
    // "Free SRAM: largest = %d / total = %d" over the free memory blocks.
    void ShowFreeSram(FrameDevice& device) const;

private:
    friend Service;
    SampleManager();
    ~SampleManager() override;
};

} // namespace vyk

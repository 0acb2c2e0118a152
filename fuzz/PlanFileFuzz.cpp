// Feeds arbitrary bytes to the planning file's read, with readers that take what a record of the planning
// graph would from its chunk. The read must not read outside the bytes, and each slot must end up holding a
// valid record or none.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScene/region/RegionFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Valid when its chunk opens with a count that the rest of the chunk holds. The count is bounded by the
// bytes left before anything is read for it (a count times the item size would wrap in 32 bits).
class CountedRecord : public PlanRecord {
public:
    static constexpr uint32_t kItemSize = 4;

    explicit CountedRecord(vyk::ResourceInput& input)
    {
        const int32_t count = input.ReadInt32();
        m_valid = !input.Failed() && count >= 0 && uint32_t(count) <= input.BytesLeft() / kItemSize;
        for (int32_t item = 0; m_valid && item < count; ++item)
            input.ReadInt32();
    }
    bool Valid() const override { return m_valid; }

private:
    bool m_valid = false;
};

class Readers : public PlanReaders {
public:
    std::unique_ptr<PlanRecord> ReadNodes(vyk::ResourceInput& input) override
    {
        return std::make_unique<CountedRecord>(input);
    }
    std::unique_ptr<PlanRecord> ReadBlocks(vyk::ResourceInput& input) override
    {
        return std::make_unique<CountedRecord>(input);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
        std::memcpy(exact.get(), data, size);
        vyk::MemResourceInput input(exact.get(), int32_t(size));
        Readers readers;
        std::unique_ptr<PlanRecord> nodes, blocks;
        PlanFile::Read(readers, input, nodes, blocks);
        if ((nodes && !nodes->Valid()) || (blocks && !blocks->Valid()))
            abort();
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

struct SndSample;

namespace vyk {

// A block of 16-bit mono sound that effects play, uploaded to the voice back end. It is in the sample
// manager's registry (which holds no reference) from its construction to its destruction; effects hold
// counted references. A sample of a file without data has no uploaded copy.
class Sample : public TaggedRefCount<AllocKind::Sound> {
public:
    // Takes over the uploaded copy (null for none), which it frees when it goes.
    Sample(const Symbol& name, int32_t rate, int32_t loopStart, int32_t loopEnd, int32_t bytes, SndSample* record);
    ~Sample() override;

    const Symbol& Name() const { return m_name; }
    int32_t Rate() const { return m_rate; }
    // In samples; both 0 when the sample plays once.
    int32_t LoopStart() const { return m_loopStart; }
    int32_t LoopEnd() const { return m_loopEnd; }
    bool Loops() const { return m_loopStart != 0 || m_loopEnd != 0; }
    int32_t Bytes() const { return m_bytes; }
    SndSample* Record() const { return m_record; }

    // Bytes of data in the sample's file for a platform (0 PC, 1 PS2, 2 Xbox): the file's size less its
    // header; 0 for a missing file or one without data.
    int32_t FileSize(int32_t platform) const;

private:
    Symbol m_name;
    int32_t m_rate;
    int32_t m_loopStart;
    int32_t m_loopEnd;
    int32_t m_bytes;
    SndSample* m_record;
};

} // namespace vyk

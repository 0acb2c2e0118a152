/*
 * Looks up the fixed facts of each channel kind and does the out-of-line work of the channel
 * classes: durations, decoding at a time and unit conversion in place. A kind code is turned into
 * a table row, which supplies the tag and the object size. To read a sampled channel, time and
 * window first become a frame and a fraction, and the record is then decoded around that frame.
 * Records are read and written through the little-endian helpers at fixed byte offsets, which the
 * encoders must share.
 */
#include "vykAnim/reel/AnimChan.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykFile/chunk/ByteOrder.h"

#include <bit>
#include <cstring>

namespace vyk {

namespace {

struct KindInfo {
    int32_t kind;
    const char* tag;
    size_t objectSize;
};

// The kinds by code / 4.
constexpr KindInfo kKinds[] = {
    {AnimChan::kUncompressed, "chan_unc", sizeof(AnimChanUC)},
    {AnimChan::kConstant, "chan_cst", 0},
    {AnimChan::kLinearSegments, "chan_lsg", sizeof(AnimChanLSC)},
    {AnimChan::kQuantized8, "chan_8bt", sizeof(AnimChanLC)},
    {AnimChan::kStream, "chan_stm", sizeof(AnimChanStream)},
};

// Kind 12 gives row 3, while 10 and 20 give null. Negative codes are refused first because -4
// would pass the test for multiples of 4 and index before the table.
const KindInfo* InfoOf(int32_t kind)
{
    if (kind < 0 || kind % 4 != 0 || kind / 4 >= int32_t(sizeof kKinds / sizeof kKinds[0]))
        return nullptr;
    return &kKinds[kind / 4];
}

// The kind must be one in the table, since the row is used without a null check. Exactly 8
// characters are copied, so out gets no terminator.
void CopyTag(int32_t kind, char out[AnimChan::kTagLength])
{
    std::memcpy(out, InfoOf(kind)->tag, AnimChan::kTagLength);
}

float LoadFloatAt(const uint8_t* record, int offset)
{
    return LoadLEFloat(record + offset);
}

void ScaleFloatAt(uint8_t* record, int offset, float factor)
{
    StoreLE32(record + offset, std::bit_cast<uint32_t>(LoadLEFloat(record + offset) * factor));
}

} // namespace

const char* AnimChan::TagOfKind(int32_t kind)
{
    const KindInfo* info = InfoOf(kind);
    return info ? info->tag : nullptr;
}

size_t AnimChan::ObjectSize(int32_t kind)
{
    const KindInfo* info = InfoOf(kind);
    return info ? info->objectSize : 0;
}

// Uncompressed.

void AnimChanUC::GetTag(char out[kTagLength]) const
{
    CopyTag(kUncompressed, out);
}

float AnimChanUC::GetDuration(const AnimReel&) const
{
    // Samples mark the ends of intervals, so 4 samples at 3 per second last 1 second, not 4/3.
    return float(m_count - 1) / float(m_samplesPerSecond);
}

void AnimChanUC::DegreesToRadians()
{
    for (int32_t i = 0; i < m_count; ++i)
        m_samples[i] *= kDegreesToRadians;
}

void AnimChanUC::RadiansToDegrees()
{
    for (int32_t i = 0; i < m_count; ++i)
        m_samples[i] *= kRadiansToDegrees;
}

// Constant.

void AnimChan1F::GetTag(char out[kTagLength]) const
{
    CopyTag(kConstant, out);
}

// Linear segments.

namespace {

constexpr int kRiseBaseOffset = 0;
constexpr int kRiseScaleOffset = 4;
constexpr int kStartOffset = 8;
// The words follow directly after this 2-byte count, at kWordsOffset.
constexpr int kSegmentCountOffset = 12;

} // namespace

// The segment count is read from the record once and kept, so the record must be filled in before
// the channel is built.
AnimChanLSC::AnimChanLSC(uint16_t count, uint8_t* record)
    : AnimChan(kLinearSegments), m_count(count), m_segments(SegmentsOf(record)), m_record(record)
{
}

uint16_t AnimChanLSC::SegmentsOf(const uint8_t* record)
{
    return LoadLE16(record + kSegmentCountOffset);
}

bool AnimChanLSC::IsSoundRecord(const uint8_t* record, int32_t size)
{
    // The count may be read only once the fixed 14 bytes are known to be there.
    if (size < kWordsOffset)
        return false;
    int32_t segments = SegmentsOf(record);
    // The size must match exactly, padding included: 3 segments need 20 bytes. This also keeps the
    // loop below inside the record.
    if (segments < 1 || RecordSize(segments) != size)
        return false;
    for (int32_t i = 0; i < segments; ++i) {
        if ((LoadLE16(record + kWordsOffset + 2 * i) >> kLengthShift) == 0)
            return false;
    }
    return true;
}

void AnimChanLSC::GetTag(char out[kTagLength]) const
{
    CopyTag(kLinearSegments, out);
}

float AnimChanLSC::GetDuration(const AnimReel&) const
{
    return float(m_count - 1) / kFramesPerSecond;
}

float AnimChanLSC::GetFirstValue() const
{
    return LoadFloatAt(m_record, kStartOffset);
}

// Walks the segments from the start, adding up whole rises until the frame falls inside one, so
// the cost grows with the frame. With start 10 and segments of length 4, rise 8 and length 2, rise
// -2, frame 5 leaves 1 frame in the second segment: 18 - 2 * 1 / 2 = 17.
float AnimChanLSC::Evaluate(float time, int32_t, const AnimReelWindow* window) const
{
    FramePosition at = Position(time, kFramesPerSecond, m_count, window);
    const float riseBase = LoadFloatAt(m_record, kRiseBaseOffset);
    const float riseScale = LoadFloatAt(m_record, kRiseScaleOffset);
    const uint8_t* words = m_record + kWordsOffset;
    auto lengthOf = [&](int32_t i) { return int32_t(LoadLE16(words + 2 * i) >> kLengthShift); };
    auto riseOf = [&](int32_t i) { return riseBase + float(LoadLE16(words + 2 * i) & kRiseMask) * riseScale; };

    float value = LoadFloatAt(m_record, kStartOffset);
    int32_t segment = 0;
    int32_t length = lengthOf(0);
    float rise = riseOf(0);
    int32_t remaining = at.frame;
    // A frame exactly on a knot stays at the end of the earlier segment, so the last frame needs
    // no word beyond the last one.
    while (remaining > length && segment + 1 < m_segments) {
        remaining -= length;
        value += rise;
        ++segment;
        length = lengthOf(segment);
        rise = riseOf(segment);
    }
    // The start is kept apart from value because the next frame is measured from it too.
    const float segmentStart = value;
    value = segmentStart + rise * float(remaining) / float(length);
    if (at.fraction <= 0.001f)
        return value;
    float next;
    if (remaining < length) {
        next = segmentStart + rise * float(remaining + 1) / float(length);
    } else {
        // At the end of the segment: head for the first frame of the next one.
        if (segment + 1 == m_segments)
            return value;
        // In the example above, frame 4 with fraction 0.5 lies between 18 and 18 - 2 / 2 = 17,
        // giving 17.5.
        next = segmentStart + rise + riseOf(segment + 1) / float(lengthOf(segment + 1));
    }
    return value + at.fraction * (next - value);
}

// The curve is linear in these three floats, so scaling them converts every value while the packed
// words stay as they are. Each call scales again.
void AnimChanLSC::DegreesToRadians()
{
    ScaleFloatAt(m_record, kRiseBaseOffset, kDegreesToRadians);
    ScaleFloatAt(m_record, kRiseScaleOffset, kDegreesToRadians);
    ScaleFloatAt(m_record, kStartOffset, kDegreesToRadians);
}

// 8-bit samples.

namespace {

// Decode reads the same two floats at these offsets, so both must change together.
constexpr int kBaseOffset = 0;
constexpr int kScaleOffset = 4;

} // namespace

void AnimChanLC::GetTag(char out[kTagLength]) const
{
    CopyTag(kQuantized8, out);
}

float AnimChanLC::GetDuration(const AnimReel&) const
{
    return float(m_count - 1) / kFramesPerSecond;
}

float AnimChanLC::GetFirstValue() const
{
    // Step 0 decoded directly; it relies on the record holding at least one sample.
    return LoadFloatAt(m_record, kBaseOffset) + float(m_record[kSamplesOffset]) * LoadFloatAt(m_record, kScaleOffset);
}

void AnimChanLC::DegreesToRadians()
{
    ScaleFloatAt(m_record, kBaseOffset, kDegreesToRadians);
    ScaleFloatAt(m_record, kScaleOffset, kDegreesToRadians);
}

// Stream.

void AnimChanStream::GetTag(char out[kTagLength]) const
{
    CopyTag(kStream, out);
}

float AnimChanStream::GetDuration(const AnimReel& reel) const
{
    // The channel has no samples of its own to count, so it lasts as long as the reel: 31 frames
    // make 1 second.
    return float(reel.GetFrameCount() - 1) / kFramesPerSecond;
}

float AnimChanStream::Evaluate(float time, int32_t state, const AnimReelWindow* window) const
{
    if (!window || !window->stream)
        return AnimReel::kMissing;
    return window->stream->EvaluateChannel(time, m_streamChannel, state, window);
}

} // namespace vyk

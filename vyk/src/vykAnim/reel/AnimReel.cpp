/*
 * Evaluates recorded channels through a sorted index. A lookup turns a key into an index position,
 * and evaluation there either reads a constant straight from the entry or passes the time to the
 * channel object behind it. A pose plan sorts many positions once, so that EvaluatePose can copy
 * the constants and then overwrite the animated slots. While a reel is built, AllocObjectBlock
 * lays out the index and PlaceChannel puts channel objects over encoded data. The window code at
 * the end turns a time into a clamped frame and fraction.
 */
#include "vykAnim/reel/AnimReel.h"

#include "vykAnim/reel/AnimChan.h"
#include "vykAnim/reel/AnimReelRegistry.h"
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykFile/chunk/ByteOrder.h"

#include <climits>
#include <cstring>

namespace vyk {

namespace {

// The clip windows of the runtime hold frame numbers as floats; a time beyond any reel or NaN must not
// make the integer conversion undefined.
int32_t TruncateFrame(float p)
{
    // The negated test also catches NaN, which fails every ordered comparison: NaN gives 0, while
    // -1e12 gives -1073741823.
    if (!(p > -float(INT32_MAX / 2)))
        return p != p ? 0 : -(INT32_MAX / 2);
    if (p > float(INT32_MAX / 2))
        return INT32_MAX / 2;
    return int32_t(p);
}

} // namespace

AnimReel::AnimReel(const Symbol& name, AnimReelRegistry* owner) : m_name(name), m_owner(owner) {}

AnimReel::~AnimReel()
{
    // The registry holds a bare pointer, so it must drop the reel before the memory goes; m_owner
    // is null when the registry was emptied first.
    if (m_owner)
        m_owner->UnregisterReel(this);
    Free(m_dataBlock);
    // The channel objects were placed inside this block, so they go with it and no destructor runs
    // for them.
    Free(m_objectBlock);
}

void AnimReel::Register()
{
    if (m_owner)
        m_owner->RegisterReel(this);
}

// Returns where the first channel object goes, right after the index: with 16-byte entries and 3
// channels that is byte 48. The caller must keep channelCount within 16 bits and fill the entries
// itself.
uint8_t* AnimReel::AllocObjectBlock(int32_t channelCount, size_t objectBytes)
{
    size_t bytes = size_t(channelCount) * sizeof(ChannelIndexEntry) + objectBytes;
    m_objectBlock = bytes ? static_cast<uint8_t*>(Alloc(bytes, AllocKind::AnimReel)) : nullptr;
    m_index = reinterpret_cast<ChannelIndexEntry*>(m_objectBlock);
    m_channelCount = uint16_t(channelCount);
    return m_objectBlock + size_t(channelCount) * sizeof(ChannelIndexEntry);
}

void AnimReel::SetNames(const Symbol& name, const Symbol& scope)
{
    m_name = name;
    m_scope = scope;
}

// Finds the first entry whose key is not less: among the keys 10, 20, 20, 30 a search for 20
// narrows to position 1 and sets the cursor to 2. A miss leaves the cursor alone, so a negative
// one makes the next lookup search again.
int32_t AnimReel::Search(uint32_t key, int32_t* cursor) const
{
    int32_t low = 0;
    int32_t high = m_channelCount;
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        if (m_index[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    // low equals the count when all keys are smaller, so that is tested before the entry is read.
    if (low == m_channelCount || m_index[low].key != key)
        return -1;
    if (cursor)
        *cursor = low + 1;
    return low;
}

float AnimReel::EvaluateObject(const AnimChan* channel, int32_t position, float time, const AnimReelWindow* window)
{
    int32_t state = window && window->channelState ? window->channelState[position] : 0;
    // The common kinds are called directly, so that their decoding is inlined here.
    switch (channel->Kind()) {
    case AnimChan::kQuantized8:
        // The qualified call skips virtual dispatch, so Kind() must match the object's class.
        return static_cast<const AnimChanLC*>(channel)->AnimChanLC::Evaluate(time, state, window);
    case AnimChan::kUncompressed:
        return static_cast<const AnimChanUC*>(channel)->AnimChanUC::Evaluate(time, state, window);
    default:
        return channel->Evaluate(time, state, window);
    }
}

// Take positions 4, -1 and 7, where 4 is a constant 1.5 and 7 an 8-bit channel of 20 samples:
// start becomes 1.5, 0, 0, quantized gets out 2 with last 19, and others gets out 1 with position
// -1, which evaluates to kMissing.
void AnimReel::MakePosePlan(const int32_t* positions, int32_t count, PosePlan* plan) const
{
    plan->start = Array<float>(count, 0.0f, AllocKind::AnimationInst);
    plan->constants = 0;
    plan->quantized.Clear();
    plan->others.Clear();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = positions[i];
        const bool inside = position >= 0 && position < m_channelCount;
        if (inside && m_index[position].IsConstant()) {
            plan->start[i] = m_index[position].Constant();
            ++plan->constants;
            continue;
        }
        const AnimChan* channel = inside ? m_index[position].Channel() : nullptr;
        if (channel && channel->Kind() == AnimChan::kQuantized8) {
            const auto* quantized = static_cast<const AnimChanLC*>(channel);
            plan->quantized.Add({i, quantized->Count() - 1, quantized->Record()});
        } else {
            plan->others.Add({i, position});
        }
    }
}

// The copy must come first, as it also puts 0 in the slots that the two loops then overwrite. out
// needs room for as many floats as the plan has positions.
void AnimReel::EvaluatePose(const PosePlan& plan, float time, const AnimReelWindow* window, float* out) const
{
    if (!plan.start.IsEmpty())
        std::memcpy(out, plan.start.begin(), size_t(plan.start.Count()) * sizeof(float));
    // 8-bit channels read no state.
    const FramePosition at = AnimChan::Unended(time, AnimChan::kFramesPerSecond, window);
    for (const PosePlan::Quantized& channel : plan.quantized)
        out[channel.out] = AnimChanLC::Decode(channel.record, AnimChan::EndedAt(at, channel.last), channel.last);
    for (const PosePlan::Slot& slot : plan.others)
        out[slot.out] = EvaluateAt(slot.position, time, window);
}

float AnimReel::EvaluateChannel(uint16_t boneId, uint8_t field, uint8_t type, float time,
                                const AnimReelWindow* window) const
{
    return EvaluateAt(FindChannel(boneId, field, type), time, window);
}

float AnimReel::EvaluateFirst(uint16_t boneId, uint8_t field, uint8_t type) const
{
    int32_t position = FindChannel(boneId, field, type);
    if (position < 0)
        return kMissing;
    const ChannelIndexEntry& entry = m_index[position];
    return entry.IsConstant() ? entry.Constant() : entry.Channel()->GetFirstValue();
}

float AnimReel::EvaluateDeltaAt(int32_t position, float firstTime, float secondTime,
                                const AnimReelWindow* window) const
{
    // Tested before subtracting, since kMissing minus kMissing would be 0 and pass for a channel
    // that stands still.
    if (position < 0 || position >= m_channelCount)
        return kMissing;
    if (m_index[position].IsConstant())
        return 0.0f;
    float first = EvaluateAt(position, firstTime, window);
    return EvaluateAt(position, secondTime, window) - first;
}

float AnimReel::EvaluateDelta(uint16_t boneId, uint8_t field, uint8_t type, float firstTime, float secondTime,
                              const AnimReelWindow* window) const
{
    return EvaluateDeltaAt(FindChannel(boneId, field, type), firstTime, secondTime, window);
}

int32_t AnimReel::IsFlagChannelOn(uint16_t boneId, float time, const AnimReelWindow* window) const
{
    int32_t position = FindChannel(boneId, kRotationField, kFlagType);
    if (position < 0)
        return 0;
    // A constant zero reads back as about 4.2e-45, which the threshold keeps off.
    return EvaluateAt(position, time, window) > 0.001f ? 1 : 0;
}

void AnimReel::GetChannelClassMasks(ChannelClassMasks& out) const
{
    out = {};
    for (int32_t i = 0; i < m_channelCount; ++i) {
        const ChannelIndexEntry& entry = m_index[i];
        uint16_t bone = entry.BoneId();
        // Bone ids 32 apart share a bit: 5 and 37 both set bit 5.
        uint32_t bit = 1u << (bone & 31);
        // Bits 12 to 14 choose the class: 0x1003 sets bit 3 of class1000, and bit 15 is not looked
        // at.
        switch (bone & 0x7000) {
        case 0x1000:
            out.class1000 |= bit;
            break;
        case 0x3000:
            out.class3000 |= bit;
            break;
        case 0x2000:
            out.class2000 |= bit;
            break;
        case 0:
            if (entry.Field() == 20)
                out.field20 |= bit;
            if (entry.Type() == kFlagType)
                out.type8 |= bit;
            break;
        default:
            break;
        }
    }
}

float AnimReel::ChannelDuration() const
{
    if (m_channelCount == 0)
        return 0.0f;
    // Starting from one frame gives a reel of nothing but constants a duration of 0.033333.
    float duration = kFrameSeconds;
    for (int32_t i = 0; i < m_channelCount; ++i) {
        if (!m_index[i].IsConstant()) {
            float channel = m_index[i].Channel()->GetDuration(*this);
            if (channel > duration)
                duration = channel;
        }
    }
    return duration;
}

float AnimReel::GetDuration() const
{
    return ChannelDuration();
}

// The record must already lie at dataCursor, because the size of the segment kind is read from it.
// The cursors are not checked against the blocks, so the blocks must have been sized by the same
// ObjectSize and record sizes.
uintptr_t AnimReel::PlaceChannel(uint32_t kind, uint8_t*& objectCursor, uint8_t*& dataCursor, int32_t sampleCount)
{
    AnimChan* channel;
    switch (kind) {
    case AnimChan::kUncompressed:
        channel = new (objectCursor)
            AnimChanUC(int16_t(AnimChan::kFramesPerSecond), int16_t(sampleCount), reinterpret_cast<float*>(dataCursor));
        dataCursor += size_t(sampleCount) * 4;
        break;
    case AnimChan::kLinearSegments:
        channel = new (objectCursor) AnimChanLSC(uint16_t(sampleCount), dataCursor);
        dataCursor += AnimChanLSC::RecordSize(AnimChanLSC::SegmentsOf(dataCursor));
        break;
    case AnimChan::kQuantized8:
        channel = new (objectCursor) AnimChanLC(sampleCount, dataCursor);
        dataCursor += AnimChanLC::RecordSize(sampleCount);
        break;
    case AnimChan::kStream:
        channel = new (objectCursor) AnimChanStream(int32_t(LoadLE32(dataCursor)));
        dataCursor += 4;
        break;
    default:
        // Reached by a tagged constant, whose bits are already the index value; CheckPacked turns
        // away other unknown values beforehand.
        return kind;
    }
    objectCursor += AnimChan::ObjectSize(int32_t(kind));
    return reinterpret_cast<uintptr_t>(channel);
}

// The window.

void AnimReelWindow::SetRange(float startTime, float endTime, const AnimReel& reel)
{
    // At 30 frames per second, 0.5 to 2 seconds becomes frames 15 to 60. A negative endTime gives
    // a negative endFrame, which Sample takes as the reel's last frame.
    startFrame = reel.GetFramesPerSecond() * startTime;
    endFrame = reel.GetFramesPerSecond() * endTime;
}

void AnimReelWindow::Sample(float time, const AnimReel& reel)
{
    if (time == cachedTime)
        return;
    float p = time * reel.GetFramesPerSecond();
    float end = endFrame < 0.0f ? float(reel.GetFrameCount() - 1) : endFrame;
    if (p > end)
        p = end;
    // The start is applied last, so it wins over an end that lies before it.
    if (p < startFrame)
        p = startFrame;
    // At 30 frames per second, 1.25 seconds is 37.5, which splits into frame 37 and fraction 0.5.
    cachedFrame = TruncateFrame(p);
    cachedFraction = p - float(cachedFrame);
    cachedTime = time;
}

} // namespace vyk

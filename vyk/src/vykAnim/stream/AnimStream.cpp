/*
 * Plays long animations whose frames arrive through a ring buffer while they run. Opening an input
 * claims a ring, starts the read and waits for the header and channel table, which are checked
 * before playing begins. Update then moves the play time within the data that has arrived, decodes
 * delta channels and hands used bytes back to the reader, while EvaluateChannel reads values at
 * that time. Nothing moves until SetInstanceTime lifts the play time from -1. A failure while
 * opening drops the input, after which updates and evaluations return early.
 */
#include "vykAnim/stream/AnimStream.h"

#include "vykAnim/stream/AnimReelWindow.h"
#include "vykFile/async/StreamIn.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/containers/Array.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/Symbol.h"

#include <bit>
#include <cstring>

namespace vyk {

namespace {

// Below this fraction of a frame a channel answers its frame's value without interpolating.
constexpr float kRawFractionEpsilon = 0.001f;

String StreamPath(const Symbol& name)
{
    ResourceManager* manager = ResourceManager::Instance();
    if (!manager)
        return String::FromSymbol(name);
    return manager->ResolvePath(kResourceStreamedAnimation, String::FromSymbol(name));
}

// Whole frames in t seconds, for a t of at least 0 that the caller has bounded.
int64_t FramesIn(float seconds)
{
    return int64_t(seconds * AnimStream::kFramesPerSecond);
}

} // namespace

// Rings.

AnimStreamRings::AnimStreamRings() : m_shared(AllocRing(&m_sharedBlock)) {}

AnimStreamRings::~AnimStreamRings()
{
    for (auto& [ring, block] : m_ownBlocks)
        Free(block);
    Free(m_sharedBlock);
}

uint8_t* AnimStreamRings::AllocRing(void** block)
{
    *block = Alloc(size_t(kRingSize) + kAlignment, AllocKind::AnimReel);
    const uintptr_t address = reinterpret_cast<uintptr_t>(*block);
    // Rounds up to a multiple of 2048: 0x10010 becomes 0x10800. The extra kAlignment bytes in the
    // block leave room for a full ring after the shift.
    return reinterpret_cast<uint8_t*>((address + kAlignment - 1) & ~(kAlignment - 1));
}

uint8_t* AnimStreamRings::Acquire()
{
    if (!m_sharedInUse) {
        m_sharedInUse = true;
        return m_shared;
    }
    void* block;
    uint8_t* ring = AllocRing(&block);
    m_ownBlocks[ring] = block;
    return ring;
}

void AnimStreamRings::Release(uint8_t* ring)
{
    if (ring == m_shared) {
        m_sharedInUse = false;
        return;
    }
    auto found = m_ownBlocks.Find(ring);
    if (found == m_ownBlocks.end())
        return;
    Free(found->second);
    m_ownBlocks.Erase(found);
}

// Opening.

AnimStream::AnimStream(const Symbol& name, AnimStreamRings& rings) : m_label(StreamPath(name)), m_rings(rings)
{
    FileSystem* fileSystem = FileSystem::Default();
    StreamIn* input = fileSystem && !m_label.IsEmpty() ? fileSystem->OpenStream(m_label) : nullptr;
    if (!input) {
        DebugPrint("Unable to open AnimStream %s\n", m_label.CText());
        return;
    }
    Open(input);
}

AnimStream::AnimStream(StreamIn* input, const char* label, AnimStreamRings& rings)
    : m_label(String::FromText(label)), m_rings(rings)
{
    if (input)
        Open(input);
}

void AnimStream::Open(StreamIn* input)
{
    m_input = input;
    m_ring = m_rings.Acquire();
    m_input->Start(m_ring, AnimStreamRings::kRingSize);
    // ReadTables calls Fail before each of its false returns, so the input and ring are already
    // given up here.
    if (!ReadTables())
        return;
    m_lastDecoded = 1;
    m_requestedTime = 0.0f;
    m_playTime = -1.0f;
    m_duration = float(m_frameCount) * kFrameSeconds;
}

bool AnimStream::WaitFor(int32_t bytes)
{
    if (m_input->Length() < bytes)
        return false;
    // The reader may be working on another thread; a finished input brings nothing more.
    while (m_input->Poll() < bytes) {
        // Polled once more on finishing, because the last bytes may have come in between the
        // loop's poll and the state check.
        if (m_input->State() == StreamIn::kFinished)
            return m_input->Poll() >= bytes;
    }
    return true;
}

bool AnimStream::ReadTables()
{
    if (!WaitFor(kHeaderSize)) {
        Fail("the file ends before its header");
        return false;
    }
    uint8_t header[kHeaderSize];
    for (int32_t i = 0; i < kHeaderSize; ++i)
        header[i] = RingByte(uint64_t(i));
    m_frameCount = LoadLE32(header + 4);
    m_channelCount = LoadLE32(header + 8);
    m_frameSize = LoadLE32(header + 12);
    m_input->SetConsumed(kHeaderSize);

    // Widened to 64 bits so that a huge count cannot wrap past the test. The limit works out at
    // (65536 - 16) / 16 = 4095 channels, so the whole table fits in the ring at once.
    if (uint64_t(m_channelCount) * kChannelRecordSize > uint64_t(kMaxTableBytes - kHeaderSize)) {
        Fail("too many channels");
        return false;
    }
    // Update divides by the frame size, so 0 must not get through; the upper limit is 0x20000 / 8
    // = 16384 bytes.
    if (m_frameSize == 0 || m_frameSize > uint32_t(kMaxFrameSize)) {
        Fail("a frame size of 0 or beyond the ring");
        return false;
    }
    m_dataStart = kHeaderSize + int32_t(m_channelCount) * kChannelRecordSize;
    // Released byte counts are 32-bit: the whole file must stay below 2 GB.
    if (uint64_t(m_dataStart) + uint64_t(m_frameCount) * m_frameSize > uint64_t(INT32_MAX)) {
        Fail("more frames than a stream can hold");
        return false;
    }
    if (!WaitFor(m_dataStart)) {
        Fail("the file ends inside its channel table");
        return false;
    }
    m_channels = static_cast<Channel*>(Alloc(sizeof(Channel) * (m_channelCount ? m_channelCount : 1), AllocKind::AnimReel));
    for (uint32_t c = 0; c < m_channelCount; ++c) {
        const uint64_t at = kHeaderSize + uint64_t(c) * kChannelRecordSize;
        Channel& channel = m_channels[c];
        channel.offset = int32_t(uint32_t(RingByte(at)) | uint32_t(RingByte(at + 1)) << 8 | uint32_t(RingByte(at + 2)) << 16 |
                                 uint32_t(RingByte(at + 3)) << 24);
        channel.base = RingFloat(at + 4);
        channel.scale = RingFloat(at + 8);
        channel.value = RingFloat(at + 12);
        // A channel's data must lie inside its frame record.
        const int64_t width = channel.IsRaw() ? 4 : 1;
        // Adding the width in 64 bits cannot overflow, even for the largest offset. In a 20-byte
        // frame a raw channel may start at 16 at the latest, a delta channel at 19.
        if (channel.offset < 0 || int64_t(channel.offset) + width > int64_t(m_frameSize)) {
            DebugPrint("AnimStream: channel %u of '%s' has its data at %d, outside a frame of %u bytes\n", c,
                       m_label.CText(), channel.offset, m_frameSize);
            Fail("a channel outside the frame");
            return false;
        }
    }
    m_released = m_dataStart;
    m_input->SetConsumed(m_released);
    return true;
}

void AnimStream::Fail(const char* reason)
{
    DebugPrint("AnimStream: '%s' cannot be played: %s\n", m_label.CText(), reason);
    // The input goes before the ring it was started on. The nulls matter: m_input gates Update and
    // EvaluateChannel, and they keep the destructor from releasing anything twice.
    if (m_input) {
        m_input->Stop();
        delete m_input;
        m_input = nullptr;
    }
    if (m_ring) {
        m_rings.Release(m_ring);
        m_ring = nullptr;
    }
    Free(m_channels);
    m_channels = nullptr;
    m_channelCount = 0;
    m_frameCount = 0;
}

float AnimStream::RingFloat(uint64_t fileOffset) const
{
    // Each byte is masked into the ring on its own, because a float may straddle the end: at file
    // offset 0x1FFFE its bytes lie at 0x1FFFE, 0x1FFFF, 0 and 1.
    const uint32_t bits = uint32_t(RingByte(fileOffset)) | uint32_t(RingByte(fileOffset + 1)) << 8 |
                          uint32_t(RingByte(fileOffset + 2)) << 16 | uint32_t(RingByte(fileOffset + 3)) << 24;
    return std::bit_cast<float>(bits);
}

// Closing.

AnimStream::~AnimStream()
{
    // A request may detach the instance from this stream, so the map is not walked while requesting.
    Array<AnimationInst*> attached(AllocKind::AnimReel);
    for (auto& [instance, times] : m_instances)
        attached.Add(instance);
    // Instances are sent away first, while the input, ring and channels they may still read exist.
    for (AnimationInst* instance : attached)
        instance->RequestState(0, nullptr, 0);
    if (m_input) {
        m_input->Stop();
        delete m_input;
    }
    if (m_ring)
        m_rings.Release(m_ring);
    Free(m_channels);
    m_instances.Clear();
}

// Playing.

bool AnimStream::Update(float dt)
{
    if (!m_input || m_playTime < 0.0f)
        return false;
    // The negated test turns NaN into 0 as well as negative steps.
    if (!(dt > 0.0f))
        dt = 0.0f;
    m_playTime += dt;
    const int32_t arrived = m_input->Poll();
    m_requestedTime += dt;
    // The division drops a record still arriving: with data from byte 64, records of 100 bytes and
    // 1099 bytes in, 10 frames count.
    const uint32_t frames = arrived > m_dataStart ? uint32_t(arrived - m_dataStart) / m_frameSize : 0;
    m_available = frames < m_frameCount ? frames : m_frameCount;

    // Compared as floats: the requested time grows without bound while the stream starves.
    const float last = float(frames);
    m_starved = false;
    // With 30 frames in, a play time of 1.01 s falls back to 1 s while the requested time runs on.
    // Once 60 frames are in and 1.2 s is requested, the second branch jumps straight to 1.2 s.
    if (m_playTime * kFramesPerSecond >= last) {
        m_playTime = last * kFrameSeconds;
        m_starved = true;
    } else if (m_requestedTime > m_playTime) {
        if (m_requestedTime * kFramesPerSecond < last) {
            m_playTime = m_requestedTime;
        } else {
            m_playTime = last * kFrameSeconds;
            m_starved = true;
        }
    }
    if (DebugFlags::IsSet(kDebugEngine, DebugEngineFlag::DebugAnimStreams)) {
        if (RenderDevice* device = RenderDevice::Instance()) {
            if (m_starved)
                device->PrintLine("as %3.2f/%3.2f  %d\n", double(m_playTime), double(m_requestedTime), int32_t(frames));
            else
                device->PrintLine("as %3.2f         %d\n", double(m_playTime), int32_t(frames));
        }
    }

    // Decoding stays a frame behind the play time: at 0.35 s, which is frame 10.5, it goes to
    // frame 9. Near the start the result is not above m_lastDecoded, and nothing is decoded.
    int64_t decodeTo = FramesIn(m_playTime - kFrameSeconds);
    if (decodeTo > int64_t(m_frameCount))
        decodeTo = m_frameCount;
    if (decodeTo > m_lastDecoded)
        Decode(int32_t(decodeTo));
    return true;
}

void AnimStream::Decode(int32_t upTo)
{
    // Frame j's delta is in record j - 1; record 0's is never applied, as the frame numbering starts at 1.
    for (uint32_t c = 0; c < m_channelCount; ++c) {
        Channel& channel = m_channels[c];
        if (channel.IsRaw())
            continue;
        // Each delta builds on the frame before, so no frame may be skipped however far the play
        // time jumped. With base 0.5, scale 0.01 and byte 50 the value grows by 1.
        for (int32_t frame = m_lastDecoded + 1; frame <= upTo; ++frame)
            channel.value += channel.base + channel.scale * float(RingByte(RecordOffset(frame - 1, channel.offset)));
    }
    // Bytes are released only after the loop, since the reader may overwrite them from then on.
    // Decoding to frame 9 gives up records 0 to 7; at frame 10 EvaluateChannel still needs records
    // 9 and 10.
    m_released += (upTo - m_lastDecoded) * int32_t(m_frameSize);
    m_input->SetConsumed(m_released);
    m_lastDecoded = upTo;
}

float AnimStream::EvaluateChannel(float, int32_t channelIndex, int32_t, const AnimReelWindow* window)
{
    if (!m_input || channelIndex < 0 || uint32_t(channelIndex) >= m_channelCount)
        return 0.0f;
    const Channel& channel = m_channels[channelIndex];
    if (m_frameCount == 0)
        return channel.value;
    const float position = (m_playTime > 0.0f ? m_playTime : 0.0f) * kFramesPerSecond;
    int64_t frame = int64_t(position);
    float fraction = position - float(frame);
    if (frame >= int64_t(m_frameCount)) {
        frame = int64_t(m_frameCount) - 1;
        fraction = 0.0f;
    }
    // The record interpolated towards must have arrived; the play time keeps to them, rounding aside.
    const bool nextArrived = frame < int64_t(m_available);
    if (channel.IsRaw()) {
        // At position 10.25, records 9 and 10 hold frames 10 and 11, weighted 3/4 and 1/4. Frame 0
        // has no record, so its value comes from the channel table.
        const float value = frame == 0 ? channel.value : RingFloat(RecordOffset(frame - 1, channel.offset));
        const int32_t step = window ? window->stepFlag : 0;
        if (step == 1 || fraction < kRawFractionEpsilon || !nextArrived)
            return value;
        const float next = RingFloat(RecordOffset(frame, channel.offset));
        return value + (next - value) * fraction;
    }
    const float value = channel.value;
    if (fraction <= kRawFractionEpsilon || !nextArrived)
        return value;
    const float next = value + channel.base + channel.scale * float(RingByte(RecordOffset(frame, channel.offset)));
    return value + (next - value) * fraction;
}

void AnimStream::AddInstance(AnimationInst* instance)
{
    m_instances[instance] = InstanceTimes();
}

void AnimStream::SetInstanceTime(AnimationInst* instance, float clipTime)
{
    // The clip time is recorded per instance and does not steer the stream: the first call lifts
    // the play time to 0, and later calls leave it to Update.
    m_instances[instance].clipTime = clipTime;
    if (m_playTime < 0.0f)
        m_playTime = 0.0f;
}

void AnimStream::RemoveInstance(AnimationInst* instance)
{
    auto found = m_instances.Find(instance);
    if (found != m_instances.end())
        m_instances.Erase(found);
}

} // namespace vyk

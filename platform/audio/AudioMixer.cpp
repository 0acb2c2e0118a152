/*
 * Mixes sample and stream channels into 16-bit stereo blocks, unit by unit. RenderBlock walks the
 * active DSP units in order of priority; for each one MixUnit adds the channels routed to it, and
 * then the unit's callback may rework the block. Streams play from a ring of chunks, filled
 * through a user callback by a separate thread or, offline, by RenderBlocks. m_lock guards
 * channels, units and streams and is released while a DSP or fill callback runs; methods ending in
 * Locked need it held already. Close frees the units and streams but not the samples.
 */
#include "platform/audio/AudioMixer.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/MixKernels.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <cstring>
#include <utility>

namespace vyk {

// One stage of the render chain. The list at m_units is sorted by priority and then by serial, and
// that pair is the key from which NextUnit goes on. A new unit is inactive: until SetDspUnitActive
// turns it on it is passed over, and the channels routed to it stand still.
struct DspUnit {
    DspCallback callback = nullptr;
    void* userData = nullptr;
    int32_t priority = 0;
    uint32_t serial = 0;
    bool active = false;
    DspUnit* next = nullptr;
};

// Mono 16-bit frames with the settings that a channel takes over when it starts. The sample owns
// its data, while a channel only points at the sample, so the channels must be stopped before it
// is freed.
struct MixerSample {
    int16_t* data = nullptr;
    int32_t frames = 0;
    int32_t frequency = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    bool looping = false;
    int32_t loopStart = 0;
    // Inclusive.
    int32_t loopLast = 0;
};

// A ring of chunks, each the size of one fill: the fill callback writes the chunks the channel has left
// while it plays the others. A chunk is ready from its fill until the channel has left it; the fill of
// a play that has since been restarted (another generation) is dropped. The ring holds at least two
// blocks and a chunk, so that a block mixed after the chunks were filled never waits for one.
struct MixerStream {
    static constexpr int32_t kMaxChunks =
        2 * AudioMixer::kBlockFrames / AudioMixer::kMinStreamChunkFrames + 1;

    StreamFillCallback fill = nullptr;
    void* userData = nullptr;
    int16_t* buffer = nullptr;
    int32_t frames = 0;
    int32_t chunkFrames = 0;
    int32_t chunks = 0;
    bool stereo = false;
    int32_t rate = 0;
    bool ready[kMaxChunks] = {};
    // Moves round the ring in order. While this chunk is still ready no fill starts, so data not
    // yet played is not overwritten.
    int32_t nextFill = 0;
    // The fill callback said no more; lastChunk holds its final bytes.
    bool exhausted = false;
    // Stays -1 until the callback has ended the stream; the channel stops when it leaves this
    // chunk.
    int32_t lastChunk = -1;
    int32_t channel = -1;
    // Raised when the stream starts and when its channel stops. FillStream compares it before and
    // after the callback.
    uint32_t generation = 0;
    // Set while the callback writes without the lock. Meanwhile no second fill may start and the
    // stream may not be deleted.
    bool filling = false;
    // Set in place of deletion when the stream is closed in mid-fill; FillStream then deletes it.
    bool closed = false;
    MixerStream* next = nullptr;
};

namespace {

int32_t Clip(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

int32_t FrameBytes(bool stereo)
{
    return stereo ? 4 : 2;
}

// Takes a node out of a singly linked list; nothing when it is not there.
template <typename Node>
void Unlink(Node** head, Node* node)
{
    // Walking the links instead of the nodes lets the head be replaced in the same way as a later
    // node.
    for (Node** link = head; *link; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            return;
        }
    }
}

void DeleteSample(MixerSample* sample)
{
    Free(sample->data);
    delete sample;
}

void DeleteStream(MixerStream* stream)
{
    Free(stream->buffer);
    delete stream;
}

// Stops an output, when there is one, and frees it.
void EndOutput(AudioOutput*& output)
{
    if (output) {
        output->Stop();
        delete output;
        output = nullptr;
    }
}

} // namespace

AudioMixer::~AudioMixer()
{
    Close();
}

// Starts from a closed mixer, so a second call restarts everything. Init, Close and CloseForReopen
// use the output pointers and the stream thread outside the lock, so calls to them must not
// overlap.
bool AudioMixer::Init(int32_t rate, int32_t channels, uint32_t)
{
    // Taken out first, because Close ends whatever m_heldOutput still points at.
    AudioOutput* held = std::exchange(m_heldOutput, nullptr);
    Close();
    if (rate != kMixRate || channels < 1 || channels > kMaxChannels) {
        DebugPrint("AudioMixer::Init: cannot mix %d channels at %d Hz\n", channels, rate);
        EndOutput(held);
        return false;
    }
    // Called before the lock is taken: CreateDspUnit locks m_lock itself, and one thread may not
    // lock a std::mutex twice.
    DspUnit* effectUnit = CreateDspUnit(nullptr, kEffectUnitPriority, nullptr);
    AudioOutputKind kind;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        effectUnit->active = true;
        m_effectUnit = effectUnit;
        m_channelCount = channels;
        m_masterVolume = 255;
        m_streamQuit = false;
        m_open = true;
        kind = m_outputKind;
    }
    // Offline needs no thread, as RenderBlocks fills the streams itself before each block.
    if (kind != AudioOutputKind::Offline)
        m_streamThread = std::thread([this] { StreamThread(); });
    // A held output is reused only for the kind that ran last. Otherwise EndOutput sets held to
    // null, and Create is asked for a new one.
    if (kind != m_runningKind)
        EndOutput(held);
    m_runningKind = kind;
    m_output = held ? held : AudioOutput::Create(kind, this);
    if (m_output && !m_output->Start()) {
        Close();
        return false;
    }
    return true;
}

// Closes the mixer but keeps its output for the next Init. The output is detached from m_output
// first so that Close does not delete it; one held from before is ended by Close, and this one
// takes its place.
void AudioMixer::CloseForReopen()
{
    AudioOutput* output = m_output;
    m_output = nullptr;
    if (output)
        output->Hold();
    Close();
    m_heldOutput = output;
}

void AudioMixer::Close()
{
    // The output is stopped before the streams and units it may be playing are freed.
    EndOutput(m_output);
    EndOutput(m_heldOutput);
    if (m_streamThread.joinable()) {
        {
            // Set under the lock, so that the thread cannot miss it between testing the flag and
            // starting to wait. The lock is given up before the join, because the thread needs it
            // to reach its end.
            std::lock_guard<std::mutex> lock(m_lock);
            m_streamQuit = true;
        }
        m_streamWake.notify_all();
        m_streamThread.join();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    for (Channel& channel : m_channels)
        StopLocked(channel);
    // Each call takes the head off the list, which is what ends this loop and the next one.
    while (m_streams)
        CloseStreamLocked(m_streams);
    while (m_units)
        FreeUnitLocked(m_units);
    m_effectUnit = nullptr;
    m_channelCount = 0;
    m_open = false;
}

bool AudioMixer::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_open;
}

// Only notes the kind; an output already running is not replaced until the next Init.
void AudioMixer::SetOutput(AudioOutputKind kind)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_outputKind = kind;
}

AudioOutputKind AudioMixer::Output() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outputKind;
}

bool AudioMixer::SetWindow(void* window)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_window = window;
    return true;
}

int32_t AudioMixer::ChannelCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_channelCount;
}

void AudioMixer::SetEffectMasterVolume(int32_t volume)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_masterVolume = Clip(volume, 0, 255);
}

DspUnit* AudioMixer::CreateDspUnit(DspCallback callback, int32_t priority, void* userData)
{
    DspUnit* unit = new (AllocKind::VykSound) DspUnit;
    unit->callback = callback;
    unit->userData = userData;
    unit->priority = priority;
    std::lock_guard<std::mutex> lock(m_lock);
    unit->serial = m_nextSerial++;
    DspUnit** link = &m_units;
    // Passing equal priorities keeps them in order of creation: among units of 10, 20 and 20, a
    // new 20 goes last and a new 10 goes second.
    while (*link && (*link)->priority <= priority)
        link = &(*link)->next;
    unit->next = *link;
    *link = unit;
    return unit;
}

void AudioMixer::FreeDspUnit(DspUnit* unit)
{
    if (!unit)
        return;
    std::unique_lock<std::mutex> lock(m_lock);
    // Another thread waits until the unit's callback has returned, so that it can release the user
    // data afterwards. The render thread cannot wait for itself; a callback may free its own unit,
    // since RenderBlock does not read the unit again after the call.
    if (m_renderThread != std::this_thread::get_id())
        m_callbackDone.wait(lock, [this, unit] { return m_runningUnit != unit; });
    if (unit == m_effectUnit)
        m_effectUnit = nullptr;
    FreeUnitLocked(unit);
}

void AudioMixer::FreeUnitLocked(DspUnit* unit)
{
    Unlink(&m_units, unit);
    // Channels routed to the unit are stopped, or they would keep a pointer to freed memory.
    for (Channel& channel : m_channels)
        if (channel.unit == unit)
            StopLocked(channel);
    delete unit;
}

void AudioMixer::SetDspUnitActive(DspUnit* unit, bool active)
{
    if (!unit)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    unit->active = active;
}

DspUnit* AudioMixer::EffectUnit() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_effectUnit;
}

void AudioMixer::MixIntoBlock(int16_t* destination, const int16_t* source, int32_t frames, int32_t volume,
                              int32_t pan)
{
    MixKernels::MixIntoBlock(destination, source, frames, Clip(volume, 0, 255), Clip(pan, 0, 255));
}

// Null for a number outside 0 to m_channelCount - 1. That covers the -1 of a stream on no channel,
// and every number once Close has set the count to 0.
AudioMixer::Channel* AudioMixer::ChannelAt(int32_t channel)
{
    return channel >= 0 && channel < m_channelCount ? &m_channels[channel] : nullptr;
}

const AudioMixer::Channel* AudioMixer::ChannelAt(int32_t channel) const
{
    return channel >= 0 && channel < m_channelCount ? &m_channels[channel] : nullptr;
}

// Puts the channel back to its defaults without freeing what it played. A stream is detached, and
// its raised generation makes a fill that is still running drop its data.
void AudioMixer::StopLocked(Channel& channel)
{
    if (channel.stream) {
        channel.stream->channel = -1;
        ++channel.stream->generation;
    }
    channel = Channel();
}

void AudioMixer::ApplyPan(Channel& channel)
{
    channel.gainLeft = MixKernels::PanGainLeft(channel.volume, channel.pan);
    channel.gainRight = MixKernels::PanGainRight(channel.volume, channel.pan);
}

void AudioMixer::SetStep(Channel& channel, int32_t hz)
{
    // Steps and positions are frames in 32.32 fixed point: an hz of kMixRate gives 1 << 32, one
    // source frame for each output frame, and half that rate gives 1 << 31. A negative hz becomes
    // 0, which holds the channel on one frame.
    channel.step = (uint64_t(Clip(hz, 0, kMaxFrequency)) << 32) / kMixRate;
}

// The last step of a start: the source, gains and step must be set between StopLocked, which
// clears them, and this call. A null unit stands for the effect unit.
void AudioMixer::StartChannel(Channel& channel, DspUnit* unit, bool paused)
{
    channel.unit = unit ? unit : m_effectUnit;
    channel.position = 0;
    channel.paused = paused;
    channel.playing = true;
}

bool AudioMixer::PlaySample(int32_t channel, MixerSample* sample, DspUnit* unit, bool paused)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Channel* target = ChannelAt(channel);
    if (!target || !sample)
        return false;
    // Stopping first detaches a stream that was on the channel, which would otherwise still
    // believe it is playing there.
    StopLocked(*target);
    target->sample = sample;
    target->volume = sample->volume;
    target->pan = sample->pan;
    ApplyPan(*target);
    SetStep(*target, sample->frequency);
    StartChannel(*target, unit, paused);
    return true;
}

void AudioMixer::StopChannel(int32_t channel)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (Channel* target = ChannelAt(channel))
        StopLocked(*target);
}

void AudioMixer::SetFrequency(int32_t channel, int32_t hz)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (Channel* target = ChannelAt(channel))
        SetStep(*target, hz);
}

void AudioMixer::SetVolume(int32_t channel, int32_t volume)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (Channel* target = ChannelAt(channel)) {
        target->volume = Clip(volume, 0, 255);
        ApplyPan(*target);
    }
}

void AudioMixer::SetPan(int32_t channel, int32_t pan)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (Channel* target = ChannelAt(channel)) {
        target->pan = Clip(pan, 0, 255);
        ApplyPan(*target);
    }
}

void AudioMixer::SetPaused(int32_t channel, bool paused)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (Channel* target = ChannelAt(channel))
        target->paused = paused;
}

// Writes the gains directly and leaves volume and pan as they were, so the next SetVolume or
// SetPan replaces these levels.
void AudioMixer::SetLevels(int32_t channel, int32_t left, int32_t right)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (Channel* target = ChannelAt(channel)) {
        target->gainLeft = MixKernels::LevelGain(Clip(left, 0, 255));
        target->gainRight = MixKernels::LevelGain(Clip(right, 0, 255));
    }
}

// A paused channel still counts as playing; a one-shot that has run out does not.
bool AudioMixer::IsPlaying(int32_t channel) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const Channel* target = ChannelAt(channel);
    return target && target->playing;
}

// Null when frames is below 1 or the memory cannot be had. The new sample is silent and does not
// loop, and its loop range spans all of it: 100 frames give a loopLast of 99.
MixerSample* AudioMixer::AllocateSample(int32_t frames, int32_t frequency, int32_t volume, int32_t pan)
{
    if (frames < 1)
        return nullptr;
    int16_t* data = static_cast<int16_t*>(Alloc(size_t(frames) * sizeof(int16_t), AllocKind::VykSound));
    if (!data)
        return nullptr;
    memset(data, 0, size_t(frames) * sizeof(int16_t));
    MixerSample* sample = new (AllocKind::VykSound) MixerSample;
    sample->data = data;
    sample->frames = frames;
    sample->frequency = frequency;
    sample->volume = Clip(volume, 0, 255);
    sample->pan = Clip(pan, 0, 255);
    sample->loopLast = frames - 1;
    return sample;
}

bool AudioMixer::UploadSample(MixerSample* sample, const void* data, int32_t bytes)
{
    // Data too short for the sample is refused whole, and bytes beyond its size are ignored: 100
    // frames need 200 bytes. The 64-bit product cannot overflow.
    if (!sample || !data || bytes < 0 || int64_t(bytes) < int64_t(sample->frames) * 2)
        return false;
    // The sample may be playing, so the copy must not run while a block is being mixed from it.
    std::lock_guard<std::mutex> lock(m_lock);
    memcpy(sample->data, data, size_t(sample->frames) * sizeof(int16_t));
    return true;
}

void AudioMixer::SetLoopMode(MixerSample* sample, bool looping)
{
    if (!sample)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    sample->looping = looping;
}

void AudioMixer::SetLoopPoints(MixerSample* sample, int32_t start, int32_t last)
{
    if (!sample)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // The last frame is clipped first and the start against it, so the loop holds at least one
    // frame and the modulo in MixSampleChannel never divides by 0. In 100 frames, a start of 80
    // with a last of 50 becomes 50 and 50.
    sample->loopLast = Clip(last, 0, sample->frames - 1);
    sample->loopStart = Clip(start, 0, sample->loopLast);
}

void AudioMixer::FreeSample(MixerSample* sample)
{
    if (!sample)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Once these channels are stopped none points at the sample, so it can be deleted after
        // the lock is released.
        for (Channel& channel : m_channels)
            if (channel.sample == sample)
                StopLocked(channel);
    }
    DeleteSample(sample);
}

// Neither takes the lock nor looks at the channels, so the caller must know that no channel plays
// the sample.
void AudioMixer::FreeOrphanSample(MixerSample* sample)
{
    if (sample)
        DeleteSample(sample);
}

// bufferBytes, after the cap, is the size of one chunk and not of the ring. Null comes back
// without a callback, for a chunk of too few frames, on a closed mixer or when the buffer cannot
// be had. No data is asked for until PlayStream puts the stream on a channel.
MixerStream* AudioMixer::CreateStream(StreamFillCallback fill, int32_t bufferBytes, bool stereo, int32_t rate,
                                      void* userData)
{
    const int32_t bytes = bufferBytes < kMaxStreamBufferBytes ? bufferBytes : kMaxStreamBufferBytes;
    const int32_t chunkFrames = bytes / FrameBytes(stereo);
    if (!fill || chunkFrames < kMinStreamChunkFrames || !IsOpen())
        return nullptr;
    MixerStream* stream = new (AllocKind::VykSound) MixerStream;
    stream->fill = fill;
    stream->userData = userData;
    stream->chunkFrames = chunkFrames;
    // Two blocks rounded up to whole chunks, plus one: chunks of kBlockFrames make 3, and chunks
    // twice as long make 2.
    stream->chunks = (2 * kBlockFrames + chunkFrames - 1) / chunkFrames + 1;
    stream->frames = stream->chunks * chunkFrames;
    stream->stereo = stereo;
    stream->rate = rate;
    const size_t size = size_t(stream->frames) * size_t(FrameBytes(stereo));
    stream->buffer = static_cast<int16_t*>(Alloc(size, AllocKind::VykSound));
    if (!stream->buffer) {
        delete stream;
        return nullptr;
    }
    memset(stream->buffer, 0, size);
    std::lock_guard<std::mutex> lock(m_lock);
    stream->next = m_streams;
    m_streams = stream;
    return stream;
}

bool AudioMixer::PlayStream(int32_t channel, MixerStream* stream, DspUnit* unit, bool paused)
{
    std::unique_lock<std::mutex> lock(m_lock);
    Channel* target = ChannelAt(channel);
    if (!target || !stream)
        return false;
    // A stream has a single ring and so a single reader; starting it again takes it off the
    // channel it was on.
    if (Channel* previous = ChannelAt(stream->channel))
        StopLocked(*previous);
    StopLocked(*target);
    for (bool& ready : stream->ready)
        ready = false;
    stream->nextFill = 0;
    stream->exhausted = false;
    stream->lastChunk = -1;
    stream->channel = channel;
    // A fill begun before the restart may still be writing. With the generation raised its result
    // is dropped, and chunk 0 is filled afresh once it has returned.
    ++stream->generation;
    target->stream = stream;
    target->volume = 255;
    target->pan = 128;
    ApplyPan(*target);
    SetStep(*target, stream->rate);
    StartChannel(*target, unit, paused);
    // Released before the notify so that the woken thread can take the lock at once. The channel
    // stays silent at position 0 until chunk 0 is ready.
    lock.unlock();
    m_streamWake.notify_all();
    return true;
}

void AudioMixer::StopStream(MixerStream* stream)
{
    if (!stream)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (Channel* channel = ChannelAt(stream->channel))
        StopLocked(*channel);
}

// Does not wait for a fill in progress: the callback goes on using its user data until it returns.
// For the same reason a fill callback may close its own stream.
void AudioMixer::CloseStream(MixerStream* stream)
{
    if (!stream)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    CloseStreamLocked(stream);
}

void AudioMixer::CloseStreamLocked(MixerStream* stream)
{
    if (Channel* channel = ChannelAt(stream->channel))
        StopLocked(*channel);
    // Off the list, the stream can no longer be picked by StreamToFill, even if its deletion has
    // to wait.
    Unlink(&m_streams, stream);
    if (stream->filling)
        stream->closed = true;
    else
        DeleteStream(stream);
}

// Looks for a stream on a channel that has not ended and whose next chunk is free. Streams are
// added at the head of the list, so the one created last is served first.
MixerStream* AudioMixer::StreamToFill() const
{
    for (MixerStream* stream = m_streams; stream; stream = stream->next)
        if (stream->channel >= 0 && !stream->filling && !stream->exhausted && !stream->ready[stream->nextFill])
            return stream;
    return nullptr;
}

// Entered and left with the lock held, which is released only around the callback. The chunk and
// generation are copied beforehand, because a restart during the callback changes the stream's
// own.
void AudioMixer::FillStream(std::unique_lock<std::mutex>& lock, MixerStream* stream)
{
    const int32_t chunk = stream->nextFill;
    const uint32_t generation = stream->generation;
    const int32_t chunkBytes = stream->chunkFrames * FrameBytes(stream->stereo);
    void* target = reinterpret_cast<uint8_t*>(stream->buffer) + size_t(chunk) * size_t(chunkBytes);
    stream->filling = true;
    lock.unlock();
    const bool more = stream->fill(stream, target, chunkBytes, stream->userData);
    lock.lock();
    stream->filling = false;
    // Tested first, since a stream closed in mid-fill has already left the list and is deleted
    // only here.
    if (stream->closed) {
        DeleteStream(stream);
        return;
    }
    if (stream->generation != generation)
        return;
    // The chunk counts as ready even when the callback says there is no more, and the channel
    // plays it to its end.
    stream->ready[chunk] = true;
    stream->nextFill = (chunk + 1) % stream->chunks;
    if (!more) {
        stream->exhausted = true;
        stream->lastChunk = chunk;
    }
}

void AudioMixer::FillStreams()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The search begins again from the head after each fill, because the list may have changed
    // while the lock was released. It ends when each stream on a channel has a full ring or has
    // ended.
    while (MixerStream* stream = StreamToFill())
        FillStream(lock, stream);
}

void AudioMixer::StreamThread()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_streamQuit) {
        // The wait comes only when nothing needs filling, and both tests are made again after it,
        // so a wake without cause does no harm.
        if (MixerStream* stream = StreamToFill())
            FillStream(lock, stream);
        else
            m_streamWake.wait(lock);
    }
}

// Fills the rings on the calling thread before each block. The caller's buffer must hold blocks *
// 2 * kBlockFrames values.
bool AudioMixer::RenderBlocks(int16_t* out, int32_t blocks)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_open || m_outputKind != AudioOutputKind::Offline) {
            DebugPrint("AudioMixer::RenderBlocks: the mixer is not open for offline output\n");
            return false;
        }
    }
    for (int32_t i = 0; i < blocks; ++i) {
        FillStreams();
        RenderBlock(out + size_t(i) * 2 * kBlockFrames);
    }
    return true;
}

// Searches by key and not from a pointer, because the unit run last may have been freed by its own
// callback. After priority 20 and serial 3 comes serial 5 of the same priority, or else a higher
// priority.
DspUnit* AudioMixer::NextUnit(int64_t priority, uint32_t serial) const
{
    for (DspUnit* unit = m_units; unit; unit = unit->next) {
        const bool after = unit->priority > priority || (unit->priority == priority && unit->serial > serial);
        if (after && unit->active)
            return unit;
    }
    return nullptr;
}

void AudioMixer::RenderBlock(int16_t* block)
{
    memset(block, 0, 2 * kBlockFrames * sizeof(int16_t));
    std::unique_lock<std::mutex> lock(m_lock);
    // Lets FreeDspUnit recognise a call made from inside a callback.
    m_renderThread = std::this_thread::get_id();
    // The chain may change while a callback runs without the lock: the walk goes on from the key of the
    // last unit run, so that no unit runs twice and none made meanwhile after it is skipped.
    int64_t priority = INT64_MIN;
    uint32_t serial = 0;
    while (DspUnit* unit = NextUnit(priority, serial)) {
        priority = unit->priority;
        serial = unit->serial;
        MixUnit(unit, block);
        if (!unit->callback)
            continue;
        // Copied while the lock is held, as the callback may free its own unit.
        const DspCallback callback = unit->callback;
        void* userData = unit->userData;
        m_runningUnit = unit;
        lock.unlock();
        // The callback may change the block in place, or return a buffer of its own to be copied
        // over it; null keeps the block. The copy is a memmove because that buffer may overlap the
        // block.
        const int16_t* result = callback(block, kBlockFrames, userData);
        if (result && result != block)
            memmove(block, result, 2 * kBlockFrames * sizeof(int16_t));
        lock.lock();
        m_runningUnit = nullptr;
        // Wakes a FreeDspUnit that waits for this unit.
        m_callbackDone.notify_all();
    }
    m_renderThread = std::thread::id();
}

void AudioMixer::MixUnit(const DspUnit* unit, int16_t* block)
{
    bool any = false;
    const float master = float(m_masterVolume) / 255.0f;
    for (int32_t i = 0; i < m_channelCount; ++i) {
        Channel& channel = m_channels[i];
        if (!channel.playing || channel.paused || channel.unit != unit)
            continue;
        // The block is widened at the unit's first playing channel, so the channels add to what
        // earlier units made. A unit without such a channel leaves the block as it is.
        if (!any) {
            MixKernels::Widen(m_left, m_right, block, kBlockFrames);
            any = true;
        }
        if (channel.sample)
            MixSampleChannel(channel, channel.gainLeft * master, channel.gainRight * master);
        else if (channel.stream)
            MixStreamChannel(channel, channel.gainLeft * master, channel.gainRight * master);
    }
    if (any)
        MixKernels::Saturate(block, m_left, m_right, kBlockFrames);
}

void AudioMixer::MixSampleChannel(Channel& channel, float gainLeft, float gainRight)
{
    const MixerSample& sample = *channel.sample;
    // The last frame this pass may read; the frame after it is the loop start, or silence after a
    // one-shot.
    const int64_t last = sample.looping ? sample.loopLast : sample.frames - 1;
    const uint64_t step = channel.step;
    int32_t done = 0;
    // Takes long runs up to the last frame in one kernel call, and the last frame itself, whose
    // neighbour is not the next one in the data, one output frame at a time.
    while (done < kBlockFrames) {
        int64_t index = int64_t(channel.position >> 32);
        if (index > last) {
            if (!sample.looping) {
                StopLocked(channel);
                return;
            }
            const int64_t length = sample.loopLast - sample.loopStart + 1;
            // With a loop from 10 to 19, index 23 becomes 10 + 13 % 10 = 13. The fraction of the
            // position is kept, so the loop does not drift.
            index = sample.loopStart + (index - sample.loopStart) % length;
            channel.position = (uint64_t(index) << 32) | (channel.position & 0xFFFFFFFFu);
        }
        if (index < last) {
            // Every frame whose position lies before the last frame reads two frames of the data.
            const uint64_t room = step == 0 ? uint64_t(kBlockFrames)
                                            : ((uint64_t(last) << 32) - channel.position + step - 1) / step;
            // The room is the distance to the last frame divided by the step, rounded up: from 1.0
            // to 4.0 in steps of 1.5 it is 2, for the positions 1.0 and 2.5. A step of 0 never
            // gets there and takes the rest of the block.
            const int32_t count = room < uint64_t(kBlockFrames - done) ? int32_t(room) : kBlockFrames - done;
            MixKernels::AddMono(m_left + done, m_right + done, count, sample.data, channel.position, step, gainLeft,
                                gainRight);
            channel.position += uint64_t(count) * step;
            done += count;
            continue;
        }
        const int32_t after = sample.looping ? sample.data[sample.loopStart] : 0;
        const int32_t weighted = MixKernels::Weighted(sample.data[last], after, channel.position);
        MixKernels::AddFrame(m_left + done, m_right + done, weighted, weighted, gainLeft, gainRight);
        channel.position += step;
        ++done;
    }
}

void AudioMixer::MixStreamChannel(Channel& channel, float gainLeft, float gainRight)
{
    MixerStream& stream = *channel.stream;
    const uint64_t ringEnd = uint64_t(stream.frames) << 32;
    const int32_t width = stream.stereo ? 2 : 1;
    for (int32_t i = 0; i < kBlockFrames; ++i) {
        const int32_t index = int32_t(channel.position >> 32);
        const int32_t chunk = index / stream.chunkFrames;
        // Leaves the rest of the block without this channel and the position unmoved, so a late
        // fill costs silence but no data.
        if (!stream.ready[chunk])
            return;
        const int32_t nextIndex = index + 1 == stream.frames ? 0 : index + 1;
        // Matters only at the last frame of a chunk: with chunks of 100 frames, frame 99 is
        // blended with frame 100, so chunk 1 must be ready as well.
        const bool nextSilent = !stream.ready[nextIndex / stream.chunkFrames];
        // The frame after the stream's last data is silence; any other missing frame is waited for.
        if (nextSilent && stream.lastChunk != chunk)
            return;
        const int16_t* frame = stream.buffer + width * index;
        const int16_t* nextFrame = stream.buffer + width * nextIndex;
        const int32_t left = MixKernels::Weighted(frame[0], nextSilent ? 0 : nextFrame[0], channel.position);
        const int32_t right =
            stream.stereo ? MixKernels::Weighted(frame[1], nextSilent ? 0 : nextFrame[1], channel.position) : left;
        MixKernels::AddFrame(m_left + i, m_right + i, left, right, gainLeft, gainRight);
        // Wraps at the end of the ring with the fraction kept: in a ring of 300 frames, 299.5 plus
        // a step of 1 gives 0.5.
        channel.position = (channel.position + channel.step) % ringEnd;
        if (int32_t(channel.position >> 32) / stream.chunkFrames == chunk)
            continue;
        // Only now may the chunk be written again.
        stream.ready[chunk] = false;
        if (stream.lastChunk == chunk) {
            // Stopping here keeps the channel from going on into the chunk after the stream's end,
            // which will not be filled again.
            StopLocked(channel);
            return;
        }
        m_streamWake.notify_all();
    }
}

} // namespace vyk

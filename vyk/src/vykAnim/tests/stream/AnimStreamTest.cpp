/*
 * Builds small stream files in memory, feeds them through a reader whose speed and length the test
 * controls, and checks what an animation stream plays from them. Opening reads the header and
 * channel table, the first clip time of an instance starts playback, and from then on updates move
 * the play time while channels are evaluated at it. Values are chosen so that a result shows which
 * frame was read. The tests also follow the bytes released to the reader, the hold when data runs
 * short, the sharing of rings between streams, and the requests sent to instances on closing.
 */
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykAnim/stream/AnimStream.h"
#include "vykAnim/tests/FakeAnimationInst.h"
#include "vykAnim/tests/StreamTestSupport.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykSys/debug/DebugFlags.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using streamtest::SanFile;
using streamtest::SlowStreamIn;
using vyk::AnimStream;

// Streams here play 30 records a second, so an update by this amount moves them by one frame.
constexpr float kFrame = 1.0f / 30.0f;

// The rings, counters and instance belong to the fixture because a stream uses them until it is
// destroyed: it gives back its ring, destroys its reader and sends requests to its instances.
// Streams are locals of the test bodies and so go first.
class AnimStreamTest : public testing::Test {
protected:
    // A stream over the bytes, read perPoll bytes a poll (0: as fast as the ring allows).
    // limit: the bytes delivered until the test raises it (negative: all).
    std::unique_ptr<AnimStream> Open(std::vector<uint8_t> bytes, int32_t perPoll = 0, SlowStreamIn** reader = nullptr,
                                     int32_t limit = -1)
    {
        // The stream takes ownership of the reader and destroys it, so a pointer handed out
        // through the reader argument is only good while the stream keeps it.
        auto* input = new SlowStreamIn(std::move(bytes), perPoll, &counters);
        // The limit has to be set before the stream is made, because its constructor already reads
        // the header and channel table.
        if (limit >= 0)
            input->Limit(limit);
        if (reader)
            *reader = input;
        return std::make_unique<AnimStream>(input, "cine/intro", rings);
    }
    // Starts the stream as the runtime does when a clip first plays it.
    void Start(AnimStream& stream) { stream.SetInstanceTime(&instance, 0.0f); }

    vyk::AnimStreamRings rings;
    SlowStreamIn::Counters counters;
    FakeAnimationInst instance;
};

// Frame 0 is the channel's initial value and record n carries frame n + 1, so the first channel
// runs 10, 20, 30, 40 over frames 0 to 3.
TEST_F(AnimStreamTest, RawChannelsInterpolateBetweenRecordsAndHoldAtTheLastFrame)
{
    SanFile file(8);
    file.Raw(0, 10.0f).Raw(4, 100.0f);
    for (float value : {20.0f, 30.0f, 40.0f})
        file.Record().Float(0, value).Float(4, value * 10.0f);
    auto stream = Open(file.Bytes());
    ASSERT_TRUE(stream->IsOpen());
    EXPECT_EQ(stream->GetFrameCount(), 3u);
    EXPECT_EQ(stream->GetChannelCount(), 2u);
    EXPECT_NEAR(stream->GetDuration(), 0.1f, 1e-6f);

    EXPECT_FALSE(stream->Update(kFrame)) << "nothing plays before an instance starts the stream";
    EXPECT_EQ(stream->GetPlayTime(), -1.0f);
    Start(*stream);
    EXPECT_TRUE(stream->Update(0.0f));
    // The time passed in does not matter here: 5 s would lie far past the end, yet the result is
    // frame 0, because the stream evaluates at its own play time.
    EXPECT_FLOAT_EQ(stream->EvaluateChannel(5.0f, 0, 0, nullptr), 10.0f) << "frame 0 is the initial value";

    // At 1.5 frames the value is halfway between frame 1 (20) and frame 2 (30), which gives 25;
    // the second channel holds ten times as much.
    ASSERT_TRUE(stream->Update(1.5f * kFrame));
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 25.0f, 1e-3f);
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 1, 0, nullptr), 250.0f, 1e-2f);
    // With the step flag set the fraction is dropped, so 1.5 frames give frame 1's value of 20
    // instead of 25.
    vyk::AnimReelWindow stepped;
    stepped.stepFlag = 1;
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, &stepped), 20.0f, 1e-3f);
    EXPECT_EQ(stream->EvaluateChannel(0.0f, 2, 0, nullptr), 0.0f) << "no such channel";
    EXPECT_EQ(stream->EvaluateChannel(0.0f, -1, 0, nullptr), 0.0f);

    // Past the end the stream holds its last frame, read whole: the last record only ever interpolates.
    ASSERT_TRUE(stream->Update(10.0f));
    // The play time stops at the duration, three records at 30 a second, although 10 s were added.
    EXPECT_NEAR(stream->GetPlayTime(), 0.1f, 1e-6f);
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 30.0f, 1e-3f);
}

TEST_F(AnimStreamTest, DeltaChannelsDecodeOneRecordAtATimeAndReleaseWhatTheyRead)
{
    // The delta channel starts at 5, and a byte q adds 1 + 0.5 * q. Record 0 holds the outsized
    // 100, so applying it by mistake would shift each later value by 51.
    SanFile file(4);
    file.Delta(0, 1.0f, 0.5f, 5.0f);
    for (uint8_t q : {100, 2, 4, 6, 8})
        file.Record().Byte(0, q);
    auto stream = Open(file.Bytes());
    const int32_t dataStart = int32_t(SanFile::DataStart(1));
    ASSERT_TRUE(stream->IsOpen());
    EXPECT_EQ(counters.consumed, dataStart) << "the header and channel table are released on opening";

    Start(*stream);
    ASSERT_TRUE(stream->Update(0.02f));
    EXPECT_EQ(stream->GetDecodedFrame(), 1) << "before 1/30 s nothing is decoded";
    EXPECT_EQ(counters.consumed, dataStart);

    // Frame 2 adds record 1's delta (1 + 0.5 * 2): record 0's is never applied. At 3.5 frames the value
    // of frame 2 moves halfway towards the delta of record 3.
    ASSERT_TRUE(stream->Update(3.5f * kFrame - 0.02f));
    // The position jumps from 0.6 to 3.5 frames, but decoding advances by one record only. One
    // record of four bytes is released, since record 1 was just read and record 0 is done with.
    EXPECT_EQ(stream->GetDecodedFrame(), 2);
    EXPECT_EQ(counters.consumed, dataStart + 4);
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 7.0f + 0.5f * (1.0f + 0.5f * 6.0f), 1e-3f);

    // Frame 3 adds record 2's delta, 7 + (1 + 0.5 * 4) = 10, and the halfway step towards record 4
    // adds 2.5, which makes 12.5.
    ASSERT_TRUE(stream->Update(kFrame));
    EXPECT_EQ(stream->GetDecodedFrame(), 3);
    EXPECT_EQ(counters.consumed, dataStart + 8);
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 10.0f + 0.5f * (1.0f + 0.5f * 8.0f), 1e-3f);
}

TEST_F(AnimStreamTest, StarvedStreamHoldsItsLastCompleteFrameAndCatchesUpWhenTheDataArrives)
{
    // Each record holds its own frame number, so an evaluated value reads directly as a position
    // in frames.
    SanFile file(4);
    file.Raw(0, 0.0f);
    for (int32_t frame = 1; frame <= 30; ++frame)
        file.Record().Float(0, float(frame));
    SlowStreamIn* reader = nullptr;
    // The reader stops after the header, the one-entry channel table and five records of four
    // bytes, which lets the stream play up to frame 5 and no further.
    auto stream = Open(file.Bytes(), 0, &reader, int32_t(SanFile::DataStart(1)) + 5 * 4);
    Start(*stream);

    ASSERT_TRUE(stream->Update(0.1f));
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 3.0f, 1e-3f);
    // These updates ask for 0.2, 0.3 and 0.4 s, all beyond frame 5 at 0.167 s. The update still
    // succeeds and the play time stays put.
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(stream->Update(0.1f));
        EXPECT_NEAR(stream->GetPlayTime(), 5.0f * kFrame, 1e-6f) << "held at the five frames that are in";
        EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 5.0f, 1e-3f);
    }
    // The requested time runs on during the hold, which is what lets the stream jump to the right
    // place later.
    EXPECT_NEAR(stream->GetRequestedTime(), 0.4f, 1e-5f);

    reader->Limit(INT32_MAX);
    ASSERT_TRUE(stream->Update(0.05f));
    EXPECT_NEAR(stream->GetPlayTime(), 0.45f, 1e-5f) << "at once at the requested time";
    // 0.45 s at 30 frames a second is position 13.5, so the missed frames are skipped and not
    // played late.
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 13.5f, 1e-3f);

    ASSERT_TRUE(stream->Update(5.0f));
    // The end of 30 records holds frame 29, not the 30 in the last record, which is only a target
    // for interpolation.
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 29.0f, 1e-3f);
}

TEST_F(AnimStreamTest, TheDebugFlagPrintsThePlayTimeEachFrame)
{
    SanFile file(4);
    file.Raw(0, 0.0f);
    for (int32_t frame = 1; frame <= 30; ++frame)
        file.Record().Float(0, float(frame));
    // Ten records are delivered, so play time can reach 10/30 = 0.33 s while the last update asks
    // for 0.70 s.
    auto stream = Open(file.Bytes(), 0, nullptr, int32_t(SanFile::DataStart(1)) + 10 * 4);
    Start(*stream);
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    // This update runs before the flag is set and prints nothing, which is why two lines are
    // expected from three updates.
    stream->Update(0.1f);
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::DebugAnimStreams);
    stream->Update(0.1f);
    stream->Update(0.5f);
    // The flag and the device pointer are global. Both are reset before the device, a local, goes
    // out of scope, or later code would draw to a dead object.
    DebugFlags::Clear(kDebugEngine, DebugEngineFlag::DebugAnimStreams);
    vyk::RenderDevice::SetInstance(nullptr);
    auto lines = device.CallsOf(vyk::RenderOp::PrintLine);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_STREQ(lines[0]->text.CText(), "as 0.20         10\n");
    EXPECT_STREQ(lines[1]->text.CText(), "as 0.33/0.70  10\n") << "starved: the requested time too";
}

// A stream several times the ring's size plays to its end: every record read is released to the reader,
// which reads the next ones into the space.
TEST_F(AnimStreamTest, StreamLongerThanTheRingPlaysThrough)
{
    constexpr int32_t kFrames = 5000;
    constexpr int32_t kFrameSize = 64;
    SanFile file(kFrameSize);
    // The float fills the last four bytes of a 64-byte record, so a record cut or shifted at the
    // ring's wrap shows up. The delta has scale 0 and adds exactly 1 a frame whatever byte it
    // reads.
    file.Raw(60, 0.0f).Delta(3, 1.0f, 0.0f, 1.0f);
    for (int32_t frame = 1; frame <= kFrames; ++frame)
        file.Record().Float(60, float(frame));
    ASSERT_GT(kFrames * kFrameSize, 2 * vyk::AnimStreamRings::kRingSize);
    // 1500 is no multiple of 64, so polls end in the middle of a record, while one poll still
    // brings more than the single record a step needs.
    auto stream = Open(file.Bytes(), 1500);
    Start(*stream);
    // Ten steps more than there are records check that the stream stays on its last frame.
    for (int32_t step = 0; step < kFrames + 10; ++step) {
        ASSERT_TRUE(stream->Update(kFrame));
        const float position = stream->GetPlayTime() * 30.0f;
        // Frame f interpolates towards record f, which carries frame f + 1; the last frame holds.
        const float expected = position < float(kFrames) ? position : float(kFrames - 1);
        ASSERT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), expected, 2e-2f)
            << "at step " << step;
    }
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 0, 0, nullptr), float(kFrames - 1), 1e-3f);
    // The delta channel counts its decoded frames: one per frame after the first.
    EXPECT_NEAR(stream->EvaluateChannel(0.0f, 1, 0, nullptr), float(stream->GetDecodedFrame()), 1e-3f);
    EXPECT_GE(stream->GetDecodedFrame(), kFrames - 2);
}

// Damaged files open as silent streams, with a message naming the file; none of them makes opening wait
// for bytes that will not come.
TEST_F(AnimStreamTest, DamagedFilesAreRefusedWithAMessageAndStaySilent)
{
    auto raw = [](int32_t offset, uint32_t frameSize) {
        SanFile file(frameSize);
        file.Raw(offset, 1.0f).Record();
        return file.Bytes();
    };
    auto delta = [](int32_t offset, uint32_t frameSize) {
        SanFile file(frameSize);
        file.Delta(offset, 1.0f, 1.0f, 1.0f).Record();
        return file.Bytes();
    };
    // Keeps the first bytes only, as a file cut short would.
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Each channel reads offset 0, which fits the frame, so the number of channels is the only
    // ground for refusal.
    SanFile many(4);
    for (int32_t c = 0; c < 5000; ++c)
        many.Raw(0, 0.0f);
    // The offsets sit right at the bounds: a float at 6 covers bytes 6 to 9 of an 8-byte frame,
    // and a delta byte at 8 is the first one past bytes 0 to 7.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "before its header"},
        {"header cut", cut(raw(0, 4), 10), "before its header"},
        {"channel table cut", cut(raw(0, 4), 20), "inside its channel table"},
        {"frame size 0", raw(0, 0), "frame size"},
        {"frame size beyond the ring", raw(0, AnimStream::kMaxFrameSize + 1), "frame size"},
        {"raw float across the frame's end", raw(6, 8), "outside a frame"},
        {"delta byte at the frame's end", delta(8, 8), "outside a frame"},
        {"negative offset", raw(-4, 8), "outside a frame"},
        {"too many channels", many.Bytes(), "too many channels"},
    };
    // Seven bytes a poll mean that opening has to poll repeatedly before it can judge the header.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        LogCapture log;
        auto stream = Open(entry.bytes, 7);
        EXPECT_FALSE(stream->IsOpen());
        EXPECT_TRUE(log.Has({"cine/intro", entry.message})) << log.All();
        EXPECT_FALSE(rings.SharedInUse()) << "the ring is given back";
        // Starting a refused stream is allowed and changes nothing: updates report false and
        // channels give 0.
        Start(*stream);
        EXPECT_FALSE(stream->Update(kFrame));
        EXPECT_EQ(stream->EvaluateChannel(0.0f, 0, 0, nullptr), 0.0f);
    }
}

TEST_F(AnimStreamTest, AReaderThatEndsEarlyDoesNotHoldUpOpening)
{
    SanFile file(4);
    file.Raw(0, 1.0f).Record();
    std::vector<uint8_t> bytes = file.Bytes();
    bytes.resize(12);
    SlowStreamIn* reader = nullptr;
    // The reader claims 4096 bytes but holds 12, so opening must go by the reader's end and not by
    // its claimed length, or it would wait forever.
    auto* input = new SlowStreamIn(bytes, 3, &counters);
    input->ClaimLength(4096);
    reader = input;
    LogCapture log;
    AnimStream stream(reader, "cine/short", rings);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_TRUE(log.Has({"cine/short", "before its header"}));
    // The stream is still alive here, so a refused stream destroys its reader during opening
    // already.
    EXPECT_TRUE(counters.destroyed);
}

// Two streams open at once each read into their own ring: neither overwrites the other's records.
TEST_F(AnimStreamTest, TwoOpenStreamsReadIntoTheirOwnRings)
{
    // The starting values 100 and 500 are far apart, so a record read from the other stream's ring
    // could not pass for the right one.
    auto fileOf = [](float first) {
        SanFile file(4);
        file.Raw(0, first);
        for (int32_t frame = 1; frame <= 10; ++frame)
            file.Record().Float(0, first + float(frame));
        return file.Bytes();
    };
    auto first = Open(fileOf(100.0f));
    EXPECT_TRUE(rings.SharedInUse());
    FakeAnimationInst other;
    auto second = Open(fileOf(500.0f));
    ASSERT_TRUE(first->IsOpen());
    ASSERT_TRUE(second->IsOpen());
    Start(*first);
    second->SetInstanceTime(&other, 0.0f);
    for (int32_t i = 0; i < 4; ++i) {
        first->Update(kFrame);
        second->Update(kFrame);
    }
    EXPECT_NEAR(first->EvaluateChannel(0.0f, 0, 0, nullptr), 104.0f, 1e-2f);
    EXPECT_NEAR(second->EvaluateChannel(0.0f, 0, 0, nullptr), 504.0f, 1e-2f);

    // The first stream held the shared ring; the second has a ring of its own and stays open
    // without it.
    first.reset();
    EXPECT_FALSE(rings.SharedInUse());
    auto third = Open(fileOf(900.0f));
    EXPECT_TRUE(rings.SharedInUse()) << "the shared ring serves again once it is free";
    // The second stream has not been updated since, so an unchanged 504 shows that opening the
    // third did not overwrite its records.
    EXPECT_NEAR(second->EvaluateChannel(0.0f, 0, 0, nullptr), 504.0f, 1e-2f);
}

TEST_F(AnimStreamTest, ClosingSendsEveryAttachedInstanceToStateZeroOfMachineZero)
{
    SanFile file(4);
    file.Raw(0, 1.0f).Record().Float(0, 2.0f);
    auto stream = Open(file.Bytes());
    FakeAnimationInst detaching;
    FakeAnimationInst removed;
    detaching.stream = stream.get();
    // Adding the same instance twice attaches it once, and setting an instance's time attaches it
    // as well. With the removed one gone, that leaves two.
    stream->AddInstance(&instance);
    stream->AddInstance(&instance);
    stream->SetInstanceTime(&detaching, 0.5f);
    stream->AddInstance(&removed);
    stream->RemoveInstance(&removed);
    EXPECT_EQ(stream->GetInstanceCount(), 2);
    // The clip time of 0.5 only triggers the start; the stream itself begins at 0.
    EXPECT_EQ(stream->GetPlayTime(), 0.0f) << "the first clip time starts the stream";

    stream.reset();
    for (FakeAnimationInst* attached : {&instance, &detaching}) {
        // One request each, even for the instance that was added twice.
        ASSERT_EQ(attached->requests.size(), 1u);
        EXPECT_EQ(attached->requests[0].machine, 0);
        EXPECT_EQ(attached->requests[0].state, 0);
        EXPECT_EQ(attached->requests[0].owner, nullptr);
    }
    EXPECT_TRUE(removed.requests.empty());
    EXPECT_TRUE(counters.destroyed);
}

} // namespace

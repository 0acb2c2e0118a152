/*
 * Writes reel chunks of the old and current forms into memory, loads them through the system's
 * loaders, and checks the resulting reels by evaluating their channels. A reel goes from source
 * samples through the compressor to a packed chunk, then to file bytes and back, and the tests
 * compare values at either end of that path. Others damage, cut or mislabel the data and expect a
 * refusal with a message that names the file. A chunk has to pass the buildable check before a
 * reel is made from it. Loaded reels and animations are registered with the system under their
 * names.
 */
#include "vykAnim/reel/AnimChanCompressor.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reel/MultiAnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykAnim/system/AnimReelLoader.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/ResourceInput.h"

#include "tests/support/LogCapture.h"
#include "vykAnim/tests/ReelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace reeltest;
using vyk::AnimReelLoader;
using vyk::ChunkOutput;

// Radians per degree: source rotations are in degrees and evaluated ones in radians, so 90 becomes
// about 1.5708.
constexpr float kDegrees = 0.017453292f;

// Each test gets its own animation system, so names registered by one test cannot be found by the
// next.
class AnimReelChunkTest : public ReelTest {
protected:
    void SetUp() override
    {
        // The base is set up before the system is made, and torn down only after the system is
        // gone.
        ReelTest::SetUp();
        m_system = std::make_unique<vyk::AnimationSystem>();
    }
    void TearDown() override
    {
        m_system.reset();
        ReelTest::TearDown();
    }
    vyk::AnimationSystem& System() { return *m_system; }

private:
    std::unique_ptr<vyk::AnimationSystem> m_system;
};

// Writers of the chunk forms that only old exporters wrote.
void WriteOldChannel(ChunkOutput& out, const std::vector<float>& samples)
{
    // The sample count precedes the samples, and the 1/30 is the time step that matches the rate
    // of 30 written at the end of the body.
    out.BeginChunk("chan_unc", 0);
    out.WriteInt32(0);
    out.WriteFloat(1.0f / 30.0f);
    out.WriteInt32(int32_t(samples.size()));
    for (float sample : samples)
        out.WriteFloat(sample);
    out.EndChunk();
}

// An old association takes eight bytes: bone, field, type and a trailing 32-bit value. The version
// 4 body written further down has the first three only, so the reader must go by the version to
// stay in step.
void WriteOldAssociation(ChunkOutput& out, uint16_t bone, uint8_t field, uint8_t type)
{
    out.WriteUInt16(bone);
    out.WriteUInt8(field);
    out.WriteUInt8(type);
    out.WriteInt32(-1);
}

void WriteLabel(ChunkOutput& out, const char* name, float value)
{
    // Labels start aligned, since the symbol before may end at any byte and the reader aligns in
    // the same way.
    out.Align();
    out.WriteSymbol(S(name));
    out.WriteInt16(0);
    out.WriteFloat(value);
}

// Translation x of bone 1 rising 0, 1, 2, and rotation x of bone 2 holding 90 degrees.
const std::vector<float> kRise = {0.0f, 1.0f, 2.0f};
// Two samples against the three of the other channel: the frame count has to come from the longer
// one.
const std::vector<float> kQuarterTurn = {90.0f, 90.0f};

// Writes the old body up to the point where the given version ends. Version 1 stops after the
// associations, 0x10001 adds rate and frame count, and the others add labels. The channel count is
// 32 bits wide for header version 3 and 16 bits for the older headers.
void WriteOldBody(ChunkOutput& out, uint32_t version, bool wideCount)
{
    if (wideCount)
        out.WriteInt32(2);
    else
        out.WriteUInt16(2);
    WriteOldChannel(out, kRise);
    WriteOldChannel(out, kQuarterTurn);
    out.WriteInt32(2);
    WriteOldAssociation(out, 1, 1, 0);
    WriteOldAssociation(out, 2, 0, 0);
    // With no frame count stored, the reader has to take 3 from the longest channel.
    if (version == 1)
        return;
    out.WriteFloat(30.0f);
    out.WriteInt32(3);
    if (version == 0x10001)
        return;
    // The count of labels comes first, here one.
    out.WriteInt32(1);
    WriteLabel(out, "footfall", 0.5f);
}

// One combination of chunk header and body version, with the name and label the loaded reel must
// show.
struct HeaderCase {
    uint32_t headerVersion;
    // For header version 3 (16-bit) and 4 (32-bit); the old ones take the header's.
    int32_t bodyVersion;
    // Written into the chunk for headers before version 4. Header 4 stores no name, so the reel
    // takes the name it was asked for.
    const char* storedName;
    const char* expectedName;
    // False for the two oldest versions, whose bodies end before the labels.
    bool labelled;
};

// Produces the bytes of a whole reel chunk for one case. Every case carries the same two channels,
// so one set of checks fits them all.
std::vector<uint8_t> ReelChunkBytes(Written& written, const HeaderCase& c)
{
    ChunkOutput& out = written.Out();
    out.BeginChunk("animreel", c.headerVersion);
    if (c.headerVersion == 4) {
        auto chunk = SourceChunk({{1, 1, 0, kRise}, {2, 0, 0, kQuarterTurn}}, 3);
        chunk->labels[S("footfall")] = 0.5f;
        // A chunk made from source samples is written as body version 5. Building a reel and
        // taking the chunk back from it gives the packed form, version 6.
        if (c.bodyVersion == 6) {
            vyk::RefCountPtr<AnimReel> reel(new AnimReel(*chunk, S("source"), nullptr));
            chunk = AnimReelChunk::FromReel(*reel);
        }
        chunk->WriteBody(out);
    } else {
        out.WriteSymbol(S(c.storedName));
        if (c.headerVersion == 3) {
            // Header version 3 states its body version in 16 bits. The older headers have no such
            // field, and their own version decides the body's form.
            out.WriteInt16(int16_t(c.bodyVersion));
            WriteOldBody(out, 3, true);
        } else {
            WriteOldBody(out, c.headerVersion, false);
        }
    }
    out.EndChunk();
    return written.Bytes();
}

TEST_F(AnimReelChunkTest, EveryHeaderVersionLoads)
{
    const HeaderCase cases[] = {
        {1, 1, "old1", "old1", false},
        {0x10001, 0x10001, "old2", "old2", false},
        {0x20001, 0x20001, "old3", "old3", true},
        {3, 3, "old4", "old4", true},
        {4, 5, "", "asked", true},
        {4, 6, "", "asked", true},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "header " << c.headerVersion << " body " << c.bodyVersion);
        Written written;
        std::vector<uint8_t> bytes = ReelChunkBytes(written, c);
        // The loader is always asked for the same name, so the cases with a stored name show that
        // it wins over the one asked for.
        vyk::RefCountPtr<AnimReel> reel(
            static_cast<AnimReel*>(System().GetReelLoader().Load(*written.Input(bytes), S("asked"))));
        ASSERT_TRUE(reel);
        EXPECT_STREQ(reel->GetName().CText(), c.expectedName);
        EXPECT_EQ(System().FindReel(S(c.expectedName)), reel);
        EXPECT_EQ(reel->GetFrameCount(), 3);
        EXPECT_EQ(reel->GetFramesPerSecond(), 30.0f);
        // Frame 1.5 lies halfway between the samples 1 and 2. The margin leaves room for
        // compression.
        EXPECT_NEAR(reel->EvaluateChannel(1, 1, 0, Frame(1.5f), nullptr), 1.5f, 0.01f);
        EXPECT_NEAR(reel->EvaluateChannel(2, 0, 0, 0.0f, nullptr), 90.0f * kDegrees, 1e-5f);
        auto label = reel->GetLabels().Find(S("footfall"));
        // The label is only read after this check, because the iterator may be the end.
        ASSERT_EQ(label != reel->GetLabels().end(), c.labelled);
        if (c.labelled) {
            EXPECT_EQ(label->second, 0.5f);
        }
    }
}

TEST_F(AnimReelChunkTest, VersionOneBodyCountsFramesFromItsLongestChannel)
{
    Written written;
    ChunkOutput& out = written.Out();
    // The body starts directly with its channel count, because the version is handed to the reader
    // below and not stored in front.
    out.WriteUInt16(2);
    WriteOldChannel(out, {1, 2, 3, 4, 5});
    WriteOldChannel(out, {1, 2});
    out.WriteInt32(2);
    WriteOldAssociation(out, 1, 1, 0);
    WriteOldAssociation(out, 1, 1, 1);
    std::vector<uint8_t> bytes = written.Bytes();
    // A version of 1 tells the reader which form follows; with -1, as in later tests, it takes the
    // version from the body's first 32 bits.
    auto chunk = AnimReelChunk::Read(*written.Input(bytes), 1);
    ASSERT_TRUE(chunk);
    // Five samples against two, so the longer channel counts.
    EXPECT_EQ(chunk->nFrames, 5);
    EXPECT_EQ(chunk->ooDeltaTime, 30.0f);

    // Without any channel the count is 1 and not 0, as a reel of 0 frames would not be buildable.
    Written empty;
    empty.Out().WriteUInt16(0);
    empty.Out().WriteInt32(0);
    std::vector<uint8_t> none = empty.Bytes();
    EXPECT_EQ(AnimReelChunk::Read(*empty.Input(none), 1)->nFrames, 1);
}

TEST_F(AnimReelChunkTest, UnsupportedVersionsAreRefused)
{
    LogCapture log;
    Written written;
    // The chunk is empty, so the refusal rests on the header version alone.
    written.Out().BeginChunk("animreel", 9);
    written.Out().EndChunk();
    std::vector<uint8_t> bytes = written.Bytes();
    EXPECT_EQ(System().GetReelLoader().Load(*written.Input(bytes), S("nine")), nullptr);
    EXPECT_TRUE(log.Has({"Error: Unsupported AnimReelResource Version 9"}));

    // These values lie beside the versions that do load (1, 3 to 6, 0x10001 and 0x20001). They are
    // written as the stored version, which -1 makes the reader use.
    for (int32_t body : {0, 2, 7, 0x30001}) {
        Written unknown;
        unknown.Out().WriteInt32(body);
        std::vector<uint8_t> version = unknown.Bytes();
        EXPECT_FALSE(AnimReelChunk::Read(*unknown.Input(version), -1)) << body;
    }
}

TEST_F(AnimReelChunkTest, AnotherChunkIsNoReel)
{
    LogCapture log;
    Written written;
    written.Out().BeginChunk("animatio", 4);
    written.Out().WriteInt32(5);
    written.Out().EndChunk();
    std::vector<uint8_t> bytes = written.Bytes();
    EXPECT_EQ(System().GetReelLoader().Load(*written.Input(bytes), S("other")), nullptr);
    // A chunk of another type is no error to this loader: it gives no reel and logs nothing.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(AnimReelChunkTest, RegisteredReelIsTheResultAndNoBodyIsRead)
{
    // The pointer keeps the registered reel alive while the loader looks it up by name.
    auto registered = PackedReel(2).Constant(1, 0, 0, 1.0f).Reel("idle", &System());
    Written written;
    written.Out().BeginChunk("animreel", 4);
    // 77 is no body version that loads, so getting a reel back shows that the body was not
    // touched.
    written.Out().WriteInt32(77);
    written.Out().EndChunk();
    std::vector<uint8_t> bytes = written.Bytes();
    EXPECT_EQ(System().GetReelLoader().Load(*written.Input(bytes), S("idle")), registered.Get());
}

TEST_F(AnimReelChunkTest, WrittenReelsLoadBackUnderTheNameAsked)
{
    auto source = SourceChunk({{1, 0, 0, {0, 10, 25, 45, 70, 100, 135}},
                               {1, 1, 0, std::vector<float>(7, 3.0f)},
                               {1, 1, 1, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3}}},
                              7);
    source->labels[S("hit")] = 0.1f;
    vyk::RefCountPtr<AnimReel> reel(new AnimReel(*source, S("swing"), nullptr));
    auto packed = AnimReelChunk::FromReel(*reel);
    ASSERT_TRUE(packed);
    std::vector<uint8_t> file = ReelFileBytes(*packed);

    // The file holds no name of its own, so the same bytes serve for both names, whether or not it
    // matches the name of the source reel.
    for (const char* name : {"swing", "swing_copy"}) {
        vyk::RefCountPtr<AnimReel> loaded(LoadReelFile(file, name, System()));
        ASSERT_TRUE(loaded);
        EXPECT_STREQ(loaded->GetName().CText(), name);
        ASSERT_EQ(loaded->GetChannelCount(), reel->GetChannelCount());
        for (int32_t i = 0; i < reel->GetChannelCount(); ++i) {
            // Quarter frames test interpolation as well as samples. Exact equality is right here,
            // since both reels evaluate the same compressed data and the steps of 0.25 add up
            // without rounding.
            for (float frame = 0.0f; frame <= 6.0f; frame += 0.25f)
                EXPECT_EQ(loaded->EvaluateAt(i, Frame(frame), nullptr), reel->EvaluateAt(i, Frame(frame), nullptr));
        }
        EXPECT_EQ(loaded->GetLabels().Find(S("hit"))->second, 0.1f);
    }
}

// Compress, write, read and evaluate: every sample comes back within the compressor's tolerance, in
// radians for rotations.
TEST_F(AnimReelChunkTest, RoundTripStaysWithinTheTolerance)
{
    std::vector<SourceChannel> channels;
    // One wave for each field, with amplitudes of 40, 80 and 120, so that rotation and the other
    // fields are measured against their own tolerance classes.
    for (uint8_t field = 0; field < 3; ++field) {
        std::vector<float> samples;
        for (int i = 0; i < 90; ++i)
            samples.push_back(float(field + 1) * 40.0f * std::sin(float(i) * 0.11f + float(field)));
        channels.push_back({7, field, 1, samples});
    }
    std::vector<float> slow;
    for (int i = 0; i < 90; ++i)
        slow.push_back(float(i) * 0.1f);
    // A plain ramp from 0 to 8.9, a shape that suits segments better than the waves do.
    channels.push_back({8, 1, 2, slow});
    auto source = SourceChunk(channels, 90);
    vyk::RefCountPtr<AnimReel> reel(new AnimReel(*source, S("wave"), nullptr));
    std::vector<uint8_t> file = ReelFileBytes(*AnimReelChunk::FromReel(*reel));
    vyk::RefCountPtr<AnimReel> loaded(LoadReelFile(file, "wave2", System()));
    ASSERT_TRUE(loaded);

    for (const SourceChannel& channel : channels) {
        const bool rotation = channel.field == 0;
        // The tolerance is a share of the channel's range, 0.5 percent for rotations and 2 percent
        // otherwise, then doubled. For the ramp that is 8.9 * 0.02 * 2 = 0.356.
        float low = channel.samples[0], high = channel.samples[0];
        for (float sample : channel.samples) {
            low = std::fmin(low, sample);
            high = std::fmax(high, sample);
        }
        // Samples are in degrees for rotations, so both the range and the expected value are
        // converted before comparing.
        const float scale = rotation ? kDegrees : 1.0f;
        // The tolerance of the class, and room for the rises quantised after the segment fit.
        const float tolerance = (high - low) * scale * (rotation ? 0.005f : 0.02f) * 2.0f;
        for (int i = 0; i < 90; ++i) {
            float value = loaded->EvaluateChannel(channel.bone, channel.field, channel.type, Frame(float(i)), nullptr);
            ASSERT_NEAR(value, channel.samples[size_t(i)] * scale, tolerance)
                << "bone " << channel.bone << " field " << int(channel.field) << " frame " << i;
        }
    }
}

TEST_F(AnimReelChunkTest, RotationsBecomeRadiansConstantsIncluded)
{
    // The three channels are a single sample, a run of equal samples and a translation of 180. The
    // first two must be converted although they hold constants, and the third must stay as it is.
    auto source = SourceChunk({{1, 0, 0, {180.0f}}, {1, 0, 1, {90.0f, 90.0f, 90.0f}}, {1, 1, 0, {180.0f}}}, 3);
    vyk::RefCountPtr<AnimReel> reel(new AnimReel(*source, S("turn"), nullptr));
    EXPECT_NEAR(reel->EvaluateChannel(1, 0, 0, 0.0f, nullptr), 3.14159265f, 1e-5f);
    EXPECT_NEAR(reel->EvaluateChannel(1, 0, 1, 0.0f, nullptr), 1.57079633f, 1e-5f);
    EXPECT_FLOAT_EQ(reel->EvaluateChannel(1, 1, 0, 0.0f, nullptr), 180.0f);
}

TEST_F(AnimReelChunkTest, ExactBonesAndFinerTolerancesChangeTheKinds)
{
    std::vector<float> ramp;
    for (int i = 0; i < 40; ++i)
        ramp.push_back(float(i));
    // The values jump between 10 and 0 to 2 at each sample, so no straight line covers more than a
    // few of them.
    std::vector<float> zigzag;
    for (int i = 0; i < 40; ++i)
        zigzag.push_back(i % 2 ? 10.0f : float(i % 3));
    // Bones 1 and 0x1001 get the same ramp and the same constant, so a difference in kind between
    // them comes from the bone alone.
    auto source = SourceChunk({{1, 0, 2, zigzag}, {1, 1, 0, ramp}, {1, 1, 1, std::vector<float>(40, 2.0f)},
                               {0x1001, 1, 0, ramp}, {0x1001, 1, 1, std::vector<float>(40, 2.0f)}},
                              40);
    // Constants are held in the index entry itself, so the entry must be asked whether it is one
    // before its channel is used.
    auto kindAt = [](const AnimReel& reel, int32_t position) {
        const vyk::ChannelIndexEntry& entry = reel.GetIndex()[position];
        return entry.IsConstant() ? int32_t(AnimChan::kConstant) : entry.Channel()->GetKind();
    };
    {
        vyk::RefCountPtr<AnimReel> reel(new AnimReel(*source, S("coarse"), nullptr));
        EXPECT_EQ(kindAt(*reel, 0), AnimChan::kQuantized8);
        EXPECT_EQ(kindAt(*reel, 1), AnimChan::kLinearSegments);
        EXPECT_EQ(kindAt(*reel, 2), AnimChan::kConstant);
        // The ramp that became segments for bone 1 is kept uncompressed for bone 0x1001, while its
        // constant is still stored as a constant.
        EXPECT_EQ(kindAt(*reel, 3), AnimChan::kUncompressed);
        EXPECT_EQ(kindAt(*reel, 4), AnimChan::kConstant);
    }
    // The flag on the chunk changes the compressor's tolerances while the reel is built. Those are
    // shared settings, so they have to be put back afterwards, or the next reel would be
    // compressed differently.
    source->flags = AnimReelChunk::kFineToleranceFlag;
    vyk::RefCountPtr<AnimReel> fine(new AnimReel(*source, S("fine"), nullptr));
    EXPECT_EQ(kindAt(*fine, 0), AnimChan::kLinearSegments);
    // The settings are back as they were.
    EXPECT_EQ(vyk::AnimChanCompressor::GetRotationTolerance(), 0.5f);
    EXPECT_EQ(vyk::AnimChanCompressor::GetOtherTolerance(), 2.0f);
}

TEST_F(AnimReelChunkTest, UnpackedChunkWritesAndReadsBackItsRecords)
{
    auto source = SourceChunk({{1, 1, 0, {1, 2, 3}}}, 3);
    // A constant is a record of one sample whose data are the four little-endian bytes of the
    // float.
    vyk::AnimChannelChunk constant;
    std::memcpy(constant.tag, "chan_cst", 8);
    constant.sampleCount = 1;
    constant.data = vyk::Array<uint8_t>(4, 0, vyk::AllocKind::AnimReel);
    vyk::StoreLE32(constant.data.begin(), std::bit_cast<uint32_t>(4.5f));
    source->channels.Add(std::move(constant));
    // Associations pair with channels by position, so this second one belongs to the constant just
    // added.
    source->associations.Add({1, 1, 1, 0});
    source->flags = 1;
    source->labels[S("land")] = 2.0f;

    Written written;
    ASSERT_TRUE(source->WriteBody(written.Out()));
    std::vector<uint8_t> bytes = written.Bytes();
    // The body starts with its own version, and -1 makes the reader take it from there.
    auto read = AnimReelChunk::Read(*written.Input(bytes), -1);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->IsPacked());
    EXPECT_TRUE(read->complete);
    EXPECT_EQ(read->flags, 1u);
    EXPECT_EQ(read->nFrames, 3);
    EXPECT_EQ(read->labels[S("land")], 2.0f);
    ASSERT_EQ(read->channels.Count(), 2);
    EXPECT_TRUE(read->channels[1].TagIs("chan_cst"));
    // Three samples of four bytes, compared byte for byte, since the unpacked form does not
    // recompress.
    EXPECT_EQ(read->channels[0].data.Count(), 12);
    EXPECT_EQ(std::memcmp(read->channels[0].data.begin(), source->channels[0].data.begin(), 12), 0);
    // The reel is only built once this check has passed.
    ASSERT_TRUE(read->CheckBuildable("read"));
    vyk::RefCountPtr<AnimReel> reel(new AnimReel(*read, S("read"), nullptr));
    EXPECT_FLOAT_EQ(reel->EvaluateChannel(1, 1, 1, 0.0f, nullptr), 4.5f);
}

// Streamed channels only travel in packed bodies: the unpacked writer refuses them instead of writing a
// record that its reader rejects.
TEST_F(AnimReelChunkTest, StreamRecordsAreNotWrittenUnpacked)
{
    LogCapture log;
    auto chunk = SourceChunk({}, 3);
    vyk::AnimChannelChunk streamed;
    std::memcpy(streamed.tag, "chan_stm", 8);
    streamed.data = vyk::Array<uint8_t>(4, 0, vyk::AllocKind::AnimReel);
    chunk->channels.Add(std::move(streamed));
    chunk->associations.Add({1, 0, 0, 0});
    Written written;
    // The writer reports the refusal by its result as well as in the log, so a caller must check
    // it before using the bytes.
    EXPECT_FALSE(chunk->WriteBody(written.Out()));
    EXPECT_TRUE(log.Has({"ERROR: Unsupported AnimChannel type chan_stm"}));
}

TEST_F(AnimReelChunkTest, PackedStreamChannelsRoundTrip)
{
    auto reel = PackedReel(12).Streamed(1, 1, 0, 42).Constant(1, 1, 1, 2.0f).Reel();
    auto chunk = AnimReelChunk::FromReel(*reel);
    ASSERT_TRUE(chunk);
    vyk::RefCountPtr<AnimReel> loaded(LoadReelFile(ReelFileBytes(*chunk), "streamed", System()));
    ASSERT_TRUE(loaded);
    // The cast relies on the streamed channel being first in the index, ahead of the constant for
    // the next axis.
    auto* channel = static_cast<const vyk::AnimChanStream*>(loaded->GetIndex()[0].Channel());
    EXPECT_EQ(channel->StreamChannel(), 42);
}

TEST_F(AnimReelChunkTest, ReelsThePackedFormCannotCarryAreNotWritten)
{
    LogCapture log;
    // The reels differ in length, ten frames against five, and their combination is refused. The
    // pair further down has ten frames each and is written.
    auto base = PackedReel(10).Uncompressed(1, 0, 0, std::vector<float>(10, 1.0f)).Reel("ten");
    auto layered = PackedReel(5).Constant(2, 0, 0, 1.0f).Reel("five");
    vyk::RefCountPtr<AnimReel> multi(new vyk::MultiAnimReel(base.Get(), layered.Get(), nullptr));
    EXPECT_FALSE(AnimReelChunk::FromReel(*multi));
    EXPECT_TRUE(log.Has({"AnimReelChunk::FromReel", "ten+five"}));

    // A multi-reel whose channels fit is written from the data of both its sources.
    auto same = PackedReel(10).Quantized(3, 0, 0, LCRecord(1.0f, 1.0f, std::vector<uint8_t>(10, 3))).Reel("q");
    vyk::RefCountPtr<AnimReel> both(new vyk::MultiAnimReel(base.Get(), same.Get(), nullptr));
    vyk::RefCountPtr<AnimReel> loaded(LoadReelFile(ReelFileBytes(*AnimReelChunk::FromReel(*both)), "both", System()));
    ASSERT_TRUE(loaded);
    // The 1 in a rotation channel comes back as 1: packed data is already in radians and is not
    // converted again.
    EXPECT_EQ(loaded->EvaluateChannel(1, 0, 0, 0.1f, nullptr), 1.0f);
    // A quantized value is the base plus the scale times the byte: 1 + 1 * 3 = 4.
    EXPECT_EQ(loaded->EvaluateChannel(3, 0, 0, 0.1f, nullptr), 4.0f);
}

// Damage done to a written packed reel, and the message that names the file.
struct DamageCase {
    const char* name;
    // Changes an intact chunk in one place, so the message can be traced to that change.
    std::function<void(AnimReelChunk&)> damage;
    const char* message;
};

TEST_F(AnimReelChunkTest, DamagedChunksAreRefusedWithTheFilesName)
{
    // The first two kind cases differ: 20 is no kind at all, while 12 is accepted as a kind but
    // its data would take another size than the one stored.
    const DamageCase cases[] = {
        {"data size smaller", [](AnimReelChunk& c) { c.packedDataSize -= 4; }, "does not match"},
        {"unknown kind", [](AnimReelChunk& c) { c.associations[0].comp = 20; }, "unknown kind 20"},
        {"kind of another size", [](AnimReelChunk& c) { c.associations[1].comp = 12; }, "does not match"},
        {"no frames", [](AnimReelChunk& c) { c.nFrames = 0; }, "0 frames"},
        {"segment of length 0",
         [](AnimReelChunk& c) { c.PackedData()[14 + 1] = 0; },
         "damaged segments"},
        {"cut short", [](AnimReelChunk& c) { c.complete = false; }, "cut short"},
    };
    for (const DamageCase& c : cases) {
        LogCapture log;
        // A new chunk is made for each case, so damage does not add up. It has one channel of
        // segments and one of plain samples, which gives each kind of check something to find.
        auto chunk = PackedReel(6)
                         .Segments(1, 1, 0, LSCRecord(0.0f, 1.0f, 0.0f, {{2, 4}, {3, 3}}))
                         .Uncompressed(1, 1, 1, {0, 1, 2, 3, 4, 5})
                         .Chunk();
        c.damage(*chunk);
        EXPECT_FALSE(chunk->CheckBuildable("hurt.ani")) << c.name;
        EXPECT_TRUE(log.Has({c.message, "hurt.ani"})) << c.name << ": " << log.All();
    }
}

TEST_F(AnimReelChunkTest, UnpackedRecordsWithoutSamplesOrAssociationsAreRefused)
{
    // Records are counted from 0 in the messages. In the third case 9 samples would need 36 bytes,
    // while the record has 12.
    const DamageCase cases[] = {
        {"fewer associations", [](AnimReelChunk& c) { c.associations.RemoveLast(); }, "1 associations for 2"},
        {"no samples", [](AnimReelChunk& c) { c.channels[1].data.Clear(); }, "channel record 1"},
        {"sample count beyond the data", [](AnimReelChunk& c) { c.channels[0].sampleCount = 9; }, "channel record 0"},
        {"unknown tag", [](AnimReelChunk& c) { std::memcpy(c.channels[0].tag, "chan_xyz", 8); }, "chan_xyz"},
    };
    for (const DamageCase& c : cases) {
        LogCapture log;
        auto chunk = SourceChunk({{1, 1, 0, {1, 2, 3}}, {1, 1, 1, {4, 5, 6}}}, 3);
        c.damage(*chunk);
        EXPECT_FALSE(chunk->CheckBuildable("hurt.ani")) << c.name;
        EXPECT_TRUE(log.Has({c.message, "hurt.ani"})) << c.name << ": " << log.All();
    }
}

// A sub-chunk that the tagged form does not read (a stream channel, an unknown tag) is reported and left
// without samples; the rest of the body is read, and the reel is refused.
TEST_F(AnimReelChunkTest, UnreadableRecordsAreReportedAndTheRestOfTheBodyRead)
{
    for (const char* tag : {"chan_stm", "chan_xyz"}) {
        LogCapture log;
        Written written;
        ChunkOutput& out = written.Out();
        // The body is written by hand in version 4, whose records are tagged sub-chunks, because
        // the writer itself refuses these tags.
        out.WriteInt32(4);
        out.WriteInt32(2);
        out.BeginChunk(tag, 0);
        out.WriteFloat(0.0f);
        out.WriteInt32(3);
        out.WriteInt32(5);
        // The end of the sub-chunk tells the reader how much to skip, so it can go on with the
        // constant without understanding this record.
        out.EndChunk();
        vyk::AnimChannelChunk constant;
        std::memcpy(constant.tag, "chan_cst", 8);
        constant.data = vyk::Array<uint8_t>(4, 0, vyk::AllocKind::AnimReel);
        constant.Write(out);
        out.WriteInt32(2);
        // Two associations of four bytes each. If the unreadable record upset the reading
        // position, these and the frame count after them would come out wrong.
        for (uint8_t type : {0, 1}) {
            out.WriteUInt16(1);
            out.WriteUInt8(0);
            out.WriteUInt8(type);
        }
        out.WriteFloat(30.0f);
        out.WriteInt32(3);
        out.WriteInt32(0);
        std::vector<uint8_t> bytes = written.Bytes();
        auto read = AnimReelChunk::Read(*written.Input(bytes), -1);
        ASSERT_TRUE(read) << tag;
        EXPECT_TRUE(log.Has({"ERROR: Unsupported AnimChannel type", tag}));
        // Complete means that the body was read to its end; whether a reel can be built from it is
        // decided separately below.
        EXPECT_TRUE(read->complete);
        ASSERT_EQ(read->channels.Count(), 2);
        // The unreadable record keeps its place with no samples, so the associations still line up
        // with the channels.
        EXPECT_EQ(read->channels[0].data.Count(), 0);
        EXPECT_TRUE(read->channels[1].TagIs("chan_cst"));
        EXPECT_EQ(read->nFrames, 3);
        EXPECT_FALSE(read->CheckBuildable("foreign.ani"));
        EXPECT_TRUE(log.Has({"channel record 0", "foreign.ani"}));
    }
}

// Every cut of a written reel file loads to nothing or to the whole reel, and never reads past the cut.
TEST_F(AnimReelChunkTest, TruncatedFilesLoadNothingOrTheWholeReel)
{
    auto source = SourceChunk({{1, 0, 0, {0, 10, 25, 45, 70, 100}}, {1, 1, 0, {1, 2, 3, 5, 8, 13}}}, 6);
    vyk::RefCountPtr<AnimReel> reel(new AnimReel(*source, S("cut"), nullptr));
    for (bool packed : {true, false}) {
        // Both body forms are cut: the packed one taken from the reel, and the unpacked one made
        // afresh from the same samples.
        auto written = packed ? AnimReelChunk::FromReel(*reel)
                              : SourceChunk({{1, 0, 0, {0, 10, 25, 45, 70, 100}}, {1, 1, 0, {1, 2, 3, 5, 8, 13}}}, 6);
        std::vector<uint8_t> file = ReelFileBytes(*written);
        int loadedWhole = 0;
        // The full length is left out, so every file tried lacks at least its last byte.
        for (size_t length = 0; length < file.size(); ++length) {
            LogCapture log;
            std::vector<uint8_t> cut(file.begin(), file.begin() + long(length));
            // A cut file is only a file when its header still fits: the loader sees the chunks that do.
            std::vector<uint8_t> patched = cut;
            // The file's size is stored in bytes 8 to 11, so shorter cuts have no room for it.
            // Setting it to the cut length keeps a size mismatch from hiding what the reader does
            // further in.
            if (patched.size() >= 12)
                vyk::StoreLE32(patched.data() + 8, uint32_t(patched.size()));
            vyk::RefCountPtr<AnimReel> loaded(LoadReelFile(patched, "cut", System()));
            if (loaded) {
                // A reel that loads from a cut file must have both channels; half a reel is not
                // allowed.
                EXPECT_EQ(loaded->GetChannelCount(), 2) << length;
                ++loadedWhole;
            }
        }
        // Up to three bytes of padding may follow the body, and losing them loses no data.
        EXPECT_LE(loadedWhole, 3) << "only cuts in the padding after the body may load";
    }
}

TEST_F(AnimReelChunkTest, AnimationLoaderReadsThroughTheSystemsReader)
{
    LogCapture log;
    vyk::AnimationLoader& loader = System().GetAnimationLoader();
    Written written;
    // Version and kind come first, then a body of a single number, which the reader set further
    // down checks.
    written.Out().WriteInt32(vyk::Animation::kFormatVersion);
    written.Out().WriteInt32(vyk::Animation::kKindStandard);
    written.Out().WriteInt32(1);
    std::vector<uint8_t> bytes = written.Bytes();
    // No reader has been set yet, so loading gives nothing and logs the animation's name.
    EXPECT_EQ(loader.Load(*written.Input(bytes), S("fight")), nullptr);
    EXPECT_TRUE(log.Has({"AnimationLoader::Load", "fight"}));

    // The reader gets the body, after version and kind.
    static vyk::Animation* made = nullptr;
    // The lambda captures nothing and can still store its result, because the variable is static.
    // It returns null unless it finds version 0 and the 1 that follows the kind.
    System().SetAnimationReader([](vyk::ResourceInput& input, int32_t version) -> vyk::Animation* {
        if (version != 0 || input.ReadInt32() != 1)
            return nullptr;
        return made = new vyk::Animation;
    });
    vyk::RefCountPtr<vyk::Animation> animation(static_cast<vyk::Animation*>(loader.Load(*written.Input(bytes), S("fight"))));
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation.Get(), made);
    EXPECT_EQ(System().FindAnimation(S("fight")), made);
    // Registered: the second load reads nothing.
    EXPECT_EQ(loader.Load(*written.Input({}), S("fight")), made);
    // The local pointer still holds the animation, so it outlives its registration and only the
    // lookup by name fails.
    System().UnregisterAnimation(made);
    EXPECT_EQ(System().FindAnimation(S("fight")), nullptr);
}

// The box creature's walk that the game ships: a loop of one second in which the legs swing in opposite
// phase and the body bobs twice along z about its pivot.
TEST_F(AnimReelChunkTest, ShippedWalkLoadsAndEvaluates)
{
    std::ifstream in(VYK_DATA_DIR "/resources/animations/box_walk/box_walk.anc", std::ios::binary);
    // The file comes from the game's data directory, so this stops with a clear failure when it
    // cannot be opened.
    ASSERT_TRUE(in);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vyk::RefCountPtr<AnimReel> walk(LoadReelFile(bytes, "box_walk", System()));
    ASSERT_TRUE(walk);
    // 31 frames span 30 steps of 1/30 s, which makes one second, with the last frame repeating the
    // first.
    EXPECT_EQ(walk->GetFrameCount(), 31);
    EXPECT_NEAR(walk->GetDuration(), 1.0f, 1e-5f);
    EXPECT_EQ(walk->GetLabels().Find(S("footfall_left"))->second, 0.25f);

    const float quarter = 0.25f;
    // A quarter second is frame 7.5, between two samples. Here bone 3 is 30 degrees forward, bone
    // 4 the same angle back, and bone 5 at -25.
    const float leftLeg = walk->EvaluateChannel(3, 0, 1, quarter, nullptr);
    EXPECT_NEAR(leftLeg, 30.0f * kDegrees, 0.02f);
    EXPECT_NEAR(walk->EvaluateChannel(4, 0, 1, quarter, nullptr), -leftLeg, 0.02f);
    EXPECT_NEAR(walk->EvaluateChannel(5, 0, 1, quarter, nullptr), -25.0f * kDegrees, 0.02f);
    // The loop closes: the last frame is the first.
    for (uint16_t bone = 0; bone < 7; ++bone) {
        for (uint8_t field = 0; field < 3; ++field) {
            for (uint8_t type = 0; type < 3; ++type) {
                float first = walk->EvaluateChannel(bone, field, type, 0.0f, nullptr);
                // Many of these 63 combinations of bone, field and axis have no channel and give
                // the missing value, which must not be compared.
                if (first != AnimReel::kMissing) {
                    EXPECT_NEAR(walk->EvaluateChannel(bone, field, type, 1.0f, nullptr), first, 0.01f);
                }
            }
        }
    }
    // The body bobs about its pivot at the model's size, 32 units up.
    EXPECT_NEAR(walk->EvaluateChannel(1, 1, 2, 0.0f, nullptr), 32.96f, 0.064f);
    // Two bobs a second put the lowest point a quarter second after the highest: 32 - 0.96 = 31.04
    // after 32 + 0.96 = 32.96.
    EXPECT_NEAR(walk->EvaluateChannel(1, 1, 2, quarter, nullptr), 31.04f, 0.064f);
    EXPECT_FLOAT_EQ(walk->EvaluateChannel(2, 1, 2, quarter, nullptr), 51.2f);
    EXPECT_EQ(walk->EvaluateChannel(1, 1, 1, quarter, nullptr), AnimReel::kMissing) << "nothing along y";
    EXPECT_FLOAT_EQ(walk->EvaluateChannel(6, 2, 1, 0.5f, nullptr), 1.0f);
}

} // namespace

/*
 * Checks how samples get from a stored file or a chunk into the sound back end, and what is left
 * behind when that fails. Most tests put a made-up file under a name, ask the manager for it, then
 * compare the sample's fields, the manager's count and the back end's uploaded bytes. Two inputs
 * go round the named files: a chunk held in memory, and a trickling input that hands out bytes
 * only as a test releases them. The manager and the back end's byte count are shared state, so
 * tests measure uploads as a difference from a figure taken beforehand.
 */
#include "vykSound/sample/SampleManager.h"

#include "tests/support/TrickleInput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/sample/Sample.h"
#include "vykSound/tests/SoundFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using vyk::RefCountPtr;
using vyk::Sample;
using vyk::SampleManager;

using vyktest::TrickleInput;

// The cooked payload of a sample: the mark, rate, loop points and value, then data bytes.
std::string Payload(uint32_t loopStart, uint32_t loopEnd, size_t dataBytes)
{
    // Five 32-bit words, lowest byte first, make a 20-byte header, so Payload(0, 0, 40000) is
    // 40020 bytes long. A stored sample file has a shorter header of 12 bytes.
    std::string bytes;
    for (uint32_t word : {1u, 22050u, loopStart, loopEnd, 7u})
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((word >> shift) & 0xFF);
    return bytes + std::string(dataBytes, '\x11');
}

class SampleManagerTest : public SoundFixture {
protected:
    SampleManager& Samples() { return *SampleManager::Instance(); }
    // Loads with a reference for the test.
    RefCountPtr<Sample> Load(const char* name) { return Samples().Load(S(name), 5); }
};

TEST_F(SampleManagerTest, ASampleFileLoadsWithItsHeaderAndUploadsItsData)
{
    // Fifty 16-bit values make the 100 bytes expected below. The request uses other letter case
    // than the stored name, and the sample comes back under the lower-case one.
    File(vyk::kResourceSample, "steps/grass") = SampleFile(22050, 10, 40, std::vector<int16_t>(50, 300));
    const int32_t uploaded = SND_GetUploadedBytes();
    RefCountPtr<Sample> grass = Load("Steps/GRASS");
    ASSERT_NE(grass.Get(), nullptr);
    EXPECT_STREQ(grass->Name().CText(), "steps/grass");
    EXPECT_EQ(grass->Rate(), 22050);
    EXPECT_EQ(grass->LoopStart(), 10);
    EXPECT_EQ(grass->LoopEnd(), 40);
    EXPECT_EQ(grass->Bytes(), 100);
    ASSERT_NE(grass->Record(), nullptr);
    EXPECT_EQ(grass->Record()->loopEnd, 40);
    EXPECT_EQ(SND_GetUploadedBytes() - uploaded, 100);
    // A second load of a living sample answers the same object. Its temporary reference is gone by
    // the next line, so the count stays at one.
    EXPECT_EQ(Load("steps/grass"), grass);
    EXPECT_EQ(Samples().Count(), 1);
    // The size is known for the platform that was loaded; another platform whose file was not
    // recorded answers 0.
    EXPECT_EQ(grass->FileSize(vyk::Sound::kPc), 100);
    EXPECT_EQ(grass->FileSize(vyk::Sound::kXbox), 0);

    // This was the last reference: dropping it takes the sample off the manager and gives its
    // bytes back.
    grass.Release();
    EXPECT_EQ(Samples().Count(), 0);
    EXPECT_EQ(SND_GetUploadedBytes(), uploaded);
}

TEST_F(SampleManagerTest, AFileOfItsHeaderAloneGivesASampleWithoutDataAndAMissingFileNone)
{
    File(vyk::kResourceSample, "empty") = SampleFile(22050, 0, 0, {});
    RefCountPtr<Sample> empty = Load("empty");
    ASSERT_NE(empty.Get(), nullptr);
    EXPECT_EQ(empty->Bytes(), 0);
    EXPECT_EQ(empty->Record(), nullptr);
    EXPECT_EQ(empty->FileSize(vyk::Sound::kPc), 0);

    LogCapture log;
    // A file that is not there is no error: the answer is null and nothing is logged.
    EXPECT_EQ(Load("missing").Get(), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.All();
    EXPECT_EQ(Load("").Get(), nullptr);
}

TEST_F(SampleManagerTest, AShortOrDamagedFileGivesAMessageAndNoSample)
{
    struct Case {
        const char* name;
        std::string file;
        const char* message;
    };
    const std::string header = SampleFile(22050, 0, 0, {});
    // Loop points count samples, not bytes: an end of 11 is refused for 10 samples. The last case
    // shows that even an empty loop must lie inside the data, as 3..3 does not fit 0 samples.
    const Case cases[] = {
        {"short", header.substr(0, 7), "holds 7 bytes, fewer than its 12-byte header"},
        {"beyond", SampleFile(22050, 0, 11, std::vector<int16_t>(10)), "the loop 0..11 of 'beyond'"},
        {"backwards", SampleFile(22050, 6, 4, std::vector<int16_t>(10)), "the loop 6..4 of 'backwards'"},
        {"hollow", SampleFile(22050, 3, 3, {}), "does not lie in its 0 samples"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        File(vyk::kResourceSample, c.name) = c.file;
        EXPECT_EQ(Load(c.name).Get(), nullptr) << c.name;
        EXPECT_TRUE(log.Has({"SampleManager::Load", c.message})) << log.All();
    }
    EXPECT_EQ(Samples().Count(), 0);
}

TEST_F(SampleManagerTest, AFailedUploadLeavesNoSampleBehind)
{
    // Half a frame of data: the back end has no sample to make of it.
    File(vyk::kResourceSample, "half") = SampleFile(22050, 0, 0, {}) + "x";
    // Taken before the load, so that a part of the data left uploaded after the failure would show
    // at the end.
    const int32_t uploaded = SND_GetUploadedBytes();
    EXPECT_EQ(Load("half").Get(), nullptr);
    EXPECT_EQ(Samples().Count(), 0);
    EXPECT_EQ(Samples().Find(S("half")), nullptr);
    EXPECT_EQ(SND_GetUploadedBytes(), uploaded);
}

TEST_F(SampleManagerTest, TheDataLoadsInSlicesOfAtMost16384BytesAndWaitsForBytesNotYetRead)
{
    TrickleInput input(Payload(0, 0, 40000));
    input.Release(20 + 40000);
    std::unique_ptr<vyk::ResourceLoaderContext> context(Samples().CreateContext(input, S("long")));
    // 40000 bytes are two full slices of 16384 and a rest of 7232. The header is read in the same
    // step as the first slice and does not count towards its limit.
    EXPECT_EQ(StepSizes(*context, input), (std::vector<uint32_t>{20 + 16384, 16384, 7232}));
    ASSERT_NE(context->GetResult(), nullptr);
    RefCountPtr<Sample> sample(static_cast<Sample*>(context->GetResult()));
    EXPECT_EQ(sample->Bytes(), 40000);

    // Slowly: a step takes what has arrived and waits while nothing has.
    TrickleInput slow(Payload(0, 0, 20000));
    std::unique_ptr<vyk::ResourceLoaderContext> loading(Samples().CreateContext(slow, S("slow")));
    // 12 of the 20 header bytes are not enough: the step waits and consumes none of them, so all
    // 20020 are still left.
    slow.Release(12);
    EXPECT_EQ(loading->Step(), vyk::ResourceLoaderContext::kWaiting);
    EXPECT_EQ(slow.BytesLeft(), 20020u);
    // With the last 8 the header is complete, and the same step goes on to take the 5000 data
    // bytes behind it.
    slow.Release(8 + 5000);
    EXPECT_EQ(loading->Step(), vyk::ResourceLoaderContext::kMoreWork);
    EXPECT_EQ(slow.BytesLeft(), 15000u);
    EXPECT_EQ(loading->Step(), vyk::ResourceLoaderContext::kWaiting);
    // More than the 15000 bytes that remain, which fit one slice, so a single step finishes.
    slow.Release(20000);
    EXPECT_EQ(loading->Step(), vyk::ResourceLoaderContext::kDone);
    RefCountPtr<Sample> slowSample(static_cast<Sample*>(loading->GetResult()));
    ASSERT_NE(slowSample.Get(), nullptr);
    EXPECT_EQ(slowSample->Bytes(), 20000);
}

TEST_F(SampleManagerTest, AChunkCutInItsHeaderGivesAMessageAndNoSample)
{
    LogCapture log;
    // Cuts the 20-byte header after its third word.
    const std::string payload = Payload(0, 0, 0).substr(0, 12);
    vyk::MemResourceInput input(payload.data(), int32_t(payload.size()));
    EXPECT_EQ(Samples().Load(input, S("cut")), nullptr);
    EXPECT_TRUE(log.Has({"SampleManager::Load", "'cut'", "ends in its header"})) << log.All();
}

TEST_F(SampleManagerTest, WithBothBigfileSwitchesTheXboxFileIsRecordedAndThePcFileLoads)
{
    // The switches are set before the big file is begun. The three files differ in rate and
    // length, so the figures below tell which one was used.
    options.words = {vyk::String::FromText("-bg2"), vyk::String::FromText("-bgx")};
    File(vyk::kResourceSample, "door", vyk::kPlatformPc) = SampleFile(22050, 0, 0, std::vector<int16_t>(8, 1));
    File(vyk::kResourceSample, "door", vyk::kPlatformXbox) = SampleFile(44100, 0, 0, std::vector<int16_t>(3, 2));
    File(vyk::kResourceSample, "door", vyk::kPlatformPs2) = SampleFile(11025, 0, 0, std::vector<int16_t>(5, 3));
    vyk::StreamManager& streams = *vyk::StreamManager::Instance();
    streams.BeginBigFile(vyk::String::FromText("level.big"));
    RefCountPtr<Sample> door = Load("door");
    ASSERT_NE(door.Get(), nullptr);
    EXPECT_EQ(door->Rate(), 22050);
    EXPECT_EQ(door->Bytes(), 16);
    vyk::StreamLoader::ResourceRecord* record = streams.GetRecord(S("door"), &Samples());
    ASSERT_TRUE(record->HoldsData());
    // What is recorded is the cooked form: the 20-byte header and the Xbox file's three 16-bit
    // values.
    EXPECT_EQ(record->Variants()[0].data.Size(), 20u + 6u);
    EXPECT_EQ(door->FileSize(vyk::Sound::kXbox), 6);
    EXPECT_EQ(door->FileSize(vyk::Sound::kPs2), 10);
}

bool RefuseEveryFile(const vyk::String&)
{
    return false;
}

TEST_F(SampleManagerTest, TheSoundRamReportIsWrittenWhateverTheFilterAndFreeSramIsZero)
{
    files.Get()->SetOpenFilter(RefuseEveryFile);
    vyk::WriteSoundRamReport();
    // The filter refuses every file, yet the report gets written and the same filter is in place
    // afterwards.
    EXPECT_EQ(files.Get()->GetOpenFilter(), &RefuseEveryFile);
    files.Get()->SetOpenFilter(nullptr);
    // Counting comes first because indexing the map would itself add an empty entry, which the
    // next check could not tell from a written report.
    ASSERT_EQ(files.backEnd->files.count("c:/game/data/SoundRam.csv"), 1u);
    EXPECT_EQ(files.backEnd->files["c:/game/data/SoundRam.csv"], "");

    LineDevice device;
    Samples().ShowFreeSram(device);
    EXPECT_EQ(device.lines, std::vector<std::string>{"Free SRAM: largest = 0 / total = 0"});
}

} // namespace

/*
 * Checks how lip sync data is parsed, sampled over time and shared through its manager. LipFile
 * assembles an image as a byte string, Read parses it straight from memory, and the tests compare
 * channel values, frame counts and the manager's record count with numbers worked out by hand.
 * Loading by name and recording into a big file go through the fixture's files instead. The
 * manager is a single instance, and a record stays counted while a test holds a reference to it.
 */
#include "vykSound/lipsync/LipSync.h"

#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/BigFileOut.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSound/tests/SoundFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using vyk::LipSync;
using vyk::LipSyncManager;

void Word(std::string& bytes, uint32_t value)
{
    // Lowest byte first, whatever the host's order: 720 is 0x2D0 and goes out as D0 02 00 00.
    for (int32_t i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

// A lip file; the data's frame f holds f in every byte, so that a channel reads its frame number.
std::string LipFile(uint32_t kind, uint32_t frameSize, uint32_t dataSize, float fps, const std::vector<uint8_t>& table = {})
{
    // Four words make a 16-byte header, with the data size at byte 8. A table, if given, stands
    // between header and data; the tests patch and cut the string at these positions.
    std::string bytes;
    Word(bytes, kind);
    Word(bytes, frameSize);
    Word(bytes, dataSize);
    uint32_t rate = 0;
    std::memcpy(&rate, &fps, 4);
    Word(bytes, rate);
    bytes.append(table.begin(), table.end());
    // The value is cut to a byte, so frame 256 would read 0 again. Frame size 0 is tested for
    // because it would divide by zero.
    for (uint32_t i = 0; i < dataSize; ++i)
        bytes += char(frameSize ? i / frameSize : 0);
    return bytes;
}

class LipSyncTest : public SoundFixture {
protected:
    // Under a name of its own: a name that is loaded answers its record, whatever the input.
    vyk::RefCountPtr<LipSync> Read(const std::string& bytes)
    {
        vyk::MemResourceInput input(bytes.data(), int32_t(bytes.size()));
        const std::string name = "test/line" + std::to_string(++reads);
        return static_cast<LipSync*>(LipSyncManager::Instance()->Load(input, S(name.c_str())));
    }

    int32_t reads = 0;
};

TEST_F(LipSyncTest, ChannelsBlendBetweenFramesAndSnapNearThem)
{
    // 720 bytes in frames of 12 are 60 frames, which last 2 seconds at 30 per second.
    vyk::RefCountPtr<LipSync> lip = Read(LipFile(0, 12, 720, 30.0f));
    ASSERT_NE(lip.Get(), nullptr);
    EXPECT_EQ(lip->FrameCount(), 60u);
    EXPECT_FLOAT_EQ(lip->GetDuration(), 2.0f);
    // Seconds times 30 give the frame position: 0.5005 s is 15.015, and 1.99 s is 59.7, which has
    // no frame 60 to blend with.
    const struct {
        float seconds;
        float value;
    } cases[] = {
        {0.5f, 15.0f / 255.0f},                      // frame 15 exactly
        {0.5005f, (15.0f + 0.015f) / 255.0f},        // 1.5 % of frame 16
        {0.5332f, 16.0f / 255.0f},                   // 0.996 of the way: frame 16
        {1.99f, 59.0f / 255.0f},                     // the last frame alone
        {2.0f, -1.0f},                               // past the end
        {-0.1f, -1.0f},
        {std::numeric_limits<float>::quiet_NaN(), -1.0f},
    };
    // The tolerance has to stay below 0.015 / 255, about 5.9e-5, by which the blend at 0.5005 s
    // differs from frame 15 alone.
    for (const auto& c : cases)
        EXPECT_NEAR(lip->GetChannel(4, c.seconds), c.value, 2e-5f) << c.seconds;
    EXPECT_EQ(lip->GetChannel(12, 0.5f), -1.0f);
    EXPECT_EQ(lip->GetChannel(-1, 0.5f), -1.0f);
}

TEST_F(LipSyncTest, AChannelTablePicksBytesAndChannelsOutsideTheFrameAnswerNothing)
{
    // Two-byte frames: channel 0 reads byte 1, channel 1 byte 0, channel 2 lies outside the frame.
    std::string bytes = LipFile(1, 2, 0, 10.0f, {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 200});
    // Frame f holds f and 100 + f, so the value read tells which byte the table picked.
    for (uint8_t frame = 0; frame < 3; ++frame) {
        bytes += char(frame);
        bytes += char(100 + frame);
    }
    // LipFile wrote a data size of 0; its low byte now becomes the 6 bytes appended above, or the
    // file would declare no frames.
    bytes[8] = 6;
    vyk::RefCountPtr<LipSync> lip = Read(bytes);
    ASSERT_NE(lip.Get(), nullptr);
    EXPECT_FLOAT_EQ(lip->GetChannel(0, 0.1f), 101.0f / 255.0f);
    EXPECT_FLOAT_EQ(lip->GetChannel(1, 0.1f), 1.0f / 255.0f);
    EXPECT_EQ(lip->GetChannel(2, 0.1f), -1.0f);
    // The table sends channel 11 to byte 200. The time is still inside the 0.3 s that three frames
    // last, so the table alone causes the -1.
    EXPECT_EQ(lip->GetChannel(11, 0.25f), -1.0f);
    // Kind 0 with frames narrower than the twelve channels: only the channels inside them answer.
    vyk::RefCountPtr<LipSync> narrow = Read(LipFile(0, 4, 8, 10.0f));
    ASSERT_NE(narrow.Get(), nullptr);
    EXPECT_EQ(narrow->GetChannel(3, 0.1f), 1.0f / 255.0f);
    EXPECT_EQ(narrow->GetChannel(4, 0.0f), -1.0f);
}

TEST_F(LipSyncTest, MalformedFilesGiveNoRecord)
{
    // 15 bytes are one short of the header, and 30 bytes hold only 14 of the 24 declared data
    // bytes. The size 0xFFFFFFFF would wrap a 32-bit sum with the header to 15 and so look small.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"kind 2", LipFile(2, 12, 24, 30.0f)},
        {"frame size 0", LipFile(0, 0, 24, 30.0f)},
        {"short header", LipFile(0, 12, 24, 30.0f).substr(0, 15)},
        {"short channel table", LipFile(1, 12, 0, 30.0f, {0, 1, 2})},
        {"data past the file", LipFile(0, 12, 24, 30.0f).substr(0, 30)},
        {"data size of 4 GB", LipFile(0, 12, 24, 30.0f).replace(8, 4, "\xff\xff\xff\xff")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.bytes).Get(), nullptr) << c.what;
    EXPECT_EQ(LipSyncManager::Instance()->Count(), 0);
}

TEST_F(LipSyncTest, TheManagerLoadsByNameOnceAndForgetsARecordWhenItGoes)
{
    File(vyk::kResourceLipSync, "vo/hello") = LipFile(0, 12, 120, 30.0f);
    LipSyncManager* manager = LipSyncManager::Instance();
    vyk::RefCountPtr<LipSync> first = manager->Load(S("VO/Hello"));
    ASSERT_NE(first.Get(), nullptr);
    // The name is matched regardless of case, so both spellings reach one record.
    EXPECT_EQ(manager->Load(S("vo/hello")), first.Get());
    EXPECT_EQ(manager->Count(), 1);
    EXPECT_EQ(manager->Load(S("vo/missing")), nullptr);
    EXPECT_EQ(manager->Load(S("")), nullptr);
    // This was the last reference; the manager holds none that would keep the record alive.
    first = nullptr;
    EXPECT_EQ(manager->Count(), 0);
}

} // namespace

namespace {

TEST_F(LipSyncTest, WhileABigFileIsRecordedEveryLocaleVariantIsRecordedUnchanged)
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    resources->AddLocale(S("english"));
    resources->AddLocale(S("german"));
    ASSERT_TRUE(resources->SetCurrentLocale(S("english")));
    // Locales default, english, german, four platform flags each: a German file beside the shared one.
    const std::string overrides = "resources/sounds/vo/hi.lip:000000001000\n";
    resources->ParseOverrides(overrides.data(), overrides.size());
    // The files differ in length, 2 frames against 3, so the frame count below shows that english
    // was given the shared one.
    const std::string shared = LipFile(0, 12, 24, 30.0f);
    const std::string german = LipFile(0, 12, 36, 30.0f);
    files.backEnd->files["c:/game/data/resources/sounds/vo/hi.lip"] = shared;
    files.backEnd->files["c:/game/data/resources/sounds/vo/german/hi.lip"] = german;

    // Recording has to begin before the load, since the variants are recorded as the resource
    // loads.
    vyk::StreamManager::Instance()->BeginBigFile(vyk::String::FromText("level.big"));
    vyk::RefCountPtr<LipSync> lip = LipSyncManager::Instance()->Load(S("vo/hi"));
    ASSERT_NE(lip.Get(), nullptr);
    EXPECT_EQ(lip->FrameCount(), 2u);
    vyk::StreamLoader::ResourceRecord* record =
        vyk::StreamManager::Instance()->GetStreamLoader().GetRecord(S("vo/hi"), LipSyncManager::Instance());
    ASSERT_NE(record, nullptr);
    // Entries have the form name=bytes. The size is passed along because the images contain zero
    // bytes, at which a C string would end.
    std::vector<std::string> recorded;
    for (const auto& variant : record->Variants())
        recorded.push_back(std::string(variant.variantName.CText()) + "=" +
                           std::string(reinterpret_cast<const char*>(variant.data.Data()), variant.data.Size()));
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "german=" + german), recorded.end());
    // The shared file is searched for by content only, which leaves open the name its variant
    // carries.
    EXPECT_NE(std::find_if(recorded.begin(), recorded.end(),
                           [&](const std::string& entry) { return entry.ends_with("=" + shared); }),
              recorded.end());
    vyk::StreamManager::Instance()->GetStreamLoader().TakeBigFile();
}

} // namespace

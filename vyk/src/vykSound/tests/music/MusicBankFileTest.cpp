/*
 * Checks how a bank image gets into one of the two music slots, what is refused on the way and
 * what freeing a slot undoes. Loading takes two steps: the bank image is checked and reserves a
 * slot, then the sample image is uploaded and marks the slot as taken. The refusal tests damage or
 * inflate a bank built in memory and look at both the log and the next free slot, because a
 * refused image must leave its slot free.
 */
#include "vykSound/music/MusicBankFile.h"

#include "vykSound/tests/music/MusicFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class MusicBankFileTest : public MusicFixture {
protected:
    static MusicBankBuilder WithSequence()
    {
        MusicBankBuilder bank = MusicBankBuilder::Plain();
        TestSequence sequence;
        // The track holds only its end event, so the bank has a complete sequence that plays no
        // note.
        sequence.tracks = {TrackWriter().End(10)};
        bank.sequences.push_back(sequence);
        return bank;
    }
    // Loads the image into slot 0; true when it loaded.
    bool LoadImage(const std::vector<uint8_t>& mus)
    {
        // The fixture keeps the copy beyond this call, each image behind its own pointer, so the
        // address given to the loader holds while the list grows.
        images.push_back(std::make_unique<std::vector<uint8_t>>(mus));
        return MUSIC_LoadMUS(0, images.back()->data(), uint32_t(mus.size()), "music/broken") != nullptr;
    }
};

TEST_F(MusicBankFileTest, TwoBanksTakeBothSlotsAndAThirdIsRefused)
{
    LogCapture log;
    MusicSlot* first = Load(WithSequence(), "music/one");
    MusicSlot* second = Load(WithSequence(), "music/two");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(MUSIC_SlotIndex(first), 0);
    EXPECT_EQ(MUSIC_SlotIndex(second), 1);
    EXPECT_EQ(second->volumeType, 1);
    EXPECT_STREQ(second->name, "music/two");
    // The search answers -1 when neither slot can be used.
    EXPECT_EQ(MUSIC_FreeSlot(), -1);
    EXPECT_EQ(Load(WithSequence(), "music/three"), nullptr);
    EXPECT_TRUE(log.Has({"no music slot is free", "music/three"}));
    // A taken slot is never filled again while it plays.
    const std::vector<uint8_t> mus = WithSequence().Mus();
    // Naming slot 0 directly goes round the search for a free slot, so the loader itself has to
    // refuse and leave the old bank's name in place.
    EXPECT_EQ(MUSIC_LoadMUS(0, mus.data(), uint32_t(mus.size()), "music/four"), nullptr);
    EXPECT_TRUE(log.Has({"in use", "music/four"}));
    EXPECT_STREQ(first->name, "music/one");
    MUSIC_Free(first);
    EXPECT_EQ(MUSIC_FreeSlot(), 0);
    // A name longer than the slot's field is cut to it.
    const std::string longName(300, 'n');
    MusicSlot* named = Load(WithSequence(), longName.c_str());
    ASSERT_NE(named, nullptr);
    // One byte of the field is kept for the terminator.
    EXPECT_EQ(std::string(named->name), longName.substr(0, kMusicBankNameSize - 1));
}

TEST_F(MusicBankFileTest, ASlotIsTakenOnlyOnceItsSamplesAreUploaded)
{
    const MusicBankBuilder bank = WithSequence();
    const std::vector<uint8_t> mus = bank.Mus();
    MusicSlot* slot = MUSIC_LoadMUS(0, mus.data(), uint32_t(mus.size()), "music/one");
    ASSERT_NE(slot, nullptr);
    // Between the two steps the slot is reserved: not yet taken, but the search already passes it
    // over and answers 1.
    EXPECT_FALSE(slot->taken);
    EXPECT_EQ(MUSIC_FreeSlot(), 1) << "a reserved slot is not handed out again";
    const std::vector<uint8_t> sam = bank.Sam();
    MUSIC_LoadSamples(slot, sam.data(), uint32_t(sam.size()));
    EXPECT_TRUE(slot->taken);
    EXPECT_NE(slot->samples[0].handle, nullptr);
    MUSIC_Free(slot);
}

TEST_F(MusicBankFileTest, ThePreviousVersionLoadsWithItsMessageAndAnyOtherIsRefused)
{
    // 269 is the only one of these that loads, yet all five log the same message, so the message
    // alone does not mean a refusal.
    for (int32_t version : {269, 268, 271, 0, -1}) {
        SCOPED_TRACE(version);
        LogCapture log;
        MusicBankBuilder bank = WithSequence();
        bank.version = version;
        EXPECT_EQ(LoadImage(bank.Mus()), version == 269);
        EXPECT_TRUE(log.Has({"The musicfile music/broken has an incorrect version! (use bldallmusic)"}));
        EXPECT_EQ(MUSIC_FreeSlot(), version == 269 ? 1 : 0);
        // Without this the next version would meet an occupied slot 0, and the free slot would be
        // 1 where 0 is expected.
        if (version == 269)
            MUSIC_Free(MUSIC_Slot(0));
    }
}

TEST_F(MusicBankFileTest, SamplesLoopWhenEitherLoopPointIsSetAndMustLieInTheSampleFile)
{
    LogCapture log;
    MusicBankBuilder bank = WithSequence();
    bank.samples = {TestSample(), TestSample(), TestSample(), TestSample()};
    // An end point is enough for a loop; the start stays at 0.
    bank.samples[1].loopEnd = 100;
    bank.samples[2].loopStart = 50;
    // This end lies past the sample's 2048 values, so the sample gets no handle.
    bank.samples[2].loopEnd = 3000;
    bank.samples[3].name = "outside";
    // The position patched below skips one sequence entry (8), one layer offset (4), one
    // instrument offset (4), three sample records and the 20 name bytes. The offset written,
    // 1048576, lies far beyond the 16384 bytes of the sample file.
    std::vector<uint8_t> mus = bank.Mus();
    // The fourth sample starts past the end of the sample file.
    MusicBankBuilder::Put(mus, kMusHeaderBytes + 8 + 4 + 4 + 3 * kMusSampleBytes + 20, 1 << 20);
    ASSERT_TRUE(LoadImage(mus));
    MusicSlot* slot = MUSIC_Slot(0);
    const std::vector<uint8_t> sam = bank.Sam();
    MUSIC_LoadSamples(slot, sam.data(), uint32_t(sam.size()));
    ASSERT_NE(slot->samples[0].handle, nullptr);
    EXPECT_EQ(slot->samples[0].handle->loopEnd, 0);
    ASSERT_NE(slot->samples[1].handle, nullptr);
    EXPECT_EQ(slot->samples[1].handle->loopEnd, 100);
    EXPECT_EQ(slot->samples[2].handle, nullptr);
    EXPECT_EQ(slot->samples[3].handle, nullptr);
    EXPECT_TRUE(log.Has({"'outside'", "music/broken"}));
    EXPECT_TRUE(slot->taken) << "the bank plays; notes of those samples stay silent";
}

TEST_F(MusicBankFileTest, EveryOffsetCountAndIndexIsCheckedAgainstTheImage)
{
    const uint32_t directory = kMusHeaderBytes;
    // These distances hold for WithSequence alone: one sequence entry of 8 bytes, then one layer
    // offset of 4.
    const uint32_t layerTable = directory + 8;
    const uint32_t instrumentTable = layerTable + 4;
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        // Also the text searched for in the log, so it has to match the loader's wording.
        const char* what;
        Damage damage;
    };
    // The returned function captures position and value by copy, as it outlives this call's
    // parameters.
    auto put = [](uint32_t at, int32_t value) {
        return [=](std::vector<uint8_t>& mus) { MusicBankBuilder::Put(mus, at, value); };
    };
    // Follows an offset stored in the image to its record, so the cases below need not know where
    // Mus placed it.
    auto at = [](std::vector<uint8_t>& mus, uint32_t table) {
        int32_t value;
        std::memcpy(&value, mus.data() + table, 4);
        return uint32_t(value);
    };
    // Layer offset 0x7FFFFFF0 plus the 24 bytes ahead of the regions would overflow an int32, and
    // 1 << 26 regions of at least 72 bytes pass 2^32. Index 1 is the first one past a single
    // sample or layer. 65 tracks are refused as a count, while 60 get past that check and fail
    // because their table needs 240 bytes and only 8 follow the sequence's header.
    const Case cases[] = {
        {"the header", [](std::vector<uint8_t>& mus) { mus.resize(40); }},
        {"a negative count", put(36, -1)},
        {"the tables after the header", put(24, 1 << 20)},
        {"the label table offset", put(32, 1 << 24)},
        {"a sequence offset", put(directory + 4, -8)},
        {"a layer offset", put(layerTable, int32_t(0x7FFFFFF0))},
        {"an instrument offset", put(instrumentTable, 1 << 24)},
        {"a layer's region count",
         [&](std::vector<uint8_t>& mus) { MusicBankBuilder::Put(mus, at(mus, layerTable) + 20, 1 << 26); }},
        {"a region's sample index",
         [&](std::vector<uint8_t>& mus) { MusicBankBuilder::Put(mus, at(mus, layerTable) + 24 + 68, 1); }},
        {"an instrument's zone count",
         [&](std::vector<uint8_t>& mus) { MusicBankBuilder::Put(mus, at(mus, instrumentTable) + 28, -2); }},
        {"a zone's layer index",
         [&](std::vector<uint8_t>& mus) { MusicBankBuilder::Put(mus, at(mus, instrumentTable) + 32 + 8, 1); }},
        {"a sequence's track count",
         [&](std::vector<uint8_t>& mus) { MusicBankBuilder::Put(mus, at(mus, directory + 4) + 12, 65); }},
        {"a sequence's track table",
         [&](std::vector<uint8_t>& mus) { MusicBankBuilder::Put(mus, at(mus, directory + 4) + 12, 60); }},
        {"a track offset",
         [&](std::vector<uint8_t>& mus) { MusicBankBuilder::Put(mus, at(mus, directory + 4) + 16, 1 << 20); }},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // A new image for each case, so that one damage cannot hide behind another.
        std::vector<uint8_t> mus = WithSequence().Mus();
        c.damage(mus);
        EXPECT_FALSE(LoadImage(mus)) << c.what;
        EXPECT_TRUE(log.Has({"music/broken", c.what})) << c.what << ": " << log.All();
        EXPECT_EQ(MUSIC_FreeSlot(), 0) << c.what;
    }
}

// The records of a table may all point at one record: a total whose table bytes would pass an int32 is
// refused before any table is made.
TEST_F(MusicBankFileTest, EntryTotalsPastWhatATableHoldsAreRefused)
{
    struct Case {
        const char* what;
        bool layers;
        int32_t shared; // entries of the first record
        int32_t records;
    };
    // 20000 regions seen through 1100 records count as 22,000,000. 200000 zones through 1400
    // records count as 280,000,000, and at 12 bytes each that is 3,360,000,000, past the int32
    // limit of 2,147,483,647.
    const Case cases[] = {{"the region count", true, 20000, 1100}, {"the zone count", false, 200000, 1400}};
    for (const Case& c : cases) {
        MusicBankBuilder bank = MusicBankBuilder::Plain();
        if (c.layers) {
            // Only the first record is large and the added ones hold one entry each, so the image
            // stores 20000 + 1099 regions rather than 22 million.
            bank.layers[0].assign(size_t(c.shared), PlainRegion());
            bank.layers.resize(size_t(c.records), {PlainRegion()});
        } else {
            bank.instruments[0].zones.assign(size_t(c.shared), TestZone());
            bank.instruments.resize(size_t(c.records));
        }
        std::vector<uint8_t> mus = bank.Mus();
        // Without sequences the layer offsets start right after the header, and the instrument
        // offsets follow them.
        const uint32_t table = kMusHeaderBytes + (c.layers ? 0 : 4 * uint32_t(bank.layers.size()));
        int32_t first;
        std::memcpy(&first, mus.data() + table, 4);
        // Entry 0 already points at the large record. The others are turned to it too, and the
        // small records they pointed at stay in the image unused.
        for (int32_t i = 1; i < c.records; ++i)
            MusicBankBuilder::Put(mus, table + 4 * uint32_t(i), first);
        LogCapture log;
        EXPECT_FALSE(LoadImage(mus)) << c.what;
        EXPECT_TRUE(log.Has({"music/broken", c.what})) << c.what << ": " << log.All();
        EXPECT_EQ(MUSIC_FreeSlot(), 0) << c.what;
    }
}

TEST_F(MusicBankFileTest, FreeingASlotStopsItsMusicAndFreesItsSamples)
{
    TestSequence sequence;
    // No note-off is written and the end is 1000 ticks away, so the note is still held when the
    // slot is freed.
    sequence.tracks = {TrackWriter().On(0, 0, 60, 100).End(1000)};
    MusicBankBuilder bank = MusicBankBuilder::Plain();
    bank.sequences.push_back(sequence);
    bank.parameterA = 1234;
    MusicSlot* slot = Load(bank);
    // Read after loading, so it includes this bank's one sample of 2048 * 2 = 4096 bytes, the
    // amount that must be gone after the free.
    const int32_t uploaded = SND_GetUploadedBytes();
    MUSIC_Start(0);
    // The bank's parameterA shows up in register 0 once its sequence is started.
    EXPECT_EQ(SND_GetRegister(0), 1234);
    // One tick runs the note-on, which has a delta of 0.
    Ticks(1);
    ASSERT_NE(VoiceOf(60), nullptr);
    MUSIC_Free(slot);
    EXPECT_EQ(VoiceOf(60), nullptr);
    EXPECT_EQ(MUSSCRIPT_CountTracks(), 0);
    EXPECT_FALSE(MUSSCRIPT_Player(0, 0).active);
    EXPECT_EQ(SND_GetUploadedBytes(), uploaded - 4096);
    // One more tick after the free, to show that nothing still steps through the released bank.
    Ticks(1);
}

} // namespace

/*
 * Turns the two images of a music bank into a playable slot and takes it down again. MUSIC_LoadMUS
 * reserves a slot and has Parse check the image and build the tables, MUSIC_LoadSamples then
 * uploads the samples and marks the slot taken, and MUSIC_Free undoes both. The tables are flat
 * and linked by index: an instrument has a range of zones, a zone names a layer, a layer has a
 * range of regions, and a region names a sample. Sequences are not copied but kept as offsets into
 * the image, which therefore has to outlive the slot's use.
 */
#include "vykSound/music/MusicBankFile.h"

#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/music/MusicSynth.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "bank records are copied as they lie in the file");

namespace {

// The image as a bounded little-endian reader: every read checks its range first.
struct Image {
    const uint8_t* bytes;
    uint32_t size;
    const char* name;

    // Works in 64 bits so that offset + length cannot wrap. In a 48-byte image, 8 bytes at 40 fit
    // and 8 at 41 do not; a length of 0 is accepted even right at the end.
    bool Holds(int64_t offset, int64_t length) const
    {
        return offset >= 0 && length >= 0 && offset + length <= int64_t(size);
    }
    // Does no check of its own: the caller must have proved the range, by Holds or by the size
    // tests in Parse. The copy allows offsets that are not aligned.
    int32_t Int(uint32_t offset) const
    {
        int32_t value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    uint16_t Short(uint32_t offset) const
    {
        uint16_t value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    // Returns false in every case, so that a check can print its message and fail in one
    // statement.
    bool Refuse(const char* what, int64_t value) const
    {
        DebugPrint("MUSIC_LoadMUS: the music bank '%s' is damaged: %s (%lld) does not fit its %u bytes\n", name, what,
                   static_cast<long long>(value), size);
        return false;
    }
};

// A zeroed table from the back end's allocator. Null means either a count of 0 or a failed
// allocation, so callers test the count together with the pointer.
template <typename T>
T* NewTable(int32_t count)
{
    if (count <= 0)
        return nullptr;
    void* block = SND_Alloc(int32_t(sizeof(T)) * count);
    if (block)
        std::memset(block, 0, sizeof(T) * size_t(count));
    return static_cast<T*>(block);
}

// Resets pointers and counts together, so that the slot can be filled anew. The sample handles
// live in the samples table and must be released before this is called.
void FreeTables(MusicSlot& slot)
{
    SND_Free(slot.samples);
    SND_Free(slot.layers);
    SND_Free(slot.regions);
    SND_Free(slot.instruments);
    SND_Free(slot.zones);
    SND_Free(slot.sequences);
    slot.samples = nullptr;
    slot.layers = nullptr;
    slot.regions = nullptr;
    slot.instruments = nullptr;
    slot.zones = nullptr;
    slot.sequences = nullptr;
    slot.sampleCount = slot.layerCount = slot.regionCount = 0;
    slot.instrumentCount = slot.zoneCount = slot.sequenceCount = 0;
    slot.labelCount = 0;
}

// The sequences: their headers and track tables inside the image. A sequence whose data is not a
// "QSMa" sequence is kept: starting it leaves its player silent.
bool ReadSequences(const Image& image, MusicSlot& slot, uint32_t directory)
{
    for (int32_t i = 0; i < slot.sequenceCount; ++i) {
        const uint32_t entry = directory + uint32_t(i) * kMusSequenceEntryBytes;
        const int32_t offset = image.Int(entry + 4);
        if (!image.Holds(offset, kQsmHeaderBytes))
            return image.Refuse("a sequence offset", offset);
        // Stored before the tag is tested, so that a sequence of another kind keeps its place and
        // the indexes after it do not shift.
        slot.sequences[i] = {image.Int(entry), offset};
        if (std::memcmp(image.bytes + offset, "QSMa", 4) != 0)
            continue;
        const uint16_t tracks = image.Short(uint32_t(offset) + 12);
        if (tracks > kMusicPlayerTracks)
            return image.Refuse("a sequence's track count", tracks);
        const uint32_t table = uint32_t(offset) + kQsmHeaderBytes;
        if (!image.Holds(table, int64_t(tracks) * 4))
            return image.Refuse("a sequence's track table", table);
        for (uint32_t t = 0; t < tracks; ++t) {
            const uint32_t track = uint32_t(image.Int(table + 4 * t));
            // Track offsets count from the start of the sequence: a sequence at 100 with a track
            // at 40 needs byte 140 to exist. Only the first byte is checked, as the table gives no
            // track length.
            if (!image.Holds(int64_t(offset) + track, 1))
                return image.Refuse("a track offset", track);
        }
    }
    return true;
}

// The shape of a record a bank table points at: a head holding the count of the entries that follow it,
// and the words a refusal names its fields with.
struct RecordShape {
    uint32_t headBytes;
    // Where in the head the int32 entry count lies.
    uint32_t countAt;
    uint32_t entryBytes;
    const char* offsetWhat;
    const char* countWhat;
    const char* totalWhat;
};

// Sums the entry counts of the records the table points at, refusing any record whose head or entries
// lie outside the image.
bool SumEntryCounts(const Image& image, uint32_t table, int32_t records, const RecordShape& shape, int64_t& total)
{
    for (int32_t i = 0; i < records; ++i) {
        // The offset table itself needs no check here, since Parse has already found it inside the
        // image.
        const int32_t offset = image.Int(table + 4 * uint32_t(i));
        if (!image.Holds(offset, shape.headBytes))
            return image.Refuse(shape.offsetWhat, offset);
        const int32_t count = image.Int(uint32_t(offset) + shape.countAt);
        // The negative test comes first because a negative count would also lower the total that
        // sizes the table.
        if (count < 0 || !image.Holds(int64_t(offset) + shape.headBytes, int64_t(count) * shape.entryBytes))
            return image.Refuse(shape.countWhat, count);
        total += count;
    }
    return true;
}

// Gathers the entries of every record the table points at into one new table, in record order. For each
// record, take(record, offset, first, count) fills the table's entries first..first+count-1 from the
// entries after the head at offset, and answers false to refuse the image. Records may share entries, so
// the total is refused where the table's bytes would not fit an int32.
template <typename Entry, typename Take>
bool GatherEntries(const Image& image, uint32_t table, int32_t records, const RecordShape& shape, Entry*& entries,
                   int32_t& entryCount, Take take)
{
    int64_t total = 0;
    if (!SumEntryCounts(image, table, records, shape, total))
        return false;
    if (total > INT32_MAX / int64_t(sizeof(Entry)))
        return image.Refuse(shape.totalWhat, total);
    entryCount = int32_t(total);
    entries = NewTable<Entry>(entryCount);
    if (entryCount > 0 && !entries)
        return false;
    // Counts of 2, 0 and 3 give a table of 5 entries, with the records starting at 0, 2 and 2.
    int32_t next = 0;
    for (int32_t i = 0; i < records; ++i) {
        // Offsets and counts are read again without checks, because SumEntryCounts has passed each
        // of them.
        const uint32_t offset = uint32_t(image.Int(table + 4 * uint32_t(i)));
        const int32_t count = image.Int(offset + shape.countAt);
        if (!take(i, offset, next, count))
            return false;
        next += count;
    }
    return true;
}

bool ReadLayers(const Image& image, MusicSlot& slot, uint32_t table)
{
    const RecordShape shape{kMusLayerHeadBytes, 20, kMusRegionBytes, "a layer offset", "a layer's region count",
                            "the region count"};
    // GatherEntries sets slot.regions through its reference parameter before it calls this, so the
    // table exists by the time it is filled.
    auto take = [&](int32_t layer, uint32_t offset, int32_t first, int32_t count) {
        slot.layers[layer] = {first, count};
        // When no layer has a region the table is null, and memcpy must not be given a null
        // pointer even for 0 bytes. The regions are copied whole, so their struct has to keep the
        // file's layout.
        if (count > 0)
            std::memcpy(slot.regions + first, image.bytes + offset + kMusLayerHeadBytes,
                        size_t(count) * kMusRegionBytes);
        for (int32_t r = first; r < first + count; ++r) {
            if (slot.regions[r].sampleIndex < 0 || slot.regions[r].sampleIndex >= slot.sampleCount)
                return image.Refuse("a region's sample index", slot.regions[r].sampleIndex);
        }
        return true;
    };
    return GatherEntries(image, table, slot.layerCount, shape, slot.regions, slot.regionCount, take);
}

bool ReadInstruments(const Image& image, MusicSlot& slot, uint32_t table)
{
    const RecordShape shape{kMusInstrumentHeadBytes, 28, kMusZoneBytes, "an instrument offset",
                            "an instrument's zone count", "the zone count"};
    auto take = [&](int32_t instrument, uint32_t offset, int32_t first, int32_t count) {
        slot.instruments[instrument] = {image.Int(offset + 20), image.Int(offset + 24), first, count};
        for (int32_t z = 0; z < count; ++z) {
            const uint32_t zone = offset + kMusInstrumentHeadBytes + uint32_t(z) * kMusZoneBytes;
            MusicZone& out = slot.zones[first + z];
            // One copy fills the four bytes from keyLow on, so the members there must keep the
            // file's order and sizes.
            std::memcpy(&out.keyLow, image.bytes + zone + 4, 4);
            out.layer = image.Int(zone + 8);
            if (out.layer < 0 || out.layer >= slot.layerCount)
                return image.Refuse("a zone's layer index", out.layer);
        }
        return true;
    };
    return GatherEntries(image, table, slot.instrumentCount, shape, slot.zones, slot.zoneCount, take);
}

// Refuses nothing: Parse has checked that the directory fits, and the offsets and lengths refer to
// the sample file, which MUSIC_LoadSamples checks them against.
void ReadSamples(const Image& image, MusicSlot& slot, uint32_t directory)
{
    for (int32_t i = 0; i < slot.sampleCount; ++i) {
        const uint32_t record = directory + uint32_t(i) * kMusSampleBytes;
        MusicSample& sample = slot.samples[i];
        std::memcpy(sample.name, image.bytes + record, sizeof sample.name - 1);
        sample.name[sizeof sample.name - 1] = '\0';
        sample.offset = image.Int(record + 20);
        sample.loopStart = image.Int(record + 24);
        sample.length = image.Int(record + 28);
        sample.loopEnd = image.Int(record + 32);
        sample.rate = image.Int(record + 36);
        sample.root = image.Int(record + 40);
        // Null marks a sample that is not uploaded; MUSIC_Free skips it.
        sample.handle = nullptr;
    }
}

bool Parse(const Image& image, MusicSlot& slot)
{
    // Covers the header reads below, the last of which takes bytes 44 to 47.
    if (image.size < kMusHeaderBytes)
        return image.Refuse("the header", kMusHeaderBytes);
    // The version before the current one has the same layout: it loads, with the message that asks for
    // a rebuild. Any other version may lay its records out otherwise and is not read on.
    const int32_t version = image.Int(8);
    if (version != kMusVersion) {
        DebugPrint("The musicfile %s has an incorrect version! (use bldallmusic)\n", image.name);
        if (version != kMusPreviousVersion)
            return false;
    }
    const int32_t sequences = image.Int(24);
    const int32_t samples = image.Int(36);
    const int32_t layers = image.Int(40);
    const int32_t instruments = image.Int(44);
    // Has to come before the sums below, where a negative count would pull a table's end back and
    // let the size test pass.
    if (sequences < 0 || samples < 0 || layers < 0 || instruments < 0)
        return image.Refuse("a negative count",
                            sequences < 0     ? sequences
                                : samples < 0 ? samples
                                : layers < 0  ? layers
                                              : instruments);
    // Each end is also the start of the next table. With 2 sequences, 3 layers, 1 instrument and 4
    // samples the ends are 64, 76, 80 and 288, so the image needs at least 288 bytes.
    const int64_t directoryEnd = kMusHeaderBytes + int64_t(sequences) * kMusSequenceEntryBytes;
    const int64_t layerEnd = directoryEnd + int64_t(layers) * 4;
    const int64_t instrumentEnd = layerEnd + int64_t(instruments) * 4;
    const int64_t sampleEnd = instrumentEnd + int64_t(samples) * kMusSampleBytes;
    if (sampleEnd > int64_t(image.size))
        return image.Refuse("the tables after the header", sampleEnd);
    const int32_t labels = image.Int(32);
    // Holds with length 0 accepts an offset equal to the size, so that case is refused separately.
    if (!image.Holds(labels, 0) || uint32_t(labels) == image.size)
        return image.Refuse("the label table offset", labels);
    // Takes what is there up to kMusicLabels: 10 bytes after the offset give 2 labels and the odd
    // 2 bytes are ignored.
    slot.labelCount = int32_t(std::min<uint32_t>(kMusicLabels, (image.size - uint32_t(labels)) / 4));
    for (int32_t i = 0; i < slot.labelCount; ++i)
        slot.labels[i] = image.Int(uint32_t(labels) + 4 * uint32_t(i));
    slot.sequenceCount = sequences;
    slot.sampleCount = samples;
    slot.layerCount = layers;
    slot.instrumentCount = instruments;
    slot.sequences = NewTable<MusicSequenceEntry>(sequences);
    slot.samples = NewTable<MusicSample>(samples);
    slot.layers = NewTable<MusicLayer>(layers);
    slot.instruments = NewTable<MusicInstrument>(instruments);
    // Tables that did get allocated stay in the slot, and MUSIC_LoadMUS frees them when this
    // fails.
    if ((sequences && !slot.sequences) || (samples && !slot.samples) || (layers && !slot.layers) ||
        (instruments && !slot.instruments))
        return false;
    // The readers below check their indexes against the counts stored in the slot above, so those
    // must be set first.
    ReadSamples(image, slot, uint32_t(instrumentEnd));
    return ReadSequences(image, slot, kMusHeaderBytes) && ReadLayers(image, slot, uint32_t(directoryEnd)) &&
        ReadInstruments(image, slot, uint32_t(layerEnd));
}

// Both points at 0 mean no loop. Otherwise the end is exclusive: in a sample of length 1000, a
// loop from 200 to 1000 fits and one from 200 to 1001 does not.
bool LoopFits(const MusicSample& sample)
{
    if (sample.loopStart == 0 && sample.loopEnd == 0)
        return true;
    return sample.loopStart >= 0 && sample.loopStart < sample.loopEnd && sample.loopEnd <= sample.length;
}

} // namespace

// The lock is released on return, so the answer may be outdated by the time it is used;
// MUSIC_LoadMUS tests the slot again before claiming it.
int32_t MUSIC_FreeSlot()
{
    SndScopedLock lock;
    for (int32_t i = 0; i < kMusicSlots; ++i) {
        if (!Music().slots[i].taken && !Music().slots[i].reserved)
            return i;
    }
    return -1;
}

MusicSlot* MUSIC_Slot(int32_t index)
{
    return index >= 0 && index < kMusicSlots ? &Music().slots[index] : nullptr;
}

// The pointer must be into the slot array, as the index is a plain pointer difference.
int32_t MUSIC_SlotIndex(const MusicSlot* slot)
{
    return int32_t(slot - Music().slots);
}

MusicSlot* MUSIC_LoadMUS(int32_t slotIndex, const uint8_t* image, uint32_t size, const char* name)
{
    // The -1 of MUSIC_FreeSlot ends up here.
    if (slotIndex < 0 || slotIndex >= kMusicSlots) {
        SND_Printf("MUSIC: Slot allready taken!\n");
        DebugPrint("MUSIC_LoadMUS: no music slot is free for '%s'\n", name);
        return nullptr;
    }
    MusicSlot& slot = Music().slots[slotIndex];
    {
        // The lock is held only to claim the slot. Parsing runs outside it, with the reserved mark
        // keeping other loads away.
        SndScopedLock lock;
        if (slot.taken || slot.reserved) {
            SND_Printf("MUSIC: Slot allready taken!\n");
            DebugPrint("MUSIC_LoadMUS: music slot %d is in use; '%s' is not loaded\n", slotIndex, name);
            return nullptr;
        }
        slot.reserved = true;
    }
    slot.volumeType = slotIndex == 0 ? 0 : 1;
    if (!Parse(Image {image, size, name}, slot)) {
        // The tables go before the reservation does, or another load could claim the slot while
        // they are being freed.
        FreeTables(slot);
        SndScopedLock lock;
        slot.reserved = false;
        return nullptr;
    }
    slot.image = image;
    slot.imageSize = size;
    slot.parameterA = Image {image, size, name}.Int(12);
    slot.parameterB = Image {image, size, name}.Int(16);
    std::strncpy(slot.name, name, sizeof slot.name - 1);
    // strncpy writes no terminator when the name fills the buffer.
    slot.name[sizeof slot.name - 1] = '\0';
    return &slot;
}

void MUSIC_LoadSamples(MusicSlot* slot, const uint8_t* sam, uint32_t size)
{
    if (!slot)
        return;
    for (int32_t i = 0; i < slot->sampleCount; ++i) {
        MusicSample& sample = slot->samples[i];
        // The length counts 16-bit samples while the offset counts bytes: 1000 samples take 2000
        // bytes.
        const int64_t bytes = int64_t(sample.length) * 2;
        if (sample.offset < 0 || sample.length <= 0 || sample.offset + bytes > int64_t(size) || !LoopFits(sample)) {
            DebugPrint("MUSIC_LoadSamples: the sample '%s' of '%s' does not lie in its %u-byte sample file\n",
                       sample.name, slot->name, size);
            // One bad sample does not fail the bank; the rest are still uploaded.
            continue;
        }
        const bool loops = sample.loopStart != 0 || sample.loopEnd != 0;
        sample.handle = SND_UploadSample(sam + sample.offset, int32_t(bytes), loops ? sample.loopStart : 0,
                                         loops ? sample.loopEnd : 0);
        if (!sample.handle)
            DebugPrint("Out of soundmemory loading %s (music)!\n", sample.name);
    }
    SndScopedLock lock;
    slot->taken = true;
}

void MUSIC_Free(MusicSlot* slot)
{
    if (!slot)
        return;
    SndScopedLock lock;
    const bool wasTaken = slot->taken;
    // Cleared first, with the old value kept: a slot that was reserved but never taken skips
    // MUSIC_StopSlot and still gets the rest of the cleanup.
    slot->taken = false;
    if (wasTaken)
        MUSIC_StopSlot(*slot);
    // Voices are stopped before the sample memory they may be playing from is freed.
    MUSBANK_StopSlotVoices(MUSIC_SlotIndex(slot));
    for (MusicPlayer& player : slot->players)
        MUSSCRIPT_DeactivatePlayer(*slot, player);
    for (int32_t i = 0; i < slot->sampleCount; ++i) {
        if (slot->samples[i].handle)
            SND_FreeSample(slot->samples[i].handle);
        slot->samples[i].handle = nullptr;
    }
    // Only after the loop above, which needs the samples table to find the handles.
    FreeTables(*slot);
    // The image is let go but not freed, as it belongs to the caller, who may release it after
    // this call.
    slot->image = nullptr;
    slot->imageSize = 0;
    slot->reserved = false;
    slot->playing = false;
    slot->name[0] = '\0';
}

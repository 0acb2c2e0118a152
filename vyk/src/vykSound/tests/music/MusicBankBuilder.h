/*
 * Lets a test describe a bank as plain values and turns it into the bytes a loader reads. Events
 * become a track's byte stream, streams go into sequences, and the bank's layout pass places every
 * record and fills in its offset. Records refer to each other by index, a zone to a layer and a
 * region to a sample. Neither indexes nor ranges are checked here, so a broken bank can be
 * described as easily as a good one. The sample image must keep the order in which the bank image
 * assigned the offsets.
 */
#pragma once

#include "vykSound/music/MusicBankFile.h"
#include "vykSound/music/MusicState.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Builds ".mus" and ".sam" images and "QSMa" sequences in memory for the music tests and the fuzz
// target's seeds.

// One track's event stream, written event by event: each event is its delta time and its bytes.
class TrackWriter {
public:
    // Writes a MIDI variable-length number: seven bits per byte, highest group first, the top bit
    // set on all bytes but the last. 200 splits into the groups 72 and 1 and is written as 0x81
    // 0x48. Five groups are enough for 32 bits.
    TrackWriter& Delta(uint32_t ticks)
    {
        uint8_t groups[5];
        int32_t n = 0;
        // The body runs before the test because a delta of 0 still needs its one byte.
        do {
            groups[n++] = uint8_t(ticks & 0x7F);
            ticks >>= 7;
        } while (ticks);
        while (n > 1)
            bytes.push_back(uint8_t(groups[--n] | 0x80));
        bytes.push_back(groups[0]);
        return *this;
    }
    TrackWriter& Raw(std::initializer_list<uint8_t> values)
    {
        bytes.insert(bytes.end(), values);
        return *this;
    }
    // The channel is or-ed into the status byte and must be 0 to 15; 32 would turn the 0x90 of a
    // note-on into 0xB0, a controller. The status byte is written for every event, without MIDI's
    // running status.
    TrackWriter& On(uint32_t delta, int32_t channel, int32_t key, int32_t velocity)
    {
        return Delta(delta).Raw({uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
    }
    TrackWriter& Off(uint32_t delta, int32_t channel, int32_t key)
    {
        return Delta(delta).Raw({uint8_t(0x80 | channel), uint8_t(key), 0});
    }
    TrackWriter& Controller(uint32_t delta, int32_t channel, int32_t number, int32_t value)
    {
        return Delta(delta).Raw({uint8_t(0xB0 | channel), uint8_t(number), uint8_t(value)});
    }
    // The argument count takes one byte, so at most 255 arguments can be stated. End(10) comes out
    // as 0A FF 44 00.
    TrackWriter& Command(uint32_t delta, uint8_t code, std::initializer_list<uint8_t> arguments = {})
    {
        Delta(delta).Raw({0xFF, code, uint8_t(arguments.size())});
        return Raw(arguments);
    }
    TrackWriter& End(uint32_t delta = 0) { return Command(delta, 0x44); }
    // The position the next event starts at (a label or loop target).
    int32_t Position() const { return int32_t(bytes.size()); }

    // Positions count from this track's first byte. Take one before writing the event it is meant
    // for, so that it points at that event's delta time.
    std::vector<uint8_t> bytes;
};

struct TestSequence {
    int32_t id = 0;
    uint32_t tempo = 500000;
    uint16_t division = 96;
    std::vector<TrackWriter> tracks;
    // Mus copies four bytes from here, so a replacement must have at least that many.
    const char* magic = "QSMa";
};

struct TestSample {
    std::string name = "tone";
    int32_t rate = 22050;
    int32_t root = 60 * 256;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    // 2048 samples of two bytes take 4096 bytes in the sample file.
    std::vector<int16_t> data = std::vector<int16_t>(2048, 1000);
};

struct TestZone {
    int8_t keyLow = 0;
    int8_t keyHigh = 127;
    int8_t velocityLow = 0;
    int8_t velocityHigh = 127;
    int32_t layer = 0;
};

struct TestInstrument {
    int32_t bank = 0;
    int32_t program = 0;
    std::vector<TestZone> zones = {TestZone()};
};

// A region that sounds at once at full level for as long as its key is held.
inline MusRegion PlainRegion()
{
    MusRegion region;
    // Clearing comes first because Mus copies the region byte for byte, padding included. It also
    // leaves the sample index at 0, the bank's first sample.
    std::memset(&region, 0, sizeof region);
    region.pan = 0.5f;
    region.sustain = 100.0f;
    region.release = 1.0f;
    region.unityKey = -1;
    region.keyHigh = 127;
    region.velocityHigh = 127;
    region.priority = 1.0f;
    region.modSustain = 100.0f;
    return region;
}

class MusicBankBuilder {
public:
    // A bank of one instrument (program 0) with one plain region over one sample, and no sequences.
    static MusicBankBuilder Plain()
    {
        MusicBankBuilder bank;
        bank.samples.push_back(TestSample());
        bank.layers.push_back({PlainRegion()});
        bank.instruments.push_back(TestInstrument());
        return bank;
    }

    // The order is header, directory, sample table, labels, layers, instruments, sequences.
    // Directory space is reserved first and each offset, counted from the image's start, is filled
    // in when its record is placed.
    std::vector<uint8_t> Mus() const
    {
        std::vector<uint8_t> out(kMusHeaderBytes, 0);
        Put(out, 8, version);
        Put(out, 12, parameterA);
        Put(out, 16, parameterB);
        Put(out, 24, int32_t(sequences.size()));
        Put(out, 36, int32_t(samples.size()));
        Put(out, 40, int32_t(layers.size()));
        Put(out, 44, int32_t(instruments.size()));
        const size_t directory = out.size();
        // A sequence takes 8 bytes, its id and offset; a layer or an instrument takes 4 for its
        // offset. With one of each, the layer offsets start at byte 8 of the directory and the
        // instrument offsets at byte 12.
        out.resize(out.size() + 8 * sequences.size() + 4 * layers.size() + 4 * instruments.size());
        const size_t sampleTable = out.size();
        out.resize(out.size() + kMusSampleBytes * samples.size());
        // Counts bytes, while the length field counts samples: four default samples start at 0,
        // 4096, 8192 and 12288.
        int32_t samOffset = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            const TestSample& s = samples[i];
            const size_t at = sampleTable + kMusSampleBytes * i;
            // At most 19 bytes go into the 20-byte field, which the resize zeroed, so the name
            // keeps its terminator.
            std::memcpy(out.data() + at, s.name.c_str(), std::min<size_t>(s.name.size(), 19));
            const int32_t fields[] = {samOffset, s.loopStart, int32_t(s.data.size()), s.loopEnd, s.rate, s.root};
            for (int32_t f = 0; f < 6; ++f)
                Put(out, at + 20 + 4 * size_t(f), fields[f]);
            samOffset += int32_t(s.data.size() * 2);
        }
        Put(out, 32, int32_t(out.size()));
        for (int32_t label : labels)
            Append(out, label);
        for (size_t i = 0; i < layers.size(); ++i) {
            // Stored before the record is appended, while the image's size is still the record's
            // start. The region count then lands at byte 20 of the record and the regions at byte
            // 24.
            Put(out, directory + 8 * sequences.size() + 4 * i, int32_t(out.size()));
            out.resize(out.size() + 20, 0);
            Append(out, int32_t(layers[i].size()));
            for (const MusRegion& region : layers[i]) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(&region);
                out.insert(out.end(), bytes, bytes + sizeof region);
            }
        }
        for (size_t i = 0; i < instruments.size(); ++i) {
            // In the record, bank, program and zone count stand at bytes 20, 24 and 28. Zones
            // follow from byte 32, 12 bytes apiece, with the layer index at byte 8 of the zone.
            Put(out, directory + 8 * sequences.size() + 4 * layers.size() + 4 * i, int32_t(out.size()));
            out.resize(out.size() + 20, 0);
            Append(out, instruments[i].bank);
            Append(out, instruments[i].program);
            Append(out, int32_t(instruments[i].zones.size()));
            for (const TestZone& zone : instruments[i].zones) {
                Append(out, 0);
                out.insert(out.end(),
                           {uint8_t(zone.keyLow), uint8_t(zone.keyHigh), uint8_t(zone.velocityLow),
                            uint8_t(zone.velocityHigh)});
                Append(out, zone.layer);
            }
        }
        for (size_t i = 0; i < sequences.size(); ++i) {
            const TestSequence& sequence = sequences[i];
            const int32_t start = int32_t(out.size());
            Put(out, directory + 8 * i, sequence.id);
            Put(out, directory + 8 * i + 4, start);
            out.insert(out.end(), sequence.magic, sequence.magic + 4);
            Append(out, int32_t(sequence.tempo));
            Append(out, int32_t(sequence.division | (0 << 16)));
            Append(out, int32_t(sequence.tracks.size()));
            // Track offsets count from the sequence's start, not the image's. For two tracks, the
            // first 4 bytes long, they are 16 + 8 = 24 and 28.
            int32_t trackOffset = int32_t(kQsmHeaderBytes + 4 * sequence.tracks.size());
            for (const TrackWriter& track : sequence.tracks) {
                Append(out, trackOffset);
                trackOffset += int32_t(track.bytes.size());
            }
            for (const TrackWriter& track : sequence.tracks)
                out.insert(out.end(), track.bytes.begin(), track.bytes.end());
        }
        return out;
    }

    // Must walk the samples in the same order and at the same two bytes each as Mus does when it
    // adds up their offsets.
    std::vector<uint8_t> Sam() const
    {
        std::vector<uint8_t> out;
        for (const TestSample& s : samples) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(s.data.data());
            out.insert(out.end(), bytes, bytes + s.data.size() * 2);
        }
        return out;
    }

    // Overwrites four bytes in the host's order and never grows the image, so at + 4 must not pass
    // its end. Tests also use it to damage a finished image.
    static void Put(std::vector<uint8_t>& out, size_t at, int32_t value) { std::memcpy(out.data() + at, &value, 4); }
    static void Append(std::vector<uint8_t>& out, int32_t value)
    {
        out.resize(out.size() + 4);
        Put(out, out.size() - 4, value);
    }

    int32_t version = kMusVersion;
    int32_t parameterA = -1;
    int32_t parameterB = -1;
    std::vector<int32_t> labels = {0};
    std::vector<TestSequence> sequences;
    std::vector<std::vector<MusRegion>> layers;
    std::vector<TestInstrument> instruments;
    std::vector<TestSample> samples;
};

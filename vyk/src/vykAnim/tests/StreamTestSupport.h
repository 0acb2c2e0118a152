#pragma once

// Animation streams made by the tests: ".san" bytes laid out channel by channel and frame by frame, and a
// reader that delivers them as slowly as a test likes.

#include "vykAnim/stream/AnimStream.h"
#include "vykFile/async/StreamIn.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace streamtest {

// The bytes of a ".san" file: its channels, then one record per frame.
class SanFile {
public:
    explicit SanFile(uint32_t frameSize) : m_frameSize(frameSize) {}

    // A raw channel: base and scale 0, a float at offset in each record.
    SanFile& Raw(int32_t offset, float initial) { return Delta(offset, 0.0f, 0.0f, initial); }
    SanFile& Delta(int32_t offset, float base, float scale, float initial)
    {
        m_channels.push_back({offset, base, scale, initial});
        return *this;
    }
    // A record of zeros; Float and Byte fill it.
    SanFile& Record()
    {
        m_records.emplace_back(m_frameSize, 0);
        return *this;
    }
    SanFile& Float(int32_t offset, float value)
    {
        std::memcpy(m_records.back().data() + offset, &value, 4);
        return *this;
    }
    SanFile& Byte(int32_t offset, uint8_t value)
    {
        m_records.back()[size_t(offset)] = value;
        return *this;
    }
    // The header says frameCount frames, or as many as there are records when negative.
    std::vector<uint8_t> Bytes(int64_t frameCount = -1) const
    {
        std::vector<uint8_t> bytes;
        Put(bytes, 0);
        Put(bytes, uint32_t(frameCount < 0 ? int64_t(m_records.size()) : frameCount));
        Put(bytes, uint32_t(m_channels.size()));
        Put(bytes, m_frameSize);
        for (const ChannelRecord& channel : m_channels) {
            Put(bytes, uint32_t(channel.offset));
            Put(bytes, std::bit_cast<uint32_t>(channel.base));
            Put(bytes, std::bit_cast<uint32_t>(channel.scale));
            Put(bytes, std::bit_cast<uint32_t>(channel.initial));
        }
        for (const std::vector<uint8_t>& record : m_records)
            bytes.insert(bytes.end(), record.begin(), record.end());
        return bytes;
    }
    static size_t DataStart(size_t channels) { return 16 + 16 * channels; }

private:
    struct ChannelRecord {
        int32_t offset;
        float base;
        float scale;
        float initial;
    };
    static void Put(std::vector<uint8_t>& bytes, uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(value >> shift));
    }

    uint32_t m_frameSize;
    std::vector<ChannelRecord> m_channels;
    std::vector<std::vector<uint8_t>> m_records;
};

// A reader over bytes held in memory that delivers at most `perPoll` bytes a poll (0: as many as fit),
// never more than the test lets through, and never into ring space the consumer has not released. It
// finishes when every byte is delivered; a test may also end it early, as a failing file would.
class SlowStreamIn : public vyk::StreamIn {
public:
    struct Counters {
        int32_t polls = 0;
        int32_t consumed = 0;
        bool destroyed = false;
    };

    SlowStreamIn(std::vector<uint8_t> bytes, int32_t perPoll, Counters* counters = nullptr)
        : m_bytes(std::move(bytes)), m_perPoll(perPoll), m_limit(int32_t(m_bytes.size())), m_counters(counters)
    {
    }
    ~SlowStreamIn() override
    {
        if (m_counters)
            m_counters->destroyed = true;
    }

    // Only the first `limit` bytes come until the limit is raised.
    void Limit(int32_t limit) { m_limit = std::min(limit, int32_t(m_bytes.size())); }
    // Ends the stream after what has been delivered.
    void EndEarly() { m_state = kFinished; }
    // The length the stream claims, which a damaged file may get wrong.
    void ClaimLength(int32_t length) { m_claimedLength = length; }

    int32_t Length() override { return m_claimedLength >= 0 ? m_claimedLength : int32_t(m_bytes.size()); }
    void Start(void* ring, int32_t ringSize) override
    {
        m_ring = static_cast<uint8_t*>(ring);
        m_ringSize = ringSize;
        m_state = kReading;
    }
    int32_t Poll() override
    {
        if (m_counters)
            ++m_counters->polls;
        if (m_state != kReading)
            return m_filled;
        int32_t n = std::min(m_limit - m_filled, m_ringSize + m_consumed - m_filled);
        if (m_perPoll > 0)
            n = std::min(n, m_perPoll);
        for (int32_t i = 0; i < n; ++i, ++m_filled)
            m_ring[m_filled % m_ringSize] = m_bytes[size_t(m_filled)];
        if (m_filled == int32_t(m_bytes.size()))
            m_state = kFinished;
        return m_filled;
    }
    int32_t State() override { return m_state; }
    void SetConsumed(int32_t bytes) override
    {
        m_consumed = bytes;
        if (m_counters)
            m_counters->consumed = bytes;
    }
    void Stop() override { m_state = kFinished; }

private:
    std::vector<uint8_t> m_bytes;
    int32_t m_perPoll;
    int32_t m_limit;
    Counters* m_counters;
    int32_t m_claimedLength = -1;
    uint8_t* m_ring = nullptr;
    int32_t m_ringSize = 0;
    int32_t m_filled = 0;
    int32_t m_consumed = 0;
    int32_t m_state = kCreated;
};

} // namespace streamtest
